#include "ImageBuffer.h"

#include "ApiLog.h"

#include "CommLib/ByteFields.h"

#include "platform/codepage/CodePage.h"
#include "platform/file/FileIo.h"
#include "platform/win32/Win32Error.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr DWORD kOtherFailure = 1006;
constexpr std::size_t kMostFileBytes = 0xFFFFFFFFu; // 4 GB or more is refused
constexpr std::uint64_t kMostPixels = 64u << 20;    // a bound on decoded images (192 MB at 24 bits)

DWORD errnoToWin32(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EFBIG:
        return ERROR_BAD_LENGTH;
    case ENOMEM:
        return ERROR_OUTOFMEMORY;
    default:
        return ERROR_READ_FAULT;
    }
}

std::uint32_t u32(const std::string& b, std::size_t at) {
    return commlib::getU32(std::span(reinterpret_cast<const BYTE*>(b.data()), b.size()), at);
}
std::uint16_t u16(const std::string& b, std::size_t at) {
    return commlib::getU16(std::span(reinterpret_cast<const BYTE*>(b.data()), b.size()), at);
}

int bitShift(std::uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

BYTE maskedChannel(std::uint32_t pixel, std::uint32_t mask) {
    if (!mask)
        return 0;
    const std::uint32_t max = mask >> bitShift(mask);
    return BYTE(((pixel & mask) >> bitShift(mask)) * 255 / max);
}

} // namespace

void _SetLastError(DWORD code) {
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_DATA:
    case ERROR_OUTOFMEMORY:
    case ERROR_BAD_LENGTH:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NO_DATA:
    case kOtherFailure:
        SetLastError(code);
        return;
    default:
        KBX_APILOG(LOG_WARNING, u"CreateDataBufFromXXX::_SetLastError [%d->%d]", int(code),
                   int(kOtherFailure));
        SetLastError(kOtherFailure);
    }
}

DWORD LoadImageFile(const std::filesystem::path& path, Image24& image) {
    std::string file;
    if (!platform::readFile(path, file, kMostFileBytes))
        return errnoToWin32(errno);
    // File header (14 bytes), then an information header of at least 40 bytes.
    if (file.size() < 54 || u16(file, 0) != 0x4D42)
        return ERROR_INVALID_DATA;
    const std::uint32_t bitsAt = u32(file, 10);
    const std::uint32_t infoSize = u32(file, 14);
    if (infoSize < 40 || infoSize > file.size() - 14)
        return ERROR_INVALID_DATA;
    const std::int32_t width = std::int32_t(u32(file, 18));
    const std::int32_t rawHeight = std::int32_t(u32(file, 22));
    const std::uint16_t bpp = u16(file, 28);
    const std::uint32_t compression = u32(file, 30);
    std::uint32_t colours = u32(file, 46);
    constexpr std::uint32_t kRgb = 0, kBitfields = 3;
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return ERROR_INVALID_DATA;
    const bool topDown = rawHeight < 0;
    const std::int64_t height = topDown ? -std::int64_t(rawHeight) : rawHeight;
    if (std::uint64_t(width) * std::uint64_t(height) > kMostPixels)
        return ERROR_BAD_LENGTH;
    const bool paletted = bpp == 1 || bpp == 4 || bpp == 8;
    if (!(paletted || bpp == 16 || bpp == 24 || bpp == 32))
        return ERROR_INVALID_DATA;
    if (compression != kRgb && !(compression == kBitfields && (bpp == 16 || bpp == 32)))
        return ERROR_INVALID_DATA;
    // Channel masks: given after a 40-byte header for bit fields, else the standard ones.
    std::uint32_t red = bpp == 16 ? 0x7C00 : 0xFF0000, green = bpp == 16 ? 0x03E0 : 0xFF00,
                  blue = bpp == 16 ? 0x001F : 0xFF;
    if (compression == kBitfields) {
        if (file.size() < 14 + 40 + 12)
            return ERROR_INVALID_DATA;
        red = u32(file, 54);
        green = u32(file, 58);
        blue = u32(file, 62);
    }
    std::vector<RGBQUAD> palette;
    if (paletted) {
        const std::uint32_t most = 1u << bpp;
        if (colours == 0 || colours > most)
            colours = most;
        std::size_t at = 14 + infoSize + (compression == kBitfields && infoSize == 40 ? 12 : 0);
        if (at + std::size_t(colours) * 4 > file.size())
            return ERROR_INVALID_DATA;
        palette.resize(most); // entries beyond the file's are black
        for (std::uint32_t i = 0; i < colours; ++i, at += 4)
            palette[i] = RGBQUAD{BYTE(file[at]), BYTE(file[at + 1]), BYTE(file[at + 2]), 0};
    }
    const std::uint64_t stride = ((std::uint64_t(width) * bpp + 31) / 32) * 4;
    if (bitsAt > file.size() || stride * std::uint64_t(height) > file.size() - bitsAt)
        return ERROR_INVALID_DATA;
    try {
        image.pixels.assign(std::size_t(width) * std::size_t(height) * 3, 0xFF);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
    image.width = width;
    image.height = int(height);
    const auto* bits = reinterpret_cast<const BYTE*>(file.data()) + bitsAt;
    for (std::int64_t y = 0; y < height; ++y) {
        const BYTE* row = bits + stride * std::uint64_t(topDown ? y : height - 1 - y);
        BYTE* to = image.pixels.data() + std::size_t(y) * std::size_t(width) * 3;
        for (std::int32_t x = 0; x < width; ++x, to += 3) {
            if (paletted) {
                const std::uint32_t bitPos = std::uint32_t(x) * bpp;
                const unsigned index = (row[bitPos / 8] >> (8 - bpp - bitPos % 8)) & ((1u << bpp) - 1);
                to[0] = palette[index].rgbBlue;
                to[1] = palette[index].rgbGreen;
                to[2] = palette[index].rgbRed;
            } else if (bpp == 24) {
                std::memcpy(to, row + std::size_t(x) * 3, 3);
            } else {
                const BYTE* p = row + std::size_t(x) * (bpp / 8);
                const std::uint32_t v =
                    bpp == 16 ? std::uint32_t(p[0] | p[1] << 8)
                              : std::uint32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
                to[0] = maskedChannel(v, blue);
                to[1] = maskedChannel(v, green);
                to[2] = maskedChannel(v, red);
            }
        }
    }
    return 0;
}

std::size_t CreateDataBufFromImage(const Image24& image, std::vector<BYTE>& buffer,
                                   ImageDimensions& dimensions, std::size_t headerRoom,
                                   std::size_t trailerRoom, BYTE option) {
    if (image.width <= 0 || image.height <= 0 || image.width > 0xFFFF || image.height > 0xFFFF) {
        _SetLastError(ERROR_BAD_LENGTH);
        return 0;
    }
    const std::size_t w = std::size_t(image.width), h = std::size_t(image.height);
    const std::size_t rowBytes = (w + 7) / 8;
    std::vector<std::int32_t> grey;
    try {
        grey.resize(w * h);
        buffer.assign(headerRoom + rowBytes * h + trailerRoom, 0);
    } catch (const std::bad_alloc&) {
        KBX_APILOG(LOG_ERROR, u"Allocate error. [size:%dbyte]", int(headerRoom + rowBytes * h + trailerRoom));
        _SetLastError(ERROR_OUTOFMEMORY);
        return 0;
    }
    for (std::size_t i = 0; i < w * h; ++i) {
        const BYTE* p = image.pixels.data() + i * 3;
        // Luminance of blue-green-red.
        grey[i] = (p[2] * 299 + p[1] * 587 + p[0] * 114) / 1000;
    }
    const bool diffuse = !(option & 1);
    // Burkes weights in sixteenths: this row +1 4, +2 2; next row -2 1, -1 2, 0 4, +1 2, +2 1.
    static constexpr struct {
        int dx, dy, weight;
    } kShares[] = {{1, 0, 4}, {2, 0, 2}, {-2, 1, 1}, {-1, 1, 2}, {0, 1, 4}, {1, 1, 2}, {2, 1, 1}};
    BYTE* rows = buffer.data() + headerRoom;
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            const std::int32_t old = grey[y * w + x];
            const std::int32_t now = old < 128 ? 0 : 255;
            if (now == 0)
                rows[y * rowBytes + x / 8] |= BYTE(0x80 >> (x % 8));
            if (!diffuse)
                continue;
            const std::int32_t error = old - now;
            for (const auto& s : kShares) {
                const std::ptrdiff_t nx = std::ptrdiff_t(x) + s.dx;
                const std::size_t ny = y + std::size_t(s.dy);
                if (nx < 0 || std::size_t(nx) >= w || ny >= h)
                    continue;
                grey[ny * w + std::size_t(nx)] += error * s.weight / 16;
            }
        }
    }
    dimensions.width = std::uint16_t(w);
    dimensions.height = std::uint16_t(h);
    dimensions.rowBytes = std::uint16_t(rowBytes);
    dimensions.heightAgain = std::uint16_t(h);
    return buffer.size();
}

std::size_t CreateDataBufFromImageFile(const std::filesystem::path& path, std::vector<BYTE>& buffer,
                                       ImageDimensions& dimensions, std::size_t headerRoom,
                                       std::size_t trailerRoom, BYTE option) {
    Image24 image;
    if (const DWORD e = LoadImageFile(path, image)) {
        _SetLastError(e == ERROR_FILE_NOT_FOUND ? kOtherFailure : e);
        return 0;
    }
    return CreateDataBufFromImage(image, buffer, dimensions, headerRoom, trailerRoom, option);
}

std::size_t CreateDataBufFromFile(const std::filesystem::path& path, std::vector<BYTE>& buffer,
                                  std::ptrdiff_t headerRoom, std::size_t trailerRoom) {
    const std::string shown = path.string();
    std::string file;
    if (!platform::readFile(path, file, kMostFileBytes)) {
        const DWORD e = errnoToWin32(errno);
        if (e == ERROR_BAD_LENGTH)
            KBX_APILOG(LOG_ERROR, u"Bad size. [path:\"%hs\"]", shown.c_str());
        else
            KBX_APILOG(LOG_ERROR, u"CreateFile [err:%d, path:\"%hs\"]", int(e), shown.c_str());
        _SetLastError(e);
        return 0;
    }
    const bool binary = headerRoom == kBinaryFile;
    if (file.empty() || (!binary && file.size() < 3)) {
        KBX_APILOG(LOG_ERROR, u"File is empty. [path:\"%hs\"]", shown.c_str());
        _SetLastError(ERROR_NO_DATA);
        return 0;
    }
    std::string data;
    if (binary) {
        data = std::move(file);
        headerRoom = 0;
    } else {
        std::optional<std::string> converted;
        if (file.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            converted = platform::fromUtf16(platform::ansiCodePage(), platform::utf8ToUtf16(file.substr(3)));
        } else if (file.compare(0, 2, "\xFF\xFE") == 0) {
            std::u16string wide;
            for (std::size_t i = 2; i + 1 < file.size(); i += 2)
                wide += char16_t(BYTE(file[i]) | BYTE(file[i + 1]) << 8);
            converted = platform::fromUtf16(platform::ansiCodePage(), wide);
        } else {
            converted = std::move(file);
        }
        if (!converted) {
            _SetLastError(ERROR_READ_FAULT);
            return 0;
        }
        data = std::move(*converted);
        data.push_back('\0');
    }
    try {
        buffer.assign(std::size_t(headerRoom) + data.size() + trailerRoom, 0);
    } catch (const std::bad_alloc&) {
        KBX_APILOG(LOG_ERROR, u"Allocate error. [size:%dbyte, path:\"%hs\"]", int(data.size()),
                   shown.c_str());
        _SetLastError(ERROR_OUTOFMEMORY);
        return 0;
    }
    std::memcpy(buffer.data() + headerRoom, data.data(), data.size());
    return buffer.size();
}

DWORD BytesToHexText(const void* data, std::size_t length, std::u16string& text) {
    if (!data || !length)
        return ERROR_INVALID_PARAMETER;
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    text.clear();
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        const BYTE b = static_cast<const BYTE*>(data)[i];
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    }
    return 0;
}
