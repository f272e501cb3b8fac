// libFuzzer target over the printer description reader (KbxVq.gpd: its forms and device faces, which the
// spooler layer, the filter and the driver's pages read): the input is the file. Checked besides the
// sanitizers' own findings: the lists keep their limit, every form has a size within its range, and every
// device face an id and cell within theirs.

#include "FuzzSupport.h"

#include "platform/spooler/Spooler.h"

namespace {

using kbxfuzz::require;

void writeSeeds(const std::filesystem::path& folder) {
    const std::string gpd = "*GPDFileVersion: \"1.0\"\n*Resolution: 203\n"
                            "*Form: \"58mm x 100mm\" 58000 100000 1000 1000 57000 99000\n"
                            "*Form: \"80mm x 297mm\" 80000 297000 0 0 80000 297000\n"
                            "*DeviceFace: 1 \"ControlA\" \"ControlA\" 12 24\n"
                            "*DeviceFace: 2 \"Font A\" \"FontA-Bold\" 12 24 bold\n";
    kbxfuzz::writeSeed(folder, "KbxVq.gpd", kbxfuzz::Bytes(gpd.begin(), gpd.end()));
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = kbxfuzz::root() / "KbxVq.gpd";
    kbxfuzz::writeFile(file, data, size);
    const auto forms = platform::readDescriptionForms(file);
    require(forms.size() <= 1024, "at most 1024 forms");
    for (const platform::FormInfo& f : forms)
        require(f.width > 0 && f.height > 0 && f.width <= 10000000 && f.height <= 10000000, "a form's size");
    const auto faces = platform::readDescriptionFaces(file);
    require(faces.size() <= 1024, "at most 1024 faces");
    for (const platform::DeviceFaceInfo& face : faces)
        require(face.id >= 1 && face.id <= 255 && face.cellWidth > 0 && face.cellWidth <= 1000 &&
                    face.cellHeight > 0 && face.cellHeight <= 1000,
                "a face's id and cell");
    return 0;
}
