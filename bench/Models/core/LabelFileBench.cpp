// Save and open of a label of 50 objects through the label manager, beside a plain minizip zip and unzip of
// the very member files the label file holds (same deflate level), in the same run.

#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"
#include "TempRoot.h"
#include "platform/paths/KnownFolders.h"

#include <benchmark/benchmark.h>
#include <unzip.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Fixture {
    kbxtest::TempRoot root;
    LabelManager* manager = nullptr;
    std::u16string labelPath;
    fs::path members; // the label file's members, unpacked once
    fs::path plainZip;
    fs::path plainOut;
    bool ready = false;

    Fixture() {
        if (!AppSettingManager::GetInstance() || !(manager = LabelManager::GetInstance()))
            return;
        const std::uint32_t type = 10101, paper = 1;
        const std::int32_t orientation = 1101, form = 1201, attributes = 0;
        manager->createLabel(type, orientation, form, attributes, paper);
        RootLabelObject& tree = *manager->getCurrentLabel()->root;
        for (int i = 0; i < 50; ++i) {
            const float x = float(i % 10) * 30, y = float(i / 10) * 20;
            const std::int32_t kind = i % 5 == 4 ? LabelObjectKind::Illust : LabelObjectKind::Text;
            const std::int32_t shape = IllustLabelObject::kRectangle;
            RefPtr<LabelObject> object =
                LabelObjectDidovav::objectCreate({x, y}, {x + 28, y + 18}, u"Object",
                                                 kind == LabelObjectKind::Illust ? &shape : nullptr, kind);
            if (!object)
                return;
            if (auto* text = dynamic_cast<TextLabelObject*>(object.get()))
                text->text.setText(u"Sample text of a label object, line one");
            tree.addObject(object.get(), true);
        }
        const fs::path folder = root.path() / "C" / "Bench";
        fs::create_directories(folder);
        labelPath = platform::toWindowsPath(folder / "fifty.kx");
        if (manager->saveLabel(labelPath.c_str(), true, LabelSaveUser) != 0)
            return;
        members = folder / "members";
        fs::create_directories(members);
        if (!extractArchive(labelPath, platform::toWindowsPath(members)))
            return;
        members /= "Contents";
        plainZip = folder / "plain.zip";
        plainOut = folder / "plain-out";
        ready = true;
    }
    ~Fixture() {
        LabelManager::DestroyInstance();
        AppSettingManager::DestroyInstance();
        DatabaseManager::destroyInstance();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

std::vector<char> readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

bool plainZip(const fs::path& folder, const fs::path& archive) {
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::vector<char> data = readAll(entry.path());
        const std::string name = "Contents\\" + entry.path().filename().string();
        zip_fileinfo info{};
        ok = ok &&
             zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, data.data(), unsigned(data.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, "KX.") == ZIP_OK && ok;
}

bool plainUnzip(const fs::path& archive, const fs::path& folder) {
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip)
        return false;
    fs::create_directories(folder / "Contents");
    bool ok = true;
    std::vector<char> buffer(65536);
    for (int r = unzGoToFirstFile(zip); ok && r == UNZ_OK; r = unzGoToNextFile(zip)) {
        char name[256];
        unz_file_info64 info{};
        ok = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
             unzOpenCurrentFile(zip) == UNZ_OK;
        std::string relative(name);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        std::FILE* out = ok ? std::fopen((folder / relative).c_str(), "wb") : nullptr;
        ok = ok && out;
        for (int n; ok && (n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) != 0;)
            ok = n > 0 && std::fwrite(buffer.data(), 1, std::size_t(n), out) == std::size_t(n);
        if (out)
            ok = std::fclose(out) == 0 && ok;
        ok = unzCloseCurrentFile(zip) == UNZ_OK && ok;
    }
    return unzClose(zip) == UNZ_OK && ok;
}

bool saveOnce(Fixture& f) {
    return f.manager->saveLabel(f.labelPath.c_str(), true, LabelSaveUser) == 0;
}

bool openOnce(Fixture& f) {
    Label* label = f.manager->openLabel(f.labelPath.c_str(), false, nullptr, nullptr);
    return label && f.manager->closeLabel(&label) == 0;
}

bool plainOnce(Fixture& f) {
    std::error_code ec;
    fs::remove(f.plainZip, ec);
    const bool ok = plainZip(f.members, f.plainZip) && plainUnzip(f.plainZip, f.plainOut);
    fs::remove_all(f.plainOut, ec);
    return ok;
}

// One benchmark per step: save, open, both (the label file's round trip), and the plain zip and unzip.
template <bool (*... Steps)(Fixture&)> void runSteps(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ready)
        return state.SkipWithError("no label");
    for (auto _ : state)
        if (!(Steps(f) && ...))
            return state.SkipWithError("a step failed");
}

BENCHMARK(runSteps<saveOnce>)->Name("LabelSave")->Unit(benchmark::kMicrosecond);
BENCHMARK(runSteps<openOnce>)->Name("LabelOpen")->Unit(benchmark::kMicrosecond);
BENCHMARK(runSteps<saveOnce, openOnce>)->Name("LabelSaveAndOpen")->Unit(benchmark::kMicrosecond);
BENCHMARK(runSteps<plainOnce>)->Name("PlainZipAndUnzip")->Unit(benchmark::kMicrosecond);

} // namespace
