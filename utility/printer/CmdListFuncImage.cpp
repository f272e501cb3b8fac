// Converts the list's 1-bit picture into printer command text and moves such text to and from
// image data files. Make_ImageDataCmd picks one of two encoders, and both leave their result in
// bands_: one string per 24-row strip for a bit image, a single string for a raster image.
// Entry_CmdImageData fills the same member with ready-made text. The two file methods use their
// text argument both ways: writing turns content into a path, reading turns a path into content.
#define KBX_LOG_SOURCE ".\\utility\\printer\\CmdListFunc.cpp"
// The image half of a test-print list: the list's 1-bit picture as bit-image or raster command text, and
// the image data files that keep a registered image's text out of the list.
#include "CmdListFunc.h"

#include "MainApp.h"
#include "UtlLog.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Writes the low eight bits only, so callers split larger counts into bytes first.
void appendHex(std::u16string& text, int value) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    text += digits[(value >> 4) & 0xF];
    text += digits[value & 0xF];
}

// Whether pixel x of row y (from the top) is a dot: pixel value 0.
bool dotAt(const CMyDibSection2& image, int x, int y) {
    // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. A row that cannot be had
    // counts as blank.
    const BYTE* row = image.Get_LinePtr(0, y);
    return row && ((row[x / 8] >> (7 - x % 8)) & 1) == 0;
}

} // namespace

int CCmdListFunc::Make_ImageDataCmd(int mode) {
    if (mode == 0)
        return Make_BmpDataCmd();
    if (mode == 1)
        return Make_RasterDataCmd();
    UTL_LOG(LOG_ERROR, u"[%s] Invalid argument.[mode:%d]", LogPrefix(), mode);
    return 105;
}

int CCmdListFunc::Make_BmpDataCmd() {
    UTL_LOG_IN();
    // Both encoders check the picture before clearing bands_, so a refused picture leaves the
    // earlier bands in place.
    if (!image_.HasBitmap() || image_.BitCount() != 1)
        return 104;
    const int w = image_.Width(), h = image_.Height();
    // The high count byte is capped at 3. A width of 1100 gives nL = 76 and nH = 3, so 76 + 768 =
    // 844 columns are sent and the rest is cut off.
    const int nL = w % 256, nH = std::min(w / 256, 3);
    // The printer takes as many columns as it was told; more would print as characters.
    const int columns = std::min(w, nL + 256 * nH);
    bands_.clear();
    // A partial strip at the bottom gets a band of its own: 50 rows make three bands, and the rows
    // missing from the last one stay blank through the y < h test below.
    const int bands = h / 24 + (h % 24 ? 1 : 0);
    for (int b = 0; b < bands; ++b) {
        std::u16string text = u"1b2a21";
        appendHex(text, nL);
        appendHex(text, nH);
        text.reserve(text.size() + std::size_t(columns) * 6 + 6);
        // Data goes column by column, three bytes from top to bottom with the upper dot in the
        // highest bit, hence six hex digits per column.
        for (int x = 0; x < columns; ++x)
            for (int part = 0; part < 3; ++part) {
                int byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int y = 24 * b + 8 * part + bit;
                    if (y < h && dotAt(image_, x, y))
                        byte |= 0x80 >> bit;
                }
                appendHex(text, byte);
            }
        // ESC J 0 prints the buffered band without extra feed, so the bands join without a gap.
        text += u"1b4a00";
        bands_.push_back(std::move(text));
    }
    return 0;
}

int CCmdListFunc::Make_RasterDataCmd() {
    UTL_LOG_IN();
    if (!image_.HasBitmap() || image_.BitCount() != 1)
        return 104;
    const int w = image_.Width(), h = image_.Height();
    const int k = w / 8 + (w % 8 ? 1 : 0);
    // The height is limited by yH at 15: 5000 rows give yL = 136 and 136 + 3840 = 3976 rows sent.
    // The loop must emit as many rows as the header announces.
    const int xL = k % 256, xH = std::min(k / 256, 255), yL = h % 256, yH = std::min(h / 256, 15);
    const int rows = std::min(h, yL + 256 * yH);
    // Catches a picture with no width or no height.
    if ((xL + 256 * xH) * rows == 0)
        return 105;
    bands_.clear();
    std::u16string text = u"1d763000";
    for (int v : {xL, xH, yL, yH})
        appendHex(text, v);
    text.reserve(text.size() + std::size_t(k) * std::size_t(rows) * 2 + 6);
    const int tail = w % 8;
    for (int y = 0; y < rows; ++y) {
        const BYTE* row = image_.Get_LinePtr(0, y);
        for (int i = 0; i < k; ++i) {
            // The picture marks a dot with 0, the raster command with 1, so the bits are flipped.
            // With a width of 10, k and tail are both 2 and the last byte is flipped with 0xC0,
            // its two real pixels.
            int byte = row[i];
            // Bits past the width are left as the picture has them.
            byte ^= (i == k - 1 && tail) ? (0xFF << (8 - tail)) & 0xFF : 0xFF;
            appendHex(text, byte);
        }
    }
    text += u"1b4a00";
    bands_.push_back(std::move(text));
    return 0;
}

void CCmdListFunc::Entry_CmdImageData(int /*mode*/, const std::u16string& text) {
    // Replaces all earlier bands; the mode has no effect.
    bands_.assign(1, text);
}

int CCmdListFunc::WriteFile_ImageCmdData(std::u16string& text) {
    UTL_LOG_IN();
    if (!mainApp)
        return 101;
    const std::u16string folder = mainApp->localDataFolder + u"TestPage\\";
    const fs::path native = platform::nativePathOfText(folder);
    if (native.empty() || !platform::createFolders(native, 0700)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to create folder.[path:%s]", LogPrefix(), folder.c_str());
        return 248;
    }
    const auto bytes = platform::fromUtf16(platform::CP_ACP, text);
    if (!bytes)
        return 245;
    // Takes the first free number, so names of deleted files are used again. The 1000th name
    // simply grows to four digits.
    for (int i = 1; i <= kMaxImageFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ImgData_%03d.bin", i);
        const fs::path file = native / name;
        // A new file only: a name taken by anything (or a link planted there) is passed over.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            UTL_LOG(LOG_ERROR, u"[%s] Failed to create file.[path:%s]", LogPrefix(), folder.c_str());
            return 240;
        }
        const std::string line = *bytes + "\n";
        // A short write counts as a failure, and the incomplete file is removed below.
        const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(fd);
        const std::string n8 = name;
        // The path is kept in the application's own text form, with the backslash;
        // ReadFile_ImageCmdData converts it again. Plain widening is enough because the name is
        // ASCII. A failed write has already replaced text by this point, while the earlier errors
        // leave it alone.
        text = folder + std::u16string(n8.begin(), n8.end());
        if (!written) {
            std::error_code ec;
            fs::remove(file, ec);
            return 245;
        }
        return 0;
    }
    UTL_LOG(LOG_ERROR, u"[%s] Failed to create file.[path:%s]", LogPrefix(), folder.c_str());
    return 246;
}

int CCmdListFunc::ReadFile_ImageCmdData(std::u16string& text) const {
    const fs::path file = platform::nativePathOfText(text);
    std::error_code ec;
    // An empty file is an error like a missing one.
    const std::uintmax_t size = file.empty() ? 0 : fs::file_size(file, ec);
    if (ec || size == 0 || size >= 0xFFFFFFFFu)
        return 246;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return 241;
    // Fewer bytes than the size taken beforehand mean the read broke off or the file shrank.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < size)
        return 244;
    const auto wide = platform::toUtf16(platform::CP_ACP, bytes);
    if (!wide)
        return 102;
    // Assigned last, so text still holds the path after any failure. The newline from the write is
    // still at the end of the content.
    text = *wide;
    return 0;
}
