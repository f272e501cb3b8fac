/*
 * Turns image, text and binary files into byte buffers with zeroed room left for a command header
 * and trailer, and bytes into hexadecimal text. The image path decodes a file, reduces its pixels
 * to grey levels, then packs black and white bits behind the header room. The other path reads the
 * whole file and, in text mode, converts marked Unicode before adding a final zero. The buffer
 * builders keep no state between calls; they signal failure by returning 0 after passing a code
 * through one normalising helper.
 */
#include "ImageBuffer.h"

#include "ApiLog.h"

#include "platform/codepage/CodePage.h"
#include "platform/file/FileIo.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32ReadError.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr DWORD kOtherFailure = 1006;
constexpr std::size_t kMostFileBytes = 0xFFFFFFFFu; // 4 GB or more is refused

} // namespace

// The default branch logs before it sets the error, so nothing the logging does can replace the
// code the caller reads. ERROR_READ_FAULT (30), for example, is logged as 30->1006 and reported as
// 1006.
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

std::size_t CreateDataBufFromImage(const platform::DecodedImage& image, std::vector<BYTE>& buffer,
                                   ImageDimensions& dimensions, std::size_t headerRoom,
                                   std::size_t trailerRoom, BYTE option) {
    // Must come before the casts to unsigned sizes, where a negative width would become huge. It
    // also guarantees that the 16-bit dimensions written at the end lose nothing.
    if (image.width <= 0 || image.height <= 0 || image.width > 0xFFFF || image.height > 0xFFFF) {
        _SetLastError(ERROR_BAD_LENGTH);
        return 0;
    }
    const std::size_t w = std::size_t(image.width), h = std::size_t(image.height);
    // Each row is padded to a whole byte: a width of 10 gives (10 + 7) / 8 = 2 bytes, and the last
    // six bits stay 0, which is white.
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
        // Luminance of blue-green-red, as the bitmap helpers give it.
        grey[i] = (77 * p[2] + 153 * p[1] + 26 * p[0]) / 256;
    }
    const bool diffuse = !(option & 1);
    // Diffusion makes a pixel below 128 black and the rest white; the plain threshold keeps as white only
    // what lies above 128.
    const std::int32_t firstWhite = diffuse ? 128 : 129;
    // Burkes weights in sixteenths: this row +1 4, +2 2; next row -2 1, -1 2, 0 4, +1 2, +2 1.
    static constexpr struct {
        int dx, dy, weight;
    } kShares[] = {{1, 0, 4}, {2, 0, 2}, {-2, 1, 1}, {-1, 1, 2}, {0, 1, 4}, {1, 1, 2}, {2, 1, 1}};
    BYTE* rows = buffer.data() + headerRoom;
    // The scan must run top to bottom and left to right, because error is passed only to pixels
    // that have not been decided yet.
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            const std::int32_t old = grey[y * w + x];
            const std::int32_t now = old < firstWhite ? 0 : 255;
            // The buffer starts zeroed, so only black pixels need a write. Pixel x = 10 sets bit
            // 0x20 of the row's second byte.
            if (now == 0)
                rows[y * rowBytes + x / 8] |= BYTE(0x80 >> (x % 8));
            if (!diffuse)
                continue;
            // A grey of 100 becomes black with error 100: the right neighbour gains 100 * 4 / 16 =
            // 25 and the next one 12. A grey of 200 becomes white with error -55, so its right
            // neighbour loses 13. Sums may leave 0 to 255, hence the signed 32-bit cells.
            const std::int32_t error = old - now;
            for (const auto& s : kShares) {
                const std::ptrdiff_t nx = std::ptrdiff_t(x) + s.dx;
                const std::size_t ny = y + std::size_t(s.dy);
                // Shares that fall outside the image are dropped, not moved to other pixels. The
                // sign test comes first because a negative nx would turn into a large unsigned
                // value.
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
    platform::DecodedImage image;
    if (const DWORD e = platform::decodeImageFile(path, image)) {
        // A missing file is mapped to 1006 here, so the helper accepts it without logging a
        // warning.
        _SetLastError(e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? kOtherFailure : e);
        return 0;
    }
    return CreateDataBufFromImage(image, buffer, dimensions, headerRoom, trailerRoom, option);
}

std::size_t CreateDataBufFromFile(const std::filesystem::path& path, std::vector<BYTE>& buffer,
                                  std::ptrdiff_t headerRoom, std::size_t trailerRoom) {
    const std::string shown = path.string();
    std::string file;
    if (!platform::readFile(path, file, kMostFileBytes)) {
        // errno is taken straight after the failed read, before logging or the size query can
        // overwrite it.
        const DWORD e = platform::win32FromReadErrno(errno);
        if (e == ERROR_BAD_LENGTH) {
            std::error_code ec;
            const std::uint64_t size = std::filesystem::file_size(path, ec);
            KBX_APILOG(LOG_ERROR, u"Bad size. [size:0x%08x%08x, path:\"%hs\"]", unsigned(size >> 32),
                       unsigned(size & 0xFFFFFFFF), shown.c_str());
        } else {
            KBX_APILOG(LOG_ERROR, u"CreateFile [err:%d, path:\"%hs\"]", int(e), shown.c_str());
        }
        _SetLastError(e);
        return 0;
    }
    const bool binary = headerRoom == kBinaryFile;
    // Text of one or two bytes counts as empty, while a binary file needs just one byte. A text
    // file holding only the UTF-8 mark passes and yields a single zero byte.
    if (file.empty() || (!binary && file.size() < 3)) {
        KBX_APILOG(LOG_ERROR, u"File is empty. [path:\"%hs\"]", shown.c_str());
        _SetLastError(ERROR_NO_DATA);
        return 0;
    }
    std::string data;
    if (binary) {
        data = std::move(file);
        // The -1 marker must not reach the size sum or the copy offset below. Binary data
        // therefore starts at offset 0, though trailer room is still added.
        headerRoom = 0;
    } else {
        std::optional<std::string> converted;
        if (file.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            converted = platform::fromUtf16(platform::ansiCodePage(), platform::utf8ToUtf16(file.substr(3)));
        } else if (file.compare(0, 2, "\xFF\xFE") == 0) {
            std::u16string wide;
            // Skips the two mark bytes and joins pairs low byte first, so 41 00 becomes 0x0041. An
            // odd last byte is ignored.
            for (std::size_t i = 2; i + 1 < file.size(); i += 2)
                wide += char16_t(BYTE(file[i]) | BYTE(file[i + 1]) << 8);
            converted = platform::fromUtf16(platform::ansiCodePage(), wide);
        } else {
            // Without a mark the bytes are taken as they stand, with no check of their encoding.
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

// On a null pointer or zero length the caller's text is left untouched; otherwise it is replaced.
// Byte 0x1F gives "1F", high digit first.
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
