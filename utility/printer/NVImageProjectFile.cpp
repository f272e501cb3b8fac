// The project file's bytes, written and parsed; its reading and writing as files are in
// NVImageProjectFileIo.cpp.
#include "NVImageProjectFile.h"

#include "platform/codepage/CodePage.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>

namespace {

// New files are written with this header; the parser accepts it and the legacy one, and skips
// whichever it finds.
constexpr std::uint8_t kHeader[] = {'S', 'N', 'V', 0x0A};
constexpr std::uint8_t kLegacyHeader[] = {0x12, 0x6B, 0xFF, 'N', 'V', 'I', '_', 'H', 'E', 'A', 'D', 0x0A};
// Counted in UTF-16 units after conversion, line feed included: a line of 1500 characters plus its
// line feed is parsed as pieces of 1023 and 478.
constexpr std::size_t kLongestLine = 1023;

std::u16string ascii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string number(std::int32_t v) {
    return ascii(std::to_string(v));
}

// Text that the ANSI code page conversion gives no result for is written as UTF-8 instead; the
// parser has the matching fallback for bytes it cannot convert.
void line(std::vector<std::uint8_t>& out, const std::u16string& text) {
    auto bytes = platform::fromUtf16(platform::ansiCodePage(), text);
    const std::string b = bytes ? *bytes : platform::utf16ToUtf8(text);
    out.insert(out.end(), b.begin(), b.end());
    out.push_back(0x0A);
}

// "%d" as scanf reads it: leading blanks, a sign, digits; false without a digit.
bool readInt(std::u16string_view text, std::int32_t& value) {
    // Signs and digits are gathered first and from_chars then takes the leading number, so "12abc"
    // gives 12. The plus sign is dropped because from_chars does not accept one. value is left
    // alone when false is returned.
    std::string s;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    for (; i < text.size() && (text[i] == u'-' || text[i] == u'+' || (text[i] >= u'0' && text[i] <= u'9'));
         ++i)
        s += static_cast<char>(text[i]);
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Numbers too large even for long long saturate here, and those that only exceed 32 bits are
    // clamped below: "3000000000" gives 2147483647.
    if (ec == std::errc::result_out_of_range) {
        value = s.starts_with('-') ? INT_MIN : INT_MAX;
        return true;
    }
    if (ec != std::errc() || end == s.data())
        return false;
    value = static_cast<std::int32_t>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    return true;
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// The first word of a text ("%s"): blanks skipped, up to the next blank.
std::u16string_view firstWord(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    std::size_t j = i;
    while (j < text.size() && !isBlank(text[j]))
        ++j;
    return text.substr(i, j - i);
}

// Takes the number out of names such as "NV_012", giving 12; other names return false and do not
// move the name counter.
bool nameNumber(std::u16string_view name, std::int32_t& n) {
    return name.starts_with(u"NV_") && readInt(name.substr(3), n);
}

// The two characters of a "KeyNumber=" line (line: with its line feed).
std::int32_t keyOfLine(std::u16string_view line, std::u16string_view word) {
    // The key is stored as characters, not as a decimal number, and the length of the line tells
    // where a blank belongs. "KeyNumber=5" with its line feed is 12 long and reads as "05",
    // 0x3530. At 13 long, one of the two characters is a blank, and both are taken by position. A
    // two-character word such as "12" gives 0x3231; anything else falls back to "00".
    const std::u16string_view rest = line.substr(10);
    char16_t c1 = u'0', c2 = u'0';
    if (word.size() == 1 && line.size() == 12) {
        c2 = word[0];
    } else if (word.size() == 1 && line.size() == 13) {
        c1 = rest[0];
        c2 = rest[1];
    } else if (word.size() == 2) {
        c1 = word[0];
        c2 = word[1];
    }
    return (c1 & 0xFF) | (c2 & 0xFF) << 8;
}

} // namespace

// Writes the header, then one section per item, numbered from 1 and closed by an empty line. The
// three work file paths and the trailer appear in the work file only. Keys must match the parser's
// literals exactly, inner blanks such as "Scale X=" included.
std::vector<std::uint8_t> NVImageProjectFileBytes(const std::vector<NVImageItem>& items, int mode,
                                                  const std::u16string& select, int nameCounter) {
    std::vector<std::uint8_t> out(std::begin(kHeader), std::end(kHeader));
    const bool work = mode == kNvWorkFile;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const NVImageItem& it = items[i];
        line(out, u"[File" + number(static_cast<std::int32_t>(i + 1)) + u"]");
        line(out, u"KeyNumber=" + NvKeyText(it.KeyNumber));
        line(out, u"KeyName=" + it.KeyName);
        if (work) {
            line(out, u"FullFilePath=" + it.FullFilePath);
            line(out, u"GrayFilePath=" + it.GrayFilePath);
            line(out, u"BWFilePath=" + it.BWFilePath);
        }
        line(out, u"Paper Fitting=" + number(it.PaperFitting));
        line(out, u"Lock Scale=" + number(it.LockScale));
        line(out, u"Scale X=" + number(it.ScaleX));
        line(out, u"Scale Y=" + number(it.ScaleY));
        line(out, u"Rotate=" + number(it.Rotate));
        line(out, u"Dither=" + number(it.Dither));
        line(out, u"Contrast=" + number(it.Contrast));
        line(out, u"Lightness=" + number(it.Lightness));
        line(out, u"ImageSize=" + number(it.ImageSize));
        line(out, u"ImageWidth=" + number(it.ImageWidth));
        line(out, u"ImageHeight=" + number(it.ImageHeight));
        // This empty line is what makes the parser add the item; without it the section would
        // merge into the next one.
        out.push_back(0x0A);
    }
    if (work) {
        // Select is left out for an empty list, while RegistKeyNo is written in either case so
        // that the name counter survives.
        if (!items.empty())
            line(out, u"Select=" + select);
        line(out, u"RegistKeyNo=" + number(nameCounter));
    }
    return out;
}

// Checks the header, splits the rest at line feeds, decodes each line and matches it against the
// known keys. Values collect in current until an empty line stores a copy. Lines that match no key
// are ignored, and so are the path and trailer lines outside work mode. select and the counters
// are updated while reading, but list only at the end.
int ParseNVImageProjectFile(int mode, const std::vector<std::uint8_t>& bytes, std::vector<NVImageItem>& list,
                            std::u16string& select, NvListCounters& counters) {
    std::size_t skip = 0;
    if (bytes.size() >= sizeof kHeader && std::equal(std::begin(kHeader), std::end(kHeader), bytes.begin()))
        skip = sizeof kHeader;
    else if (bytes.size() >= sizeof kLegacyHeader &&
             std::equal(std::begin(kLegacyHeader), std::end(kLegacyHeader), bytes.begin()))
        skip = sizeof kLegacyHeader;
    else
        return bytes.empty() ? 244 : 112;
    const bool work = mode == kNvWorkFile;
    std::vector<NVImageItem> read;
    NVImageItem current;
    // Clears the fields whose struct default is not 0, so a value missing from the first section
    // reads as 0 and not as 1 or 100. current is not reset between sections: a later section
    // lacking a line keeps the previous section's value.
    current.PaperFitting = current.LockScale = current.ScaleX = current.ScaleY = current.Dither = 0;
    std::size_t at = skip;
    while (at < bytes.size()) {
        std::size_t end = at;
        while (end < bytes.size() && bytes[end] != 0x0A)
            ++end;
        const bool hasEnd = end < bytes.size();
        const std::string_view raw(reinterpret_cast<const char*>(bytes.data()) + at, end - at);
        // Lines of plain ASCII, the empty ones among them, are the same in every code page: only the others
        // pay for a conversion.
        std::u16string whole;
        if (std::all_of(raw.begin(), raw.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            whole.assign(raw.begin(), raw.end());
        } else {
            auto text = platform::toUtf16(platform::ansiCodePage(), raw);
            whole = text ? *text : platform::utf8ToUtf16(raw);
        }
        // The line feed is put back because the empty line test and the length checks in keyOfLine
        // count it.
        if (hasEnd)
            whole += u'\n';
        at = hasEnd ? end + 1 : end;
        // A line longer than the reader's buffer comes as several pieces; only the last holds the line feed.
        for (std::size_t piece = 0; piece < whole.size(); piece += kLongestLine) {
            const std::u16string_view ln = std::u16string_view(whole).substr(piece, kLongestLine);
            std::u16string_view body = ln;
            if (body.ends_with(u'\n'))
                body.remove_suffix(1);
            // Matches one "key=number" line. The field changes only when a number was read;
            // otherwise false lets the chain of conditions go on to the next key.
            auto value = [&](std::u16string_view key, std::int32_t& field) {
                if (!body.starts_with(key))
                    return false;
                std::int32_t v = 0;
                if (!readInt(body.substr(key.size()), v))
                    return false;
                field = v;
                return true;
            };
            std::int32_t n = 0;
            // Only an empty line stores an item, so a last section that is not closed by one is
            // dropped.
            if (ln == u"\n") {
                // The list holds 20 images: further sections are read for their counters only, so that a
                // file of line feeds costs no more than one of 20 images.
                if (read.size() < std::size_t(kNvImageLimit))
                    read.push_back(current);
            } else if (body.starts_with(u"[File") && readInt(body.substr(5), n)) {
            } else if (work && body.starts_with(u"Select=") && body.size() > 7) {
                select = std::u16string(body.substr(7));
            } else if (work && body.starts_with(u"RegistKeyNo=") && readInt(body.substr(12), n)) {
                // A larger number is ignored. Otherwise the value replaces the counter outright,
                // unlike the names, which can only raise it; as the writer puts this line last, it
                // overrides what the names gave.
                if (n <= 999)
                    counters.nameCounter = n;
            } else if (body.starts_with(u"KeyNumber=") && !firstWord(body.substr(10)).empty()) {
                const std::u16string_view word = firstWord(body.substr(10));
                current.KeyNumber = keyOfLine(ln, word);
                // Only words that start with a number other than 0 can raise the key counter: "12"
                // raises it to at least 12, while "00" and "AB" leave it alone.
                std::int32_t k = 0;
                if (readInt(word, k) && k != 0)
                    counters.keyCounter = std::max(counters.keyCounter, k);
            } else if (body.starts_with(u"KeyName=") && !firstWord(body.substr(8)).empty()) {
                // Only the first word is kept, so a name ends at its first blank.
                current.KeyName = std::u16string(firstWord(body.substr(8)));
                if (nameNumber(current.KeyName, n))
                    counters.nameCounter = std::max(counters.nameCounter, n);
            } else if (value(u"Paper Fitting=", current.PaperFitting) ||
                       value(u"Lock Scale=", current.LockScale) || value(u"Scale X=", current.ScaleX) ||
                       value(u"Scale Y=", current.ScaleY) || value(u"Rotate=", current.Rotate) ||
                       value(u"Dither=", current.Dither) || value(u"Contrast=", current.Contrast) ||
                       value(u"Lightness=", current.Lightness) || value(u"ImageSize=", current.ImageSize) ||
                       value(u"ImageWidth=", current.ImageWidth) ||
                       value(u"ImageHeight=", current.ImageHeight)) {
            } else if (work && body.starts_with(u"FullFilePath=")) {
                current.FullFilePath = std::u16string(body.substr(13));
            } else if (work && body.starts_with(u"GrayFilePath=")) {
                current.GrayFilePath = std::u16string(body.substr(13));
            } else if (work && body.starts_with(u"BWFilePath=")) {
                current.BWFilePath = std::u16string(body.substr(11));
            }
        }
    }
    // Appends to what the list already holds; the limit above counts the sections of this file,
    // not the entries already in list.
    list.insert(list.end(), read.begin(), read.end());
    return 0;
}

bool IsPlainNvKeyName(const std::u16string& name) {
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos)
        return false;
    // Refuses "." and ".." along with longer runs of dots, while a name such as "a.b" passes.
    return name.find_first_not_of(u'.') != std::u16string::npos;
}
