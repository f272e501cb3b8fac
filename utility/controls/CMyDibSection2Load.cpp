/*
 * Fills a bitmap from three sources: TIFF bytes, an image file, or a picture held by the resource
 * provider. Load_ResourceData fetches bytes from the provider and passes them to Load_TiffData,
 * which has Read_TiffHeader check the directory before it allocates and copies rows.
 * Load_FileImage takes a decoded Qt image instead, paints it on a white canvas and adopts that;
 * Load_ResourceImage is its resource-only form. The provider is one shared pointer, so
 * SetDibResources has to be called before a resource can be found.
 */
#include "CMyDibSection2.h"

#include "DibLog.h"

#include <QImageReader>
#include <QPainter>

#include <array>
#include <cstring>

#undef DIB_LOG_SOURCE
#define DIB_LOG_SOURCE ".\\driver\\oemui\\MyDibSection2.cpp"

namespace {

// The system errors the resource calls would report: no such resource, no such image.
constexpr unsigned long kResourceTypeNotFound = 1813, kResourceNotFound = 1814;

// Borrowed, not owned: nothing here deletes it, so the provider must outlive its last use or be
// replaced first. While it is null, resource lookups find nothing.
const DibResources* current = nullptr;

// Byte sizes of the entry types 0 to 12.
constexpr std::array<int, 13> kTypeSize = {0, 1, 1, 2, 4, 8, 1, 0, 2, 4, 8, 4, 8};
// A directory with more entries than this is refused as a whole, not cut short.
constexpr std::uint32_t kMaxEntries = 32;

// Reads numbers in the file's byte order from a view of the data, without copying it. u16 and u32
// do no range check, so a caller must first have has() confirm the bytes.
class TiffBytes {
public:
    TiffBytes(std::span<const std::uint8_t> data, bool bigEndian) : m_data(data), m_big(bigEndian) {}
    bool has(std::uint64_t offset, std::uint64_t length) const {
        // Subtracting instead of adding offset and length avoids overflow, and the first test
        // keeps the subtraction from wrapping. With 100 bytes, offset 98 and length 4 fail because
        // only 2 remain.
        return offset <= m_data.size() && length <= m_data.size() - offset;
    }
    std::uint32_t u16(std::uint64_t at) const {
        const std::uint8_t* p = m_data.data() + at;
        return m_big ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
    }
    std::uint32_t u32(std::uint64_t at) const {
        const std::uint8_t* p = m_data.data() + at;
        // The top byte is widened to unsigned before the shift, since a value of 128 or more
        // shifted by 24 does not fit an int.
        return m_big ? (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
                     : p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
    }
    bool big() const { return m_big; }

private:
    std::span<const std::uint8_t> m_data;
    bool m_big;
};

} // namespace

const DibResources* CurrentDibResources() {
    return current;
}

void SetDibResources(const DibResources* resources) {
    current = resources;
}

// Clears info first and then fills it tag by tag, so after a failure it may hold the tags read so
// far; Load_TiffData uses them to choose its log message.
int CMyDibSection2::Read_TiffHeader(std::span<const std::uint8_t> data, TiffImageInfo* info) {
    if (!info)
        return 107;
    *info = TiffImageInfo{};
    if (data.size() < 8 || (data[0] != 'I' && data[0] != 'M'))
        return 107;
    const TiffBytes bytes(data, data[0] == 'M');
    // Reading 42 correctly also confirms the byte order chosen from the first letter.
    if (bytes.u16(2) != 42)
        return 107;
    const std::uint64_t directory = bytes.u32(4);
    if (!bytes.has(directory, 2))
        return 107;
    const std::uint32_t count = bytes.u16(directory);
    // The 4 extra bytes are the offset of the next directory, which is read just below.
    if (count > kMaxEntries || !bytes.has(directory + 2, count * 12ULL + 4))
        return 107;
    // Only a single directory is accepted, so a file with a second picture is refused.
    if (bytes.u32(directory + 2 + count * 12ULL) != 0)
        return 107;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint64_t entry = directory + 2 + k * 12ULL;
        const std::uint32_t tag = bytes.u16(entry);
        const std::uint32_t type = bytes.u16(entry + 2);
        const std::uint64_t values = bytes.u32(entry + 4);
        // An entry of an unknown type is skipped and does not make the file fail.
        if (type >= kTypeSize.size())
            continue;
        // Types 0 and 7 have size 0 here, so their length is 0 and the four bytes of the field
        // itself are taken as the value.
        const int size = kTypeSize[type];
        const std::uint64_t length = values * static_cast<std::uint64_t>(size);
        std::int64_t value = 0;
        if (length <= 4) {
            // A value that fits stays in its field; a big-endian short is its first two bytes, single bytes
            // stay as stored.
            if (bytes.big() && size == 2)
                value = bytes.u16(entry + 8);
            else if (bytes.big() && size == 1)
                value = TiffBytes(data, false).u32(entry + 8);
            else
                value = bytes.u32(entry + 8);
        } else if (length < 4096) {
            const std::uint64_t at = bytes.u32(entry + 8);
            if (!bytes.has(at, length))
                return 107;
            // Shorts are added up, which turns the bits per sample 8, 8, 8 into 24 bits per pixel.
            if (type == 3) {
                for (std::uint64_t i = 0; i < values; ++i)
                    value += bytes.u16(at + 2 * i);
            } else if (type == 5) {
                // A fraction is two 32-bit numbers, so 300 / 1 gives 300. A zero denominator gives
                // 0 instead of a division.
                const std::uint32_t denominator = bytes.u32(at + 4);
                value = denominator == 0 ? 0
                                         : static_cast<std::int64_t>(static_cast<float>(bytes.u32(at)) /
                                                                     static_cast<float>(denominator));
            }
            // With several strips only the first offset is kept; Load_TiffData reads all rows as
            // one run from there.
            if (tag == 273)
                value = bytes.u32(at);
        }
        // An unsigned field can exceed an int: 4000000000 is held to 2147483647 instead of turning
        // negative.
        const int stored = static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
        switch (tag) {
        case 256:
            info->width = stored;
            break;
        case 257:
            info->height = stored;
            break;
        case 282:
            info->xResolution = stored;
            break;
        case 283:
            info->yResolution = stored;
            break;
        case 258:
            info->bitsPerPixel = stored;
            break;
        case 277:
            info->samplesPerPixel = stored;
            break;
        case 273:
            info->stripOffset = stored;
            break;
        case 259:
            info->compression = stored;
            break;
        default:
            break;
        }
    }
    // 1 means uncompressed. A file without the tag leaves 0 and is refused too.
    if (info->compression != 1)
        return 107;
    return 0;
}

int CMyDibSection2::Load_TiffData(std::span<const std::uint8_t> data) {
    TiffImageInfo info;
    if (const int error = Read_TiffHeader(data, &info)) {
        // The header's version, else the compression the tags named, is what the plug-in's log tells.
        const bool header = data.size() >= 8 && (data[0] == 'I' || data[0] == 'M');
        const int version =
            header ? (data[0] == 'M' ? (data[2] << 8) | data[3] : data[2] | (data[3] << 8)) : 0;
        if (header && version != 42)
            DIB_LOG(m_build, LOG_ERROR, "CMyDibSection2::Load_ResourceData", u"Invalid argument.[num:%d]",
                    version);
        else if (info.width != 0 && info.compression != 1)
            DIB_LOG(m_build, LOG_ERROR, "CMyDibSection2::Load_ResourceData",
                    u"Failed in internal processing.");
        return error;
    }
    // The rows must lie inside the data and the depth must be one a bitmap holds; a picture that does not
    // fit is refused before the old bitmap is given up.
    if (info.width <= 0 || info.height <= 0 || info.stripOffset < 0 || info.xResolution < 0 ||
        info.xResolution > 1000000 || (info.bitsPerPixel != 24 && info.bitsPerPixel != 32))
        return 107;
    // Rows in the data are packed without padding: 5 pixels of 24 bits take 15 bytes here but 16
    // in the bitmap, so each side needs its own row start. In 64 bits even the largest int width
    // and height multiply without overflow.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(info.bitsPerPixel) * info.width + 7) / 8;
    const std::uint64_t offset = static_cast<std::uint64_t>(info.stripOffset);
    if (offset > data.size() || rowBytes * info.height > data.size() - offset)
        return 107;
    if (const int error = Alloc(info.width, info.height, info.bitsPerPixel, info.xResolution))
        return error;
    const int out = info.bitsPerPixel / 8;
    for (int y = 0; y < info.height; ++y) {
        const std::uint8_t* src = data.data() + offset + rowBytes * static_cast<std::uint64_t>(y);
        BYTE* row = Get_LinePtr(0, y);
        if (info.samplesPerPixel == 3 && out == 3) {
            for (int x = 0; x < info.width; ++x) {
                // The data holds red first and the bitmap blue first, so the outer two bytes
                // change places.
                row[3 * x] = src[3 * x + 2];
                row[3 * x + 1] = src[3 * x + 1];
                row[3 * x + 2] = src[3 * x];
            }
        } else if (info.samplesPerPixel == 4 && out == 4) {
            for (int x = 0; x < info.width; ++x) {
                const std::uint8_t* p = src + 4 * x;
                BYTE* q = row + 4 * x;
                // Colours are stored multiplied by alpha and the bitmap wants them straight, so
                // they are divided back: 64 at alpha 128 becomes 127. Alpha 0 has no colour to
                // recover and must not reach the division.
                const int a = p[3];
                if (a == 0) {
                    std::memset(q, 0, 4);
                } else if (a == 255) {
                    q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
                } else {
                    // Premultiplied colours above their alpha are held to white.
                    q[0] = static_cast<BYTE>(std::min(255, p[2] * 255 / a));
                    q[1] = static_cast<BYTE>(std::min(255, p[1] * 255 / a));
                    q[2] = static_cast<BYTE>(std::min(255, p[0] * 255 / a));
                    q[3] = static_cast<BYTE>(a);
                }
            }
        } else {
            // Any other sample count leaves the row as Alloc made it.
            OutputAssertLog(0, ".\\MyDibSection2", __func__, __LINE__, info.samplesPerPixel);
            DIB_LOG(m_build, LOG_ERROR, "CMyDibSection2::Load_ResourceData", u"Invalid argument.[tiff:%ld]",
                    static_cast<long>(info.samplesPerPixel));
        }
    }
    return 0;
}

int CMyDibSection2::Load_ResourceData(int resourceId) {
    DIB_TRACE(m_build, "CMyDibSection2::Load_ResourceData");
    // In the plug-in build, id 0 means there is nothing to load: the call succeeds and the present
    // bitmap stays.
    if (m_build == DibBuild::UiPlugin && resourceId == 0)
        return 0;
    const DibResources* resources = CurrentDibResources();
    // A negative id never reaches the provider, where the unsigned cast would make it a huge
    // number.
    const std::span<const std::uint8_t> data = resources && resourceId >= 0
                                                   ? resources->Data(static_cast<unsigned>(resourceId))
                                                   : std::span<const std::uint8_t>();
    if (data.empty()) {
        DIB_LOG(m_build, LOG_ERROR, "CMyDibSection2::Load_ResourceData",
                u"Failed to find resource.[res:%u, win:%lu]", static_cast<unsigned>(resourceId),
                kResourceTypeNotFound);
        return 107;
    }
    return Load_TiffData(data);
}

int CMyDibSection2::Load_FileImage(const QString& path, int resourceId, int) {
    DIB_TRACE(m_build, "CMyDibSection2::Load_FileImage");
    // The old bitmap goes first, so a failed load leaves this object empty, whereas Load_TiffData
    // keeps the old picture until its checks have passed.
    Free();
    QImage picture;
    // The file is read only when the id is exactly -1; with any other id the path is ignored and
    // the resource is used.
    if (!path.isEmpty() && resourceId == -1) {
        QImageReader reader(path);
        picture = reader.read();
        if (picture.isNull())
            return 107;
    } else {
        const DibResources* resources = CurrentDibResources();
        if (resources && resourceId >= 0)
            picture = resources->Bitmap(static_cast<unsigned>(resourceId));
        if (picture.isNull()) {
            DIB_LOG(m_build, LOG_ERROR, "CMyDibSection2::Load_FileImage",
                    u"Failed to load resource.[res:%u, win:%lu]", static_cast<unsigned>(resourceId),
                    kResourceNotFound);
            return 107;
        }
    }
    if (const int error = Alloc(picture.width(), picture.height(), 24, 0))
        return error;
    Fill(0xFFFFFF);
    QImage canvas(picture.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is handed to adopt, so that drawing
        // is finished by then.
        QPainter painter(&canvas);
        // The plug-in copies the colours of a 32-bit picture as stored; the utility lays it over white.
        if (m_build == DibBuild::UiPlugin && picture.hasAlphaChannel())
            picture = picture.convertToFormat(QImage::Format_RGB32);
        painter.drawImage(0, 0, picture);
    }
    adopt(canvas);
    return HasBitmap() ? 0 : 107;
}

int CMyDibSection2::Load_ResourceImage(int resourceId) {
    // The empty path forces the resource branch, so even -1 opens no file here and ends in 107.
    return Load_FileImage(QString(), resourceId);
}
