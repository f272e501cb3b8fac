/*
 * Records the drawing calls of a page and plays them back through the driver's hooks when the page
 * ends, once for a whole-page surface or once per band. A document runs startDoc, then startPage,
 * drawing calls and endPage for each page, then endDoc. The methods share one State, which holds
 * the recorded page, the device surface and the plug-in. An error stored in sinkError outranks
 * what a hook returned. On the output side, dumpBand turns the pixels of a band into colour or
 * one-bit rows and passes the inked ones to the plug-in's FilterGraphics.
 */
#include "platform/printdriver/RenderJobState.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

// GDI's mix for a plain copy of the pen (foreground and background).
constexpr MIX kCopyPenMix = 0x0D0D;
// More band passes than this for one page means a hook never answers the end of the page.
constexpr int kMaxBandPasses = 100000;

// Moves a page rectangle into band coordinates and makes its far edges exclusive. QRect's right()
// is the last pixel inside, hence the + 1: left 10 and width 5 give right() 14 and a RECTL from 10
// to 15.
RECTL toRectl(const QRect& r, POINTL origin) {
    return RECTL{r.left() - origin.x, r.top() - origin.y, r.right() + 1 - origin.x,
                 r.bottom() + 1 - origin.y};
}

// Callers pass a rectangle already cut to the band, so the clip stays on the surface even where
// the target rectangle reaches beyond it.
CLIPOBJ rectClip(const QRect& r, POINTL origin) {
    CLIPOBJ clip{};
    clip.iDComplexity = DC_RECT;
    clip.rclBounds = toRectl(r, origin);
    return clip;
}

// A run's background box when the caller gave none: the cells from the ascent to the descent.
QRect runBox(const TextRun& run) {
    if (!run.box.isEmpty())
        return run.box;
    // Without a cell width the advance is guessed as half the pixel size. replay places the glyphs
    // by the same formula, and the two must stay equal or the box no longer covers the text.
    const LONG advance = run.cellWidth > 0 ? run.cellWidth : std::max<LONG>(1, run.pixelSize / 2);
    // Four fifths lie above the baseline: a pixel size of 50 puts the box top 40 above the origin
    // and its bottom 10 below.
    const LONG ascent = run.pixelSize * 4 / 5;
    return QRect(run.origin.x(), run.origin.y() - ascent, std::max<LONG>(1, advance * LONG(run.text.size())),
                 std::max<LONG>(1, run.pixelSize));
}

} // namespace

RenderJob::RenderJob(std::unique_ptr<State> state) : state_(std::move(state)) {}

RenderJob::~RenderJob() {
    if (state_)
        unregisterInfoJob(state_.get());
    // Needs the plug-in alive, so it runs in the destructor's body, before state_ is destroyed.
    // The flag keeps a job whose device was never enabled from disabling it.
    if (state_ && state_->pdevEnabled && state_->plugin)
        state_->plugin->DisablePDEV(&state_->devobj);
}

DWORD RenderJob::startDoc() {
    State& s = *state_;
    // A local copy, because the hook takes a writable, zero-terminated name.
    std::u16string name = s.setup.docName;
    const BOOL ok = s.hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&s.device.so, name.data(), s.setup.jobId);
    // Checked before the hook's answer: a stored sink error is reported even if the hook claims
    // success, and says more than ERROR_GEN_FAILURE.
    if (s.sinkError != ERROR_SUCCESS)
        return s.sinkError;
    return ok ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

DWORD RenderJob::startPage() {
    State& s = *state_;
    // Anything recorded before this call is dropped.
    s.page.clear();
    ++s.pageNumber;
    const BOOL ok = s.hook<PFN_DrvStartPage>(INDEX_DrvStartPage)(&s.device.so);
    if (s.sinkError != ERROR_SUCCESS)
        return s.sinkError;
    return ok ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

// Nothing is drawn yet. The record keeps its own 32-bit image, so the caller may change or free
// the original before endPage.
void RenderJob::copyBits(const QImage& image, QPoint at) {
    if (!image.isNull())
        state_->page.emplace_back(RecordedCopy{image.convertToFormat(QImage::Format_RGB32), at});
}

void RenderJob::fillRect(const QRect& rect, COLORREF color) {
    if (!rect.isEmpty())
        state_->page.emplace_back(RecordedFill{rect, color});
}

// Empty runs are left out here, so replay can count on at least one glyph.
void RenderJob::textOut(const TextRun& run) {
    if (!run.text.empty())
        state_->page.emplace_back(run);
}

namespace {

// Plays the page's calls into the band at origin through the hooks; false when a hook failed.
bool replay(RenderJob::State& s, POINTL origin) {
    const QRect band(origin.x, origin.y, s.device.image.width(), s.device.image.height());
    bool ok = true;
    // Calls play in recorded order, so later ones paint over earlier ones; those that miss the
    // band are skipped.
    for (const RecordedCall& call : s.page) {
        if (const auto* copy = std::get_if<RecordedCopy>(&call)) {
            const QRect dst(copy->at, copy->image.size());
            const QRect visible = dst & band;
            if (visible.isEmpty())
                continue;
            EngineSurface source;
            source.image = copy->image;
            bindSurface(source, nullptr);
            CLIPOBJ clip = rectClip(visible, origin);
            // The full target goes with a cut clip, so source point (0, 0) still matches its
            // corner. With the band at 200, an image at y 150 and 100 high gets a target from -50
            // to 50 and a clip from 0 to 50.
            RECTL rclDst = toRectl(dst, origin);
            POINTL ptlSrc{0, 0};
            // A failed hook clears ok but doesn't stop the loop; the remaining calls are still
            // played.
            ok &= s.hook<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(&s.device.so, &source.so, &clip, nullptr,
                                                             &rclDst, &ptlSrc) != FALSE;
        } else if (const auto* fill = std::get_if<RecordedFill>(&call)) {
            const QRect visible = fill->rect & band;
            if (visible.isEmpty())
                continue;
            CLIPOBJ clip = rectClip(visible, origin);
            RECTL rclTrg = toRectl(fill->rect, origin);
            BRUSHOBJ brush{fill->color, nullptr, 0};
            POINTL brushOrg{0, 0};
            // Source, mask and colour translation are null, so the colour comes from the brush
            // alone.
            ok &= s.hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(&s.device.so, nullptr, nullptr, &clip, nullptr,
                                                         &rclTrg, nullptr, nullptr, &brush, &brushOrg,
                                                         0xF0F0) != FALSE;
        } else if (const auto* run = std::get_if<TextRun>(&call)) {
            const QRect box = runBox(*run);
            const QRect visible = box & band;
            if (visible.isEmpty())
                continue;
            // The hook gets writable copies of the text and glyphs, as the recorded run is needed
            // again for the next band.
            std::u16string text = run->text;
            std::vector<GLYPHPOS> glyphs(text.size());
            const LONG advance = run->cellWidth > 0 ? run->cellWidth : std::max<LONG>(1, run->pixelSize / 2);
            for (std::size_t i = 0; i < glyphs.size(); ++i) {
                // The handle is the UTF-16 code unit itself, not a font's glyph index.
                glyphs[i].hg = text[i];
                glyphs[i].ptl =
                    POINTL{run->origin.x() + LONG(i) * advance - origin.x, run->origin.y() - origin.y};
            }
            FONTOBJ font{};
            font.iFace = run->face;
            font.cxMax = ULONG(std::max<LONG>(run->cellWidth, 0));
            font.flFontType = run->face ? DEVICE_FONTTYPE : TRUETYPE_FONTTYPE;
            font.sizLogResPpi = SIZE{s.setup.page.dpi, s.setup.page.dpi};
            // Pixels to points: 50 pixels at 600 dpi give 50 * 72 / 600 = 6. The lower limit of 1
            // avoids a division by zero.
            font.ulStyleSize = ULONG(run->pixelSize * 72 / std::max<LONG>(1, s.setup.page.dpi));
            // Lets code behind the hook find the recorded run. The pointer holds until endPage
            // clears the page, and a change made through it would show up in later bands.
            font.pvProducer = const_cast<TextRun*>(run);
            STROBJ str{};
            str.cGlyphs = ULONG(text.size());
            // A fixed cell width is announced by the flag and ulCharInc. Otherwise ulCharInc is 0
            // and the positions are those in pgp.
            str.flAccel = SO_HORIZONTAL | (run->cellWidth > 0 ? SO_FLAG_DEFAULT_PLACEMENT : 0);
            str.ulCharInc = ULONG(std::max<LONG>(run->cellWidth, 0));
            str.rclBkGround = toRectl(box, origin);
            str.pgp = glyphs.data();
            str.pwszOrg = text.data();
            CLIPOBJ clip = rectClip(visible, origin);
            BRUSHOBJ fore{run->color, nullptr, 0};
            POINTL org{run->origin.x() - origin.x, run->origin.y() - origin.y};
            ok &= s.hook<PFN_DrvTextOut>(INDEX_DrvTextOut)(&s.device.so, &str, &font, &clip, nullptr, nullptr,
                                                           &fore, nullptr, &org, kCopyPenMix) != FALSE;
        }
    }
    return ok;
}

} // namespace

DWORD RenderJob::endPage() {
    State& s = *state_;
    bool ok = true;
    // A surface as tall as the printable area needs one replay and DrvSendPage; a shorter one goes
    // through the banding hooks, which choose each origin.
    if (s.bandRows >= s.setup.page.printableHeight) {
        ok &= replay(s, POINTL{0, 0});
        ok &= s.hook<PFN_DrvSendPage>(INDEX_DrvSendPage)(&s.device.so) != FALSE;
    } else {
        POINTL origin{0, 0};
        ok &= s.hook<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(&s.device.so, &origin) != FALSE;
        for (int pass = 0; ok; ++pass) {
            // Tested before the replay, so a page that never ends stops after 100000 passes and
            // fails.
            if (pass == kMaxBandPasses) {
                ok = false;
                break;
            }
            ok &= replay(s, origin);
            // Called even after a failed replay. The hook moves origin on to the next band, and
            // (-1, -1) marks the end of the page; the loop leaves on that value or on a failure.
            ok &= s.hook<PFN_DrvNextBand>(INDEX_DrvNextBand)(&s.device.so, &origin) != FALSE;
            if (origin.x == -1 && origin.y == -1)
                break;
        }
    }
    // Added up and emptied for failed pages as well, so no run is counted twice.
    s.deviceRunsDrawn += DWORD(s.deviceRunsOfPage.size());
    s.deviceRunsOfPage.clear();
    s.page.clear();
    if (s.sinkError != ERROR_SUCCESS)
        return s.sinkError;
    return ok ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

DWORD RenderJob::deviceRunsDrawnByCore() const {
    return state_->deviceRunsDrawn;
}

DWORD RenderJob::endDoc() {
    State& s = *state_;
    const BOOL ok = s.hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&s.device.so, 0);
    if (s.sinkError != ERROR_SUCCESS)
        return s.sinkError;
    return ok ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

ULONG RenderJob::escape(ULONG code, std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
    State& s = *state_;
    // Copied because the hook wants writable input. Output goes straight to the caller's buffer,
    // and an empty span is passed as null with size 0.
    std::vector<std::uint8_t> in(input.begin(), input.end());
    return s.hook<PFN_DrvEscape>(INDEX_DrvEscape)(&s.device.so, code, ULONG(in.size()),
                                                  in.empty() ? nullptr : in.data(), ULONG(output.size()),
                                                  output.empty() ? nullptr : output.data());
}

int RenderJob::getDeviceCaps(int index) const {
    return deviceCaps(state_->setup.page, state_->landscape, index);
}

LONG RenderJob::bandRows() const {
    return state_->bandRows;
}

DEVOBJ* RenderJob::deviceObject() {
    return &state_->devobj;
}

// A view into the job's own memory, valid only as long as the job keeps it.
std::span<const std::uint8_t> RenderJob::devMode() const {
    return {reinterpret_cast<const std::uint8_t*>(state_->devModeBytes.get()), state_->devModeSize};
}

const std::vector<std::uint8_t>& RenderJob::output() const {
    return state_->output;
}

namespace {

// The band's first `rows` device rows in device orientation: a landscape band's page pixel (x, y) is device
// pixel (c - 1 - y, x), c the device width, so the page's top lies at the device's right.
QImage deviceRows(const QImage& band, bool landscape, LONG rows) {
    // Returns the whole band whatever rows says, so the caller must stop at rows itself.
    if (!landscape)
        return band;
    // The band's height becomes the device width. With a height of 300, page pixel (5, 0) lands in
    // device row 5, column 299.
    const LONG c = band.height();
    QImage out(int(c), int(rows), QImage::Format_RGB32);
    uchar* bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    for (LONG y = 0; y < c; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(band.constScanLine(int(y)));
        for (LONG x = 0; x < rows; ++x)
            reinterpret_cast<QRgb*>(bits + x * stride)[c - 1 - y] = in[x];
    }
    return out;
}

// The grey below which a dot of a one-bit page is black: an ordered 8 x 8 pattern laid on the page from its
// top left, as a monochrome printer driver halftones greys, so that a light grey prints as sparse dots
// instead of white and a dark one as dense dots; black stays black and white white (thresholds 1 to 253).
int halftoneThreshold(LONG x, LONG y) {
    static constexpr std::uint8_t kBayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21}};
    // Entry 0 gives 253 and entry 63 gives 1. A grey of 200 is below the threshold for entries 0
    // to 13, so 14 of 64 dots turn black.
    return 255 - (kBayer[y & 7][x & 7] * 4 + 2);
}

} // namespace

void RenderJob::State::dumpBand(LONG originY, LONG rows) {
    // In landscape the device rows run along the image's width, so that is the limit there;
    // deviceRows would otherwise read past the scan lines.
    rows = std::min<LONG>(rows, landscape ? device.image.width() : device.image.height());
    if (rows <= 0 || !filterGraphics)
        return;
    const QImage image = deviceRows(device.image, landscape, rows);
    const LONG width = image.width();
    const bool color = colorBlocks();
    // Three bytes per colour pixel, or eight dots per byte rounded up: a width of 4961 takes 621
    // bytes.
    const DWORD rowBytes = color ? DWORD(width) * 3 : DWORD(width + 7) / 8;
    // Starts at zero, which is white in the one-bit form, so only black dots have to be written.
    std::vector<BYTE> blocks(std::size_t(rowBytes) * std::size_t(rows), 0);
    std::vector<bool> ink(std::size_t(rows), false);
    for (LONG y = 0; y < rows; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(int(y)));
        BYTE* out = blocks.data() + std::size_t(y) * rowBytes;
        bool any = false;
        if (color) {
            for (LONG x = 0; x < width; ++x) {
                const QRgb p = line[x];
                out[3 * x] = BYTE(qRed(p));
                out[3 * x + 1] = BYTE(qGreen(p));
                out[3 * x + 2] = BYTE(qBlue(p));
                // The mask drops the top byte, which holds no colour in a 32-bit pixel.
                any = any || (p & 0xFFFFFFu) != 0xFFFFFFu;
            }
            ink[std::size_t(y)] = any;
            continue;
        }
        for (LONG x = 0; x < width;) {
            // Eight dots of one byte at once where they are all white (never a dot: no threshold is above
            // 253) or all black (always a dot: none is below 1); only greys meet the pattern.
            if ((x & 7) == 0 && x + 8 <= width) {
                // The AND stays at 0xFFFFFF only if all eight pixels are white, and the OR stays
                // at 0 only if all are black.
                QRgb all = 0xFFFFFFu, some = 0;
                for (int i = 0; i < 8; ++i) {
                    all &= line[x + i];
                    some |= line[x + i];
                }
                if ((all & 0xFFFFFFu) == 0xFFFFFFu) {
                    x += 8;
                    continue;
                }
                if ((some & 0xFFFFFFu) == 0) {
                    out[x >> 3] = 0xFF;
                    any = true;
                    x += 8;
                    continue;
                }
            }
            const QRgb p = line[x];
            // The weights add up to 256, so white stays exactly 255 and black 0 after the shift.
            // Adding originY carries the pattern on from band to band instead of restarting it at
            // each one.
            if (((77 * qRed(p) + 150 * qGreen(p) + 29 * qBlue(p)) >> 8) < halftoneThreshold(x, originY + y)) {
                // The leftmost dot is the high bit: x = 10 sets 0x20 in byte 1.
                out[x >> 3] |= BYTE(0x80u >> (x & 7));
                any = true;
            }
            ++x;
        }
        ink[std::size_t(y)] = any;
    }
    // Sends each unbroken stretch of inked rows as one block and skips blank rows. Ink in rows 2,
    // 3, 4 and 7 makes a block of three rows and one of a single row.
    for (LONG y = 0; y < rows;) {
        if (!ink[std::size_t(y)]) {
            ++y;
            continue;
        }
        LONG end = y;
        while (end < rows && ink[std::size_t(end)])
            ++end;
        // Must be set before FilterGraphics, whose arguments don't tell the block's width, height
        // or place.
        blockWidthBytes = rowBytes;
        blockRows = DWORD(end - y);
        blockDestX = setup.page.offsetX;
        // Page offset, band origin and row add up: 100 + 256 + 2 puts the block at 358.
        blockDestY = setup.page.offsetY + originY + y;
        plugin->FilterGraphics(&devobj, blocks.data() + std::size_t(y) * rowBytes, rowBytes * blockRows);
        y = end;
    }
    // Zeroed so that no block seems current once the band is done.
    blockWidthBytes = 0;
    blockRows = 0;
}

RenderJob::State* jobOfSurface(const SURFOBJ* pso) {
    if (!pso || !pso->dhpdev)
        return nullptr;
    // Goes from the surface to its DEVOBJ and on to the State in hEngine. Both casts are
    // unchecked, so the surface's dhpdev must hold a job's device object or be null.
    return static_cast<RenderJob::State*>(static_cast<DEVOBJ*>(pso->dhpdev)->hEngine);
}

} // namespace platform
