/*
 * Turns the bytes of a setup information file into sections of lines that callers look up by name.
 * open() checks and reads the file and hands its bytes to parse(), which decodes them and goes
 * over the text twice: the first pass strips comments, joins continued lines and files them by
 * section, the second splits them and replaces names once the strings are known. Both passes refer
 * to a section by its index, which stays right while the vector of sections grows.
 */
#include "InfFile.h"

#include "platform/codepage/CodePage.h"
#include "platform/win32/CaseFold.h"
#include "platform/win32/Win32Error.h"

#include <fstream>
#include <iterator>
#include <unordered_map>

namespace setup {
namespace {

using platform::foldCase;

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == 0x1A;
}

std::u16string_view trimmed(std::u16string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The text of a line without its comment; the quote state is followed so that ';' in quotes stays.
std::u16string_view withoutComment(std::u16string_view line) {
    // In a = "x;y" ; note only the second semicolon cuts. A doubled quote flips the state twice,
    // which leaves it as it was.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (line[i] == u';' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

// One field: blanks outside quotes dropped at both ends, quotes removed, "" inside quotes kept as one.
std::u16string unquote(std::u16string_view raw) {
    // Trimming comes before the quotes go, so blanks inside them survive: "  x " keeps all three.
    raw = trimmed(raw);
    std::u16string out;
    bool quoted = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char16_t c = raw[i];
        if (c == u'"') {
            // Only a pair met inside quotes is a literal quote: "" alone opens and closes to give
            // an empty field, while """" gives one quote character.
            if (quoted && i + 1 < raw.size() && raw[i + 1] == u'"') {
                out += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// Splits at the characters given (outside quotes).
std::vector<std::u16string_view> splitOutsideQuotes(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last part is added even when empty, so the result has at least one part and a,,b gives
    // three.
    parts.push_back(text.substr(start));
    return parts;
}

std::size_t unquotedEquals(std::u16string_view text) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'"')
            quoted = !quoted;
        else if (!quoted && text[i] == u'=')
            return i;
    }
    return std::u16string_view::npos;
}

bool decode(std::string_view bytes, std::u16string& text) {
    if (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE) {
        if (bytes.size() % 2)
            return false;
        text.clear();
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += char16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
        return true;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // A zero byte turns away binary data and also UTF-16 text without its mark, where each ASCII
    // letter carries one.
    if (bytes.find('\0') != std::string_view::npos)
        return false;
    text = platform::utf8ToUtf16(bytes);
    return true;
}

} // namespace

const std::u16string* InfLine::field(std::size_t n) const {
    if (n == 0)
        return hasKey ? &key : (fields.empty() ? nullptr : &fields[0]);
    return n <= fields.size() ? &fields[n - 1] : nullptr;
}

const std::vector<InfLine>* InfFile::section(std::u16string_view name) const {
    const auto found = sectionIndex_.find(foldCase(name));
    return found == sectionIndex_.end() ? nullptr : &sections_[found->second].lines;
}

DWORD InfFile::open(const std::filesystem::path& path, InfFile& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return ERROR_FILE_NOT_FOUND;
    // The size is checked before reading so that a huge file is not loaded; parse() checks again
    // for bytes that come from elsewhere.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileSize)
        return ERROR_INVALID_DATA;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ERROR_FILE_NOT_FOUND;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(bytes, out);
}

DWORD InfFile::parse(std::string_view bytes, InfFile& out) {
    out.sections_.clear();
    out.sectionIndex_.clear();
    const auto fail = [&out] {
        out.sections_.clear();
        out.sectionIndex_.clear();
        return ERROR_INVALID_DATA;
    };
    if (bytes.size() > kMaxFileSize)
        return ERROR_INVALID_DATA;
    std::u16string text;
    if (!decode(bytes, text))
        return fail();

    // Raw lines first: %name% needs the whole [Strings] section.
    struct RawLine {
        std::size_t section;
        std::u16string text;
    };
    std::vector<RawLine> raw;
    std::size_t current = std::size_t(-1);
    std::u16string pending;
    std::size_t start = 0;
    // The <= allows a last turn on an empty line at the end of the text, which flushes a line
    // joined by a '\' just before the final newline.
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        // The comment goes first, so a '\' followed by one still joins the next line.
        std::u16string_view line =
            trimmed(withoutComment(std::u16string_view(text).substr(start, end - start)));
        start = end + 1;
        if (!line.empty() && line.back() == u'\\') {
            pending += line.substr(0, line.size() - 1);
            continue;
        }
        pending += line;
        const std::u16string whole = std::move(pending);
        pending.clear();
        const std::u16string_view w = trimmed(whole);
        if (w.empty())
            continue;
        if (w.front() == u'[') {
            // Without a ']' the name runs to the end of the line. For [abc] close is 4, which
            // leaves 3 characters after the bracket.
            const std::size_t close = w.find(u']');
            const std::u16string name(
                trimmed(w.substr(1, close == std::u16string_view::npos ? w.npos : close - 1)));
            // A repeated header finds the first one's index, so its lines are appended there.
            const auto [at, added] = out.sectionIndex_.try_emplace(foldCase(name), out.sections_.size());
            if (added)
                out.sections_.push_back({name, {}});
            current = at->second;
            continue;
        }
        // Lines before the first header belong to no section and are dropped. The text is copied
        // because w points into whole, which ends with this turn.
        if (current != std::size_t(-1))
            raw.push_back({current, std::u16string(w)});
    }

    // Strings values as they stand, for the substitution (the first of a name counts). A value is put in
    // once, never substituted itself, so there is no depth to bound; what the substitution adds in all is.
    const auto stringsAt = out.sectionIndex_.find(foldCase(u"Strings"));
    const std::size_t stringsSection =
        stringsAt == out.sectionIndex_.end() ? std::size_t(-1) : stringsAt->second;
    std::unordered_map<std::u16string, std::u16string> strings;
    for (const RawLine& r : raw) {
        if (r.section != stringsSection)
            continue;
        const std::size_t eq = unquotedEquals(r.text);
        if (eq == std::u16string::npos)
            continue;
        strings.try_emplace(foldCase(unquote(std::u16string_view(r.text).substr(0, eq))),
                            unquote(std::u16string_view(r.text).substr(eq + 1)));
    }
    std::size_t added = 0;
    bool tooLarge = false;
    const auto substitute = [&](const std::u16string& in) {
        std::u16string result;
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (in[i] != u'%') {
                result += in[i];
                continue;
            }
            // 100% has no closing sign and stays as it is; %% has an empty name and gives one %;
            // an unknown %x% is kept with its signs.
            const std::size_t close = in.find(u'%', i + 1);
            if (close == std::u16string::npos) {
                result += in.substr(i);
                break;
            }
            const std::u16string_view name = std::u16string_view(in).substr(i + 1, close - i - 1);
            if (name.empty()) {
                result += u'%';
            } else {
                const auto found = strings.find(foldCase(name));
                if (found != strings.end()) {
                    added += found->second.size();
                    // Checked before appending, so the excess is never built. The partial result
                    // returned here is thrown away once tooLarge is seen.
                    if (added > kMaxSubstitutedSize) {
                        tooLarge = true;
                        return result;
                    }
                    result += found->second;
                } else {
                    result += u'%';
                    result += name;
                    result += u'%';
                }
            }
            i = close;
        }
        return result;
    };

    // Fields are split before names are replaced, so a comma inside a string's value does not
    // start a new field.
    for (const RawLine& r : raw) {
        InfLine line;
        std::u16string_view rest = r.text;
        const bool strings_ = r.section == stringsSection;
        const std::size_t eq = unquotedEquals(rest);
        // Only the first = outside quotes parts key from value: a = b = c has key a and field b =
        // c.
        if (eq != std::u16string::npos) {
            line.hasKey = true;
            line.key = unquote(rest.substr(0, eq));
            rest.remove_prefix(eq + 1);
        }
        // Strings are taken as they stand; a comma splits their fields too unless it is quoted.
        for (std::u16string_view f : splitOutsideQuotes(rest, u','))
            line.fields.push_back(strings_ ? unquote(f) : substitute(unquote(f)));
        if (line.hasKey && !strings_)
            line.key = substitute(line.key);
        // A line key = splits into one empty field, which is dropped so that field(1) is null; key
        // = "" keeps its empty field because rest is not blank.
        if (line.fields.size() == 1 && line.fields[0].empty() && trimmed(rest).empty())
            line.fields.clear();
        if (tooLarge)
            return fail();
        out.sections_[r.section].lines.push_back(std::move(line));
    }
    return ERROR_SUCCESS;
}

} // namespace setup
