/*
 * Carries out a GDI-style device context on a QImage through one QPainter. Pen, brush, font,
 * colours and modes are held in state_ and turned into Qt objects at the moment of drawing, while
 * transforms and clips go to the painter at once, so SaveDC and RestoreDC must move both in step.
 * Fonts come from a shared cache and are measured at the same 96 dots per inch as the canvases,
 * which keeps layout and drawing in agreement. Between BeginPath and EndPath the basic shapes and
 * text are collected in path_ instead of drawn. Bitmap transfers meet in blit, apart from averaged
 * stretching, which goes through halftoneStretch.
 */
#include "app/render/CDC.h"

#include "app/render/MonoDots.h"

#include <QFontMetricsF>
#include <QGlyphRun>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Canvases and metrics are 96 dots per inch: QImage keeps it in dots per metre.
constexpr int kDotsPerMetre = 3780;
// Converts between pixels and points throughout: pixels * 72 / 96, so 16 pixels are 12 points.
constexpr int kLogicalDpi = 96;

// A one-pixel image that exists to give font metrics a resolution. Measuring against it, not
// against a screen, makes the widths match text drawn on a CDC canvas, which gets the same dots
// per metre.
const QPaintDevice* metricsDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(kDotsPerMetre);
        image.setDotsPerMeterY(kDotsPerMetre);
        return image;
    }();
    return &device;
}

constexpr const char* kMarkerFace = "RARuru";
// Pixel size above which the painter draws glyphs from their outlines rather than its glyph cache.
constexpr double kLargestCachedGlyph = 60;

QString toQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Gives 32 when the array has no terminator, so callers pass this length on instead of relying on
// a closing zero.
std::size_t faceLength(const WCHAR (&face)[32]) {
    return std::find(std::begin(face), std::end(face), u'\0') - std::begin(face);
}

// Turns the GDI description into a QFont sized in fractional points. A negative lfHeight is the em
// size in pixels, a positive one the cell height, and zero falls back to 16 pixels. Kerning and
// hinting are off, so that advances stay additive and scale evenly with the transform.
QFont makeFont(const LOGFONTW& lf) {
    QFont font(QString::fromUtf16(lf.lfFaceName, qsizetype(faceLength(lf.lfFaceName))));
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Zero or a negative weight means normal; the cap is the top of Qt's weight scale.
    const int weight = lf.lfWeight <= 0 ? gdi::FW_NORMAL : std::min<int>(lf.lfWeight, 1000);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == gdi::NONANTIALIASED_QUALITY)
        font.setStyleStrategy(QFont::NoAntialias);
    double em = 16; // 12 points at 96 dpi
    if (lf.lfHeight < 0) {
        em = -double(lf.lfHeight);
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell height (ascent + descent): find the em size that gives it.
        QFont probe = font;
        // Measures at 100 pixels and scales down in proportion. If ascent plus descent came to 116
        // there, a cell height of 20 would give an em of 20 * 100 / 116, about 17.2 pixels.
        probe.setPointSizeF(75); // 100 pixels
        const QFontMetricsF m(probe, metricsDevice());
        const double cell = m.ascent() + m.descent();
        em = cell > 0 ? lf.lfHeight * 100.0 / cell : lf.lfHeight;
    }
    // Qt rejects point sizes of zero or less, hence the small floor.
    font.setPointSizeF(std::max(em, 0.01) * 72.0 / kLogicalDpi);
    return font;
}

QPolygonF toPolygon(const POINT* points, int count) {
    QPolygonF polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i)
        polygon << QPointF(points[i].x, points[i].y);
    return polygon;
}

// Both types multiply row vectors, so the elements carry over one to one without transposing.
QTransform toQTransform(const XFORM& x) {
    return QTransform(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
}

// Narrows Qt's doubles to float, so a world transform built by repeated multiplication is rounded
// at each step.
XFORM toXform(const QTransform& t) {
    return XFORM{float(t.m11()), float(t.m12()), float(t.m21()),
                 float(t.m22()), float(t.dx()),  float(t.dy())};
}

// Maps a raster operation to the painter's mode; a code not listed here is treated as a plain
// copy. With SRCAND, for example, white source pixels leave the target as it was and black ones
// blacken it.
QPainter::CompositionMode compositionFor(DWORD rop) {
    switch (rop) {
    case gdi::SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case gdi::SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case gdi::SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    case gdi::NOTSRCCOPY:
        return QPainter::RasterOp_NotSource;
    default:
        return QPainter::CompositionMode_Source;
    }
}

} // namespace

// Prepares two variants of one font, smoothed and aliased. Both are laid out with the metrics
// taken from font_, so the canvas depth does not change where text goes. The marker face is
// recognised by name, regardless of case, and em_ is the size in pixels recovered from points: 12
// points give 16.
GdiFont::GdiFont(const LOGFONTW& logFont)
    : logFont_(logFont), font_(makeFont(logFont)), metrics_(font_, metricsDevice()) {
    aliased_ = font_;
    aliased_.setStyleStrategy(QFont::NoAntialias);
    marker_ = QString::fromUtf16(logFont.lfFaceName, qsizetype(faceLength(logFont.lfFaceName)))
                  .compare(QLatin1String(kMarkerFace), Qt::CaseInsensitive) == 0;
    em_ = font_.pointSizeF() * kLogicalDpi / 72.0;
}

// Translates a marker character to its field number, or 0 if it has none. Codes from 0xF000 up are
// first brought down by that amount. 0xA0 to 0xAC give 1 to 13 and 0xAE to 0xB6 give 14 to 22,
// with 0xAD left out between them: 0xF0AE becomes 0xAE and then 14.
static int markerFieldNumber(char16_t ch) {
    if (ch >= 0xF000)
        ch = char16_t(ch - 0xF000);
    if (ch >= 0xA0 && ch <= 0xAC)
        return ch - 0xA0 + 1;
    if (ch >= 0xAE && ch <= 0xB6)
        return ch - 0xAE + 14;
    return 0;
}

namespace {

// Compares the raw bytes of the whole structure. Two descriptions of one font are equal only if
// their unused bytes agree too, which is why CreateFontIndirectW clears the tail of the face name
// before a lookup.
struct FontKey {
    LOGFONTW lf;
    friend bool operator==(const FontKey& a, const FontKey& b) {
        return std::memcmp(&a.lf, &b.lf, sizeof a.lf) == 0;
    }
};

// Hashes the same bytes that the comparison reads, so equal keys land in the same bucket.
struct FontKeyHash {
    std::size_t operator()(const FontKey& k) const {
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(&k.lf), sizeof k.lf));
    }
};

} // namespace

// Builds the raw font on first request and keeps it for the life of this GdiFont; slot 1 holds the
// aliased variant, slot 0 the smoothed one.
const QRawFont& GdiFont::rawFont(bool aliased) const {
    std::optional<QRawFont>& raw = raw_[aliased ? 1 : 0];
    if (!raw)
        raw = QRawFont::fromFont(aliased ? aliased_ : font_);
    return *raw;
}

// Computed once and then kept. Ascent and descent are rounded up separately and the height is
// their sum, so the three stay consistent: 14.2 and 3.4 become 15 and 4, height 19, which at an em
// of 16 leaves an internal leading of 3.
const TEXTMETRICW& GdiFont::textMetrics() const {
    if (textMetrics_)
        return *textMetrics_;
    const QFontMetricsF& m = metrics_;
    TEXTMETRICW& t = textMetrics_.emplace();
    t.tmAscent = LONG(std::ceil(m.ascent()));
    t.tmDescent = LONG(std::ceil(m.descent()));
    t.tmHeight = t.tmAscent + t.tmDescent;
    const double em = font_.pointSizeF() * kLogicalDpi / 72.0;
    t.tmInternalLeading = std::max<LONG>(0, LONG(std::lround(t.tmHeight - em)));
    t.tmExternalLeading = std::max<LONG>(0, LONG(std::lround(m.leading())));
    t.tmAveCharWidth = LONG(std::lround(m.averageCharWidth()));
    t.tmMaxCharWidth = LONG(std::lround(m.maxWidth()));
    t.tmWeight = logFont_.lfWeight <= 0 ? gdi::FW_NORMAL : logFont_.lfWeight;
    t.tmItalic = logFont_.lfItalic;
    t.tmCharSet = logFont_.lfCharSet;
    return t;
}

// Characters below 256 are measured once and remembered, the others are measured on each call. NaN
// marks an entry not yet measured, because 0 is a possible width.
double GdiFont::advance(char16_t ch) const {
    if (ch >= 256)
        return metrics_.horizontalAdvance(QChar(ch));
    if (!advances_) {
        advances_ = std::make_unique<std::array<double, 256>>();
        advances_->fill(std::numeric_limits<double>::quiet_NaN());
    }
    double& a = (*advances_)[ch];
    if (std::isnan(a))
        a = metrics_.horizontalAdvance(QChar(ch));
    return a;
}

// Returns one shared GdiFont for equal descriptions. The lock is held while a new font is built,
// so two threads asking for the same one at once still get a single object, with the metrics and
// glyph data it gathers.
HFONT CreateFontIndirectW(const LOGFONTW& logFont) {
    static std::mutex lock;
    static std::unordered_map<FontKey, HFONT, FontKeyHash> cache;
    constexpr std::size_t kMostFonts = 512;
    FontKey key{};
    std::memcpy(&key.lf, &logFont, sizeof logFont);
    // The face name past its terminator does not name another font.
    const std::size_t n = faceLength(key.lf.lfFaceName);
    std::fill(std::begin(key.lf.lfFaceName) + n, std::end(key.lf.lfFaceName), u'\0');
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    // A full cache is emptied as a whole. This gives up only the cache's own references: a font
    // still selected somewhere lives on through its shared pointer, and the next request for it
    // builds a new object.
    if (cache.size() >= kMostFonts)
        cache.clear();
    HFONT font = std::make_shared<const GdiFont>(key.lf);
    cache.emplace(key, font);
    return font;
}

// Scales by area averaging: each target pixel is the mean of the source area it covers. The work
// is split into a horizontal pass into rows and a vertical pass from rows into the result, so its
// cost grows with the sum of the two span lengths and not with their product. A null source or an
// empty target size gives a null image.
QImage halftoneStretch(const QImage& source, int width, int height) {
    if (source.isNull() || width <= 0 || height <= 0)
        return {};
    const QImage in = source.convertToFormat(QImage::Format_RGB32);
    const int sw = in.width(), sh = in.height();
    // One axis at a time: the weights of the source cells [i * s / d, (i + 1) * s / d) for each target cell.
    struct Span {
        int first;
        std::vector<double> weights;
    };
    // Weights are the overlap of each source cell with the target cell, divided by step, so they
    // add up to 1. For 5 cells onto 2, step is 2.5: the first target takes cells 0, 1, 2 with 0.4,
    // 0.4, 0.2, the second takes cells 2, 3, 4 with 0.2, 0.4, 0.4.
    const auto spans = [](int s, int d) {
        std::vector<Span> out(static_cast<std::size_t>(d));
        const double step = double(s) / double(d);
        for (int i = 0; i < d; ++i) {
            const double lo = i * step, hi = (i + 1) * step;
            Span& span = out[std::size_t(i)];
            span.first = int(lo);
            // The test against s keeps the index inside the source when rounding puts hi slightly
            // past the last cell.
            for (int k = span.first; k < s && k < hi; ++k)
                span.weights.push_back((std::min(hi, double(k + 1)) - std::max(lo, double(k))) / step);
        }
        return out;
    };
    const std::vector<Span> across = spans(sw, width), down = spans(sh, height);
    // Holds sh rows of width pixels, three channels each: already narrowed across, not yet down.
    // Doubles are kept so that rounding happens once, at the very end.
    std::vector<double> rows(std::size_t(sh) * std::size_t(width) * 3);
    for (int y = 0; y < sh; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0;
            const Span& span = across[std::size_t(x)];
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                const QRgb p = line[span.first + int(k)];
                r += span.weights[k] * qRed(p);
                g += span.weights[k] * qGreen(p);
                b += span.weights[k] * qBlue(p);
            }
            double* cell = &rows[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            cell[0] = r;
            cell[1] = g;
            cell[2] = b;
        }
    }
    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    // Rounds to the nearest level; the clamp catches sums that floating-point error carries just
    // outside 0 to 255.
    const auto level = [](double v) { return std::clamp(int(v + 0.5), 0, 255); };
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const Span& span = down[std::size_t(y)];
        for (int x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0;
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                const double* cell =
                    &rows[(std::size_t(span.first + int(k)) * std::size_t(width) + std::size_t(x)) * 3];
                r += span.weights[k] * cell[0];
                g += span.weights[k] * cell[1];
                b += span.weights[k] * cell[2];
            }
            line[x] = qRgb(level(r), level(g), level(b));
        }
    }
    return out;
}

// An empty size or a failed allocation leaves the painter inactive. Such a canvas can still be
// used: state changes are recorded, and the drawing methods return without effect.
CDC::CDC(int width, int height, Depth depth) : depth_(depth) {
    if (width <= 0 || height <= 0)
        return;
    // A monochrome canvas needs a byte a pixel, not four: filling and reading it back cost a quarter.
    image_ = QImage(width, height, depth == Depth::Mono ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image_.isNull())
        return;
    // The resolution has to be set before the painter begins, because font sizes are in points and
    // are resolved against the device: 12 points must come out as 16 pixels.
    image_.setDotsPerMeterX(kDotsPerMetre);
    image_.setDotsPerMeterY(kDotsPerMetre);
    image_.fill(Qt::white);
    painter_.begin(&image_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    // Smoothed edges would be grey, which a one-bit result cannot show, so a monochrome canvas
    // draws its text aliased.
    painter_.setRenderHint(QPainter::TextAntialiasing, depth_ != Depth::Mono);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

// Ends painting explicitly, so that the painter has let go of image_ before either member is
// destroyed.
CDC::~CDC() {
    if (painter_.isActive())
        painter_.end();
}

// Hands out the live canvas, not a snapshot: later drawing changes what the reference shows. The
// image is null if the constructor could not make one.
const QImage& CDC::image() {
    return image_;
}

// Packs each row of an 8-bit grey image into bits, starting rows stride bytes apart; out must have
// room for height * stride bytes. Any other image format, or a null out, leaves the buffer
// untouched. The kernel is chosen once for the whole image rather than per row.
void packMonoRows(const QImage& gray, std::uint8_t* out, std::size_t stride) {
    if (gray.format() != QImage::Format_Grayscale8 || !out)
        return;
    const kbxrender::DotKernel kernel = kbxrender::fastestDotKernel();
    for (int y = 0; y < gray.height(); ++y)
        kbxrender::packGrayRow(gray.constScanLine(y), gray.width(), out + std::size_t(y) * stride, kernel);
}

// Returns the canvas as one bit per pixel, a set bit being dark and the leftmost pixel the highest
// bit of its byte. Rows are padded to whole bytes only: a width of 10 takes 2 bytes, and pixel 9
// is bit 0x40 of the second. An invalid canvas gives an empty vector and a stride of 0.
std::vector<std::uint8_t> CDC::monoBits(int* stride) {
    const int w = image_.width(), h = image_.height();
    const int rowBytes = (w + 7) / 8;
    if (stride)
        *stride = rowBytes;
    std::vector<std::uint8_t> bits(std::size_t(rowBytes) * std::size_t(h), 0);
    if (depth_ == Depth::Mono) {
        packMonoRows(image_, bits.data(), std::size_t(rowBytes));
        return bits;
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = bits.data() + std::size_t(y) * rowBytes;
        const auto* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = row[x];
            // Brightness is (3R + 6G + B) / 10 compared with 128, multiplied out to stay in
            // integers. Pure red gives 765, below 1280, and turns dark; pure green gives 1530 and
            // stays white.
            if (qRed(p) * 3 + qGreen(p) * 6 + qBlue(p) < 128 * 10)
                out[x >> 3] |= std::uint8_t(0x80u >> (x & 7));
        }
    }
    return bits;
}

int CDC::GetDeviceCaps(int index) const {
    switch (index) {
    case gdi::HORZRES:
        return image_.width();
    case gdi::VERTRES:
        return image_.height();
    // Answers with the number behind the Depth value, not with the storage of image_, which takes
    // 8 bits a pixel for Mono and 32 otherwise.
    case gdi::BITSPIXEL:
        return int(depth_);
    case gdi::LOGPIXELSX:
    case gdi::LOGPIXELSY:
        return kLogicalDpi;
    default:
        return 0;
    }
}

// Pushes the state and the painter's own state together and returns the new depth, which RestoreDC
// accepts as an absolute level. The current position and the path are kept outside state_ and are
// not saved.
int CDC::SaveDC() {
    saved_.push_back(state_);
    if (painter_.isActive())
        painter_.save();
    return int(saved_.size());
}

// A negative level counts back from the top, a positive one names a value returned by SaveDC. With
// three states saved, -1 undoes the last save, while 1 returns to the first and empties the stack.
// Level 0, or one beyond the stack, fails and changes nothing.
bool CDC::RestoreDC(int level) {
    const int depthNow = int(saved_.size());
    const int target = level < 0 ? depthNow + level : level - 1; // states left on the stack
    if (target < 0 || target >= depthNow)
        return false;
    // The painter has to be restored once for every state popped, or the two stacks would drift
    // apart and transform and clip would no longer match state_.
    while (int(saved_.size()) > target) {
        state_ = saved_.back();
        saved_.pop_back();
        if (painter_.isActive())
            painter_.restore();
    }
    painterFont_ = nullptr; // the painter's font came back with its state
    return true;
}

// Returns the previous mode; an unknown mode changes nothing. Going back from advanced to
// compatible also resets the world transform, so it does not reappear when advanced mode is
// switched on again.
int CDC::SetGraphicsMode(int mode) {
    const int old = state_.graphicsMode;
    if (mode == gdi::GM_ADVANCED || mode == gdi::GM_COMPATIBLE)
        state_.graphicsMode = mode;
    if (mode == gdi::GM_COMPATIBLE && old == gdi::GM_ADVANCED) {
        state_.world = XFORM{};
        applyTransform();
    }
    return old;
}

bool CDC::SetWorldTransform(const XFORM& xform) {
    if (state_.graphicsMode != gdi::GM_ADVANCED)
        return false;
    state_.world = xform;
    applyTransform();
    return true;
}

bool CDC::GetWorldTransform(XFORM* xform) const {
    if (!xform)
        return false;
    *xform = state_.world;
    return true;
}

// Combines the given transform with the current one; in Qt's product the left factor applies
// first. With a world that shifts by 10 and a new scale of 2, a left multiply takes x = 1 to 2 and
// then 12, a right multiply takes it to 11 and then 22. The failing cases return before the world
// is changed.
bool CDC::ModifyWorldTransform(const XFORM* xform, DWORD mode) {
    if (state_.graphicsMode != gdi::GM_ADVANCED)
        return false;
    const QTransform now = toQTransform(state_.world);
    switch (mode) {
    // The identity case does not look at xform, so a null pointer is accepted here.
    case gdi::MWT_IDENTITY:
        state_.world = XFORM{};
        break;
    case gdi::MWT_LEFTMULTIPLY: // the new transform applies first
        if (!xform)
            return false;
        state_.world = toXform(toQTransform(*xform) * now);
        break;
    case gdi::MWT_RIGHTMULTIPLY:
        if (!xform)
            return false;
        state_.world = toXform(now * toQTransform(*xform));
        break;
    default:
        return false;
    }
    applyTransform();
    return true;
}

POINT CDC::SetViewportOrg(int x, int y) {
    const POINT old = state_.viewportOrg;
    state_.viewportOrg = POINT{x, y};
    applyTransform();
    return old;
}

// The viewport origin is applied after the world transform, so it is an offset in device pixels
// that the world's scale or rotation does not touch. In compatible mode the world is left out.
QTransform CDC::deviceTransform() const {
    QTransform t = state_.graphicsMode == gdi::GM_ADVANCED ? toQTransform(state_.world) : QTransform();
    return t * QTransform::fromTranslate(state_.viewportOrg.x, state_.viewportOrg.y);
}

// The painter holds its own copy of the transform, so this must follow a change of world, graphics
// mode or viewport origin.
void CDC::applyTransform() {
    if (painter_.isActive())
        painter_.setWorldTransform(deviceTransform());
}

// Takes logical coordinates under the current transform, with right and bottom exclusive. QRect
// built from two corners includes both, hence the -1: 10 to 20 covers ten units. When no clip is
// in force, the rectangle itself becomes the clip.
void CDC::IntersectClipRect(int left, int top, int right, int bottom) {
    if (!painter_.isActive())
        return;
    const QRect r(QPoint(left, top), QPoint(right - 1, bottom - 1));
    painter_.setClipRect(r, state_.clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    state_.clipped = true;
}

// A null rectangle removes the clip; otherwise the rectangle replaces it.
void CDC::SelectClipRect(const RECT* deviceRect) {
    if (!painter_.isActive())
        return;
    if (!deviceRect) {
        painter_.setClipping(false);
        state_.clipped = false;
        return;
    }
    // The rectangle is in device pixels, so the transform is set aside while the clip is defined
    // and put back afterwards. Without this the clip would be scaled and shifted along with the
    // drawing.
    painter_.setWorldTransform(QTransform());
    painter_.setClipRect(QRect(QPoint(deviceRect->left, deviceRect->top),
                               QPoint(deviceRect->right - 1, deviceRect->bottom - 1)),
                         Qt::ReplaceClip);
    state_.clipped = true;
    applyTransform();
}

// Like the selectors and setters after it, this only swaps the value in state_ and returns the old
// one, so that a caller can put it back. The painter learns of it at the next drawing call.
GdiPen CDC::SelectPen(const GdiPen& pen) {
    return std::exchange(state_.pen, pen);
}

GdiBrush CDC::SelectBrush(const GdiBrush& brush) {
    return std::exchange(state_.brush, brush);
}

HFONT CDC::SelectFont(HFONT font) {
    return std::exchange(state_.font, std::move(font));
}

COLORREF CDC::SetTextColor(COLORREF color) {
    return std::exchange(state_.textColor, color);
}

COLORREF CDC::SetBkColor(COLORREF color) {
    return std::exchange(state_.bkColor, color);
}

int CDC::SetBkMode(int mode) {
    return std::exchange(state_.bkMode, mode);
}

UINT CDC::SetTextAlign(UINT align) {
    return std::exchange(state_.textAlign, align);
}

// Reduces a colour to what the canvas depth can show before it is drawn. Mono uses the same
// weights and threshold as monoBits, so a colour goes down as pure black or white; Gray uses the
// weighted mean, which makes pure red 765 / 10 = 76.
QColor CDC::colour(COLORREF c) const {
    if (depth_ == Depth::Mono) {
        const bool white = GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c) >= 128 * 10;
        return white ? QColor(Qt::white) : QColor(Qt::black);
    }
    if (depth_ == Depth::Gray) {
        const int g = (GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c)) / 10;
        return QColor(g, g, g);
    }
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Builds the Qt pen from the selected GDI pen, splitting the style word into line style and end
// cap.
QPen CDC::qpen() const {
    const GdiPen& p = state_.pen;
    const int style = p.style & gdi::PS_STYLE_MASK;
    if (style == gdi::PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(colour(p.color));
    // Width 0 or less means a hairline: one device pixel wide whatever the transform. Other widths
    // are logical and scale with the drawing.
    if (p.width <= 0) {
        pen.setWidth(0);
        pen.setCosmetic(true);
    } else {
        pen.setWidth(p.width);
    }
    switch (style) {
    case gdi::PS_DASH:
        pen.setStyle(Qt::DashLine);
        break;
    case gdi::PS_DOT:
        // Pattern lengths are in pen widths, so a dot is as long as the line is thick and the gap
        // equals it.
        pen.setDashPattern({1.0, 1.0});
        break;
    case gdi::PS_DASHDOT:
        pen.setStyle(Qt::DashDotLine);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    // The join follows from the cap: square and flat caps get mitred corners, anything else gets
    // round ones. Join bits in the style are not consulted.
    switch (p.style & gdi::PS_ENDCAP_MASK) {
    case gdi::PS_ENDCAP_SQUARE:
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    case gdi::PS_ENDCAP_FLAT:
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    return pen;
}

// Every style other than hollow is painted as a solid fill in the brush colour.
QBrush CDC::qbrush() const {
    if (state_.brush.style == gdi::BS_HOLLOW)
        return QBrush(Qt::NoBrush);
    return QBrush(colour(state_.brush.color));
}

// Right and bottom are exclusive, and swapped edges are put in order first. The outline runs one
// unit short of them, so with a one-pixel pen and no scaling Rectangle(0, 0, 10, 10) marks pixels
// 0 to 9 each way.
void CDC::Rectangle(int left, int top, int right, int bottom) {
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    QPainterPath shape;
    shape.addRect(QRectF(left, top, right - left - 1, bottom - top - 1));
    if (pathOpen_) {
        path_->addPath(shape);
        return;
    }
    if (!painter_.isActive())
        return;
    const QPen pen = qpen();
    // Without an outline the shortened box would lose its last row and column, so the full width
    // and height are filled directly.
    if (pen.style() == Qt::NoPen) {
        const QBrush brush = qbrush();
        if (brush.style() != Qt::NoBrush)
            painter_.fillRect(QRect(left, top, right - left, bottom - top), brush);
        return;
    }
    painter_.setPen(pen);
    painter_.setBrush(qbrush());
    painter_.drawRect(QRectF(left, top, right - left - 1, bottom - top - 1));
}

// Uses the same edge ordering and one-unit inset as Rectangle, so an ellipse touches the inside of
// the rectangle drawn with equal arguments.
void CDC::Ellipse(int left, int top, int right, int bottom) {
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    const QRectF box(left, top, right - left - 1, bottom - top - 1);
    if (pathOpen_) {
        path_->addEllipse(box);
        return;
    }
    if (!painter_.isActive())
        return;
    painter_.setPen(qpen());
    painter_.setBrush(qbrush());
    painter_.drawEllipse(box);
}

// Paints at once, even while a path is open, and uses neither the selected pen nor the brush.
// Transform and clip still apply.
void CDC::FillSolidRect(const RECT& rect, COLORREF color) {
    if (painter_.isActive())
        painter_.fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                          colour(color));
}

void CDC::FillRect(const RECT& rect, const GdiBrush& brush) {
    if (brush.style != gdi::BS_HOLLOW)
        FillSolidRect(rect, brush.color);
}

void CDC::MoveTo(float x, float y) {
    current_ = QPointF(x, y);
    if (pathOpen_)
        path_->moveTo(current_);
}

// The current position advances whether the line is drawn or only recorded, so the next LineTo
// joins on.
void CDC::LineTo(float x, float y) {
    const QPointF to(x, y);
    if (pathOpen_) {
        path_->lineTo(to);
    } else if (painter_.isActive()) {
        painter_.setPen(qpen());
        painter_.drawLine(current_, to);
    }
    current_ = to;
}

// Uses the pen alone, and leaves the current position where it was. Fewer than two points draw
// nothing.
void CDC::Polyline(const POINT* points, int count) {
    if (!points || count < 2)
        return;
    const QPolygonF polygon = toPolygon(points, count);
    if (pathOpen_) {
        path_->addPolygon(polygon);
        return;
    }
    if (!painter_.isActive())
        return;
    painter_.setPen(qpen());
    painter_.drawPolyline(polygon);
}

// Closes the outline back to the first point. Drawn directly, a self-crossing polygon is filled by
// Qt's odd-even default; recorded in a path, it follows the winding rule set in BeginPath.
void CDC::Polygon(const POINT* points, int count) {
    if (!points || count < 2)
        return;
    const QPolygonF polygon = toPolygon(points, count);
    if (pathOpen_) {
        path_->addPolygon(polygon);
        path_->closeSubpath();
        return;
    }
    if (!painter_.isActive())
        return;
    painter_.setPen(qpen());
    painter_.setBrush(qbrush());
    painter_.drawPolygon(polygon);
}

// Draws the given path immediately with the current pen and brush, by the path's own fill rule and
// independently of any path being recorded.
void CDC::DrawPath(const QPainterPath& path) {
    if (!painter_.isActive())
        return;
    painter_.setPen(qpen());
    painter_.setBrush(qbrush());
    painter_.drawPath(path);
}

// Falls back to a font made from a default LOGFONTW, so text can be measured and drawn before a
// font is selected. The reference may die with the selected font and should not be kept past the
// next SelectFont.
const GdiFont& CDC::font() const {
    static const GdiFont fallback{LOGFONTW{}};
    return state_.font ? *state_.font : fallback;
}

// Works out the baseline and left edge from the alignment, then takes the first route that fits:
// marker frames, an open path, outlines for large monochrome text, a directly placed glyph, or
// Qt's general text drawing.
void CDC::TextOut(float x, float y, std::u16string_view text) {
    if (text.empty())
        return;
    const GdiFont& f = font();
    const QFontMetricsF& m = f.metrics();
    const QString s = toQString(text);
    const UINT align = state_.textAlign;
    // By default y is the top of the cell: y = 100 with an ascent of 15 puts the baseline at 115.
    // TA_BASELINE includes the TA_BOTTOM bit, as TA_CENTER includes that of TA_RIGHT, so the wider
    // value has to be tested first and with all its bits.
    double baseline = y + m.ascent();
    if ((align & gdi::TA_BASELINE) == gdi::TA_BASELINE)
        baseline = y;
    else if (align & gdi::TA_BOTTOM)
        baseline = y - m.descent();
    // The advance needs the text shaped: only an alignment other than left asks for it.
    const auto advance = [&] {
        return f.isMarkerFace() ? f.emSize() * double(text.size()) : m.horizontalAdvance(s);
    };
    double left = x;
    if ((align & gdi::TA_CENTER) == gdi::TA_CENTER)
        left = x - advance() / 2;
    else if (align & gdi::TA_RIGHT)
        left = x - advance();
    if (f.isMarkerFace()) {
        drawMarkers(left, baseline, text);
        return;
    }
    const QFont& qfont = depth_ == Depth::Mono ? f.aliasedFont() : f.font();
    if (pathOpen_) {
        path_->addText(QPointF(left, baseline), qfont, s);
        return;
    }
    if (!painter_.isActive())
        return;
    // The background box spans the text's advance and the full ascent and descent, and must be
    // filled before the glyphs, which it would otherwise cover.
    if (state_.bkMode == gdi::OPAQUE)
        painter_.fillRect(
            QRectF(left, baseline - m.ascent(), m.horizontalAdvance(s), m.ascent() + m.descent()),
            colour(state_.bkColor));
    const QTransform& t = painter_.worldTransform();
    // The root of the determinant is the mean scale: rotation alone leaves it at 1, and 2 by 3
    // gives about 2.45. An em of 30 pixels at scale 2.5 comes to 75 on the device, above the limit
    // of 60.
    const double scale = std::sqrt(std::abs(t.determinant()));
    if (depth_ == Depth::Mono && f.emSize() * scale > kLargestCachedGlyph) {
        // Glyphs too large for the glyph cache are filled as outlines, which would be smoothed.
        QPainterPath outline;
        outline.addText(QPointF(left, baseline), qfont, s);
        painter_.fillPath(outline, colour(state_.textColor));
        return;
    }
    if (text.size() == 1) {
        // One character, the common case of laid-out text: its glyph is placed directly, without shaping.
        const double at = 0;
        if (drawPlacedGlyphs(text, &at, left, baseline))
            return;
    }
    // Setting a font is skipped when the painter already has it, judged by address.
    // painterFontOwner_ keeps that font alive, so a new font cannot be created at the same address
    // and be mistaken for it.
    if (painterFont_ != &qfont) {
        painter_.setFont(qfont);
        painterFont_ = &qfont;
        painterFontOwner_ = state_.font;
    }
    painter_.setPen(colour(state_.textColor));
    painter_.drawText(QPointF(left, baseline), s);
}

// Draws characters at positions the caller has already laid out, xs holding one x per UTF-16 unit.
// It declines, returning false with nothing drawn, whenever TextOut would do more than place plain
// glyphs: open path, opaque background, other alignment, markers or oversized monochrome text. The
// caller must then draw the text another way.
bool CDC::TextOutPlaced(std::u16string_view text, const int* xs, int y) {
    if (text.empty() || !xs || pathOpen_ || !painter_.isActive() || state_.bkMode == gdi::OPAQUE ||
        state_.textAlign != gdi::TA_BASELINE || font().isMarkerFace())
        return false;
    const GdiFont& f = font();
    const double scale = std::sqrt(std::abs(painter_.worldTransform().determinant()));
    if (depth_ == Depth::Mono && f.emSize() * scale > kLargestCachedGlyph)
        return false;
    // A fixed buffer avoids an allocation per call; longer runs are declined, at the same limit as
    // in drawPlacedGlyphs.
    std::array<double, 64> offsets;
    if (text.size() > offsets.size())
        return false;
    // Positions become distances from the first character: 100, 108, 119 turn into 0, 8, 19, and
    // the run itself is placed at 100.
    for (std::size_t i = 0; i < text.size(); ++i)
        offsets[i] = double(xs[i] - xs[0]);
    return drawPlacedGlyphs(text, offsets.data(), double(xs[0]), double(y));
}

// Maps each UTF-16 unit to one glyph and draws the run without shaping. It expects an active
// painter and one offset per unit. False means nothing was drawn, so a caller can still fall back
// to another route.
bool CDC::drawPlacedGlyphs(std::u16string_view text, const double* offsets, double left, double baseline) {
    const QRawFont& raw = font().rawFont(depth_ == Depth::Mono);
    if (!raw.isValid() || text.size() > 64)
        return false;
    std::array<quint32, 64> glyphs;
    std::array<QChar, 64> chars;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A surrogate is half a character and has no glyph of its own, which would break the
        // pairing of units with glyphs and offsets.
        if (QChar::isSurrogate(text[i]))
            return false;
        chars[i] = QChar(text[i]);
    }
    int count = int(text.size());
    // count goes in as the room available and comes back as the number of glyphs found; any
    // difference from the text length would misalign the offsets.
    if (!raw.glyphIndexesForChars(chars.data(), count, glyphs.data(), &count) || count != int(text.size()))
        return false;
    std::array<QPointF, 64> positions;
    for (int i = 0; i < count; ++i) {
        if (glyphs[std::size_t(i)] == 0)
            return false; // the font lacks it: the general path finds a substitute
        positions[std::size_t(i)] = QPointF(offsets[i], 0);
    }
    // The run points into these arrays, which outlive the drawing: no lists are made for it.
    QGlyphRun run;
    run.setRawFont(raw);
    run.setRawData(glyphs.data(), positions.data(), count);
    painter_.setPen(colour(state_.textColor));
    painter_.drawGlyphRun(QPointF(left, baseline), run);
    return true;
}

// Draws each marker character as a rounded frame with a two-digit field number, one em apart,
// matching the advance TextOut uses for alignment. For an em of 100 the frame is 88 square, starts
// 6 to the right and 78 above the baseline, and the number stands 16 to the right and 17 above.
void CDC::drawMarkers(double left, double baseline, std::u16string_view text) {
    const GdiFont& f = font();
    const double em = f.emSize();
    QFont numbers(QStringLiteral("DejaVu Sans"));
    numbers.setPointSizeF(std::max(0.01, em * 0.42 * 72.0 / kLogicalDpi));
    numbers.setStyleStrategy(depth_ == Depth::Mono ? QFont::NoAntialias : QFont::PreferDefault);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int field = markerFieldNumber(text[i]);
        const QRectF cell(left + i * em + em * 0.06, baseline - em * 0.78, em * 0.88, em * 0.88);
        QPainterPath frame, number;
        frame.addRoundedRect(cell, em * 0.12, em * 0.12);
        // A character without a field number keeps its frame and stays empty inside.
        if (field > 0)
            number.addText(QPointF(cell.left() + em * 0.1, cell.bottom() - em * 0.27), numbers,
                           QString::asprintf("%02d", field));
        if (pathOpen_) {
            path_->addPath(frame);
            path_->addPath(number);
            continue;
        }
        if (!painter_.isActive())
            continue;
        QPen pen(colour(state_.textColor));
        // At least one unit wide, so that small markers do not get a vanishing frame.
        pen.setWidthF(std::max(1.0, em * 0.06));
        painter_.strokePath(frame, pen);
        painter_.fillPath(number, colour(state_.textColor));
    }
}

// The extent of -1 means no limit, so this measures the whole text.
bool CDC::GetTextExtentPoint32(std::u16string_view text, SIZE* size) const {
    return GetTextExtentExPoint(text, -1, nullptr, nullptr, size);
}

// Adds up advances and reports the right edge of each unit in dx, which needs text.size() entries
// if given. fit receives the number of UTF-16 units whose edge lies within maxExtent. Measuring
// goes on past that limit, so dx and size describe the whole text; an empty text has width 0 but
// still the font's height.
bool CDC::GetTextExtentExPoint(std::u16string_view text, int maxExtent, int* fit, int* dx, SIZE* size) const {
    const GdiFont& f = font();
    const QFontMetricsF& m = f.metrics();
    double total = 0;
    int fitted = 0;
    bool fitting = true;
    for (std::size_t i = 0; i < text.size();) {
        // A surrogate pair is measured as one character, and both its units get the same edge, so
        // a fit never ends in the middle of it.
        const bool pair =
            QChar::isHighSurrogate(text[i]) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1]);
        const std::size_t units = pair ? 2 : 1;
        total += pair ? m.horizontalAdvance(toQString(text.substr(i, 2))) : f.advance(text[i]);
        // Rounds the running total instead of each advance, so errors do not pile up: three
        // advances of 7.4 end at 7, 15 and 22, where separate rounding would end at 21.
        const int edge = int(std::lround(total));
        if (fitting && (maxExtent < 0 || edge <= maxExtent))
            fitted += int(units);
        else
            fitting = false;
        if (dx)
            for (std::size_t k = 0; k < units; ++k)
                dx[i + k] = edge;
        i += units;
    }
    if (fit)
        *fit = fitted;
    if (size) {
        size->cx = LONG(std::lround(total));
        // Rounds the two parts up separately, which gives the same height as tmHeight in the text
        // metrics.
        size->cy = LONG(std::ceil(m.ascent()) + std::ceil(m.descent()));
    }
    return true;
}

bool CDC::GetTextMetrics(TEXTMETRICW* metrics) const {
    if (!metrics)
        return false;
    *metrics = font().textMetrics();
    return true;
}

bool CDC::GetCharABCWidths(char16_t ch, ABC* abc) const {
    if (!abc)
        return false;
    const QFontMetricsF& m = font().metrics();
    const QChar c(ch);
    const double advance = m.horizontalAdvance(c);
    abc->abcA = int(std::lround(m.leftBearing(c)));
    abc->abcC = int(std::lround(m.rightBearing(c)));
    // B is what remains of the rounded advance, so A + B + C gives that advance again: 9.6 with
    // bearings 0.8 and -0.4 becomes 1 + 9 + 0. The floor matters because abcB is unsigned and a
    // negative remainder would wrap.
    abc->abcB = UINT(std::max<long>(0, std::lround(advance) - abc->abcA - abc->abcC));
    return true;
}

// Discards any earlier path and starts an empty one. Points are recorded in logical units, so the
// transform in force when the path is finally drawn decides where it lands. The winding rule fills
// overlapping shapes of the same direction as one area.
void CDC::BeginPath() {
    path_.emplace();
    path_->setFillRule(Qt::WindingFill);
    pathOpen_ = true;
}

// Closes the recording but keeps the path, ready for one of the three calls below to consume it.
void CDC::EndPath() {
    pathOpen_ = false;
}

// Drops the path after drawing, as StrokePath and FillPath do, so a path can be used once: to fill
// and stroke it, use this call and not the other two in turn.
void CDC::StrokeAndFillPath() {
    if (path_ && !pathOpen_)
        DrawPath(*path_);
    path_.reset();
}

void CDC::StrokePath() {
    if (path_ && !pathOpen_ && painter_.isActive()) {
        painter_.strokePath(*path_, qpen());
    }
    path_.reset();
}

void CDC::FillPath() {
    if (path_ && !pathOpen_ && painter_.isActive())
        painter_.fillPath(*path_, qbrush());
    path_.reset();
}

// Common transfer behind BitBlt, StretchBlt and TransparentBlt. WHITENESS and BLACKNESS fill the
// target and need no source. With a key, source pixels of that colour are left out and rop has no
// influence. False means nothing was drawn.
bool CDC::blit(const QRect& target, CDC* source, const QRect& from, DWORD rop, std::optional<COLORREF> key) {
    if (!painter_.isActive() || target.isEmpty())
        return false;
    if (rop == gdi::WHITENESS || rop == gdi::BLACKNESS) {
        painter_.fillRect(target, rop == gdi::WHITENESS ? Qt::white : Qt::black);
        return true;
    }
    if (!source || !source->isValid() || from.isEmpty())
        return false;
    // The source is read as it stands: its painter has drawn everything so far.
    const QPainter::CompositionMode old = painter_.compositionMode();
    // The direct route needs two different canvases. Drawing a canvas onto itself goes through the
    // copy below, or pixels already overwritten could be read as source. Smooth scaling was
    // switched off in the constructor, so a stretch repeats or skips whole pixels.
    if (!key && source != this) {
        painter_.setCompositionMode(compositionFor(rop));
        painter_.drawImage(QRectF(target), source->image_, QRectF(from));
        painter_.setCompositionMode(old);
        return true;
    }
    QImage part = source->image_.copy(from);
    if (key) {
        // The alpha channel carries the key: converted pixels are opaque, and those equal to the
        // key are set to 0, which SourceOver leaves invisible. The comparison masks out alpha and
        // looks at the 24 colour bits alone.
        part = part.convertToFormat(QImage::Format_ARGB32);
        const QRgb transparent = qRgb(GetRValue(*key), GetGValue(*key), GetBValue(*key));
        for (int y = 0; y < part.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                if ((row[x] & 0xFFFFFF) == (transparent & 0xFFFFFF))
                    row[x] = 0;
        }
    }
    painter_.setCompositionMode(key ? QPainter::CompositionMode_SourceOver : compositionFor(rop));
    painter_.drawImage(QRectF(target), part);
    painter_.setCompositionMode(old);
    return true;
}

// Source and target have the same size in logical units; a world transform can still scale the
// result.
bool CDC::BitBlt(int x, int y, int w, int h, CDC* source, int sx, int sy, DWORD rop) {
    return blit(QRect(x, y, w, h), source, QRect(sx, sy, w, h), rop, std::nullopt);
}

int CDC::SetStretchBltMode(int mode) {
    const int old = state_.stretchMode;
    state_.stretchMode = mode;
    return old;
}

// Averages the source when the mode is HALFTONE and the sizes differ; otherwise blit copies or
// repeats pixels. A negative or zero size counts as empty, skips the averaging and is refused in
// blit.
bool CDC::StretchBlt(int x, int y, int w, int h, CDC* source, int sx, int sy, int sw, int sh, DWORD rop) {
    const QRect target(x, y, w, h), from(sx, sy, sw, sh);
    if (state_.stretchMode == gdi::HALFTONE && source && source->isValid() && !from.isEmpty() &&
        !target.isEmpty() && target.size() != from.size() && painter_.isActive()) {
        // The averaged pixels go in unscaled, so that the painter adds no filtering of its own.
        const QImage averaged = halftoneStretch(source->image_.copy(from), w, h);
        if (averaged.isNull())
            return false;
        // The painter's mode is shared by later drawing, so it is put back after the transfer.
        const QPainter::CompositionMode old = painter_.compositionMode();
        painter_.setCompositionMode(compositionFor(rop));
        painter_.drawImage(QPointF(x, y), averaged);
        painter_.setCompositionMode(old);
        return true;
    }
    return blit(target, source, from, rop, std::nullopt);
}

bool CDC::TransparentBlt(int x, int y, int w, int h, CDC* source, int sx, int sy, int sw, int sh,
                         COLORREF transparent) {
    return blit(QRect(x, y, w, h), source, QRect(sx, sy, sw, sh), gdi::SRCCOPY, transparent);
}

// Scales the image into target with the painter's current mode, so an image's own transparency is
// respected. It draws at once, whether or not a path is being recorded.
void CDC::DrawImage(const QRectF& target, const QImage& image) {
    if (painter_.isActive() && !image.isNull())
        painter_.drawImage(target, image);
}
