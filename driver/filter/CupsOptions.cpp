#include "CupsOptions.h"

#include <algorithm>
#include <cstddef>

namespace filter {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

std::optional<std::string> cupsOptionValue(std::string_view text, std::string_view wanted) {
    // A collection's braces around the whole text are not part of it.
    if (text.size() > 1 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, text.size() - 2);
    std::optional<std::string> found;
    std::size_t i = 0;
    const auto end = [&] { return i >= text.size(); };
    while (!end() && isSpace(text[i]))
        ++i;
    while (!end()) {
        const std::size_t from = i;
        while (!end() && !isSpace(text[i]) && text[i] != '=')
            ++i;
        if (i == from)
            break; // a text that goes on with "=" names nothing more
        std::string_view name = text.substr(from, i - from);
        while (!end() && isSpace(text[i]))
            ++i;
        if (end() || text[i] != '=') {
            // A bare name is true, "no" and a name false.
            const bool no = name.size() >= 2 && lower(name[0]) == 'n' && lower(name[1]) == 'o';
            if (no)
                name.remove_prefix(2);
            if (!name.empty() && sameName(name, wanted))
                found = no ? "false" : "true";
            continue;
        }
        ++i; // the '='
        std::string value;
        while (!end() && !isSpace(text[i])) {
            const char c = text[i];
            if (c == ',') {
                value += c;
                ++i;
            } else if (c == '\'' || c == '"') {
                // Quoted: blanks kept, a backslash keeps the character after it, the quotes go.
                for (++i; !end() && text[i] != c; ++i) {
                    if (text[i] == '\\' && i + 1 < text.size())
                        ++i;
                    value += text[i];
                }
                if (!end())
                    ++i;
            } else if (c == '{') {
                // A collection, braces and all, to its matching brace.
                for (int depth = 0; !end(); ++i) {
                    if (text[i] == '\\' && i + 1 < text.size()) {
                        value += text[++i];
                        continue;
                    }
                    value += text[i];
                    if (text[i] == '{') {
                        ++depth;
                    } else if (text[i] == '}' && --depth == 0) {
                        ++i;
                        break;
                    }
                }
            } else {
                // Up to the next blank, a backslash keeping the character after it.
                for (; !end() && !isSpace(text[i]); ++i) {
                    if (text[i] == '\\' && i + 1 < text.size())
                        ++i;
                    value += text[i];
                }
            }
        }
        if (!end())
            ++i; // the blank after the value
        while (!end() && isSpace(text[i]))
            ++i;
        if (!name.empty() && sameName(name, wanted))
            found = std::move(value);
    }
    return found;
}

} // namespace filter
