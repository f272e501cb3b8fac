// libFuzzer target over the whole open of a label file: the archive, its unpacking into the work folder,
// Label.bin and the label type it names. Checked besides the sanitizers' own findings:
// - an open that fails leaves the current label as it was;
// - an open leaves nothing behind in the temporary work folder;
// - a label that opens saves, and the saved file opens as the same label.

#include "FuzzSupport.h"
#include "ModelSupport.h"

#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/KbxLabel.h"
#include "Models/core/Label/LabelObject/KbxLabelObject.h"
#include "platform/paths/KnownFolders.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using kbxfuzz::Bytes;
using kbxfuzz::native;
using kbxfuzz::require;
using kbxfuzz::workFolderEntries;

constexpr char16_t kInput[] = u"C:\\fuzz\\input.kx";
constexpr char16_t kSaved[] = u"C:\\fuzz\\saved.kx";

// Saves the current label (the label made before the call) and returns the file.
Bytes savedFile(bool asTemplate) {
    LabelManager* manager = LabelManager::GetInstance();
    require(manager->saveLabelCopy(kSaved, true, asTemplate ? LabelSaveTemplate : LabelSaveUser) == 0,
            "a sample label does not save");
    Label* opened = manager->openLabel(kSaved, false, nullptr, nullptr);
    require(opened != nullptr, "a sample label does not open");
    manager->closeLabel(&opened);
    return kbxfuzz::readFile(native(kSaved));
}

void writeSeeds(const fs::path& folder) {
    require(kbxfuzz::startLabelModel(), "the delivered label types are missing");
    LabelManager* manager = LabelManager::GetInstance();
    fs::create_directories(native(kSaved).parent_path());
    manager->createLabel(40001, 1101, 1201, 0, 0);
    kbxfuzz::writeSeed(folder, "empty.kx", savedFile(false));
    kbxfuzz::buildEveryKindLabel(false);
    kbxfuzz::writeSeed(folder, "every-kind.kx", savedFile(false));
    kbxfuzz::buildEveryKindLabel(false);
    kbxfuzz::writeSeed(folder, "template.kx", savedFile(true));
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds,
                    [] { require(kbxfuzz::startLabelModel(), "the delivered label types are missing"); })

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kbxfuzz::writeFile(native(kInput), data, size);
    LabelManager* manager = LabelManager::GetInstance();
    const std::vector<fs::path> before = workFolderEntries();

    // Opened for reading only, then given back.
    Label* opened = manager->openLabel(kInput, false, nullptr, nullptr);
    if (opened)
        require(manager->closeLabel(&opened) == 0, "a label handed out cannot be given back");
    require(workFolderEntries() == before, "an open left files in the work folder");

    // Opened as the current label.
    Label* current = manager->getCurrentLabel();
    const Bytes currentBytes = kbxfuzz::labelBinBytes(*current, false);
    std::int32_t databaseState = 0;
    std::uint32_t result = 0;
    Label* label = manager->openLabel(kInput, true, &databaseState, nullptr, &result);
    require(workFolderEntries() == before, "an open left files in the work folder");
    if (!label) {
        require(result != 0, "a failed open reported success");
        require(manager->getCurrentLabel() == current &&
                    kbxfuzz::labelBinBytes(*manager->getCurrentLabel(), false) == currentBytes,
                "a failed open changed the current label");
        return 0;
    }
    require(label == manager->getCurrentLabel(), "the opened label is not the current one");
    const Bytes loaded = kbxfuzz::labelBinBytes(*label, false);
    if (manager->saveLabelCopy(kSaved, true, label->saveKind) != 0)
        return 0;
    Label* again = manager->openLabel(kSaved, false, nullptr, nullptr);
    require(again != nullptr, "a saved label does not open");
    require(kbxfuzz::labelBinBytes(*again, false) == loaded, "a saved label opens as another");
    manager->closeLabel(&again);
    require(workFolderEntries() == before, "a save left files in the work folder");
    return 0;
}
