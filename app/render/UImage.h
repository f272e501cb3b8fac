#pragma once
// Bitmap and icon utilities: decoded images to gray pixel blocks, gray pixels to 1-bit and 8-bit bitmaps, and
// the transfer of a rectangle between canvases turned by 0, 90, 180 or 270 degrees counter-clockwise, exact
// to the bit (the turned copy is monochrome).

#include "app/render/CDC.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <memory>

// One heap block: the header, then width x height gray bytes, rows packed in the image's row order. Made
// with malloc; released with std::free (or held by RawGrayImagePtr).
struct RawGrayImage {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t pixelCount;
    std::uint8_t* pixels() { return reinterpret_cast<std::uint8_t*>(this) + kHeaderSize; }
    const std::uint8_t* pixels() const { return reinterpret_cast<const std::uint8_t*>(this) + kHeaderSize; }
    static constexpr std::size_t kHeaderSize = 12;
};
static_assert(sizeof(RawGrayImage) == RawGrayImage::kHeaderSize);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using RawGrayImagePtr = std::unique_ptr<RawGrayImage, FreeDeleter>;

// A bitmap of the drawing code: 1-bit (index 0 black, 1 white) or 8-bit gray.
class CBitmap {
public:
    explicit CBitmap(QImage image) : image_(std::move(image)) {}
    const QImage& image() const { return image_; }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    int bitsPerPixel() const { return image_.depth(); }

private:
    QImage image_;
};

class UImage {
public:
    // Gray = (3 R + 6 G + B) / 10. flag nonzero leaves a colour table unread (8-bit indices are copied).
    static RawGrayImage* CreateRawImage(const QImage* image, int flag);
    // Gray 80 and below black, 81 and above white.
    static CBitmap* CreateMonoBitmap(int width, int height, const std::uint8_t* gray);
    static CBitmap* CreateBitmap(int width, int height, const std::uint8_t* gray);
    static CBitmap* CreateDIBFromDDB(CDC* dc, const CBitmap* bitmap);
    // P0, P1, P2: where the source's upper-left, upper-right and lower-left corners land.
    static void TransferBitmap(CDC* destination, POINT p0, POINT p1, POINT p2, CDC* source, int sx, int sy,
                               int sw, int sh, int* outLeft, int* outTop, int* outWidth, int* outHeight,
                               bool transparent);
    // The 1-bit turn itself (90, 180 or 270 degrees counter-clockwise) of a Format_Mono image.
    static QImage turnMono(const QImage& mono, int degrees);
};

// A 48 x 24 transparent image with the icon drawn at its top-left corner, as PNG bytes; false (nothing
// written) when encoding fails.
bool IconToPngImage(QByteArray* png, const QImage* icon);
