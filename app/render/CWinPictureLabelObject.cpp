#include "app/render/CWinPictureLabelObject.h"

#include "Models/Common/KbxImageProcessor.h"
#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "app/render/CDC.h"
#include "app/render/UImage.h"
#include "platform/paths/KnownFolders.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Clip-art names come from label files: only a bare file name inside the clip-art folder is accepted.
bool isBareFileName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..")
        return false;
    return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

} // namespace

CWinPictureLabelObject::CWinPictureLabelObject() : CWinLabelObject(this) {}

RefPtr<LabelObject> CWinPictureLabelObject::create(const void*) {
    return createObjectLogged<CWinPictureLabelObject>(__FILE_NAME__, __LINE__);
}

bool CWinPictureLabelObject::loadImageFile(const std::u16string& windowsPath, Gray& out) {
    const std::filesystem::path path = platform::toNativePath(windowsPath);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || error)
        return false;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error || bytes > kMaxImageFileBytes)
        return false;
    QImageReader reader(QString::fromStdString(path.string()));
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return false;
    const RawGrayImagePtr raw(UImage::CreateRawImage(&decoded, 0));
    if (!raw || raw->width == 0 || raw->height == 0)
        return false;
    out.width = int(raw->width);
    out.height = int(raw->height);
    out.pixels.assign(raw->pixels(), raw->pixels() + std::size_t(raw->width) * raw->height);
    return true;
}

bool CWinPictureLabelObject::sourceImage(Gray& out) {
    const PictureProperty* property = kindProperty();
    const int source = property ? property->imageSource : 0;
    const char16_t* name = imagePath.get();
    if (source == 4) {
        std::u16string folder;
        if (!name || !isBareFileName(name) || !getAppDataFolder(folder))
            return false;
        return loadImageFile(folder + u"\\Clipart\\" + name, out);
    }
    if (source == 1)
        return name && *name && loadImageFile(name, out);
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0, width = 0, height = 0;
    if (getImageData(&data, &size, &width, &height) != kbx::kResultOk)
        return false;
    // The stored size must be backed by the stored pixels before anything reads them.
    if (!data || width == 0 || height == 0 || std::uint64_t(width) * height > size ||
        std::uint64_t(width) * height > (1u << 28))
        return false;
    out.width = int(width);
    out.height = int(height);
    out.pixels.assign(data, data + std::size_t(width) * height);
    return true;
}

void CWinPictureLabelObject::GetDrawnSize(int* width, int* height) {
    if (!width || !height)
        return;
    const PictureProperty* property = kindProperty();
    const int mode = property ? property->scaleMode : 2;
    FloatPair position, size;
    GetPosition(position, preparedScale);
    GetSize(size, preparedScale);
    const int rotation = GetRotation();
    const bool sideways = rotation == 90 || rotation == 270;
    int boxW = int(position.x + size.x) - int(position.x), boxH = int(position.y + size.y) - int(position.y);
    if (sideways)
        std::swap(boxW, boxH);
    const auto actual = [&](int n) { return std::max(1, int(n * 96.0f / 300.0f * preparedScale)); };
    switch (mode) {
    case 0:
        *width = actual(*width);
        *height = actual(*height);
        break;
    case 1:
        *width = boxW;
        *height = boxH;
        break;
    case 2: {
        const int a = actual(*width), b = actual(*height);
        const float factor = std::min(float(boxW) / float(a), float(boxH) / float(b));
        *width = int(float(a) * factor);
        *height = int(float(b) * factor);
        break;
    }
    default:
        break;
    }
}

int CWinPictureLabelObject::UpdateContents() {
    kbxlog::debug(u"Image Object:Renew");
    Gray gray;
    if (!sourceImage(gray))
        return 1; // the previous image stays
    int w = gray.width, h = gray.height;
    GetDrawnSize(&w, &h);
    if (w <= 0 || h <= 0)
        return 1;
    if (w != gray.width || h != gray.height) {
        // An 8-bit gray bitmap stretched onto a canvas of the drawn size with the halftone mode, then read
        // back as gray.
        const std::unique_ptr<CBitmap> bitmap(
            UImage::CreateBitmap(gray.width, gray.height, gray.pixels.data()));
        if (!bitmap)
            return 1;
        CDC source(gray.width, gray.height, CDC::Depth::Gray);
        CDC target(w, h, CDC::Depth::Gray);
        if (!source.isValid() || !target.isValid())
            return 1;
        source.DrawImage(QRectF(0, 0, gray.width, gray.height), bitmap->image());
        target.SetStretchBltMode(gdi::HALFTONE);
        if (!target.StretchBlt(0, 0, w, h, &source, 0, 0, gray.width, gray.height, gdi::SRCCOPY))
            return 1;
        const QImage scaled = target.image().convertToFormat(QImage::Format_Grayscale8);
        if (scaled.isNull())
            return 1;
        gray.pixels.resize(std::size_t(w) * h);
        for (int y = 0; y < h; ++y)
            std::copy_n(scaled.constScanLine(y), w, gray.pixels.data() + std::size_t(y) * w);
        gray.width = w;
        gray.height = h;
    }
    const PictureProperty* property = kindProperty();
    const ImageRegion extent{0, h, w, 0};
    const std::int32_t format = KbxImageProcessor::kFormatGray;
    std::vector<std::uint8_t> brightened(gray.pixels.size()), adjusted(gray.pixels.size());
    KbxImageProcessor::adjustBrightness(brightened.data(), gray.pixels.data(), &extent, &format,
                                        &kBrightnessOffset);
    const std::int16_t brightness =
        property && !property->keepBrightness ? std::int16_t(-property->brightness) : 0;
    const std::int16_t contrast = property && !property->keepContrast ? property->contrast : 0;
    const std::int32_t dither = property ? property->dither : KbxImageProcessor::kBinarizeBurkes;
    KbxImageProcessor::adjustColor(adjusted.data(), brightened.data(), &extent, &format, &brightness,
                                   &contrast, &dither);
    image.reset(UImage::CreateMonoBitmap(w, h, adjusted.data()));
    return 1;
}

void CWinPictureLabelObject::SetSize(float w, float h, float s) {
    FloatPair before;
    GetSize(before, 1.0f);
    CWinLabelObject::SetSize(w, h, s);
    FloatPair after;
    GetSize(after, 1.0f);
    const PictureProperty* property = kindProperty();
    if (image && property && property->scaleMode != 0 && (before.x != after.x || before.y != after.y))
        UpdateContents();
}

void CWinPictureLabelObject::SetRotation(int degrees) {
    const int before = GetRotation();
    CWinLabelObject::SetRotation(degrees);
    const PictureProperty* property = kindProperty();
    if (image && property && property->scaleMode != 0 && before != degrees)
        UpdateContents();
}

void CWinPictureLabelObject::DrawSelf(CDC* dc, float s) {
    if (!dc)
        return;
    if (s != preparedScale) {
        preparedScale = s;
        UpdateContents();
    }
    if (!image)
        return;
    FloatPair position, size;
    GetPosition(position, s);
    GetSize(size, s);
    const LONG left = LONG(position.x), top = LONG(position.y);
    const LONG right = LONG(position.x + size.x), bottom = LONG(position.y + size.y);
    const LONG bw = image->width(), bh = image->height();
    POINT p0{left, top}, p1{left + bw, top}, p2{left, top + bh};
    switch (GetRotation()) {
    case 90:
        p0 = {left, bottom}, p1 = {left, bottom - bw}, p2 = {left + bh, bottom};
        break;
    case 180:
        p0 = {right, bottom}, p1 = {right - bw, bottom}, p2 = {right, bottom - bh};
        break;
    case 270:
        p0 = {right, top}, p1 = {right, top + bw}, p2 = {right - bh, top};
        break;
    default:
        break;
    }
    CDC source(int(bw), int(bh), CDC::Depth::Mono);
    if (!source.isValid())
        return;
    source.DrawImage(QRectF(0, 0, bw, bh), image->image());

    const int saved = dc->SaveDC();
    dc->IntersectClipRect(int(left), int(top), int(right), int(bottom));
    int coveredLeft = 0, coveredTop = 0, coveredWidth = 0, coveredHeight = 0;
    UImage::TransferBitmap(dc, p0, p1, p2, &source, 0, 0, int(bw), int(bh), &coveredLeft, &coveredTop,
                           &coveredWidth, &coveredHeight, false);
    const PictureProperty* property = kindProperty();
    const int border = property ? property->borderStyle : 0;
    if (border == 1 || border == 2) {
        const int p = std::max(1, int(unsigned(border * 96.0f / 72.0f * s)));
        RECT r{left, top, right, bottom};
        if (property->trackImageSize)
            r = {coveredLeft, coveredTop, coveredLeft + coveredWidth, coveredTop + coveredHeight};
        const LONG shrink = LONG(std::ceil(p * 0.5));
        r.left += p / 2;
        r.top += p / 2;
        r.right -= shrink;
        r.bottom -= shrink;
        dc->SelectPen(GdiPen{gdi::PS_SOLID | gdi::PS_ENDCAP_SQUARE, p, RGB(0, 0, 0)});
        dc->MoveTo(float(r.left), float(r.top));
        dc->LineTo(float(r.right), float(r.top));
        dc->LineTo(float(r.right), float(r.bottom));
        dc->LineTo(float(r.left), float(r.bottom));
        dc->LineTo(float(r.left), float(r.top));
    }
    dc->RestoreDC(saved);
}
