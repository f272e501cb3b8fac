#pragma once
// CDC: the drawing surface of every label object, a QPainter on a QImage. It offers the device-context
// operations the drawing code uses (state, transforms, clipping, pens and brushes, text at the baseline and
// its metrics, paths, blits) with their Win32 meanings, so that screen, thumbnail and printer canvases are
// drawn by one paint path.
//
// Canvases report 96 dots per inch whatever their size, as memory contexts made for the screen do: label
// units are 1/96 inch, fonts are sized from that, and the drawing scale (the world transform) carries the
// target's real resolution. A monochrome canvas paints only black and white: colours are reduced to the
// nearer of the two and nothing is anti-aliased.

#include "app/render/GdiTypes.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class GdiFont;
using HFONT = std::shared_ptr<const GdiFont>;

// A font made from a LOGFONTW, with its metrics. Shared and immutable; a null HFONT is the default font.
class GdiFont {
public:
    explicit GdiFont(const LOGFONTW& logFont);
    const LOGFONTW& logFont() const { return logFont_; }
    const QFont& font() const { return font_; }
    // The same font never anti-aliased, for monochrome canvases.
    const QFont& aliasedFont() const { return aliased_; }
    const QFontMetricsF& metrics() const { return metrics_; }
    // The field-link marker face: its glyphs are drawn by the canvas itself (a frame with the field number).
    bool isMarkerFace() const { return marker_; }
    // The font's glyphs for direct placement (made on first use; invalid when the platform has none).
    const QRawFont& rawFont(bool aliased) const;
    double emSize() const { return em_; }
    // Answered from the font's metrics once, then kept: every layout of a record asks them again.
    const TEXTMETRICW& textMetrics() const;
    double advance(char16_t ch) const;

private:
    LOGFONTW logFont_;
    QFont aliased_;
    mutable std::optional<QRawFont> raw_[2];
    mutable std::optional<TEXTMETRICW> textMetrics_;
    mutable std::unique_ptr<std::array<double, 256>> advances_; // NaN until asked
    bool marker_ = false;
    double em_ = 16;
    QFont font_;
    QFontMetricsF metrics_;
};

// Fonts are immutable and shared: one request gives the same font every time (a small process-wide cache).
HFONT CreateFontIndirectW(const LOGFONTW& logFont);

// The dots of a monochrome canvas's pixels (8-bit gray, only black and white) into out: 1 black, the leftmost
// dot in the top bit, rows of stride bytes (at least (width + 7) / 8). Nothing for another format.
void packMonoRows(const QImage& gray, std::uint8_t* out, std::size_t stride);

// The halftone stretch: each target pixel the coverage-weighted mean of the source pixels under it
// (RGB32 out).
QImage halftoneStretch(const QImage& source, int width, int height);

class CDC {
public:
    enum class Depth { Mono = 1, Gray = 8, Color = 32 };

    // A memory canvas of width x height pixels, filled white. A canvas that cannot be allocated is not
    // valid and ignores every drawing call.
    CDC(int width, int height, Depth depth);
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    bool isValid() const { return !image_.isNull(); }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    Depth depth() const { return depth_; }
    // The pixels painted so far: RGB32, or on a monochrome canvas 8-bit gray holding only black and white.
    const QImage& image();
    // The canvas as a 1-bit image, 1 = black, most significant bit leftmost, rows of stride bytes.
    std::vector<std::uint8_t> monoBits(int* stride);
    // The painter itself, for drawing that has no device-context form (barcode pictures, images).
    QPainter& painter() { return painter_; }

    int GetDeviceCaps(int index) const;

    // State: SaveDC returns a level for RestoreDC (negative: relative, -1 the last saved).
    int SaveDC();
    bool RestoreDC(int level);

    int SetGraphicsMode(int mode);
    int GetGraphicsMode() const { return state_.graphicsMode; }
    bool SetWorldTransform(const XFORM& xform);
    bool GetWorldTransform(XFORM* xform) const;
    bool ModifyWorldTransform(const XFORM* xform, DWORD mode);
    POINT SetViewportOrg(int x, int y);
    POINT GetViewportOrg() const { return state_.viewportOrg; }

    // Clipping: a rectangle in logical units, taken into device space at the call; null removes the clip.
    void IntersectClipRect(int left, int top, int right, int bottom);
    void SelectClipRect(const RECT* deviceRect);

    GdiPen SelectPen(const GdiPen& pen);
    GdiBrush SelectBrush(const GdiBrush& brush);
    HFONT SelectFont(HFONT font);
    HFONT currentFont() const { return state_.font; }
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return state_.textColor; }
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int mode);
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return state_.textAlign; }

    // Shapes: rectangles exclude their right and bottom edges; the pen draws the outline, the brush fills.
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    void FillSolidRect(const RECT& rect, COLORREF color);
    void FillRect(const RECT& rect, const GdiBrush& brush);
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void Polyline(const POINT* points, int count);
    void Polygon(const POINT* points, int count);
    void DrawPath(const QPainterPath& path); // with the current pen and brush

    // Text, placed by the text alignment (left/top by default, or at the baseline).
    void TextOut(float x, float y, std::u16string_view text);
    // Each character at its own pen position on one baseline (x from xs, in logical units), in the current
    // font and text colour: how laid-out text is drawn without shaping it again. Only for the baseline
    // alignment and a transparent background; false, drawing nothing, where the general TextOut is needed
    // (the marker face, an open path, glyphs too large for the glyph cache, characters the font lacks, more
    // than 64).
    bool TextOutPlaced(std::u16string_view text, const int* xs, int y);
    bool GetTextExtentPoint32(std::u16string_view text, SIZE* size) const;
    // Fits characters of text into maxExtent: fit gets the count, dx (when given) each character's
    // cumulative right edge; size gets the extent of the whole text.
    bool GetTextExtentExPoint(std::u16string_view text, int maxExtent, int* fit, int* dx, SIZE* size) const;
    bool GetTextMetrics(TEXTMETRICW* metrics) const;
    bool GetCharABCWidths(char16_t ch, ABC* abc) const;

    // Paths: between BeginPath and EndPath, TextOut, MoveTo/LineTo and shapes add to the path instead of
    // drawing; StrokeAndFillPath, StrokePath and FillPath draw it and discard it.
    void BeginPath();
    void EndPath();
    void StrokeAndFillPath();
    void StrokePath();
    void FillPath();

    // How a stretching blit maps source pixels: HALFTONE averages the source pixels each target pixel
    // covers; the other modes take the nearest pixel. Returns the previous mode.
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return state_.stretchMode; }

    // Blits in logical units of this canvas. Raster operations: SRCCOPY, SRCAND, SRCPAINT, SRCINVERT,
    // NOTSRCCOPY, WHITENESS, BLACKNESS.
    bool BitBlt(int x, int y, int w, int h, CDC* source, int sx, int sy, DWORD rop);
    bool StretchBlt(int x, int y, int w, int h, CDC* source, int sx, int sy, int sw, int sh, DWORD rop);
    // Copies leaving this canvas unchanged where the source has the transparent colour.
    bool TransparentBlt(int x, int y, int w, int h, CDC* source, int sx, int sy, int sw, int sh,
                        COLORREF transparent);
    // An image drawn into (x, y, w, h) of this canvas, scaled, with the current transform.
    void DrawImage(const QRectF& target, const QImage& image);

private:
    struct State {
        GdiPen pen;
        GdiBrush brush{gdi::BS_SOLID, 0xFFFFFF};
        HFONT font;
        COLORREF textColor = 0;
        COLORREF bkColor = 0xFFFFFF;
        int bkMode = gdi::OPAQUE;
        UINT textAlign = gdi::TA_TOP;
        XFORM world;
        POINT viewportOrg;
        int graphicsMode = gdi::GM_COMPATIBLE;
        int stretchMode = gdi::BLACKONWHITE;
        bool clipped = false;
        QRegion clip;
    };

    QColor colour(COLORREF c) const;
    QPen qpen() const;
    QBrush qbrush() const;
    void applyTransform();
    QTransform deviceTransform() const;
    const GdiFont& font() const;
    void drawMarkers(double left, double baseline, std::u16string_view text);
    bool drawPlacedGlyphs(std::u16string_view text, const double* offsets, double left, double baseline);
    bool blit(const QRect& target, CDC* source, const QRect& from, DWORD rop, std::optional<COLORREF> key);

    QImage image_;
    QPainter painter_;
    Depth depth_;
    State state_;
    std::vector<State> saved_;
    QPointF current_;
    const QFont* painterFont_ =
        nullptr; // the font last given to the painter, kept alive by painterFontOwner_
    HFONT painterFontOwner_;
    std::optional<QPainterPath> path_;
    bool pathOpen_ = false;
};
