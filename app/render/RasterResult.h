#pragma once
// Results of the raster encoders, with the label model's codes: a job is either produced whole or refused.

#include <cstdint>

enum class RasterResult : std::uint32_t {
    Ok = 0,
    NoMemory = 0x1001,    // a buffer for the job could not be had, or the job would not fit one
    BadArgument = 0x1100, // an image the encoder cannot take, or a setting outside what the stream can carry
};
