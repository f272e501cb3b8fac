#pragma once
// DecorationPackage: the file of a decoration frame (.kxdc), a zip archive of one folder holding the eight
// gray pieces 1.bmp to 8.bmp (top-left, top, top-right, left, right, bottom-left, bottom, bottom-right). The
// package is found by the frame name a label stores, its name says how edges fill their length, and it is
// unpacked into a folder of the work folder that lives as long as the package object.

#include "Models/core/Application/KbxSettingPaths.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class DecorationPackage {
public:
    // Limits on what a package may hold (it comes from outside): the file, all members unpacked, one member.
    static constexpr std::uint64_t kMaxPackageBytes = 16u << 20;
    static constexpr std::uint64_t kMaxUnpackedBytes = 32u << 20;
    static constexpr std::uint64_t kMaxMemberBytes = 8u << 20;
    static constexpr std::size_t kMemberCount = 8;

    // The letter before the five-character extension, compared exactly: 'i' stretched, 'p' tiled.
    enum class Fill { Stretched, Tiled, Unknown };
    static Fill fillOf(std::u16string_view path);

    // The path of a package in the user's Decoration folder, for a frame name as a label stores it. False
    // (out unchanged) unless the name is a bare file name: not empty, no folder separators, drive colon,
    // control characters, "." or "..".
    static bool pathOf(std::u16string_view frameName, std::u16string& out);

    DecorationPackage() = default;
    ~DecorationPackage();
    DecorationPackage(const DecorationPackage&) = delete;
    DecorationPackage& operator=(const DecorationPackage&) = delete;

    // Unpacks the package file at path (Windows path text). False when there is no work folder, the package
    // exceeds the limits or cannot be unpacked, or it does not hold exactly one entry.
    bool unpack(const std::u16string& path);
    // The unpacked path of member n (0 is 1.bmp); empty before a successful unpack.
    std::u16string member(std::size_t n) const;

private:
    std::unique_ptr<kbxpaths::ScopedFolder> folder_;
    std::u16string contents_;
};
