#include "PipeName.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/CaseFold.h"

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace platform {
namespace {

// Folded as every name of the system is (to capitals, beyond ASCII too), then ASCII letters written small.
char16_t foldAscii(char16_t c) {
    c = platform::foldCase(c);
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

bool equalsFolded(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

std::uint64_t fnv1a64(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

const char kHex[] = "0123456789ABCDEF";

} // namespace

DWORD pipeSocketName(std::u16string_view pipeName, std::string& fileName) {
    fileName.clear();
    if (pipeName.size() > kMaxPipeNameLength || pipeName.size() < 3 || pipeName.substr(0, 2) != u"\\\\")
        return ERROR_INVALID_NAME;
    const std::u16string_view afterSlashes = pipeName.substr(2);
    const size_t machineEnd = afterSlashes.find(u'\\');
    if (machineEnd == std::u16string_view::npos || machineEnd == 0)
        return ERROR_INVALID_NAME;
    const std::u16string_view rest = afterSlashes.substr(machineEnd + 1);
    if (rest.size() < 5 || !equalsFolded(rest.substr(0, 5), u"pipe\\"))
        return ERROR_INVALID_NAME;
    if (afterSlashes.substr(0, machineEnd) != u".")
        return ERROR_BAD_NETPATH; // no pipes of other machines here
    std::u16string name(rest.substr(5));
    if (name.empty())
        return ERROR_INVALID_NAME;
    for (char16_t& c : name)
        c = foldAscii(c);
    const std::string utf8 = utf16ToUtf8(name);
    std::string encoded;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || (c == '.' && i > 0);
        if (plain) {
            encoded.push_back(char(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 15]);
        }
    }
    if (encoded.size() > kMaxPipeFileNameLength) {
        const std::uint64_t h = fnv1a64(encoded);
        encoded.resize(kMaxPipeFileNameLength - 17);
        encoded.push_back('~');
        for (int shift = 60; shift >= 0; shift -= 4)
            encoded.push_back(kHex[(h >> shift) & 15]);
    }
    fileName = std::move(encoded);
    return ERROR_SUCCESS;
}

std::filesystem::path machineSocketFolder(std::string_view name) {
    if (const auto root = kbxRoot(); !root.empty())
        return root / "Run" / std::string(name);
    return std::filesystem::path("/run") / std::string(name);
}

std::filesystem::path userSocketFolder(std::string_view name) {
    if (const auto root = kbxRoot(); !root.empty())
        return root / "Run" / std::string(name);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return std::filesystem::path(runtime) / std::string(name);
    return knownFolderPath(KnownFolder::Temp) / std::string(name);
}

} // namespace platform
