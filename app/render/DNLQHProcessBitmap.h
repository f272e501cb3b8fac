#pragma once
// The raster encoder of the current printer series (model code 0x1001): paper positioning, print position,
// density and speed, one GS v 0 raster image (its rows run-length compressed when that is smaller) and the
// paper end that feeds, feeds to a mark and cuts as the paper and the cut choice ask.

#include "PrintSettingRecord.h"
#include "RasterImage.h"
#include "RasterResult.h"

#include <cstdint>
#include <vector>

// The byte array a job is collected in.
using CEscByteArray = std::vector<std::uint8_t>;

class DNLQHProcessBitmap {
public:
    // Label-type codes of continuous paper; every other code is a paper of separate labels.
    static constexpr std::int32_t kFirstContinuousPaper = 48000;
    static constexpr std::int32_t kLastContinuousPaper = 48299;

    // The whole job of one label (jobNumber counted from 0 within the run) into job, replacing its content.
    // Rows are ceil(width / 8) bytes at the image's stride; the dots beyond the width are not sent. On
    // failure job is left empty: BadArgument for an image the raster command cannot carry (more than 65535
    // rows or row bytes) or a setting that does not fit its byte; NoMemory when no buffer could be had.
    static RasterResult Encode(int jobNumber, const PrintSettingRecord& settings, const RasterImage& image,
                               CEscByteArray& job);

    // Replaces the whole rows of bytesPerRow bytes within length bytes by their compressed form: 1 when done
    // (length is then the compressed length and the rest of the former area is zero), 0 when the data was
    // left as it was (length 2 bytes or less, more than 4095 rows, a row that needs more than 255 codes to
    // its end, not smaller than length, no memory). The length rules take length as given, whole rows or not.
    static int CompressRows(std::uint8_t* data, std::uint32_t& length, std::uint32_t bytesPerRow);
};
