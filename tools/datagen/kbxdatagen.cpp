// kbxdatagen: writes the delivered data that needs the model's own writers or Qt's image coders, at build
// time: the object default file (the built-in default record of every object kind, as factory and user
// defaults) and the clip-art pictures.
//   kbxdatagen objectpref FILE
//   kbxdatagen clipart FOLDER
#include "ClipArt.h"

#include "Models/Common/KbxSerializer.h"
#include "Models/core/KbxAppSettingManager.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// A missing record counts as a failure, just like one that cannot be written, so a file with a gap
// is never reported as good.
template <typename Record> bool put(Serializer& writer, const std::unique_ptr<Record>& record) {
    return record && record->serialize(writer) == kbx::kResultOk;
}

bool writeRecords(Serializer& writer, const ObjectDefaults& d) {
    // The order every reader of the file expects.
    return put(writer, d.label) && put(writer, d.text) && put(writer, d.picture) && put(writer, d.barcode) &&
           put(writer, d.illust) && put(writer, d.deco) && put(writer, d.dateTime) && put(writer, d.address);
}

// Writes to a temporary file beside the target and renames it at the end, so that the target holds
// its old content or the complete new one, never a part.
bool writeObjectPref(const std::string& path) {
    ObjectDefaults defaults;
    defaults.resetToBuiltIn();
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    {
        Serializer writer = Serializer::fileWriter(fd);
        static const std::uint8_t head[] = {'K', 'X', 'C', '0', 1, 0, 0, 1, 49, 0, 0, 0, 0, 0, 0, 0};
        // The same defaults are written twice, once after each four-byte tag. The chain stops at
        // the first failed write.
        ok = writer.writeBlob(head, sizeof head, false) == kbx::kResultOk &&
             writer.writeBlob("fact", 4, false) == kbx::kResultOk && writeRecords(writer, defaults) &&
             writer.writeBlob("user", 4, false) == kbx::kResultOk && writeRecords(writer, defaults);
    }
    // The call stands before "&& ok" so that it runs after a failed write too; the same order
    // below makes sure the descriptor is closed.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // The rename is tried only when everything before it succeeded, and a failure of either
    // removes the temporary file.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

constexpr const char* kUsage = "usage: kbxdatagen objectpref FILE | clipart FOLDER | --help | --version\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kbxdatagen %s\n", KBX_PROJECT_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        // Status 2 means a wrong command line, 1 a failed write.
        return 2;
    }
    if (std::strcmp(argv[1], "objectpref") == 0) {
        if (writeObjectPref(argv[2]))
            return 0;
        std::fprintf(stderr, "kbxdatagen: cannot write %s\n", argv[2]);
        return 1;
    }
    if (std::strcmp(argv[1], "clipart") == 0) {
        // Must come before the QGuiApplication, which picks its platform when constructed;
        // offscreen lets a build without a display run this.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        if (writeClipArt(QString::fromLocal8Bit(argv[2])))
            return 0;
        std::fprintf(stderr, "kbxdatagen: cannot write the clip art into %s\n", argv[2]);
        return 1;
    }
    std::fprintf(stderr, "kbxdatagen: unknown kind %s\n", argv[1]);
    return 2;
}
