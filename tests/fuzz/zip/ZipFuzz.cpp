// libFuzzer target over zip extraction: the archive walk, entry names, data and comment, as a label or
// label-type open unpacks an archive. Checked besides the sanitizers' own findings:
// - nothing is written outside the destination, and no link is made;
// - no temporary file is left behind, whatever failed;
// - the comment copy writes only into the room it was given.

#include "FuzzSupport.h"
#include "ModelSupport.h"

#include "Models/Common/win/KbxFileManager.h"
#include "Models/Common/win/ZipEntryName.h"
#include "Models/Common/win/ZipReader.h"
#include "Models/Common/win/ZipWriter.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

using kbxfuzz::Bytes;
using kbxfuzz::native;
using kbxfuzz::require;

constexpr char16_t kInput[] = u"C:\\fuzz\\input.zip";
constexpr char16_t kOutput[] = u"C:\\fuzz\\out";
// Archives that announce more than this are left out: unpacking them only costs disk time.
constexpr std::uint64_t kLargestUnpacked = 16u << 20;

// The announced sizes of all entries, or nothing when the walk fails early (the extraction still runs).
std::uint64_t announcedSize(ZipReader& reader) {
    std::uint64_t total = 0;
    int walk = reader.goToFirstEntry();
    for (int n = 0; walk == 0 && n < 100000; ++n) {
        ZipReader::EntryInfo info;
        if (!reader.currentEntryInfo(info))
            break;
        total += std::min<std::uint64_t>(info.uncompressedSize, kLargestUnpacked + 1);
        walk = reader.goToNextEntry();
    }
    return total;
}

// Reads every entry's data through the reader (bounded), as the extraction does, and notes the last part
// of every entry's name.
void walkEntries(ZipReader& reader, std::set<std::string>& memberNames) {
    std::uint8_t buffer[4096];
    int walk = reader.goToFirstEntry();
    for (int n = 0; walk == 0 && n < 100000; ++n) {
        ZipReader::EntryInfo info;
        if (!reader.currentEntryInfo(info))
            break;
        // The name as extraction writes it (the archive's code page or UTF-8 turned into the file system's).
        std::string name =
            platform::utf16ToUtf8(decodeZipEntryName(info.name, (info.flags & kZipUtf8NameFlag) != 0));
        // A folder entry ends with its separator; the folder made is named by the part before it.
        while (!name.empty() && (name.back() == '/' || name.back() == '\\'))
            name.pop_back();
        const auto slash = name.find_last_of("/\\");
        memberNames.insert(slash == std::string::npos ? name : name.substr(slash + 1));
        if (n >= 256) {
            walk = reader.goToNextEntry();
            continue;
        }
        if (reader.openCurrentEntry()) {
            for (int chunk = 0; chunk < 64 && reader.readCurrentEntry(buffer, sizeof buffer) > 0; ++chunk) {
            }
            reader.closeCurrentEntry();
        }
        walk = reader.goToNextEntry();
    }
}

void checkComment() {
    for (const std::uint32_t size : {1u, 4u, 64u}) {
        std::vector<char> buffer(size, '\x55');
        if (readArchiveComment(kInput, buffer.data(), size)) {
            ZipReader reader;
            require(reader.open(native(kInput)), "a comment read from an archive that does not open");
        }
    }
}

// A name as the writers make their temporary files: ".<target>.kbxtmp-" and six characters.
bool temporaryName(const std::string& name) {
    const auto at = name.rfind(".kbxtmp-");
    return !name.empty() && name[0] == '.' && at != std::string::npos && at + 8 + 6 == name.size();
}

void checkTree(const fs::path& top, const fs::path& input, const fs::path& output,
               const std::set<std::string>& memberNames) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        require(!it->is_symlink(), "extraction made a link");
        // A member may carry such a name itself.
        const std::string name = p.filename().string();
        require(!it->is_regular_file() || !temporaryName(name) || memberNames.count(name) != 0,
                "a temporary file was left");
        if (p == input || p == output)
            continue;
        const auto rel = p.lexically_relative(output);
        require(!rel.empty() && *rel.begin() != "..", "extraction wrote outside the destination");
    }
}

void writeSeeds(const fs::path& folder) {
    const fs::path source = kbxfuzz::root() / "C" / "seed" / "Contents";
    kbxfuzz::writeFile(source / "Label.bin", Bytes{'K', 'X', 'C', '0', 1, 1, 0, 0});
    kbxfuzz::writeFile(source / "LabelName.txt", Bytes{'N', 'a', 'm', 'e', '\r', '\n'});
    kbxfuzz::writeFile(source / "Inner" / "Deep.bin", Bytes(300, 0x41));
    // A member named as a writer names its temporary files is no file left behind.
    kbxfuzz::writeFile(source / "Inner" / ".Deep.bin.kbxtmp-a1B2c3", Bytes(3, 0x42));
    const auto pack = [&](const char* name, const char16_t* from, const char* comment) {
        const std::u16string archive = u"C:\\seed\\archive.zip";
        require(packFolder(from, archive, comment), "a seed archive cannot be packed");
        kbxfuzz::writeSeed(folder, name, kbxfuzz::readFile(native(archive)));
    };
    pack("contents.zip", u"C:\\seed\\Contents", "KX.\x01");
    pack("no-comment.zip", u"C:\\seed\\Contents\\Inner", "");
    ZipWriter empty;
    require(empty.create(native(u"C:\\seed\\empty.zip")) && empty.commit("KX."), "no empty archive");
    kbxfuzz::writeSeed(folder, "empty.zip", kbxfuzz::readFile(native(u"C:\\seed\\empty.zip")));
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path input = native(kInput), output = native(kOutput), top = input.parent_path();
    kbxfuzz::emptyFolder(top);
    kbxfuzz::writeFile(input, data, size);
    fs::create_directories(output);
    std::set<std::string> memberNames;
    {
        ZipReader reader;
        if (reader.open(input)) {
            if (announcedSize(reader) > kLargestUnpacked)
                return 0;
            walkEntries(reader, memberNames);
            reader.commentLength();
        }
    }
    checkComment();
    extractArchive(kInput, kOutput);
    checkTree(top, input, output, memberNames);
    return 0;
}
