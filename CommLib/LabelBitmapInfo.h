#pragma once
// The bitmap description of a label-service reply, behind its head, stored little-endian in 32 bytes: type,
// width, height, bytes per row, planes and bits per pixel (16 bits each, then 2 zero bytes), and the writer's
// own address of the rows, which means nothing to the reader.

#include "platform/win32/Win32Types.h"

#include <cstddef>
#include <cstdint>

struct LabelBitmapInfo {
    static constexpr std::size_t kStoredSize = 32;

    std::int32_t bmType = 0;
    std::int32_t bmWidth = 0;
    std::int32_t bmHeight = 0;
    std::int32_t bmWidthBytes = 0; // an even number
    std::uint16_t bmPlanes = 1;
    std::uint16_t bmBitsPixel = 1;
    std::uint64_t qwBits = 0;

    static LabelBitmapInfo read(const BYTE* stored);
    void write(BYTE* stored) const;
};
