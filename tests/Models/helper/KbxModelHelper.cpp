// A second program of the same user beside the model tests, as the design application and its tools run
// side by side: it starts and ends the settings manager, or saves a label again and again, and says by its
// exit status whether every save held what the label needs.
//   kbx_model_helper start-exit <times>
//   kbx_model_helper save <times> <label path (Windows text)>

#include "Models/Common/win/KbxFileManager.h"
#include "Models/Common/win/ZipReader.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

// Whether the saved label file holds Label.bin and the label type's files.
bool holdsEveryMember(const std::u16string& path) {
    ZipReader reader;
    if (!reader.open(platform::toNativePath(path)))
        return false;
    std::set<std::string> names;
    for (int walk = reader.goToFirstEntry(); walk == 0; walk = reader.goToNextEntry()) {
        ZipReader::EntryInfo info;
        if (reader.currentEntryInfo(info))
            names.insert(info.name);
    }
    return names.count("Contents\\Label.bin") && names.count("Contents\\LabelName.txt") &&
           names.count("Contents\\LabelData.bin");
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "start-exit") == 0) {
        for (int i = 0, n = std::atoi(argv[2]); i < n; ++i) {
            if (!AppSettingManager::GetInstance() || !LabelManager::GetInstance())
                return 2;
            LabelManager::DestroyInstance();
            AppSettingManager::DestroyInstance();
        }
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "save") == 0) {
        LabelManager* labels = LabelManager::GetInstance();
        if (!labels)
            return 2;
        labels->createLabel(40001, 1101, 1201, 0, 0);
        const std::u16string path = platform::utf8ToUtf16(argv[3]);
        int bad = 0;
        for (int i = 0, n = std::atoi(argv[2]); i < n; ++i) {
            const std::uint32_t result = labels->saveLabel(path.c_str(), true, 1001);
            if (result != 0 || !holdsEveryMember(path)) {
                std::fprintf(stderr, "save %d: result 0x%x\n", i, result);
                ++bad;
            }
        }
        LabelManager::DestroyInstance();
        AppSettingManager::DestroyInstance();
        return bad > 100 ? 100 : bad;
    }
    std::fprintf(stderr, "usage: kbx_model_helper start-exit <times> | save <times> <path>\n");
    return 64;
}
