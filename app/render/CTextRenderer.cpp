/*
 * Keeps text as paragraphs of characters, attribute runs and character boxes, lays it out and
 * draws it with its effects. Edits keep characters, boxes and run lengths in step. Layout fills in
 * the boxes, line widths, height and baseline that drawing and hit testing read, so it has to
 * follow an edit. DrawSelf is the full path: it sets the turned transform, wraps or shrinks the
 * text when something changed, and hands each paragraph to DrawText. Shrinking leaves the fonts
 * near full size and lets the transform apply the scale kept in runScale.
 */
#include "app/render/CTextRenderer.h"

#include "app/render/MyFont.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

// Shared by all marker runs; while it is empty, fontFor falls back to a fixed face name.
WCHAR markerFaceName[32] = {};

namespace {

using namespace textformat;

// Characters that a single-line layout could not place lie here, out of sight; drawing skips them.
constexpr int kOutOfSight = 0x3FFFFFFF;

// a * b / c to the nearest whole number, halves away from zero, for a positive c. 11 points become
// (11 * 96 + 36) / 72 = 15 units.
int mulDiv(long long a, long long b, long long c) {
    const long long p = a * b;
    return int(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

// Growing in whole steps spares a reallocation for each typed character. A count already on a step
// stays as it is.
std::uint32_t roundUpToStep(std::uint32_t n) {
    return (n + TextParagraph::kGrowStep - 1) / TextParagraph::kGrowStep * TextParagraph::kGrowStep;
}

// Gives the effect numbers that MakeTextFormatCode takes. The masked bits are compared as a whole,
// so a mixture of effects counts as none.
int effectOf(std::uint32_t code) {
    switch (code & kEffectMask) {
    case kShadow:
        return 1;
    case kOutline:
        return 2;
    case kBorder:
        return 3;
    default:
        return 0;
    }
}

// These characters keep their box, and with it their background when selected or inverse, but get
// no glyph.
bool isInvisible(char16_t ch) {
    return ch == 0 || ch == u'\t' || ch == u'\n' || ch == u'\r';
}

constexpr COLORREF kHighlight = RGB(0, 120, 215);
constexpr COLORREF kHighlightText = RGB(255, 255, 255);

} // namespace

// A value outside an option's range sets no bit and is not reported as an error.
// ParseTextFormatCode reads missing alignment bits as left and top.
int MakeTextFormatCode(std::uint32_t* code, int inverse, int wrap, int effect, int underline, int strike,
                       int horizontalAlign, int verticalAlign, int style) {
    if (!code)
        return -1;
    std::uint32_t c = wrap == 0 ? kShrinkToFit : kWrap;
    static constexpr std::uint32_t styles[] = {kRegular, kItalic, kBold, kBoldItalic};
    if (style >= 0 && style <= 3)
        c |= styles[style];
    static constexpr std::uint32_t effects[] = {0, kShadow, kOutline, kBorder};
    if (effect >= 1 && effect <= 3)
        c |= effects[effect];
    if (underline == 1 || underline == 2)
        c |= underline == 1 ? kUnderline : kDoubleUnderline;
    if (strike == 1 || strike == 2)
        c |= strike == 1 ? kStrike : kDoubleStrike;
    // Relies on left, centre and right being neighbouring bits in that order: 103 shifts kLeft by
    // 2. The vertical codes 201 to 203 work the same way.
    if (horizontalAlign >= 101 && horizontalAlign <= 103)
        c |= kLeft << (horizontalAlign - 101);
    if (verticalAlign >= 201 && verticalAlign <= 203)
        c |= kTop << (verticalAlign - 201);
    if (inverse == 1)
        c |= kInverse;
    *code = c;
    return 0;
}

// Underline, strike and style keep the caller's values when the code holds none of the known ones,
// so the structure must be initialised before the call.
int ParseTextFormatCode(std::uint32_t code, TextFormat* format) {
    if (!format)
        return -1;
    format->inverse = (code & kInverse) ? 1 : 0;
    format->wrap = (code & kFitMask) == kShrinkToFit ? 0 : 1;
    format->effect = effectOf(code);
    const std::uint32_t underline = code & kUnderlineMask;
    if (underline == kUnderline || underline == kDoubleUnderline)
        format->underline = underline == kUnderline ? 1 : 2;
    const std::uint32_t strike = code & kStrikeMask;
    if (strike == kStrike || strike == kDoubleStrike)
        format->strike = strike == kStrike ? 1 : 2;
    const std::uint32_t h = code & kHorizontalMask;
    format->horizontalAlign = h == kCentre ? 102 : h == kRight ? 103 : 101;
    const std::uint32_t v = code & kVerticalMask;
    format->verticalAlign = v == kMiddle ? 202 : v == kBottom ? 203 : 201;
    switch (code & kStyleMask) {
    case kRegular:
        format->style = 0;
        break;
    case kItalic:
        format->style = 1;
        break;
    case kBold:
        format->style = 2;
        break;
    case kBoldItalic:
        format->style = 3;
        break;
    default:
        break;
    }
    return 0;
}

std::unique_ptr<TextRun> TextRun::clone() const {
    auto copy = std::unique_ptr<TextRun>(new (std::nothrow) TextRun);
    if (!copy)
        return nullptr;
    copy->assignAttributes(*this);
    return copy;
}

// runScale belongs to the last fit and not to the text, so it starts again at 1. The kept font is
// not touched: fontFor notices when the new attributes need another.
void TextRun::assignAttributes(const TextRun& other) {
    length = other.length;
    fontSize = other.fontSize;
    format = other.format;
    markerFont = other.markerFont;
    serialRun = other.serialRun;
    logFont = other.logFont;
    runScale = 1.0f;
    std::memcpy(secondFace, other.secondFace, sizeof secondFace);
}

// Sizes are in points and the font's height in 1/96 inch; the negative sign asks for the height of
// the characters without internal leading. The result stays with the run until a request differs
// in any byte.
HFONT TextRun::fontFor(bool output, bool useRunScale) {
    LOGFONTW lf = logFont;
    // Text that would come out at one point or less is drawn at about one point. 8 points at scale
    // 0.0625 would be half a point, so 1 / 0.0625 = 16 points are requested.
    const bool tiny = useRunScale && runScale > 0 && double(fontSize) * runScale <= 1.0;
    lf.lfHeight = tiny ? -mulDiv(std::max(1, int(1.0f / runScale)), 96, 72) : -mulDiv(fontSize, 96, 72);
    lf.lfWidth = 0;
    lf.lfQuality = output ? gdi::NONANTIALIASED_QUALITY : gdi::DEFAULT_QUALITY;
    // A marker run keeps its size but takes the marker face, without bold or italic.
    if (markerFont > 0) {
        const std::u16string_view face = fontNameView(markerFaceName, 32);
        copyFontName(lf.lfFaceName, 32, face.empty() ? u"RARuru" : markerFaceName);
        lf.lfWeight = gdi::FW_NORMAL;
        lf.lfItalic = 0;
        lf.lfCharSet = gdi::SYMBOL_CHARSET;
    }
    // The font made for a use while printing is the same font each time: it is kept for the next use.
    if (font_ && std::memcmp(&font_->logFont(), &lf, sizeof lf) == 0)
        return font_;
    font_ = CreateFontIndirectW(lf);
    fontHeight_ = lf.lfHeight;
    fontQuality_ = lf.lfQuality;
    return font_;
}

// capacity is raised after both arrays have grown, so a failed allocation leaves the old value
// valid. Growing can move the storage, so iterators must be taken after this call.
bool TextParagraph::reserve(std::uint32_t needed) {
    if (needed <= capacity)
        return true;
    try {
        const std::uint32_t grown = roundUpToStep(needed);
        text.resize(grown);
        boxes.resize(grown);
        capacity = grown;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Adds up run lengths until index is passed. With runs of 3 and 4 characters, index 3 lies in the
// second run, which starts at 3; an index past the end gives the last run. The 0 for an empty list
// is no usable index, so callers check for that first.
std::size_t TextParagraph::runIndexAt(std::uint32_t index, std::uint32_t* runStart) const {
    std::uint32_t start = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (index < start + runs[r]->length || r + 1 == runs.size()) {
            if (runStart)
                *runStart = start;
            return r;
        }
        start += runs[r]->length;
    }
    if (runStart)
        *runStart = 0;
    return 0;
}

int TextParagraph::InsertChar(char16_t ch, std::uint32_t index) {
    return InsertText(&ch, 1, index, {});
}

// The new characters first join the run before them, then the runs of runList cut their ranges out
// of it in order. Characters the list does not cover keep the attributes they joined. Empty input
// counts as success.
int TextParagraph::InsertText(const char16_t* chars, std::uint32_t length, std::uint32_t index,
                              const std::vector<const TextRun*>& runList) {
    if (!chars || length == 0)
        return 1;
    index = std::min(index, count);
    // Keeps the count within a signed 32-bit int, which layout and selection use. The sum is
    // formed in 64 bits so that it cannot wrap.
    if (std::uint64_t(count) + length > std::numeric_limits<std::uint32_t>::max() / 2)
        return 0;
    if (runs.empty()) {
        auto run = std::unique_ptr<TextRun>(new (std::nothrow) TextRun);
        if (!run)
            return 0;
        runs.push_back(std::move(run));
    }
    if (!reserve(count + length))
        return 0;
    // The tail overlaps its new place, so it is moved starting from its last character.
    std::copy_backward(text.begin() + index, text.begin() + count, text.begin() + count + length);
    std::copy_backward(boxes.begin() + index, boxes.begin() + count, boxes.begin() + count + length);
    std::copy(chars, chars + length, text.begin() + index);
    std::fill(boxes.begin() + index, boxes.begin() + index + length, TextCharBox{});
    count += length;
    // The run that holds the character before the insertion grows over it (the first run at index 0).
    runs[index == 0 ? 0 : runIndexAt(index - 1)]->length += length;
    std::uint32_t at = index;
    for (const TextRun* run : runList) {
        if (!run)
            continue;
        // Cuts off a run that is longer than the rest of the insertion: 5 characters with runs of
        // 3 and 4 are styled as 3 and 2.
        const std::uint32_t n = std::min(run->length, index + length - at);
        if (SetRunAttribute(*run, at, n) == 0)
            return 0;
        at += n;
    }
    return 1;
}

// Works on a copy whose length is that of the text, so the given run may have any length and may
// even belong to this paragraph.
int TextParagraph::InsertStyledText(const char16_t* chars, std::uint32_t length, std::uint32_t index,
                                    const TextRun& run) {
    TextRun sized = TextRun();
    sized.length = length;
    sized.fontSize = run.fontSize;
    sized.format = run.format;
    sized.markerFont = run.markerFont;
    sized.serialRun = run.serialRun;
    sized.logFont = run.logFont;
    std::memcpy(sized.secondFace, run.secondFace, sizeof sized.secondFace);
    return InsertText(chars, length, index, {&sized});
}

// Emptied runs are removed, so a paragraph that is cleared completely has no runs and loses its
// style; InsertText then starts with a default run.
void TextParagraph::DeleteText(std::uint32_t index, std::uint32_t length) {
    if (index >= count || length == 0)
        return;
    length = std::min(length, count - index);
    std::copy(text.begin() + index + length, text.begin() + count, text.begin() + index);
    std::copy(boxes.begin() + index + length, boxes.begin() + count, boxes.begin() + index);
    count -= length;
    // Take [index, index + length) out of the runs.
    std::uint32_t start = 0;
    // Positions count as before the deletion, so end is taken before the run is shortened.
    // Deleting 3 characters at index 2 from runs of 3 and 4 takes 1 and 2 of them.
    for (auto& run : runs) {
        const std::uint32_t end = start + run->length;
        const std::uint32_t cutStart = std::max(start, index), cutEnd = std::min(end, index + length);
        const std::uint32_t removed = cutEnd > cutStart ? cutEnd - cutStart : 0;
        start = end;
        run->length -= removed;
    }
    std::erase_if(runs, [](const std::unique_ptr<TextRun>& r) { return r->length == 0; });
}

// Swaps the text of a whole run and keeps its attributes. start must be the index of the run's
// first character; the checks cover no more than its range. Empty text is refused, so no run of
// length 0 arises.
int TextParagraph::ReplaceRunText(std::size_t r, std::uint32_t start, std::u16string_view chars) {
    if (r >= runs.size() || chars.empty())
        return 0;
    const std::uint32_t old = runs[r]->length, length = std::uint32_t(chars.size());
    if (old > count || start > count - old ||
        std::uint64_t(count - old) + length > std::numeric_limits<std::uint32_t>::max() / 2)
        return 0;
    if (!reserve(count - old + length))
        return 0;
    const auto from = text.begin() + start + old, to = text.begin() + start + length;
    const auto boxFrom = boxes.begin() + start + old, boxTo = boxes.begin() + start + length;
    // Longer text moves the tail from its end and shorter text from its front, so that no
    // character is overwritten before it is read.
    if (length > old) {
        std::copy_backward(from, text.begin() + count, text.begin() + count + (length - old));
        std::copy_backward(boxFrom, boxes.begin() + count, boxes.begin() + count + (length - old));
    } else {
        std::copy(from, text.begin() + count, to);
        std::copy(boxFrom, boxes.begin() + count, boxTo);
    }
    std::copy(chars.begin(), chars.end(), text.begin() + start);
    std::fill(boxes.begin() + start, boxTo, TextCharBox{});
    count = count - old + length;
    runs[r]->length = length;
    return 1;
}

// An index past the end gives the last run, so the end of the text has a style as well; null means
// that there are no runs.
TextRun* TextParagraph::FindRunAt(std::uint32_t index) {
    if (runs.empty())
        return nullptr;
    return runs[runIndexAt(index)].get();
}

// Puts one run with the template's attributes over the range and rebuilds the list around it: a
// run of 10 with start 3 and length 2 becomes runs of 3, 2 and 5. The lengths still add up to the
// same total.
int TextParagraph::SetRunAttribute(const TextRun& templateRun, std::uint32_t start, std::uint32_t length) {
    start = std::min(start, count);
    length = std::min(length, count - start);
    std::unique_ptr<TextRun> fresh = templateRun.clone();
    if (!fresh)
        return 0;
    fresh->length = length;
    if (runs.empty()) {
        try {
            runs.push_back(std::move(fresh));
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return 1;
    }
    if (length == 0)
        return 1;
    const std::uint32_t end = start + length;
    std::vector<std::unique_ptr<TextRun>> result;
    try {
        // Room for the new run and the one tail a cut can add, so that the pushes below need no
        // further memory.
        result.reserve(runs.size() + 2);
        std::uint32_t at = 0;
        bool placed = false;
        for (auto& run : runs) {
            const std::uint32_t rs = at, re = at + run->length;
            at = re;
            if (re <= start) { // wholly before the range
                result.push_back(std::move(run));
                if (re == start && !placed) {
                    result.push_back(std::move(fresh));
                    placed = true;
                }
                continue;
            }
            if (rs >= end) { // wholly after
                if (!placed) {
                    result.push_back(std::move(fresh));
                    placed = true;
                }
                result.push_back(std::move(run));
                continue;
            }
            std::unique_ptr<TextRun> tail;
            if (re > end) { // the range ends inside this run: its tail stays with the same attributes
                tail = run->clone();
                if (!tail)
                    return 0;
                tail->length = re - end;
            }
            // The part before the range stays in the old run object. A run that lies wholly inside
            // the range is not carried over.
            if (rs < start) { // cut at start
                run->length = start - rs;
                result.push_back(std::move(run));
            }
            if (!placed) {
                result.push_back(std::move(fresh));
                placed = true;
            }
            if (tail)
                result.push_back(std::move(tail));
        }
        if (!placed)
            result.push_back(std::move(fresh));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::erase_if(result, [](const std::unique_ptr<TextRun>& r) { return !r || r->length == 0; });
    runs = std::move(result);
    return 1;
}

// With exact, p must lie in a character's box, and a miss gives 0 too. Without it the result is a
// caret position: with boxes from 0 to 10 and 10 to 20, x = 3 gives 0, x = 12 gives 1, and x = 17
// on the last line gives the character count.
std::uint32_t TextParagraph::HitTestChar(POINT p, int* atLineEnd, bool exact) const {
    if (atLineEnd)
        *atLineEnd = 0;
    if (count == 0)
        return 0;
    const int lines = lineCount();
    const int lh = lines > 0 ? height / lines : 0;
    // The first character of each line, by the boxes' tops.
    std::vector<std::uint32_t> lineStarts;
    int lastTop = std::numeric_limits<int>::min();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i == 0 || boxes[i].top != lastTop) {
            lineStarts.push_back(i);
            lastTop = boxes[i].top;
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const TextCharBox& b = boxes[i];
        int left = b.left, right = b.right;
        if (!exact) {
            // The first character of a line takes its own left edge, since the box before it
            // belongs to the line above.
            const bool first = std::find(lineStarts.begin(), lineStarts.end(), i) != lineStarts.end();
            left = first ? b.left : (boxes[i - 1].left + boxes[i - 1].right) / 2;
            right = (b.left + b.right) / 2;
        }
        if (p.x >= left && p.x < right && p.y >= b.top && p.y < b.top + lh)
            return i;
    }
    if (exact)
        return 0;
    for (std::size_t l = 0; l < lineStarts.size(); ++l) {
        const int top = boxes[lineStarts[l]].top;
        if (p.y < top || p.y > top + lh)
            continue;
        if (p.x < boxes[lineStarts[l]].left)
            return lineStarts[l];
        if (l + 1 == lineStarts.size())
            return count;
        // The end of this line and the start of the next share one index; the flag says that the
        // upper line was hit.
        if (atLineEnd)
            *atLineEnd = 1;
        return lineStarts[l + 1];
    }
    return 0;
}

// The boxes are copied but each run's scale starts again at 1, so shrunk text has to be laid out
// anew. Null when memory runs out.
std::unique_ptr<TextParagraph> CloneParagraph(const TextParagraph& paragraph) {
    try {
        auto copy = std::make_unique<TextParagraph>();
        copy->height = paragraph.height;
        copy->baseline = paragraph.baseline;
        copy->capacity = paragraph.capacity;
        copy->count = paragraph.count;
        copy->text = paragraph.text;
        copy->boxes = paragraph.boxes;
        copy->lineWidths = paragraph.lineWidths;
        for (const auto& run : paragraph.runs) {
            auto r = run->clone();
            if (!r)
                return nullptr;
            copy->runs.push_back(std::move(r));
        }
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Writes into the paragraphs and runs already in out, which reuses their storage and fonts. The
// source must hold no null entries. After a false result out may be partly overwritten.
bool CopyParagraphs(const TextParagraphList& paragraphs, TextParagraphList& out) {
    try {
        out.resize(paragraphs.size());
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            const TextParagraph& from = *paragraphs[i];
            if (!out[i])
                out[i] = std::make_unique<TextParagraph>();
            TextParagraph& to = *out[i];
            to.height = from.height;
            to.baseline = from.baseline;
            to.capacity = from.capacity;
            to.count = from.count;
            to.text = from.text;
            to.boxes = from.boxes;
            to.lineWidths = from.lineWidths;
            to.runs.resize(from.runs.size());
            for (std::size_t r = 0; r < from.runs.size(); ++r) {
                if (!to.runs[r])
                    to.runs[r] = std::make_unique<TextRun>();
                to.runs[r]->assignAttributes(*from.runs[r]);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The stored height is the bare point size; fontFor replaces it with the real height for each
// request.
int BuildFontInfo(CDC* dc, TextRun* run) {
    if (!run)
        return 1;
    const std::uint32_t style = run->format & kStyleMask;
    const int bold = (style == kBold || style == kBoldItalic) ? 1 : 0;
    const int italic = (style == kItalic || style == kBoldItalic) ? 1 : 0;
    const int result = GetLOGFONTFullData_From_LOGFONT(dc, bold, italic, &run->logFont, run->secondFace);
    run->logFont.lfHeight = LONG(run->fontSize);
    run->logFont.lfWidth = 0;
    return result;
}

// Later changes to the caller's list do not show here. Null entries and paragraphs that cannot be
// copied are left out.
void CTextRenderer::SetParagraphs(const TextParagraphList& paragraphs) {
    paragraphs_.clear();
    for (const auto& p : paragraphs) {
        if (!p)
            continue;
        if (auto copy = CloneParagraph(*p))
            paragraphs_.push_back(std::move(copy));
    }
    layoutDirty_ = 1;
}

// The first run with a masked bit decides for the whole text, so a single shrink-to-fit run makes
// DrawSelf shrink everything.
std::uint32_t CTextRenderer::GetRunFormatBits(std::uint32_t mask) const {
    for (const auto& p : paragraphs_)
        for (const auto& r : p->runs)
            if (const std::uint32_t bits = r->format & mask)
                return bits;
    return 0;
}

// Characters are first placed on numbered lines. The numbers become distances at the end, because
// the line height is the largest ascent plus the largest descent of all runs. With wrap, a line
// breaks after the last character that fits, not between words. Without it there is one line, and
// the rest is reported through overflow.
int CTextRenderer::layoutParagraph(TextParagraph& paragraph, CDC* dc, const RECT& area, bool wrap,
                                   bool useRunScale, float e, float m, double* overflow, int output) {
    paragraph.lineWidths.clear();
    const int width = area.right - area.left;
    // A visible line is at least one unit high, so more lines than units could not show. This
    // bounds the work in a narrow box.
    const int maxLines = std::max(1, int(area.bottom - area.top));
    int pen = 0, line = 0, ascent = 0, descent = 0, allowance = 0;
    bool stopped = false;
    std::uint32_t i = 0;
    std::vector<int> dx;
    const UINT oldAlign = dc->SetTextAlign(gdi::TA_BASELINE);
    const HFONT oldFont = dc->currentFont();
    for (auto& runPtr : paragraph.runs) {
        TextRun& run = *runPtr;
        dc->SelectFont(run.fontFor(output != 0, useRunScale));
        TEXTMETRICW tm;
        dc->GetTextMetrics(&tm);
        // Kept as maxima over the runs, so that mixed font sizes share one baseline.
        ascent = std::max<int>(ascent, tm.tmHeight - tm.tmDescent);
        descent = std::max<int>(descent, tm.tmDescent);
        const bool border = effectOf(run.format) == 3;
        std::uint32_t remaining = std::min<std::uint32_t>(run.length, paragraph.count - i);
        while (remaining > 0) {
            if (stopped) {
                for (std::uint32_t k = 0; k < remaining; ++k)
                    paragraph.boxes[i + k] = TextCharBox{kOutOfSight, line, kOutOfSight, line};
                i += remaining;
                break;
            }
            // Keeps one unit free at the start of the line for the left side of the border frame.
            if (border && pen == 0)
                pen = 1;
            const int room = std::max(0, width - pen);
            try {
                dx.resize(remaining);
            } catch (const std::bad_alloc&) {
                dc->SetTextAlign(oldAlign);
                dc->SelectFont(oldFont);
                return 0;
            }
            int fit = 0;
            dc->GetTextExtentExPoint(paragraph.chars().substr(i, remaining), room, &fit, dx.data(), nullptr);
            // Without this a character wider than the box would use up all the lines and still not
            // be placed.
            if (wrap && fit == 0 && pen <= (border ? 1 : 0))
                fit = 1; // a character wider than the line takes a line of its own
            if (fit > 0 && std::uint32_t(fit) < remaining &&
                QChar::isHighSurrogate(paragraph.text[i + fit - 1]))
                ++fit; // never split a surrogate pair
            fit = std::min<int>(fit, int(remaining));
            // dx holds right edges counted from character i: with pen 30 and dx 8 and 15 the boxes
            // run from 30 to 38 and from 38 to 45. For now top is the line number.
            for (int k = 0; k < fit; ++k) {
                TextCharBox& b = paragraph.boxes[i + k];
                b.left = pen + (k ? dx[k - 1] : 0);
                b.right = pen + dx[k];
                b.top = line;
                b.bottom = line + allowance;
            }
            pen += fit ? dx[fit - 1] : 0;
            i += std::uint32_t(fit);
            remaining -= std::uint32_t(fit);
            if (remaining == 0)
                break;
            // Characters are left over, so the line is closed with its width and the same run goes
            // on at the start of the next.
            if (wrap) {
                paragraph.lineWidths.push_back(pen);
                ++line;
                pen = 0;
                if (line >= maxLines) {
                    stopped = true;
                    line = maxLines - 1;
                }
                continue;
            }
            // One line only: the rest overflows. While the scale can still shrink its width is the demand;
            // at the smallest scale it is placed past the right edge, out of sight.
            if (overflow && e != m) {
                // At least 1 is added, so that characters without width still count as not
                // fitting.
                SIZE rest;
                dc->GetTextExtentPoint32(paragraph.chars().substr(i, remaining), &rest);
                *overflow += std::max<LONG>(1, rest.cx);
            }
            for (std::uint32_t k = 0; k < remaining; ++k)
                paragraph.boxes[i + k] = TextCharBox{kOutOfSight, line, kOutOfSight, line};
            i += remaining;
            remaining = 0;
        }
        if (effectOf(run.format) == 1)
            allowance += 2;
        else if (effectOf(run.format) == 2)
            allowance += 1;
    }
    // Characters no run covers lie out of sight too.
    for (; i < paragraph.count; ++i)
        paragraph.boxes[i] = TextCharBox{kOutOfSight, line, kOutOfSight, line};
    dc->SetTextAlign(oldAlign);
    dc->SelectFont(oldFont);

    const int lineHeight = ascent + descent;
    for (std::uint32_t k = 0; k < paragraph.count; ++k) {
        TextCharBox& b = paragraph.boxes[k];
        const int index = b.top;
        const int extra = b.bottom - b.top;
        b.top = index * lineHeight;
        b.bottom = b.top + extra;
    }
    // Closes the last line; the loop has closed those before it. An empty paragraph therefore has
    // one line too.
    paragraph.lineWidths.push_back(pen);
    paragraph.height = lineHeight * int(paragraph.lineWidths.size());
    paragraph.baseline = lineHeight - descent;

    // Alignment: the first run that asks for centre or right decides for every line.
    std::uint32_t align = 0;
    for (const auto& r : paragraph.runs) {
        const std::uint32_t h = r->format & kHorizontalMask;
        if (h == kCentre || h == kRight) {
            align = h;
            break;
        }
    }
    if (align && lineHeight > 0) {
        for (std::uint32_t k = 0; k < paragraph.count; ++k) {
            TextCharBox& b = paragraph.boxes[k];
            // Moving such a box to the left would bring it below the limit that marks it as out of
            // sight.
            if (b.left >= kOutOfSight)
                continue;
            const std::size_t l =
                std::min<std::size_t>(std::size_t(b.top / lineHeight), paragraph.lineWidths.size() - 1);
            // The free space less one unit: a line of 60 in a width of 100 moves by 39 for right
            // and by 19 for centre.
            int shift = width - paragraph.lineWidths[l] - 1;
            if (align == kCentre)
                shift /= 2;
            b.left += shift;
            b.right += shift;
        }
    }
    return 1;
}

int CTextRenderer::MeasureText(TextParagraph& paragraph, CDC* dc, const RECT& area, int output) {
    if (!dc)
        return 0;
    return layoutParagraph(paragraph, dc, area, true, false, 1.0f, 1.0f, nullptr, output);
}

// e is the scale under trial and m the smallest one allowed. Once they are equal no overflow is
// reported, so FitTextToBox accepts the result.
int CTextRenderer::LayoutLineFit(TextParagraph& paragraph, CDC* dc, const RECT& area, float e, float m,
                                 double& overflow, int output) {
    if (!dc)
        return 0;
    return layoutParagraph(paragraph, dc, area, false, true, e, m, &overflow, output);
}

// Shrinks all runs by one common scale until each paragraph fits on a single line and all of them
// fit the height. The box is divided by the scale and the fonts stay near full size. On return the
// boxes match the scale left in runScale, and drawing needs the two together.
int CTextRenderer::FitTextToBox(CDC* dc, TextParagraphList& paragraphs, int width, int height, int output) {
    if (!dc)
        return -1;
    if (paragraphs.empty())
        return 0;
    float m = 1.0f;
    for (auto& p : paragraphs)
        for (auto& r : p->runs) {
            r->runScale = 1.0f;
            // The largest font sets the limit, as it may shrink to one point: 20 points allow a
            // scale down to 0.05.
            m = std::min(m, 1.0f / float(std::max<std::uint32_t>(1, r->fontSize)));
        }
    float e = 1.0f;
    for (int iteration = 0; iteration < 200; ++iteration) {
        double overflow = 0;
        const RECT area{0, 0, LONG(width / e), LONG(height / e)};
        double demand = 0, room = 0;
        bool wide = false;
        for (auto& p : paragraphs) {
            for (auto& r : p->runs)
                r->runScale = e;
            LayoutLineFit(*p, dc, area, e, m, overflow, output);
            // One paragraph that is too wide is enough to try again; the height is checked once
            // all of them fit the width.
            if (overflow > 0 && m < e) {
                demand = double(area.right) + overflow;
                room = double(area.right);
                wide = true;
                break;
            }
        }
        if (!wide) {
            for (auto& p : paragraphs)
                demand += p->height;
            room = double(area.bottom);
            if (demand < room || !(e > m))
                return 0;
        }
        // Text 200 wide in a box of 100 gives 100 / 201, and the next round offers it about 201
        // units. The + 1 makes the scale fall even when demand and room are equal.
        e = float(double(e) * room / (demand + 1));
        // The loop goes on after this, because the text still has to be laid out at the smallest
        // scale; that round returns.
        if (!(e > m))
            e = m;
    }
    return 0;
}

// Position and size are read at scale 1 because the world transform applies s. The layout is kept
// from draw to draw until the text or the scaled size changes.
void CTextRenderer::DrawSelf(CDC* dc, float s) {
    if (!dc)
        return;
    FloatPair position, size;
    GetPosition(position, 1.0f);
    GetSize(size, 1.0f);
    const int r = GetRotation();
    // The object's rotation runs against that of the transform: 90 becomes 270, and the text reads
    // upwards.
    const int turn = r == 90 ? 270 : r == 270 ? 90 : r == 180 ? 180 : 0;
    const double radians = turn * 3.14159265358979323846 / 180.0;
    // In floating point the cosine of a quarter turn is not exactly 0; rounding keeps the matrix
    // free of skew.
    const float c = float(std::lround(std::cos(radians))), sn = float(std::lround(std::sin(radians)));
    // Turned text starts at another corner of the box. With a turn of 90 the lines run down and
    // follow one another to the left, so the origin is the top right corner.
    const bool rightEdge = turn == 90 || turn == 180, bottomEdge = turn == 270 || turn == 180;
    const float tx = std::floor(s * (rightEdge ? position.x + size.x : position.x));
    const float ty = std::floor(s * (bottomEdge ? position.y + size.y : position.y));

    XFORM oldTransform;
    dc->GetWorldTransform(&oldTransform);
    const int oldMode = dc->SetGraphicsMode(gdi::GM_ADVANCED);
    dc->SetWorldTransform(XFORM{c * s, sn * s, -sn * s, c * s, tx, ty});

    float w = size.x, h = size.y;
    if (turn == 90 || turn == 270)
        std::swap(w, h);
    const float areaHeight = h - GetReservedHeight();

    FloatPair scaled;
    GetSize(scaled, s);
    // The scaled size changes with the zoom as well as with the object, so one comparison catches
    // both. Output is laid out on every draw.
    if (OutputRenderingFlag || scaled.x != cachedSize_.x || scaled.y != cachedSize_.y) {
        layoutDirty_ = 1;
        cachedSize_ = scaled;
    }
    const bool fit = GetRunFormatBits(kShrinkToFit) != 0;
    float smallestScale = 1.0f;
    if (layoutDirty_ && !paragraphs_.empty()) {
        double textHeight = 0;
        if (fit) {
            FitTextToBox(dc, paragraphs_, int(w), int(areaHeight), OutputRenderingFlag);
            for (auto& p : paragraphs_)
                for (auto& run : p->runs)
                    smallestScale = std::min(smallestScale, run->runScale);
            for (auto& p : paragraphs_)
                textHeight += p->height;
            // The heights come from the enlarged layout, so the scale brings them back to the
            // units of the box.
            textHeight *= smallestScale;
        } else {
            const RECT area{0, 0, LONG(w / drawScale_), LONG(areaHeight / drawScale_)};
            for (auto& p : paragraphs_) {
                MeasureText(*p, dc, area, OutputRenderingFlag);
                textHeight += p->height;
            }
        }
        std::uint32_t vertical = 0;
        for (auto& p : paragraphs_) {
            for (auto& run : p->runs) {
                const std::uint32_t v = run->format & kVerticalMask;
                if (v == kMiddle || v == kBottom) {
                    vertical = v;
                    break;
                }
            }
            if (vertical)
                break;
        }
        verticalOffset_ = 0;
        if (vertical) {
            const double room = areaHeight - textHeight;
            // With 100 units of height and 60 of text, the offset is 20 for middle and 40 for
            // bottom. Text that is too high starts at the top.
            verticalOffset_ = room > 0 ? int(vertical == kMiddle ? room / 2 : room) : 0;
        }
    }
    float b = drawScale_;
    // Read back from the runs, since the layout may stem from an earlier draw.
    if (fit) {
        b = 1.0f;
        for (auto& p : paragraphs_)
            for (auto& run : p->runs)
                b = std::min(b, run->runScale);
    }
    // Multiplying from the left applies the text scale before the turn and the object scale. The
    // area is divided by b to match, so an offset of 20 at scale 0.5 becomes 40. A scale of 0 must
    // not reach these divisions.
    if (b > 0) {
        const XFORM scale{b, 0, 0, b, 0, 0};
        dc->ModifyWorldTransform(&scale, gdi::MWT_LEFTMULTIPLY);
        RECT area{0, LONG(verticalOffset_ / b), 0, 0};
        area.right = area.left + LONG(w / b);
        area.bottom = area.top + LONG(areaHeight / b);
        for (auto& p : paragraphs_) {
            DrawText(*p, dc, area, 0, 0, OutputRenderingFlag);
            area.top += p->height;
        }
    }
    // Win32 does not let a canvas leave the advanced mode while a transform is set, so the
    // transform goes back first.
    dc->SetWorldTransform(oldTransform);
    dc->SetGraphicsMode(oldMode);
    layoutDirty_ = 0;
}

// Draws in layers: the backgrounds of all runs, then glyphs with their lines, then the border
// frames. It relies on boxes laid out for the current runScale and puts back what it selects into
// dc.
void CTextRenderer::DrawText(TextParagraph& paragraph, CDC* dc, const RECT& area, int selectionStart,
                             int selectionLength, int output) {
    if (!dc)
        return;
    const UINT oldAlign = dc->SetTextAlign(gdi::TA_BASELINE);
    const int oldBkMode = dc->SetBkMode(gdi::TRANSPARENT);
    const COLORREF oldColour = dc->GetTextColor();
    const HFONT oldFont = dc->currentFont();
    const int lineHeight = paragraph.lineHeight();
    const auto selected = [&](std::uint32_t index) {
        return selectionLength > 0 && int(index) >= selectionStart &&
               int(index) < selectionStart + selectionLength;
    };
    // Tops do not decrease along the text, so the loops below can stop at the first box past the
    // area.
    const auto belowArea = [&](const TextCharBox& b) { return b.top + area.top > area.bottom; };

    // Backgrounds.
    std::uint32_t index = 0;
    for (auto& runPtr : paragraph.runs) {
        TextRun& run = *runPtr;
        const bool inverse = (run.format & kInverse) != 0;
        const std::uint32_t end = std::min(paragraph.count, index + run.length);
        // Backgrounds have a pass of their own, or one character's background would cover the
        // overhang of the glyph before it.
        if (inverse || selectionLength > 0) {
            dc->SelectFont(run.fontFor(output != 0, true));
            for (std::uint32_t k = index; k < end; ++k) {
                const TextCharBox& b = paragraph.boxes[k];
                if (belowArea(b))
                    break;
                if (b.left >= kOutOfSight || (!inverse && !selected(k)))
                    continue;
                RECT box{b.left + area.left, b.top + area.top, b.right + area.left,
                         b.top + area.top + lineHeight};
                // A negative C width means that the glyph reaches past its advance, as slanted
                // letters do, and the background is widened to hold it.
                ABC abc;
                if (dc->GetCharABCWidths(paragraph.text[k], &abc) && abc.abcC < 0)
                    box.right -= abc.abcC;
                dc->FillSolidRect(box, selected(k) ? kHighlight : RGB(0, 0, 0));
            }
        }
        index = end;
    }

    // Characters, with their effects and lines. Plain glyphs of one run and line are drawn together, at the
    // positions of their boxes.
    std::array<char16_t, 64> pending;
    // Holds 64 positions, the most TextOutPlaced takes in one call.
    std::array<int, 64> pendingX;
    std::size_t pendingCount = 0;
    int pendingY = 0;
    COLORREF pendingColour = 0;
    // The batch is drawn in the font selected at that moment, so it must go out before the next
    // run selects its own. When TextOutPlaced refuses, it has drawn nothing, and the characters
    // follow one by one at the same positions.
    const auto flush = [&] {
        if (pendingCount == 0)
            return;
        dc->SetTextColor(pendingColour);
        const std::u16string_view chars(pending.data(), pendingCount);
        if (!dc->TextOutPlaced(chars, pendingX.data(), pendingY))
            for (std::size_t i = 0; i < pendingCount; ++i)
                dc->TextOut(float(pendingX[i]), float(pendingY), chars.substr(i, 1));
        pendingCount = 0;
    };
    index = 0;
    for (auto& runPtr : paragraph.runs) {
        TextRun& run = *runPtr;
        const std::uint32_t end = std::min(paragraph.count, index + run.length);
        dc->SelectFont(run.fontFor(output != 0, true));
        TEXTMETRICW tm;
        dc->GetTextMetrics(&tm);
        const bool inverse = (run.format & kInverse) != 0;
        const int effect = effectOf(run.format);
        // Borders are drawn later as frames, so their glyphs count as plain. With a selection the
        // whole paragraph goes character by character.
        const bool plainGlyphs = selectionLength <= 0 && (effect == 0 || effect == 3);
        for (std::uint32_t k = index; k < end; ++k) {
            const TextCharBox& b = paragraph.boxes[k];
            if (belowArea(b))
                break;
            if (b.left >= kOutOfSight)
                continue;
            const bool isSelected = selected(k);
            // Selection comes before inverse, and inverse before the red of markers. Black for an
            // inverse shadow or outline does not reach the glyph, as DrawCharEffects picks white
            // itself.
            COLORREF colour = RGB(0, 0, 0);
            if (isSelected)
                colour = kHighlightText;
            else if (inverse)
                colour = (effect == 1 || effect == 2) ? RGB(0, 0, 0) : RGB(255, 255, 255);
            else if (run.markerFont > 0)
                colour = RGB(255, 0, 0);
            const int x = b.left + area.left, y = b.top + area.top + paragraph.baseline;
            const char16_t ch = paragraph.text[k];
            if (!plainGlyphs) {
                DrawChar(dc, x, y, run, ch, inverse, isSelected, colour);
            } else if (!isInvisible(ch)) {
                if (pendingCount == pending.size() ||
                    (pendingCount > 0 && (y != pendingY || colour != pendingColour)))
                    flush();
                pending[pendingCount] = ch;
                pendingX[pendingCount++] = x;
                pendingY = y;
                pendingColour = colour;
            }
            const RECT box{b.left + area.left, b.top + area.top, b.right + area.left,
                           b.top + area.top + lineHeight};
            // Shadowed or outlined inverse text has black as its colour here, which would not show
            // on the black background.
            const COLORREF lineColour = inverse && (effect == 1 || effect == 2) ? RGB(255, 255, 255) : colour;
            DrawCharLines(dc, box, y, lineHeight, run, tm, lineColour);
        }
        flush();
        index = end;
    }
    DrawBoxFrames(paragraph, dc, area);
    dc->SelectFont(oldFont);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldBkMode);
    dc->SetTextAlign(oldAlign);
}

// A selected character loses its shadow or outline and is drawn plain in the highlight colour.
void CTextRenderer::DrawChar(CDC* dc, int x, int y, const TextRun& run, char16_t ch, bool inverse,
                             bool selected, COLORREF textColour) {
    if (isInvisible(ch))
        return;
    if (!selected && DrawCharEffects(dc, x, y, run, ch, inverse, textColour))
        return;
    dc->SetTextColor(textColour);
    dc->TextOut(float(x), float(y), std::u16string_view(&ch, 1));
}

// The shadow or the outline of one character, in place of its plain glyph; false when the run has neither.
bool CTextRenderer::DrawCharEffects(CDC* dc, int x, int y, const TextRun& run, char16_t ch, bool inverse,
                                    COLORREF textColour) {
    const std::u16string_view glyph(&ch, 1);
    const int effect = effectOf(run.format);
    if (effect == 1) {
        // The grey copy goes first so that the glyph lies on top of it.
        dc->SetTextColor(RGB(127, 127, 127));
        dc->TextOut(float(x + 1), float(y + 1), glyph);
        dc->SetTextColor(inverse ? RGB(255, 255, 255) : RGB(0, 0, 0));
        dc->TextOut(float(x), float(y), glyph);
        return true;
    }
    if (effect == 2) {
        int penWidth = 2;
        const float scale = run.runScale;
        // The text scale thins the pen too, so it is widened beforehand: 5 at scale 0.5 draws 2.5
        // units, and 7 at 0.3 draws 2.1.
        if (scale < 1.0f)
            penWidth = scale > 0.8f ? 3 : scale > 0.6f ? 4 : scale > 0.4f ? 5 : int(2.0f / scale + 0.5f);
        const COLORREF background = RGB(255, 255, 255);
        const GdiPen oldPen =
            dc->SelectPen(GdiPen{gdi::PS_SOLID, penWidth, inverse ? background : textColour});
        const GdiBrush oldBrush =
            dc->SelectBrush(GdiBrush{gdi::BS_SOLID, inverse ? RGB(0, 0, 0) : background});
        // The glyph's contour is stroked in the text colour and filled with the background's,
        // which leaves the letter hollow.
        dc->BeginPath();
        dc->TextOut(float(x), float(y), glyph);
        dc->EndPath();
        dc->StrokeAndFillPath();
        dc->SelectPen(oldPen);
        dc->SelectBrush(oldBrush);
        return true;
    }
    return false;
}

// Draws one character's piece of each line; pieces of neighbouring boxes meet and form one line.
void CTextRenderer::DrawCharLines(CDC* dc, const RECT& box, int baseline, int lineHeight, const TextRun& run,
                                  const TEXTMETRICW& tm, COLORREF colour) {
    const std::uint32_t underline = run.format & kUnderlineMask, strike = run.format & kStrikeMask;
    if (underline == kUnderline || underline == kDoubleUnderline) {
        // Based on the paragraph's line height, so runs of different sizes share one underline. At
        // a height of 100 it is 3 thick and starts 4 below the baseline; the second of a double
        // line starts 10 below.
        const int t = std::max(1, lineHeight * 3 / 100);
        const int top = baseline + t + 1;
        dc->FillSolidRect(RECT{box.left, top, box.right, top + t}, colour);
        if (underline == kDoubleUnderline)
            dc->FillSolidRect(RECT{box.left, top + 2 * t, box.right, top + 3 * t}, colour);
    }
    if (strike == kStrike || strike == kDoubleStrike) {
        const int t = std::max<int>(1, tm.tmHeight * 3 / 100);
        // The middle of the font's own height: 40 with a descent of 10 gives 10 - 20, ten units
        // above the baseline. A double line starts one thickness higher, which keeps the pair
        // centred.
        int top = baseline + tm.tmDescent - (tm.tmHeight + 1) / 2;
        if (strike == kDoubleStrike)
            top -= t;
        dc->FillSolidRect(RECT{box.left, top, box.right, top + t}, colour);
        if (strike == kDoubleStrike)
            dc->FillSolidRect(RECT{box.left, top + 2 * t, box.right, top + 3 * t}, colour);
    }
}

// Joins neighbouring bordered characters into one frame, even across runs. A new line, a character
// without border or a change between black and white starts another.
void CTextRenderer::DrawBoxFrames(TextParagraph& paragraph, CDC* dc, const RECT& area) {
    const int lineHeight = paragraph.lineHeight();
    struct Frame {
        int left, top, right, bottom;
        bool white;
    };
    std::vector<Frame> frames;
    std::uint32_t index = 0;
    bool open = false;
    for (auto& runPtr : paragraph.runs) {
        const TextRun& run = *runPtr;
        const std::uint32_t end = std::min(paragraph.count, index + run.length);
        const bool border = effectOf(run.format) == 3;
        const bool white = (run.format & kInverse) != 0;
        for (std::uint32_t k = index; k < end; ++k) {
            const TextCharBox& b = paragraph.boxes[k];
            if (!border || b.left >= kOutOfSight) {
                open = false;
                continue;
            }
            // One unit inside the line at top and bottom, so that the frames of stacked lines do
            // not touch.
            const int top = b.top + area.top + 1, bottom = b.top + area.top + lineHeight - 1;
            if (open && frames.back().top == top && frames.back().white == white) {
                frames.back().right = b.right + area.left;
            } else {
                frames.push_back(Frame{b.left + area.left, top, b.right + area.left, bottom, white});
                open = true;
            }
        }
        index = end;
    }
    for (const Frame& f : frames) {
        const GdiPen old = dc->SelectPen(
            GdiPen{gdi::PS_SOLID | gdi::PS_ENDCAP_SQUARE, 1, f.white ? RGB(255, 255, 255) : RGB(0, 0, 0)});
        dc->MoveTo(float(f.left), float(f.top));
        dc->LineTo(float(f.left), float(f.bottom));
        dc->LineTo(float(f.right), float(f.bottom));
        dc->LineTo(float(f.right), float(f.top));
        dc->LineTo(float(f.left), float(f.top));
        dc->SelectPen(old);
    }
}
