/*
 * Builds a decoration frame's border bands and paints them without touching the inside.
 * UpdateContents is the slow half: it resolves the package, has the current composer make gray
 * bands and keeps them as 1-bit bitmaps in bands. DrawSelf is the fast half: it joins those bands
 * in one bitmap, scales that to the zoom and copies only the four border strips. It draws nothing
 * until an UpdateContents has left at least four bands.
 */
#include "app/render/CWinFrameLabelObject.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxDecoImage.h"
#include "platform/paths/KnownFolders.h"

#include <algorithm>
#include <utility>

namespace {

// Shared by all frames and read at each UpdateContents, so a replacement shows only when a frame
// is next composed.
FrameBandComposer frameComposer = &composeDecorationBands;

} // namespace

std::vector<KBXGrayImagePtr> composeDecorationBands(const std::u16string& packagePath, int width,
                                                    int height) {
    KbxDecoImage deco;
    // A package that does not load leaves no pieces, and the composition below then yields nothing.
    deco.setDecoFile(packagePath.c_str());
    // For a side under the minimum no target region is set. UpdateContents refuses such sizes
    // before it gets here, so this matters to direct callers.
    if (width >= CWinFrameLabelObject::kMinimumBandPixels &&
        height >= CWinFrameLabelObject::kMinimumBandPixels)
        deco.target = ImageRegion{0, height, width, 0};
    std::vector<KBXGrayImagePtr> bands;
    const std::uint8_t fit = 1;
    deco.getDecoAdjustedImage(&bands, &fit);
    return bands;
}

void setFrameBandComposer(FrameBandComposer composer) {
    frameComposer = composer;
}

// The construction line is the creator's (it writes one for every kind it makes).
CWinFrameLabelObject::CWinFrameLabelObject() : CWinLabelObject(this) {}

CWinFrameLabelObject::~CWinFrameLabelObject() {
    kbxlog::debug(u"Frame Object:Destroy");
}

RefPtr<LabelObject> CWinFrameLabelObject::create(const void*) {
    return createObjectLogged<CWinFrameLabelObject>(__FILE_NAME__, __LINE__);
}

void CWinFrameLabelObject::SetSize(float w, float h, float s) {
    CWinLabelObject::SetSize(w, h, s);
    // Bands fit one pixel size only, so a resize composes them again. A frame without bands is
    // just resized and waits for Refresh or UpdateContents.
    if (!bands.empty())
        UpdateContents();
}

int CWinFrameLabelObject::UpdateContents() {
    kbxlog::debug(u"Frame Object:Renew");
    const DecoProperty* property = kindProperty();
    const char16_t* name = property ? property->frameName.get() : nullptr;
    FloatPair size;
    GetSize(size, 1.0f);
    const int rotation = GetRotation();
    // The sole path that returns 0. It comes before the clearing, so bands from an earlier
    // composition survive; the later exits return 1 even when no bands result.
    if (platform::knownFolderWindowsPath(platform::KnownFolder::RoamingAppData).empty())
        return 0;
    float w = size.x, h = size.y;
    // Keeping the aspect makes the frame square on its shorter side: a 96 x 192 box is composed as
    // 96 x 96 units, or 300 x 300 pixels.
    if (property && property->keepAspect)
        w = h = std::min(w, h);
    int w300 = to300(w), h300 = to300(h);
    // Bands are composed unturned, while the object's size is that of the turned box.
    if (rotation == 90 || rotation == 270)
        std::swap(w300, h300);
    bands.clear();
    // Package names come from label files: only a bare file name inside the decoration folder is taken.
    std::u16string package;
    // The null test has to come first, since pathOf is given the name. Failing any of these
    // conditions leaves the frame empty, because the old bands are already gone.
    if (!name || !DecorationPackage::pathOf(name, package) || w300 < kMinimumBandPixels ||
        h300 < kMinimumBandPixels || !frameComposer)
        return 1;
    for (const KBXGrayImagePtr& gray : frameComposer(package, w300, h300)) {
        if (!gray || !gray->pixels || gray->width == 0 || gray->height == 0)
            continue;
        auto band = std::make_unique<FrameBandBitmap>();
        band->bitmap.reset(UImage::CreateMonoBitmap(int(gray->width), int(gray->height), gray->pixels));
        if (!band->bitmap)
            continue; // a band without bitmap would compose as nothing
        band->x = gray->x;
        band->y = gray->y;
        band->width = std::int32_t(gray->width);
        band->height = std::int32_t(gray->height);
        bands.push_back(std::move(band));
    }
    // The drawing reads the four bands by position: a composition that stopped part way draws nothing.
    if (bands.size() < 4)
        bands.clear();
    return 1;
}

void CWinFrameLabelObject::DrawSelf(CDC* dc, float s) {
    if (!dc || bands.size() < 4)
        return;
    FloatPair position, size, unit;
    GetPosition(position, s);
    GetSize(size, s);
    GetSize(unit, 1.0f);
    const int r = GetRotation();
    const int px = int(position.x), py = int(position.y);
    // Taken as the difference of two truncated edges, so the far side lands on the same pixel as
    // the box's own edge.
    const int dw = int(position.x + size.x) - px, dh = int(position.y + size.y) - py;
    if (r == 90 || r == 270)
        std::swap(unit.x, unit.y);
    const int wu = to300(unit.x), hu = to300(unit.y);
    if (wu <= 0 || hu <= 0)
        return;
    // The factor from a 300 dpi band pixel to a display pixel uses the truncated 96 dpi size: 100
    // units give 312 pixels, then 99, so fx is 99 / 312. At scale 2, DW is 199.
    const float fx = float(int(float(wu) * 96.0f / 300.0f)) / float(wu);
    const float fy = float(int(float(hu) * 96.0f / 300.0f)) / float(hu);
    const int DW = int(float(wu) * 96.0f / 300.0f * s), DH = int(float(hu) * 96.0f / 300.0f * s);
    if (DW <= 0 || DH <= 0)
        return;
    const int T = int(float(bands[0]->height) * fy * s), L = int(float(bands[1]->width) * fx * s);
    const int R = int(float(bands[2]->width) * fx * s), B = int(float(bands[3]->height) * fy * s);
    // These rectangles hold geometry only and are rebuilt at each drawing, in the coordinates of
    // the unturned display bitmap. The strips overlap in the corners, harmlessly, as they are cut
    // from the same picture.
    displayRects.clear();
    const auto rect = [this](int x, int y, int w, int h) {
        auto d = std::make_unique<FrameBandBitmap>();
        d->x = x, d->y = y, d->width = w, d->height = h;
        displayRects.push_back(std::move(d));
    };
    rect(0, 0, DW, T);
    rect(0, 0, L, DH);
    rect(DW - R, 0, R, DH);
    rect(0, DH - B, DW, B);

    CDC composite(wu, hu, CDC::Depth::Mono);
    CDC display(DW, DH, CDC::Depth::Mono);
    if (!composite.isValid() || !display.isValid())
        return;
    // Joining the bands at full resolution and shrinking once keeps the corners aligned; bands
    // scaled one by one could round apart.
    for (const auto& band : bands)
        composite.DrawImage(QRectF(band->x, band->y, band->width, band->height), band->bitmap->image());
    display.StretchBlt(0, 0, DW, DH, &composite, 0, 0, wu, hu, gdi::SRCCOPY);

    // Copying strips and not the whole bitmap is what leaves the inside unpainted. A strip that
    // rounds to no thickness at a small zoom is skipped.
    for (const auto& d : displayRects) {
        if (d->width <= 0 || d->height <= 0)
            continue;
        const int x = d->x, y = d->y, w = d->width, h = d->height;
        POINT p0{px + x, py + y}, p1{px + x + w, py + y}, p2{px + x, py + y + h};
        // An unturned point (x, y) goes to (y, dh - x) at 90 degrees, (dw - x, dh - y) at 180 and
        // (dw - y, x) at 270, counted from the box's corner. The top strip thus runs up the left
        // side at 90 and down the right side at 270.
        switch (r) {
        case 90:
            p0 = {px + y, py + dh - x}, p1 = {px + y, py + dh - x - w}, p2 = {px + y + h, py + dh - x};
            break;
        case 180:
            p0 = {px + dw - x, py + dh - y}, p1 = {px + dw - x - w, py + dh - y},
            p2 = {px + dw - x, py + dh - y - h};
            break;
        case 270:
            p0 = {px + dw - y, py + x}, p1 = {px + dw - y, py + x + w}, p2 = {px + dw - y - h, py + x};
            break;
        default:
            break;
        }
        UImage::TransferBitmap(dc, p0, p1, p2, &display, x, y, w, h, nullptr, nullptr, nullptr, nullptr,
                               false);
    }
}
