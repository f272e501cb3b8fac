// Save and open of a label file through the label manager, beside a plain minizip zip and unzip of the very
// member files the label file holds (same deflate level, the archive flushed to the disk and renamed into
// place as the save does), in the same run. Two labels: 50 objects, and a photograph with a few texts.

#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"
#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"
#include "TempRoot.h"
#include "platform/paths/KnownFolders.h"

#include <benchmark/benchmark.h>
#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A label of 50 objects (texts and rectangles), and a label with a photograph of 600 x 400 gray pixels
// beside a few texts.
enum LabelSample { Fifty, WithPicture };

void addText(RootLabelObject& tree, float x, float y, const char16_t* text) {
    RefPtr<LabelObject> object =
        LabelObjectDidovav::objectCreate({x, y}, {x + 28, y + 18}, u"Object", nullptr, LabelObjectKind::Text);
    if (auto* t = dynamic_cast<TextLabelObject*>(object.get())) {
        t->text.setText(text);
        tree.addObject(object.get(), true);
    }
}

bool buildFifty(RootLabelObject& tree) {
    for (int i = 0; i < 50; ++i) {
        const float x = float(i % 10) * 30, y = float(i / 10) * 20;
        if (i % 5 != 4) {
            addText(tree, x, y, u"Sample text of a label object, line one");
            continue;
        }
        const std::int32_t shape = IllustLabelObject::kRectangle;
        RefPtr<LabelObject> object = LabelObjectDidovav::objectCreate({x, y}, {x + 28, y + 18}, u"Object",
                                                                      &shape, LabelObjectKind::Illust);
        if (!object)
            return false;
        tree.addObject(object.get(), true);
    }
    return true;
}

// A photograph's gray levels: smooth shading with fine grain, which deflate packs about as well as a scanned
// photograph's.
bool buildWithPicture(RootLabelObject& tree) {
    constexpr std::uint32_t w = 600, h = 400;
    std::vector<std::uint8_t> gray(std::size_t(w) * h);
    std::mt19937 rng(5);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const double shade = 128 + 60 * std::sin(x / 37.0) * std::cos(y / 23.0) + 40.0 * x / w;
            gray[std::size_t(y) * w + x] =
                std::uint8_t(std::clamp(shade + double(rng() % 17) - 8, 0.0, 255.0));
        }
    RefPtr<LabelObject> object =
        LabelObjectDidovav::objectCreate({10, 10}, {160, 110}, u"Photo", nullptr, LabelObjectKind::Picture);
    auto* picture = dynamic_cast<PictureLabelObject*>(object.get());
    if (!picture || picture->setImageData(gray.data(), std::uint32_t(gray.size()), w, h,
                                          PictureLabelObject::kFormatGray8) != 0)
        return false;
    tree.addObject(object.get(), true);
    addText(tree, 170, 10, u"Kabrix Foods Ltd");
    addText(tree, 170, 30, u"Sourdough loaf, 800 g");
    addText(tree, 170, 50, u"Best before 30.06.2027");
    return true;
}

struct LabelFiles {
    std::u16string labelPath;
    fs::path members; // the label file's members, unpacked once
    fs::path plainZip;
    fs::path plainOut;
};

struct Fixture {
    kbxtest::TempRoot root;
    LabelManager* manager = nullptr;
    LabelFiles files[2];
    bool ready = false;

    Fixture() {
        if (!AppSettingManager::GetInstance() || !(manager = LabelManager::GetInstance()))
            return;
        const fs::path folder = root.path() / "C" / "Bench";
        fs::create_directories(folder);
        const char* names[] = {"fifty", "picture"};
        for (int sample : {Fifty, WithPicture}) {
            // A delivered label type: a label of a type the machine lacks is refused when it is opened again.
            const std::uint32_t type = 40001, paper = 1;
            const std::int32_t orientation = 1101, form = 1201, attributes = 0;
            manager->createLabel(type, orientation, form, attributes, paper);
            RootLabelObject& tree = *manager->getCurrentLabel()->root;
            if (!(sample == Fifty ? buildFifty(tree) : buildWithPicture(tree)))
                return;
            LabelFiles& f = files[sample];
            f.labelPath = platform::toWindowsPath(folder / (std::string(names[sample]) + ".kx"));
            if (manager->saveLabel(f.labelPath.c_str(), true, LabelSaveUser) != 0)
                return;
            f.members = folder / (std::string(names[sample]) + "-members");
            fs::create_directories(f.members);
            if (!extractArchive(f.labelPath, platform::toWindowsPath(f.members)))
                return;
            f.members /= "Contents";
            f.plainZip = folder / (std::string(names[sample]) + "-plain.zip");
            f.plainOut = folder / (std::string(names[sample]) + "-plain-out");
        }
        ready = true;
    }
    ~Fixture() {
        LabelManager::DestroyInstance();
        AppSettingManager::DestroyInstance();
        DatabaseManager::destroyInstance();
    }

    // The sample's label becomes the current one, as the user's open label is when it is saved.
    bool makeCurrent(int sample) {
        return manager->openLabel(files[sample].labelPath.c_str(), true, nullptr, nullptr) != nullptr;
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

// As the label file is saved: into a temporary file beside the archive, flushed to the disk, then renamed
// over it, so that both sides pay for the same durability.
bool plainZip(const fs::path& folder, const fs::path& archive) {
    const fs::path temp = archive.string() + ".tmp";
    zipFile zip = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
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
    ok = zipClose(zip, "KX.") == ZIP_OK && ok;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
    ok = fd >= 0 && ::fsync(fd) == 0 && ok;
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    return ok && ::rename(temp.c_str(), archive.c_str()) == 0;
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

bool saveOnce(Fixture& f, const LabelFiles& files) {
    return f.manager->saveLabel(files.labelPath.c_str(), true, LabelSaveUser) == 0;
}

bool openOnce(Fixture& f, const LabelFiles& files) {
    Label* label = f.manager->openLabel(files.labelPath.c_str(), false, nullptr, nullptr);
    return label && f.manager->closeLabel(&label) == 0;
}

bool plainOnce(Fixture&, const LabelFiles& files) {
    std::error_code ec;
    const bool ok = plainZip(files.members, files.plainZip) && plainUnzip(files.plainZip, files.plainOut);
    fs::remove_all(files.plainOut, ec);
    return ok;
}

// One benchmark per step and label: save, open, both (the label file's round trip), and the plain zip and
// unzip.
template <bool (*... Steps)(Fixture&, const LabelFiles&)> void runSteps(benchmark::State& state) {
    Fixture& f = fixture();
    const int sample = int(state.range(0));
    if (!f.ready || !f.makeCurrent(sample))
        return state.SkipWithError("no label");
    state.SetLabel(sample == Fifty ? "50 objects" : "picture");
    for (auto _ : state)
        if (!(Steps(f, f.files[sample]) && ...))
            return state.SkipWithError("a step failed");
}

void labels(benchmark::internal::Benchmark* b) {
    b->ArgName("label")->Arg(Fifty)->Arg(WithPicture)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(runSteps<saveOnce>)->Name("LabelSave")->Apply(labels);
BENCHMARK(runSteps<openOnce>)->Name("LabelOpen")->Apply(labels);
BENCHMARK(runSteps<saveOnce, openOnce>)->Name("LabelSaveAndOpen")->Apply(labels);
BENCHMARK(runSteps<plainOnce>)->Name("PlainZipAndUnzip")->Apply(labels);

} // namespace
