/*
 * Converts the bitmap description between the struct and its 32 stored bytes. Each field is moved
 * by itself at a fixed offset, shared by both directions, so the stored form does not depend on
 * the compiler's padding. The caller must pass at least 32 bytes, as the bare pointer carries no
 * length.
 */
#include "LabelBitmapInfo.h"

#include "ByteFields.h"

#include <cstring>
#include <span>

using namespace commlib;

namespace {

constexpr std::size_t kOffType = 0;
constexpr std::size_t kOffWidth = 4;
constexpr std::size_t kOffHeight = 8;
constexpr std::size_t kOffWidthBytes = 12;
constexpr std::size_t kOffPlanes = 16;
constexpr std::size_t kOffBitsPixel = 20;
constexpr std::size_t kOffBits = 24;

} // namespace

LabelBitmapInfo LabelBitmapInfo::read(const BYTE* stored) {
    const std::span<const std::uint8_t> b(stored, kStoredSize);
    LabelBitmapInfo i;
    i.bmType = std::int32_t(getU32(b, kOffType));
    i.bmWidth = std::int32_t(getU32(b, kOffWidth));
    i.bmHeight = std::int32_t(getU32(b, kOffHeight));
    i.bmWidthBytes = std::int32_t(getU32(b, kOffWidthBytes));
    i.bmPlanes = getU16(b, kOffPlanes);
    i.bmBitsPixel = getU16(b, kOffBitsPixel);
    // Put together from two 32-bit halves, the low one first.
    i.qwBits = std::uint64_t{getU32(b, kOffBits)} | (std::uint64_t{getU32(b, kOffBits + 4)} << 32);
    return i;
}

void LabelBitmapInfo::write(BYTE* stored) const {
    const std::span<std::uint8_t> b(stored, kStoredSize);
    // Bytes 22 and 23 belong to no field, so they are zero only because of this.
    std::memset(stored, 0, kStoredSize);
    putU32(b, kOffType, std::uint32_t(bmType));
    putU32(b, kOffWidth, std::uint32_t(bmWidth));
    putU32(b, kOffHeight, std::uint32_t(bmHeight));
    putU32(b, kOffWidthBytes, std::uint32_t(bmWidthBytes));
    putU16(b, kOffPlanes, bmPlanes);
    putU16(b, kOffBitsPixel, bmBitsPixel);
    putU32(b, kOffBits, std::uint32_t(qwBits));
    putU32(b, kOffBits + 4, std::uint32_t(qwBits >> 32));
}
