#include "app/render/StyledTextParagraphs.h"

#include "Models/core/Label/LabelObject/KbxFieldLink.h"
#include "app/render/MyFont.h"

#include <algorithm>
#include <new>

using namespace textformat;

namespace {

bool isBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}

std::u16string nameOf(const WCHAR* name, std::size_t capacity) {
    return std::u16string(fontNameView(name, capacity));
}

// Appends piece to the paragraph in the look of run. The first piece of an empty paragraph sets its only
// run.
bool appendPiece(TextParagraph& paragraph, std::u16string_view piece, const TextRun& run) {
    if (paragraph.runs.empty() && paragraph.count == 0) {
        TextRun sized = run;
        sized.length = 0;
        paragraph.SetRunAttribute(sized, 0, 0);
        paragraph.runs.front()->length = 0;
        return paragraph.InsertText(piece.data(), std::uint32_t(piece.size()), 0, {}) != 0;
    }
    return paragraph.InsertStyledText(piece.data(), std::uint32_t(piece.size()), paragraph.count, run) != 0;
}

} // namespace

int fieldNumberOfGlyph(char16_t code) {
    if (code >= 0xF000)
        code = char16_t(code - 0xF000);
    return fieldNumberOfPlaceholder(code);
}

char16_t glyphOfFieldNumber(int field) {
    if (field >= 1 && field <= 13)
        return char16_t(0xA0 + field - 1);
    if (field >= 14 && field <= 22)
        return char16_t(0xAE + field - 14);
    return 0;
}

void runOfAttribute(const KBXStringAttribute& a, char16_t firstChar, TextRun& run) {
    SetFontNamesFromCommonUnitInfo(a.faceName.get(), a.fullName.get(), run.logFont.lfFaceName,
                                   run.secondFace);
    run.fontSize = a.pointSize;
    run.logFont.lfCharSet = BYTE(a.charSet);
    run.logFont.lfWeight = gdi::FW_NORMAL;
    MakeTextFormatCode(&run.format, a.inverse, 1, a.effect, a.underline, a.strikeout, a.horizontalAlign,
                       a.verticalAlign, a.fontStyle);
    run.markerFont = a.fieldLinkMark ? fieldNumberOfGlyph(firstChar) : 0;
}

std::unique_ptr<TextRun> completedRunOfAttribute(const KBXStringAttribute& a, char16_t firstChar,
                                                 std::uint32_t fitFormat) {
    auto run = std::unique_ptr<TextRun>(new (std::nothrow) TextRun);
    if (!run)
        return nullptr;
    runOfAttribute(a, firstChar, *run);
    run->format = (run->format & ~kFitMask) | (fitFormat & kFitMask);
    BuildFontInfo(nullptr, run.get());
    return run;
}

void setFontName(OwnedWideString& field, const WCHAR* name, std::size_t capacity) {
    const std::u16string_view wanted = fontNameView(name, capacity);
    if (field.isNull() || field.view() != wanted)
        field.assign(std::u16string(wanted).c_str());
}

void setFormatFields(KBXStringAttribute& a, const TextFormat& f) {
    a.effect = f.effect;
    a.underline = f.underline;
    a.strikeout = f.strike;
    a.horizontalAlign = f.horizontalAlign;
    a.verticalAlign = f.verticalAlign;
    a.inverse = std::uint8_t(f.inverse);
}

KBXStringAttribute attributeOfRun(const TextRun& run) {
    KBXStringAttribute a;
    a.faceName.assign(nameOf(run.logFont.lfFaceName, 32).c_str());
    a.fullName.assign(nameOf(run.secondFace, 64).c_str());
    TextFormat f;
    ParseTextFormatCode(run.format, &f);
    a.fontStyle = f.style;
    a.pointSize = std::uint16_t(std::min<std::uint32_t>(run.fontSize, 0xFFFF));
    setFormatFields(a, f);
    a.charSet = run.logFont.lfCharSet;
    a.fieldLinkMark = run.markerFont != 0 ? 1 : 0;
    return a;
}

void forEachAttributeRun(const KBXString& text,
                         const std::function<bool(const KBXStringAttribute&, char16_t)>& visit) {
    const std::u16string_view chars = text.text().view();
    const std::size_t n = std::min(chars.size(), text.attributes().size());
    for (std::size_t i = 0; i < n;) {
        std::int32_t runLength = 0;
        const KBXStringAttribute a = text.getAttribute(std::int32_t(i), &runLength);
        if (!visit(a, chars[i]))
            return;
        i += a.fieldLinkMark ? 1 : std::max<std::size_t>(1, std::size_t(runLength));
    }
}

int BuildStyledParagraphs(const KBXString& text, const StyledRunMaker& makeRun, TextParagraphList& out) {
    out.clear();
    const std::u16string_view chars = text.text().view();
    const std::size_t n = std::min(chars.size(), text.attributes().size());
    try {
        auto current = std::make_unique<TextParagraph>();
        std::unique_ptr<TextRun> lastRun;
        bool skipLineFeed = false;
        for (std::size_t i = 0; i < n;) {
            std::int32_t runLength = 0;
            const KBXStringAttribute attribute = text.getAttribute(std::int32_t(i), &runLength);
            const std::size_t step =
                attribute.fieldLinkMark ? 1 : std::max<std::size_t>(1, std::size_t(runLength));
            const std::size_t end = std::min(n, i + step);
            std::unique_ptr<TextRun> run = makeRun(attribute, chars[i]);
            if (!run) {
                out.clear();
                return -1;
            }
            for (std::size_t j = i; j < end;) {
                const char16_t c = chars[j];
                if (isBreak(c)) {
                    // CR ends a paragraph and swallows a following LF; LF alone ends one too.
                    if (c == u'\n' && skipLineFeed) {
                        skipLineFeed = false;
                        ++j;
                        continue;
                    }
                    skipLineFeed = c == u'\r';
                    out.push_back(std::move(current));
                    current = std::make_unique<TextParagraph>();
                    ++j;
                    continue;
                }
                skipLineFeed = false;
                std::size_t k = j;
                while (k < end && !isBreak(chars[k]))
                    ++k;
                std::u16string piece(chars.substr(j, k - j));
                if (run->markerFont > 0 || attribute.fieldLinkMark)
                    for (char16_t& pc : piece)
                        if (pc >= 0xF000 && fieldNumberOfGlyph(pc))
                            pc = char16_t(pc - 0xF000);
                if (!appendPiece(*current, piece, *run)) {
                    out.clear();
                    return -1;
                }
                j = k;
            }
            lastRun = std::move(run);
            i = end;
        }
        if (current->count > 0 || !out.empty()) {
            if (current->runs.empty() && lastRun) {
                // A text that ends with a line break has an empty last line in the last run's look.
                current->SetRunAttribute(*lastRun, 0, 0);
            }
            out.push_back(std::move(current));
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return -1;
    }
    return 0;
}

namespace {

// Calls f(character, attribute) for every character the paragraphs store as, in order, until f returns
// false; false then.
template <typename F> bool forEachImportedChar(const TextParagraphList& paragraphs, F&& f) {
    KBXStringAttribute last;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        const TextParagraph& para = *paragraphs[p];
        std::uint32_t at = 0;
        for (const auto& run : para.runs) {
            const std::uint32_t length = std::min(run->length, para.count - std::min(at, para.count));
            if (length == 0)
                continue;
            last = attributeOfRun(*run);
            for (std::uint32_t k = 0; k < length; ++k)
                if (!f(para.text[at + k], last))
                    return false;
            at += length;
        }
        if (p + 1 < paragraphs.size()) {
            // The break takes the look of the character before it, but is never a field link itself.
            last.fieldLinkMark = 0;
            if (!f(u'\r', last))
                return false;
        }
    }
    return true;
}

// The paragraphs would be stored as text stands (every field of every record, fontWidth 0 as a fresh
// record has it).
bool storedAsTheyAre(const TextParagraphList& paragraphs, const KBXString& text) {
    const std::u16string_view chars = text.text().view();
    const auto& records = text.attributes();
    std::size_t i = 0;
    const bool same = forEachImportedChar(paragraphs, [&](char16_t c, const KBXStringAttribute& a) {
        if (c == 0 || i >= chars.size() || i >= records.size() || chars[i] != c || !(records[i] == a))
            return false;
        ++i;
        return true;
    });
    return same && i == chars.size() && i == records.size();
}

} // namespace

int ImportStyledText(const TextParagraphList& paragraphs, KBXString& text) {
    try {
        // A rebuild mostly gives back the text as it stands; nothing is written then.
        if (storedAsTheyAre(paragraphs, text))
            return 0;
        std::u16string joined;
        std::vector<KBXStringAttribute> records;
        forEachImportedChar(paragraphs, [&](char16_t c, const KBXStringAttribute& a) {
            joined.push_back(c);
            records.push_back(a);
            return true;
        });
        KBXString fresh;
        fresh.initialize(joined.c_str());
        for (std::size_t i = 0; i < records.size(); ++i)
            fresh.setAttribute(std::int32_t(i), 1, records[i]);
        text = std::move(fresh);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}
