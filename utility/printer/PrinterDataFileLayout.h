#pragma once
// The layout of the printer settings file and of the device modes it carries, shared by its writer and
// importer (PrinterDataFileFunc.cpp) and its record reader (PrinterDataFileFuncRecords.cpp).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace printerdatafile {

inline constexpr char kHeader[] = "SEP\n";
inline constexpr char kLegacyHeader[] = "\x12\x6B\xFF"
                                        "EXP_HEAD\n";
inline constexpr char kSection[] = "[DriverSetting]\r\n";
inline constexpr char kDevModeName[] = "DevMode";
inline constexpr char kControlAName[] = "ControlA Font";
inline constexpr std::size_t kPublicHead = 72; // device name, versions, dmSize, dmDriverExtra
inline constexpr std::size_t kOffSize = 68, kOffDriverExtra = 70, kOffPaperSize = 78, kOffPaperLength = 80,
                             kOffPaperWidth = 82;
inline constexpr std::size_t kOffGuidText = 1694;
inline constexpr std::size_t kGuidChars = 64;
inline constexpr std::size_t kControlAValue = 256;
inline constexpr int kFirstGlyph = 0x20, kGlyphCount = 96;
inline constexpr std::size_t kMaxRecordLength = 99999;
inline constexpr std::size_t kMaxRecordHead = 64;
inline constexpr std::size_t kMaxName = 63;

inline std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline void putLe16(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// A device mode whose size fields match its byte count.
inline bool consistentDevMode(const std::vector<std::uint8_t>& dm) {
    return dm.size() >= kPublicHead && le16(dm, kOffSize) >= kPublicHead &&
           std::size_t{le16(dm, kOffSize)} + le16(dm, kOffDriverExtra) == dm.size();
}
// Records beyond the two a file holds (the device mode, the ControlA font) make it no file of ours.
inline constexpr std::size_t kMaxRecords = 16;
// The largest file read: two records of at most 99999 bytes each, with room to spare.
inline constexpr std::size_t kLargestFile = 1u << 20;

} // namespace printerdatafile
