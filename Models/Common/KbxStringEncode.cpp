#include "Models/Common/KbxStringEncode.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/UniqueFd.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>

namespace {

constexpr std::uint32_t kLogCodeNoMemory = 0x20001011;

bool isEncoding(std::uint32_t e) {
    return e >= 1 && e <= 16;
}

bool startsWith(const std::uint8_t* bytes, std::uint32_t n, std::initializer_list<std::uint8_t> mark) {
    if (n < mark.size())
        return false;
    return std::memcmp(bytes, mark.begin(), mark.size()) == 0;
}

// Reads a whole file; false when it cannot be opened or delivers fewer bytes than its size.
bool readWholeFile(std::u16string_view windowsPath, std::vector<std::uint8_t>& out, bool& noMemory) {
    noMemory = false;
    const auto native = platform::toNativePath(windowsPath);
    if (native.empty())
        return false;
    UniqueFd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size == 0) {
        out.clear();
        return true;
    }
    // The decoder measures over zero-terminated input, so one zero byte follows the data.
    if (size >= 0xFFFFFFFFu) {
        noMemory = true;
        return false;
    }
    try {
        out.assign(size + 1, 0);
    } catch (const std::bad_alloc&) {
        noMemory = true;
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t r = ::read(fd.get(), out.data() + done, size - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += static_cast<std::size_t>(r);
    }
    out.resize(size);
    return true;
}

} // namespace

std::uint32_t StringEncode::codePageOf(std::uint32_t e) {
    static constexpr std::uint32_t pages[17] = {0,    65001, 874,  932,  936,  949,  950,  0,   0,
                                                1250, 1251,  1252, 1253, 1254, 1255, 1256, 1257};
    return isEncoding(e) ? pages[e] : 0;
}

StringEncode::StringEncode(const std::uint8_t* bytes, std::uint32_t n, std::uint32_t e) {
    if (!bytes || !isEncoding(e))
        return;
    if (e == EncodingUtf8 && startsWith(bytes, n, {0xEF, 0xBB, 0xBF})) {
        bytes += 3;
        n -= 3;
    } else if (e == EncodingUtf16LE && startsWith(bytes, n, {0xFF, 0xFE})) {
        bytes += 2;
        n -= 2;
    } else if (e == EncodingUtf16BE && startsWith(bytes, n, {0xFE, 0xFF})) {
        bytes += 2;
        n -= 2;
    }
    std::u16string decoded;
    try {
        if (e == EncodingUtf16LE || e == EncodingUtf16BE) {
            const std::uint32_t units = n / 2;
            decoded.resize(units);
            for (std::uint32_t i = 0; i < units; ++i) {
                const std::uint8_t lo = bytes[2 * i + (e == EncodingUtf16BE ? 1 : 0)];
                const std::uint8_t hi = bytes[2 * i + (e == EncodingUtf16BE ? 0 : 1)];
                decoded[i] = char16_t(lo | (hi << 8));
            }
        } else {
            // The text ends at the first zero byte, as the measurement over zero-terminated input does.
            const void* zero = std::memchr(bytes, 0, n);
            const std::size_t len = zero ? std::size_t(static_cast<const std::uint8_t*>(zero) - bytes) : n;
            auto converted = platform::toUtf16(
                codePageOf(e), std::string_view(reinterpret_cast<const char*>(bytes), len), false);
            if (!converted)
                return;
            decoded = std::move(*converted);
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    adopt(std::move(decoded));
}

void StringEncode::adopt(std::u16string decoded) {
    // The text is a zero-terminated string: it stops at its first zero unit.
    if (const auto z = decoded.find(u'\0'); z != std::u16string::npos)
        decoded.resize(z);
    if (decoded.empty())
        return;
    const std::size_t bytesNeeded = decoded.size() * 2 + 2;
    if (!reserve(bytesNeeded))
        return;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        buffer_[2 * i] = std::uint8_t(decoded[i]);
        buffer_[2 * i + 1] = std::uint8_t(decoded[i] >> 8);
    }
    buffer_[2 * decoded.size()] = 0;
    buffer_[2 * decoded.size() + 1] = 0;
    text_ = std::move(decoded);
    lastEncoding_ = EncodingUtf16LE;
    lastWithBom_ = 0;
    lastLength_ = std::uint32_t(text_.size() * 2);
}

StringEncode::StringEncode(std::u16string_view text) {
    try {
        adopt(std::u16string(text));
    } catch (const std::bad_alloc&) {
    }
}

StringEncode::~StringEncode() = default;

bool StringEncode::reserve(std::size_t bytes) {
    if (bytes > 0xFFFFFFFFu)
        return false;
    if (buffer_ && capacity_ >= bytes)
        return true;
    std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[bytes]());
    if (!grown)
        return false;
    buffer_ = std::move(grown);
    capacity_ = std::uint32_t(bytes);
    return true;
}

const std::uint8_t* StringEncode::encode(std::uint32_t* outLength, std::uint32_t e, bool withBom) {
    if (!isEncoding(e))
        return nullptr;
    if (buffer_ && e == lastEncoding_ && std::uint8_t(withBom) == lastWithBom_) {
        if (outLength)
            *outLength = lastLength_;
        return buffer_.get();
    }
    auto noRoom = [&]() -> const std::uint8_t* {
        if (outLength)
            *outLength = 0;
        return nullptr;
    };
    std::uint32_t length = 0;
    if (e == EncodingUtf16LE || e == EncodingUtf16BE) {
        if (text_.empty())
            return nullptr;
        const std::size_t units = text_.size() + (withBom ? 1 : 0);
        if (!reserve(2 * units + 2))
            return noRoom();
        const bool big = e == EncodingUtf16BE;
        std::size_t at = 0;
        auto put = [&](char16_t u) {
            buffer_[at++] = big ? std::uint8_t(u >> 8) : std::uint8_t(u);
            buffer_[at++] = big ? std::uint8_t(u) : std::uint8_t(u >> 8);
        };
        if (withBom)
            put(u'\xFEFF');
        for (char16_t u : text_)
            put(u);
        put(0);
        length = std::uint32_t(2 * units);
    } else {
        std::optional<std::string> bytes;
        try {
            bytes = platform::fromUtf16(codePageOf(e), text_, nullptr, false);
        } catch (const std::bad_alloc&) {
            return noRoom();
        }
        if (!bytes)
            return nullptr;
        const bool mark = withBom && e == EncodingUtf8;
        // The reported size counts the terminating zero byte, as the system's conversion reports it.
        const std::size_t s = bytes->size() + 1 + (mark ? 3 : 0);
        if (!reserve(s + 1))
            return noRoom();
        std::size_t at = 0;
        if (mark) {
            buffer_[at++] = 0xEF;
            buffer_[at++] = 0xBB;
            buffer_[at++] = 0xBF;
        }
        std::memcpy(buffer_.get() + at, bytes->data(), bytes->size());
        at += bytes->size();
        buffer_[at] = 0; // the converted terminator
        buffer_[s] = 0;  // and the one after the reported size
        length = std::uint32_t(s);
    }
    lastEncoding_ = e;
    lastWithBom_ = std::uint8_t(withBom);
    lastLength_ = length;
    if (outLength)
        *outLength = length;
    return buffer_.get();
}

std::vector<StringEncode::Line> StringEncode::getlines(std::u16string_view filePath,
                                                       std::uint32_t inputEncoding,
                                                       std::uint32_t outputEncoding) {
    std::vector<Line> lines;
    if (!isEncoding(inputEncoding) || !isEncoding(outputEncoding))
        return lines;
    std::vector<std::uint8_t> bytes;
    bool noMemory = false;
    if (!readWholeFile(filePath, bytes, noMemory)) {
        if (noMemory)
            KBX_LOG_ERR(u"[1005] Failed to Allocate Memory", u"", kLogCodeNoMemory);
        return lines;
    }
    if (bytes.empty())
        return lines;
    const std::u16string text = StringEncode(bytes.data(), std::uint32_t(bytes.size()), inputEncoding).text();
    const bool wide = outputEncoding == EncodingUtf16LE || outputEncoding == EncodingUtf16BE;
    try {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find_first_of(u"\r\n", start);
            if (end == std::u16string::npos)
                end = text.size();
            const std::u16string_view line(text.data() + start, end - start);
            StringEncode piece(line);
            std::uint32_t length = 0;
            const std::uint8_t* encoded = piece.encode(&length, outputEncoding, false);
            if (!encoded)
                length = 0; // an empty line has no UTF-16 bytes
            auto out = std::make_shared<std::vector<std::uint8_t>>(length + (wide ? 2 : 1), 0);
            if (encoded)
                std::memcpy(out->data(), encoded, length);
            lines.push_back(std::move(out));
            const std::size_t next = text.find_first_not_of(u"\r\n", end);
            if (next == std::u16string::npos)
                break;
            start = next;
        }
    } catch (const std::bad_alloc&) {
        lines.clear();
        KBX_LOG_ERR(u"[1005] Failed to Allocate Memory", u"", kLogCodeNoMemory);
    }
    return lines;
}

std::u16string StringEncode::lineText(const Line& line) {
    std::u16string text;
    if (!line)
        return text;
    for (std::size_t i = 0; i + 1 < line->size(); i += 2) {
        const char16_t u = char16_t((*line)[i] | ((*line)[i + 1] << 8));
        if (u == 0)
            break;
        text.push_back(u);
    }
    return text;
}

std::uint32_t StringEncode::defaultEncodingForLanguage(std::int32_t languageIndex) {
    switch (languageIndex) {
    case 2:
        return EncodingJapanese;
    case 9:
        return EncodingSimplifiedChinese;
    case 10:
        return EncodingCentralEuropean;
    case 11:
        return EncodingCyrillic;
    default:
        return EncodingWestern;
    }
}
