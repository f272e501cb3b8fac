// libFuzzer target over the TIFF subset reader of the picture resources: the input is the resource data.
// Checked besides the sanitizers' own findings: a picture that loads has the size its header gives, and a
// refused picture leaves the old one as it was.

#include "FuzzSupport.h"

#include "tests/utility/controls/TiffBuilder.h"
#include "utility/controls/CMyDibSection2.h"

namespace {

using kbxfuzz::require;

void writeSeeds(const std::filesystem::path& folder) {
    kbxfuzz::writeSeed(folder, "rgb-le.tif",
                       tifftest::write(tifftest::rgb(2, 2, 3), std::vector<std::uint8_t>(12, 0x80)));
    kbxfuzz::writeSeed(folder, "rgba-be.tif",
                       tifftest::write(tifftest::rgb(2, 1, 4, true, 72), {64, 32, 0, 128, 1, 2, 3, 255}));
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    TiffImageInfo info;
    const int header = CMyDibSection2::Read_TiffHeader(bytes, &info);
    CMyDibSection2 dib;
    require(dib.Alloc(1, 1, 8, 0) == 0, "the old picture cannot be made");
    dib.Fill(0x5A);
    if (dib.Load_TiffData(bytes) == 0) {
        require(header == 0, "a picture loads whose header was refused");
        require(dib.Width() == info.width && dib.Height() == info.height,
                "the picture's size is not its header's");
    } else {
        require(dib.Width() == 1 && dib.Get_LinePtr(0, 0)[0] == 0x5A,
                "a refused picture changed the old one");
    }
    return 0;
}
