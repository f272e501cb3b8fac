#pragma once
// The run-length row form of the raster command GS v 0 with mode 64, shared by the printer API library's
// image prints and the driver's page output.
//
// Each row becomes a count byte N and N group bytes from the left edge: 1ppppppp seven dots (bit 6 first),
// 01nnnnnn a run of n black dots, 00nnnnnn a run of n white dots (8 <= n <= 63). White runs after a row's
// last seven-dot or black group are not written; the printer fills the row with white.

#include <cstdint>

// Replaces a 1-bit image (1 black, first dot in the top bit, rows of rowBytes bytes back to back) in place by
// its compressed form when that is shorter: true with *size the compressed length and the rest of the former
// area zeroed. False, with image and size untouched, for a size below 3, more than 4095 rows, a row that
// needs more than 255 groups, no saving, or no memory. Zero whole rows (a size below one row) compress to
// size 0.
bool CompressRasterData(std::uint8_t* image, std::uint32_t* size, std::uint32_t rowBytes);
