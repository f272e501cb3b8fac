#pragma once
// The dots of a monochrome canvas (8-bit gray pixels, black below 0x80) as 1-bit rows (1 black, the leftmost
// dot in the top bit), straight or turned by 90 degrees clockwise, by the fastest kernel the processor runs.
// Every kernel gives the same bits; the plain one runs everywhere and is the reference for the others.

#include <cstddef>
#include <cstdint>

namespace kbxrender {

enum class DotKernel { Plain, Sse2, Avx2 };

bool dotKernelRuns(DotKernel kernel);
DotKernel fastestDotKernel();

// One row of width pixels into (width + 7) / 8 bytes, the dots beyond the width cleared.
void packGrayRow(const std::uint8_t* gray, int width, std::uint8_t* out, DotKernel kernel);

// Width x height pixels (rows of grayStride bytes) turned clockwise: pixel column x becomes row x of out
// (rows of outStride bytes, each written whole), pixel row y its column firstColumn + height - 1 - y, and
// every other dot of those rows is white. Needs outStride * 8 >= firstColumn + height.
void packGrayTurnedClockwise(const std::uint8_t* gray, std::size_t grayStride, int width, int height,
                             int firstColumn, std::uint8_t* out, std::size_t outStride, DotKernel kernel);

} // namespace kbxrender
