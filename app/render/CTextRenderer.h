#pragma once
// CTextRenderer: the drawing side that owns styled text in drawable form: paragraphs (one per hard line),
// each with its characters, attribute runs, a box per character and its line layout. The text, address,
// date-time and barcode objects fill its paragraphs from their model text; it lays them out (line breaking or
// shrink to fit) and draws them turned and scaled into any canvas.

#include "app/render/CWinLabelObject.h"
#include "app/render/GdiTypes.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Format code bits of a run.
namespace textformat {
inline constexpr std::uint32_t kEffectMask = 0xF, kShadow = 0x1, kOutline = 0x2, kBorder = 0x4;
inline constexpr std::uint32_t kUnderlineMask = 0xF0, kUnderline = 0x10, kDoubleUnderline = 0x20;
inline constexpr std::uint32_t kStrikeMask = 0xF00, kStrike = 0x100, kDoubleStrike = 0x200;
inline constexpr std::uint32_t kHorizontalMask = 0xF000, kLeft = 0x1000, kCentre = 0x2000, kRight = 0x4000;
inline constexpr std::uint32_t kVerticalMask = 0xF0000, kTop = 0x10000, kMiddle = 0x20000, kBottom = 0x40000;
inline constexpr std::uint32_t kFitMask = 0xF00000, kShrinkToFit = 0x100000, kWrap = 0x200000;
inline constexpr std::uint32_t kInverse = 0x1000000;
inline constexpr std::uint32_t kStyleMask = 0xF0000000, kRegular = 0x10000000, kItalic = 0x20000000,
                               kBold = 0x40000000, kBoldItalic = 0x60000000;
} // namespace textformat

struct TextFormat {
    int inverse = 0;
    int wrap = 1;
    int effect = 0;
    int underline = 0;
    int strike = 0;
    int horizontalAlign = 101;
    int verticalAlign = 201;
    int style = 0;
};

int MakeTextFormatCode(std::uint32_t* code, int inverse, int wrap, int effect, int underline, int strike,
                       int horizontalAlign, int verticalAlign, int style);
int ParseTextFormatCode(std::uint32_t code, TextFormat* format);

// A rectangle in layout units, relative to the layout rectangle's left edge and the paragraph's top.
struct TextCharBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
static_assert(sizeof(TextCharBox) == 16);

struct TextRun {
    std::uint32_t length = 0;
    std::uint32_t fontSize = 12; // points
    std::uint32_t format = 0;    // TextFormatCode
    int markerFont = 0;          // 1..22 a field-link placeholder; negative once its value replaced it
    int serialRun = 0;           // 1: a substituted serial number
    LOGFONTW logFont{};
    float runScale = 1.0f;
    WCHAR secondFace[64] = {};

    // A copy with the same attributes: no font of its own yet and scale 1.
    std::unique_ptr<TextRun> clone() const;
    // Takes the attributes of other as clone copies them, scale 1; the font it has stays as a cache, since
    // fontFor makes a new one when the attributes ask for another.
    void assignAttributes(const TextRun& other);
    // The run's font for a canvas: cached while drawing for the screen, made for the use while printing.
    HFONT fontFor(bool output, bool useRunScale);

private:
    HFONT font_;
    LONG fontHeight_ = 0;
    BYTE fontQuality_ = 0;
};

class TextParagraph {
public:
    static constexpr std::uint32_t kGrowStep = 64;

    int height = 0;   // line height x lines
    int baseline = 0; // from the top of a line
    std::uint32_t capacity = 0;
    std::uint32_t count = 0;
    std::vector<char16_t> text;     // capacity characters, count in use
    std::vector<TextCharBox> boxes; // capacity boxes
    std::vector<int> lineWidths;
    std::vector<std::unique_ptr<TextRun>> runs; // lengths add up to count

    std::u16string_view chars() const { return std::u16string_view(text.data(), count); }
    int lineCount() const { return lineWidths.empty() ? 1 : int(lineWidths.size()); }
    int lineHeight() const { return height / lineCount(); }

    // 1, or 0 when memory is short (the paragraph stays as it was).
    int InsertChar(char16_t ch, std::uint32_t index);
    int InsertText(const char16_t* chars, std::uint32_t length, std::uint32_t index,
                   const std::vector<const TextRun*>& runList);
    int InsertStyledText(const char16_t* chars, std::uint32_t length, std::uint32_t index,
                         const TextRun& run);
    void DeleteText(std::uint32_t index, std::uint32_t length);
    // Run r, whose first character is start, holds chars in place of its characters (their boxes empty),
    // as deleting them and inserting chars in the run's look would leave it, keeping its storage. 0 when
    // memory is short (the paragraph stays as it was).
    int ReplaceRunText(std::size_t r, std::uint32_t start, std::u16string_view chars);
    TextRun* FindRunAt(std::uint32_t index);
    // The range [start, start + length) takes a new run copied from the template.
    int SetRunAttribute(const TextRun& templateRun, std::uint32_t start, std::uint32_t length);
    // The caret index for a point in layout units relative to the paragraph.
    std::uint32_t HitTestChar(POINT point, int* atLineEnd, bool exact) const;

    // The index of the run holding character index and the run's first character.
    std::size_t runIndexAt(std::uint32_t index, std::uint32_t* runStart = nullptr) const;

private:
    bool reserve(std::uint32_t needed);
};

using TextParagraphList = std::vector<std::unique_ptr<TextParagraph>>;

// A deep copy (no fonts, scale 1), or null when memory is short.
std::unique_ptr<TextParagraph> CloneParagraph(const TextParagraph& paragraph);
// The same copy into the paragraphs of out, reusing their storage and runs. False when memory is short (out
// is then partly copied).
bool CopyParagraphs(const TextParagraphList& paragraphs, TextParagraphList& out);

// Completes the run's font from the installed fonts (bold and italic from its format code) and puts its size
// into the font height. 0, or 1 without a run.
int BuildFontInfo(CDC* dc, TextRun* run);

// The face of field-link runs ("RARuru" once an editing view exists; empty before).
extern WCHAR markerFaceName[32];

class CTextRenderer : public CWinLabelObject {
public:
    using CWinLabelObject::CWinLabelObject;

    virtual void SetParagraphs(const TextParagraphList& paragraphs);
    virtual TextParagraphList& GetParagraphs() { return paragraphs_; }
    virtual float GetReservedHeight() { return 0; }
    void DrawSelf(CDC* dc, float s) override;

    // The OR of (format & mask) over the runs, stopping at the first nonzero value.
    std::uint32_t GetRunFormatBits(std::uint32_t mask) const;
    void markLayoutDirty() { layoutDirty_ = 1; }
    bool layoutDirty() const { return layoutDirty_ != 0; }
    float drawScale() const { return drawScale_; }
    int verticalOffset() const { return verticalOffset_; }

    // Layout and drawing steps, also used by the in-place editor.
    int MeasureText(TextParagraph& paragraph, CDC* dc, const RECT& area, int output);
    int LayoutLineFit(TextParagraph& paragraph, CDC* dc, const RECT& area, float e, float m, double& overflow,
                      int output);
    int FitTextToBox(CDC* dc, TextParagraphList& paragraphs, int width, int height, int output);
    void DrawText(TextParagraph& paragraph, CDC* dc, const RECT& area, int selectionStart,
                  int selectionLength, int output);

protected:
    TextParagraphList paragraphs_;

private:
    void DrawChar(CDC* dc, int x, int y, const TextRun& run, char16_t ch, bool inverse, bool selected,
                  COLORREF textColour);
    bool DrawCharEffects(CDC* dc, int x, int y, const TextRun& run, char16_t ch, bool inverse,
                         COLORREF textColour);
    void DrawCharLines(CDC* dc, const RECT& box, int baseline, int lineHeight, const TextRun& run,
                       const TEXTMETRICW& tm, COLORREF colour);
    void DrawBoxFrames(TextParagraph& paragraph, CDC* dc, const RECT& area);
    int layoutParagraph(TextParagraph& paragraph, CDC* dc, const RECT& area, bool wrap, bool useRunScale,
                        float e, float m, double* overflow, int output);

    float drawScale_ = 1.0f;
    int layoutDirty_ = 0;
    FloatPair cachedSize_;
    int verticalOffset_ = 0;
};
