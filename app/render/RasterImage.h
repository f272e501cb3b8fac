#pragma once
// A 1-bit label image as the print engine hands it to the raster encoders: 1 is black, the leftmost dot in
// the most significant bit of a byte, the top row first. The engine owns the bits; the encoders only read
// them.

#include <cstdint>

struct RasterImage {
    std::int32_t width = 0;  // dots
    std::int32_t height = 0; // rows
    std::int32_t stride = 0; // bytes from the start of one row to the next
    const std::uint8_t* bits = nullptr;
};
