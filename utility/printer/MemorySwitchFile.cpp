#include "MemorySwitchFile.h"

#include <cstdio>

namespace {

constexpr std::size_t kFileLimit = 67108864;

} // namespace

std::vector<std::uint8_t> MemorySwitchWritePrefix(int mode) {
    if (mode == 1)
        return {0x1F, 0x4C, 0x44, 0x31, 0x15, 0x00, 0x00, 0x00, 0x44, 0x53, 0x57, 0x00};
    return {0x12, 0x77, 0x80};
}

std::vector<std::uint8_t> MemorySwitchWriteCommand(int mode, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out(5, 0x00);
    const auto prefix = MemorySwitchWritePrefix(mode);
    out.insert(out.end(), prefix.begin(), prefix.end());
    out.insert(out.end(), data, data + size);
    out.push_back(0x00);
    return out;
}

std::string MakeDipFileHeader(std::uint8_t modelByte) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", modelByte);
    char tag[5];
    std::snprintf(tag, sizeof tag, "%02x%02x", static_cast<unsigned char>(digits[0]),
                  static_cast<unsigned char>(digits[1]));
    return tag;
}

std::string MemorySwitchFileHead(std::uint8_t modelByte, int mode) {
    std::string head = "\x13((";
    head += MakeDipFileHeader(modelByte);
    head += ')';
    const auto prefix = MemorySwitchWritePrefix(mode);
    head.append(prefix.begin(), prefix.end());
    return head;
}

std::string MemorySwitchFileBytes(std::uint8_t modelByte, int mode, const std::uint8_t* data,
                                  std::size_t size) {
    std::string file = MemorySwitchFileHead(modelByte, mode);
    file.append(reinterpret_cast<const char*>(data), size);
    file.push_back('\0');
    return file;
}

int MemorySwitchFileData(const std::string& file, std::uint8_t modelByte, int mode, std::size_t size,
                         std::vector<std::uint8_t>& data) {
    if (file.empty() || file.size() > kFileLimit)
        return 244;
    const std::string head = MemorySwitchFileHead(modelByte, mode);
    if (file.compare(0, head.size(), head) != 0)
        return 112;
    if (file.size() != head.size() + size + 1)
        return 112;
    data.assign(file.begin() + static_cast<std::ptrdiff_t>(head.size()),
                file.begin() + static_cast<std::ptrdiff_t>(head.size() + size));
    return 0;
}
