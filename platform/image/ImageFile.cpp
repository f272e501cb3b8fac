#include "ImageFile.h"

#include "platform/file/FileIo.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32ReadError.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

namespace platform {

namespace {

constexpr std::size_t kMostFileBytes = 0xFFFFFFFFu;

int bitShift(std::uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

std::uint8_t maskedChannel(std::uint32_t pixel, std::uint32_t mask) {
    if (!mask)
        return 0;
    const std::uint32_t max = mask >> bitShift(mask);
    return std::uint8_t(((pixel & mask) >> bitShift(mask)) * 255 / max);
}

DWORD allocate(DecodedImage& image, std::uint64_t width, std::uint64_t height) {
    if (width * height > kMostImagePixels)
        return ERROR_BAD_LENGTH;
    try {
        image.pixels.assign(std::size_t(width * height * 3), 0xFF);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
    image.width = int(width);
    image.height = int(height);
    return 0;
}

DWORD decodeBmp(std::span<const std::uint8_t> file, DecodedImage& image) {
    // File header (14 bytes), then an information header of at least 40 bytes.
    if (file.size() < 54)
        return ERROR_INVALID_DATA;
    const std::uint32_t bitsAt = getU32(file, 10);
    const std::uint32_t infoSize = getU32(file, 14);
    if (infoSize < 40 || infoSize > file.size() - 14)
        return ERROR_INVALID_DATA;
    const std::int32_t width = std::int32_t(getU32(file, 18));
    const std::int32_t rawHeight = std::int32_t(getU32(file, 22));
    const std::uint16_t bpp = getU16(file, 28);
    const std::uint32_t compression = getU32(file, 30);
    std::uint32_t colours = getU32(file, 46);
    constexpr std::uint32_t kRgb = 0, kBitfields = 3;
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return ERROR_INVALID_DATA;
    const bool topDown = rawHeight < 0;
    const std::int64_t height = topDown ? -std::int64_t(rawHeight) : rawHeight;
    if (std::uint64_t(width) * std::uint64_t(height) > kMostImagePixels)
        return ERROR_BAD_LENGTH;
    const bool paletted = bpp == 1 || bpp == 4 || bpp == 8;
    if (!(paletted || bpp == 16 || bpp == 24 || bpp == 32))
        return ERROR_INVALID_DATA;
    if (compression != kRgb && !(compression == kBitfields && (bpp == 16 || bpp == 32)))
        return ERROR_INVALID_DATA;
    // Channel masks: after a 40-byte header for bit fields, else the standard ones.
    std::uint32_t red = bpp == 16 ? 0x7C00 : 0xFF0000, green = bpp == 16 ? 0x03E0 : 0xFF00,
                  blue = bpp == 16 ? 0x001F : 0xFF;
    if (compression == kBitfields) {
        if (file.size() < 14 + 40 + 12)
            return ERROR_INVALID_DATA;
        red = getU32(file, 54);
        green = getU32(file, 58);
        blue = getU32(file, 62);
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
            palette[i] = RGBQUAD{file[at], file[at + 1], file[at + 2], 0};
    }
    const std::uint64_t stride = ((std::uint64_t(width) * bpp + 31) / 32) * 4;
    if (bitsAt > file.size() || stride * std::uint64_t(height) > file.size() - bitsAt)
        return ERROR_INVALID_DATA;
    if (const DWORD e = allocate(image, std::uint64_t(width), std::uint64_t(height)))
        return e;
    const std::uint8_t* bits = file.data() + bitsAt;
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bits + stride * std::uint64_t(topDown ? y : height - 1 - y);
        std::uint8_t* to = image.pixels.data() + std::size_t(y) * std::size_t(width) * 3;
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
                const std::uint8_t* p = row + std::size_t(x) * (bpp / 8);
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

// libjpeg reports fatal errors through a call that must not return: it jumps back here.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->back, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// The decompressor in a scope of its own, so that the jump crosses no object with a destructor.
DWORD decodeJpegInto(std::span<const std::uint8_t> file, DecodedImage& image,
                     std::vector<std::uint8_t>& row) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegQuiet;
    volatile DWORD result = ERROR_INVALID_DATA;
    if (setjmp(errors.back) == 0) {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
            info.out_color_space = JCS_RGB;
            jpeg_start_decompress(&info);
            const DWORD e = allocate(image, info.output_width, info.output_height);
            if (e == 0 && info.output_components == 3) {
                row.resize(std::size_t(info.output_width) * 3);
                while (info.output_scanline < info.output_height) {
                    JSAMPROW rows[1] = {row.data()};
                    const JDIMENSION y = info.output_scanline;
                    if (jpeg_read_scanlines(&info, rows, 1) != 1)
                        break;
                    std::uint8_t* to = image.pixels.data() + std::size_t(y) * row.size();
                    for (std::size_t x = 0; x < row.size(); x += 3) {
                        to[x] = row[x + 2];
                        to[x + 1] = row[x + 1];
                        to[x + 2] = row[x];
                    }
                }
                if (info.output_scanline == info.output_height) {
                    jpeg_finish_decompress(&info);
                    result = 0;
                }
            } else if (e) {
                result = e;
            }
        }
    }
    jpeg_destroy_decompress(&info);
    return result;
}

} // namespace

DWORD decodeImage(std::span<const std::uint8_t> bytes, DecodedImage& image) {
    image = DecodedImage{};
    DWORD result = ERROR_INVALID_DATA;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        result = decodeBmp(bytes, image);
    } else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        std::vector<std::uint8_t> row;
        result = decodeJpegInto(bytes, image, row);
    }
    if (result)
        image = DecodedImage{};
    return result;
}

DWORD decodeImageFile(const std::filesystem::path& path, DecodedImage& image) {
    std::string file;
    if (!readFile(path, file, kMostFileBytes))
        return win32FromReadErrno(errno);
    return decodeImage(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), image);
}

} // namespace platform
