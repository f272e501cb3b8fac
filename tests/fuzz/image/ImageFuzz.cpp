// libFuzzer target over picture loading: the input is a picture file as a user picks it, decoded into the
// model's 8-bit gray record. Checked besides the sanitizers' own findings: a picture that loads fills a
// record of its own size, and a picture that does not load leaves the record as it was.

#include "FuzzSupport.h"

#include "Models/Common/KbxImageProcessor.h"
#include "platform/paths/KnownFolders.h"

#include <QBuffer>
#include <QImage>

#include <cstdlib>
#include <cstring>

namespace {

using kbxfuzz::Bytes;
using kbxfuzz::require;

constexpr char16_t kPicture[] = u"C:\\fuzz\\picture.bmp";

Bytes encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    require(image.save(&buffer, format), "a seed picture cannot be written");
    return Bytes(bytes.begin(), bytes.end());
}

void writeSeeds(const std::filesystem::path& folder) {
    QImage indexed(5, 3, QImage::Format_Indexed8);
    indexed.setColorCount(4);
    for (int i = 0; i < 4; ++i)
        indexed.setColor(i, qRgb(i * 80, i * 80, i * 80));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            indexed.setPixel(x, y, static_cast<uint>((x + y) % 4));
    kbxfuzz::writeSeed(folder, "indexed.bmp", encoded(indexed, "BMP"));
    QImage gray(4, 4, QImage::Format_Grayscale8);
    gray.fill(0x80);
    kbxfuzz::writeSeed(folder, "gray.png", encoded(gray, "PNG"));
    QImage colour(3, 2, QImage::Format_RGB32);
    colour.fill(qRgb(200, 10, 10));
    kbxfuzz::writeSeed(folder, "colour.bmp", encoded(colour, "BMP"));
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kbxfuzz::writeFile(platform::toNativePath(kPicture), data, size);
    auto record = std::make_shared<tagKBXGrayImageData>();
    record->pixels = static_cast<std::uint8_t*>(std::malloc(1));
    record->pixels[0] = 0x5A;
    record->width = record->height = 1;
    const char16_t* path = kPicture;
    if (KbxImageProcessor::getImageBMP(&path, &record) != 0) {
        require(record->width == 1 && record->height == 1 && record->pixels[0] == 0x5A,
                "a picture that does not load changed the record");
        return 0;
    }
    require(record->pixels && record->width > 0 && record->height > 0, "a loaded picture without pixels");
    const std::size_t pixels = std::size_t{record->width} * record->height;
    volatile std::uint8_t last = record->pixels[pixels - 1];
    (void)last;
    return 0;
}
