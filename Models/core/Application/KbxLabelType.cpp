/*
 * Unpacks label-type packages, reads their names and printer data into a KBXLabelType, checks
 * whether a file is such a package and keeps a sorted list of label types. loadKXDFile sets
 * workFolder first, from cachedUnpack or a new temporary folder, because loadLabelName and
 * loadLabelData build their paths from it. loadLabelData delivers through currentData, which
 * loadKXDFile copies into dataEntries. The records nest: label data reads device records, these
 * read density entries, and each level hands over its result only when complete. closeKXDFile has
 * to come before another load, and the destructor calls it while workFolder is set.
 */
#include "Models/core/Application/KbxLabelType.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxStringEncode.h"
#include "Models/Common/SerializerFields.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/Common/win/UniqueFd.h"
#include "Models/core/Application/KbxSettingPaths.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/Win32Error.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char16_t* kReadInfoFailed = u"[3008] Failed to Read Label Info";
constexpr const char16_t* kCloseInfoFailed = u"[3009] Failed to Close Label Info";
// Shared by the three nested readers, so one bad density entry is reported by the entry, the
// device record and the label data in turn.
constexpr std::uint32_t kLogRecordReadFailed = 0x20003514;

std::u16string filePathText(std::u16string_view path) {
    return u"File Path = " + std::u16string(path);
}

// Text of a zero-padded UTF-16LE field, up to its first zero unit.
std::u16string fieldText(const std::uint8_t* bytes, std::size_t size) {
    std::u16string text;
    // Units are put together low byte first, so 0x41 0x00 gives u'A'. A field without a zero unit
    // is taken whole, and a single byte left at the end is ignored.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

UniqueFd openForReading(std::u16string_view path) {
    const auto native = platform::toNativePath(path);
    if (native.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return UniqueFd();
    }
    UniqueFd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        platform::setLastErrorFromErrno();
    return fd;
}

std::u16string contentsPath(std::u16string_view workFolder, std::u16string_view member) {
    return kbxpaths::join(kbxpaths::join(workFolder, u"KXD_Contents"), member);
}

// The cache folder of a package: "<name>-<size>-<modification time in ns>" in the user's cache of label
// types, unpacked there once and put in place whole by a rename; the entries of older versions of the same
// package are removed. Empty when the package or the cache cannot be had.
std::filesystem::path cachedUnpack(std::u16string_view package, std::u16string_view packageName) {
    namespace fs = std::filesystem;
    const fs::path source = platform::toNativePath(package);
    struct stat st {};
    // An empty result does not end the load: loadKXDFile then unpacks into a temporary folder, and
    // that attempt supplies the error to report.
    if (source.empty() || ::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // Each program keeps its own cache, under the name of its work folder.
    std::u16string work;
    if (!getTempWorkFolder(work))
        return {};
    const fs::path root = platform::knownFolderPath(platform::KnownFolder::LocalAppData) /
                          platform::toNativePath(work).filename() / "Label Types";
    const std::string name = platform::utf16ToUtf8(packageName);
    // Size and time are in the name so that a replaced package gets a new entry. For 12345.kxd
    // with 2048 bytes, modified at 5 s and 7 ns, the stamp is 12345.kxd-2048-5000000007.
    const std::string stamp =
        name + "-" + std::to_string(st.st_size) + "-" +
        std::to_string(std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
    const fs::path entry = root / stamp;
    std::error_code ec;
    // The contents folder marks a complete entry, since an entry gets its final name only after
    // extractArchive has succeeded.
    if (fs::is_directory(entry / "KXD_Contents", ec))
        return entry;
    if (!platform::createFolders(root, 0700))
        return {};
    // Staging inside root keeps the rename within one folder. The process id separates programs
    // unpacking at the same time, and the leading dot hides the folder from the clean-up loop
    // below, which matches names starting with the package name. Leftovers under the same process
    // id are cleared first.
    const fs::path staging = root / ("." + stamp + "." + std::to_string(::getpid()));
    fs::remove_all(staging, ec);
    if (!fs::create_directory(staging, ec) || !extractArchive(package, platform::toWindowsPath(staging))) {
        fs::remove_all(staging, ec);
        return {};
    }
    fs::rename(staging, entry, ec);
    if (ec) // another program put the same entry in place first
        fs::remove_all(staging, ec);
    if (!fs::is_directory(entry / "KXD_Contents", ec))
        return {};
    for (const auto& other : fs::directory_iterator(root, ec)) {
        const std::string file = other.path().filename().string();
        // The package name is matched together with its dash: an older 12345.kxd-... entry goes,
        // while 23456.kxd-... and the entry about to be returned stay.
        if (file != stamp && file.size() > name.size() && file.compare(0, name.size() + 1, name + "-") == 0)
            fs::remove_all(other.path(), ec);
    }
    return entry;
}

} // namespace

KBXLabelType::~KBXLabelType() {
    if (!workFolder.empty())
        closeKXDFile();
}

std::uint32_t labelTypeIdOfFileName(std::u16string_view name) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    // Ten digits at most keep value within 64 bits and still cover 4294967295; an eleventh digit
    // lands in the suffix test and fails it. Thus 12345.kxd gives 12345 and 4294967296.kxd gives
    // 0.
    while (i < name.size() && name[i] >= u'0' && name[i] <= u'9' && i < 10)
        value = value * 10 + (name[i++] - u'0');
    if (i == 0 || value > 0xFFFFFFFFu || name.substr(i, 4) != u".kxd")
        return 0;
    return static_cast<std::uint32_t>(value);
}

std::uint32_t KBXLabelType::loadKXDFile(const char16_t* packageFileName) {
    if (!workFolder.empty()) {
        KBX_LOG_ERR(kReadInfoFailed, u"", 0x2000350c);
        return kbx::kResultBadFile;
    }
    const std::u16string_view packageName = packageFileName ? packageFileName : u"";
    const std::uint32_t id = labelTypeIdOfFileName(packageName);
    std::u16string settings;
    getAppDataFolder(settings);
    const std::u16string package = kbxpaths::join(kbxpaths::join(settings, u"PaperType"), packageName);
    const std::filesystem::path cached =
        packageName.empty() ? std::filesystem::path() : cachedUnpack(package, packageName);
    cached_ = !cached.empty();
    if (cached_) {
        workFolder = platform::toWindowsPath(cached);
    } else {
        std::u16string temp;
        if (!getTempWorkFolder(temp)) {
            KBX_LOG_ERR(kReadInfoFailed, u"", 0x20003500);
            return kbx::kResultBadFile;
        }
        std::u16string folder;
        if (!kbxpaths::createUniqueFolder(temp, folder)) {
            KBX_LOG_ERR(kReadInfoFailed, filePathText(temp), 0x20003500);
            KBX_LOG_SYSERR(kReadInfoFailed, GetLastError());
            return kbx::kResultBadFile;
        }
        workFolder = folder;
    }
    if (!cached_ && (packageName.empty() || !extractArchive(package, workFolder))) {
        // Saved at once, because logging and removing the folder may change the last error; it is
        // set again before returning.
        const DWORD error = GetLastError();
        KBX_LOG_ERR(kReadInfoFailed, filePathText(package), 0x20003506);
        KBX_LOG_SYSERR(kReadInfoFailed, error);
        // Nothing of a package that did not unpack whole stays behind.
        if (kbxpaths::removePath(workFolder))
            workFolder.clear();
        SetLastError(error);
        return kbx::kResultFailure;
    }
    // packageFileName cannot be null here: a null pointer makes packageName empty, which leaves
    // cached_ false and ends in the failure branch above.
    fileName.assign(packageFileName);
    labelTypeId = id;
    descriptionFiles.clear();
    for (const char16_t* member : {u"LabelName.txt", u"LabelData.bin", u"LabelData1.bin"})
        if (kbxpaths::exists(contentsPath(workFolder, member)))
            descriptionFiles.emplace_back(member);
    const std::u16string image = contentsPath(workFolder, u"LabelImage.png");
    if (kbxpaths::isFile(image))
        picturePath.assign(image.c_str());
    const std::u16string thumbnail = contentsPath(workFolder, u"LabelThumbnail.png");
    if (kbxpaths::isFile(thumbnail))
        thumbnailPath.assign(thumbnail.c_str());

    // A package without names or without its first record still loads, as delivered packages always did.
    loadLabelName(getSystemLanguageIndex());
    loadLabelData(u"LabelData.bin");
    dataEntries.push_back(currentData);
    // loadLabelData writes its result to currentData, so the second record is copied out and
    // currentData is put back to entry 0 before the copy joins the list.
    if (loadLabelData(u"LabelData1.bin") == kbx::kResultOk) {
        LabelTypeData second = currentData;
        currentData = dataEntries[0];
        dataEntries.push_back(std::move(second));
    } else {
        // Without a readable second record one is made from the first: size and devices stay, the
        // number goes up by one and the four margins are replaced, so number 1 becomes 2.
        LabelTypeData derived = dataEntries[0];
        ++derived.number;
        derived.marginA = 11;
        derived.marginB = 11;
        derived.marginC = 22;
        derived.marginD = 22;
        dataEntries.push_back(std::move(derived));
    }
    return kbx::kResultOk;
}

std::uint32_t KBXLabelType::loadLabelName(std::int32_t languageIndex) {
    if (workFolder.empty()) {
        KBX_LOG_ERR(kReadInfoFailed, u"", 0x2000353c);
        return kbx::kResultFailure;
    }
    const std::u16string path = contentsPath(workFolder, u"LabelName.txt");
    if (!kbxpaths::isFile(path)) {
        KBX_LOG_ERR(kReadInfoFailed, filePathText(path), 0x20003531);
        return kbx::kResultBadFile;
    }
    const auto lines =
        StringEncode::getlines(path, StringEncode::EncodingUtf8, StringEncode::EncodingUtf16LE);
    if (lines.empty()) {
        KBX_LOG_ERR(kReadInfoFailed, filePathText(path), 0x20003531);
        return kbx::kResultBadFile;
    }
    // A language without a line of its own shows the English names.
    std::size_t lineIndex = languageIndex > 0 ? static_cast<std::size_t>(languageIndex - 1) : 0;
    // Index n reads line n - 1, so index 3 takes lines[2]. If there are only two lines it falls
    // back to lines[0], which zero and negative indexes use as well.
    if (lineIndex >= lines.size())
        lineIndex = 0;
    const std::u16string line = StringEncode::lineText(lines[lineIndex]);

    std::vector<std::u16string> pieces;
    std::size_t start = 0;
    // Empty pieces are dropped, so text after a doubled semicolon moves up one place. After the
    // last piece start is one past the end of the line, which ends the loop.
    while (start <= line.size()) {
        std::size_t end = line.find(u';', start);
        if (end == std::u16string::npos)
            end = line.size();
        if (end > start)
            pieces.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    // Missing pieces become empty texts, which keeps the fixed indexes below valid; pieces past
    // the fourth are ignored. The line Round;R1;1 in;25 mm gives the display text R1 [Round] (25
    // mm).
    pieces.resize(std::max<std::size_t>(pieces.size(), 4));
    name.assign(pieces[0].c_str());
    mediaCode.assign(pieces[1].c_str());
    sizeTextInch.assign(pieces[2].c_str());
    sizeTextMm.assign(pieces[3].c_str());
    const std::u16string head = pieces[1] + u" [" + pieces[0] + u"] (";
    displayTextMm.assign((head + pieces[3] + u")").c_str());
    displayTextInch.assign((head + pieces[2] + u")").c_str());
    return kbx::kResultOk;
}

std::uint32_t serializeTblDensityData(Serializer& reader, DensityEntry& out) {
    // Two bytes longer than the stored field: they stay zero and end a country text that fills all
    // 8 bytes.
    std::uint8_t country[10] = {};
    DensityEntry entry;
    std::uint32_t result = reader.readRaw(country, 8);
    for (std::size_t i = 0; result == kbx::kResultOk && i < entry.offsets.size(); ++i)
        result = reader.read(entry.offsets[i]);
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(kReadInfoFailed, u"", kLogRecordReadFailed);
        return result;
    }
    const std::u16string text = fieldText(country, sizeof country);
    if (!text.empty())
        entry.country.assign(text.c_str());
    out = std::move(entry);
    return kbx::kResultOk;
}

std::uint32_t serializeDensityOffsetData(Serializer& reader, DeviceDensityRecord& out) {
    std::uint8_t pattern[66] = {};
    DeviceDensityRecord record;
    std::uint32_t result = reader.readRaw(pattern, 64);
    if (result == kbx::kResultOk)
        result =
            readFields(reader, record.entryCount, record.reverseFeed, record.forwardFeed, record.reserved);
    // The stored count decides how many entries follow, so the reader is asked for their full size
    // before the loop: 3 entries need 3 * 11 = 33 bytes.
    if (result == kbx::kResultOk)
        result = reader.requireAvailable(std::uint64_t{record.entryCount} * DensityEntry::kStoredSize);
    for (std::uint32_t i = 0; result == kbx::kResultOk && i < record.entryCount; ++i) {
        DensityEntry entry;
        result = serializeTblDensityData(reader, entry);
        if (result == kbx::kResultOk)
            record.entries.push_back(std::move(entry));
    }
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(kReadInfoFailed, u"", kLogRecordReadFailed);
        return result;
    }
    const std::u16string text = fieldText(pattern, sizeof pattern);
    if (!text.empty())
        record.pattern.assign(text.c_str());
    out = std::move(record);
    return kbx::kResultOk;
}

std::uint32_t KBXLabelType::loadLabelData(const char16_t* member) {
    if (workFolder.empty()) {
        KBX_LOG_ERR(kReadInfoFailed, u"", 0x2000351c);
        return kbx::kResultFailure;
    }
    const std::u16string path = contentsPath(workFolder, member ? member : u"");
    UniqueFd fd = kbxpaths::isFile(path) ? openForReading(path) : UniqueFd();
    if (!fd) {
        // When the path is no file, openForReading was not called and the last error has to be set
        // here; after a failed open its own error is kept.
        if (!kbxpaths::isFile(path))
            SetLastError(ERROR_FILE_NOT_FOUND);
        KBX_LOG_ERR(kReadInfoFailed, filePathText(path), 0x20003513);
        KBX_LOG_SYSERR(kReadInfoFailed, GetLastError());
        return kbx::kResultBadFile;
    }
    auto reader = Serializer::fileReader(fd.get());
    std::array<std::uint8_t, 4> magic{};
    if (reader.readRaw(magic.data(), 4) != kbx::kResultOk || magic != kDataMagic) {
        KBX_LOG_ERR(kReadInfoFailed, u"", 0x20003519);
        return kbx::kResultBadFile;
    }
    LabelTypeData data;
    std::uint32_t result = readFields(reader, data.number, data.category, data.width, data.length,
                                      data.marginA, data.marginB, data.marginC, data.marginD, data.turned);
    if (result == kbx::kResultOk)
        result = reader.readRaw(data.reserved.data(), 2);
    if (result == kbx::kResultOk)
        result = reader.read(data.deviceCount);
    // A lower bound that counts only the 69-byte heads: 2 devices need at least 138 bytes. Each
    // device record asks for the size of its own entries later.
    if (result == kbx::kResultOk)
        result = reader.requireAvailable(std::uint64_t{data.deviceCount} * DeviceDensityRecord::kHeadSize);
    for (std::uint32_t i = 0; result == kbx::kResultOk && i < data.deviceCount; ++i) {
        DeviceDensityRecord record;
        result = serializeDensityOffsetData(reader, record);
        if (result == kbx::kResultOk)
            data.devices.push_back(std::move(record));
    }
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(kReadInfoFailed, u"", kLogRecordReadFailed);
        return result;
    }
    currentData = std::move(data);
    return kbx::kResultOk;
}

void KBXLabelType::closeKXDFile() {
    // A cached folder serves later loads too, so only the path is forgotten and the files stay.
    if (cached_) {
        workFolder.clear();
        cached_ = false;
    } else if (!workFolder.empty()) {
        if (!kbxpaths::exists(workFolder)) {
            KBX_LOG_ERR(kCloseInfoFailed, filePathText(workFolder), 0x20003561);
        } else if (kbxpaths::removePath(workFolder)) {
            workFolder.clear();
        } else {
            // workFolder is kept when the removal fails: loadKXDFile then goes on refusing, and
            // the destructor tries the removal again.
            KBX_LOG_ERR(kCloseInfoFailed, filePathText(workFolder), 0x2000356a);
            KBX_LOG_SYSERR(kCloseInfoFailed, GetLastError());
        }
    }
    fileName.reset();
    picturePath.reset();
    descriptionFiles.clear();
    thumbnailPath.reset();
    name.reset();
    mediaCode.reset();
    sizeTextMm.reset();
    sizeTextInch.reset();
    displayTextMm.reset();
    displayTextInch.reset();
    currentData.devices.clear();
}

bool checkLabelTypePackage(const char16_t* path) {
    const std::u16string_view file = path ? path : u"";
    if (!kbxpaths::isFile(file)) {
        KBX_LOG_ERR(kReadInfoFailed, filePathText(file), 0x20003501);
        return false;
    }
    const std::u16string last = getLastPathComponent(file);
    // Both tests use the first match: the first .kxd in the whole path has to be its last four
    // characters, and exactly five characters of the file name have to precede it.
    if (file.find(u".kxd") != file.size() - 4 || last.find(u".kxd") != 5)
        return false;
    const std::uint32_t id = labelTypeIdOfFileName(last);
    // The number rules out what the position tests let through: 12a45.kxd gives 0 and 00042.kxd
    // gives 42.
    if (id < 10000 || id > 99999)
        return false;

    // Unpacked into a folder of its own, private to the user, and removed whatever the outcome.
    std::u16string temp, folder;
    if (!getTempWorkFolder(temp) || !kbxpaths::createUniqueFolder(temp, folder))
        return false;
    const kbxpaths::ScopedFolder unpacked(folder);
    if (!extractArchive(file, folder)) {
        KBX_LOG_ERR(kReadInfoFailed, filePathText(file), 0x20003506);
        KBX_LOG_SYSERR(kReadInfoFailed, GetLastError());
        return false;
    }
    const std::u16string data = contentsPath(folder, u"LabelData.bin");
    // Declared after the scoped folder, so the file is closed before the folder is removed.
    UniqueFd fd = kbxpaths::isFile(data) ? openForReading(data) : UniqueFd();
    if (!fd) {
        KBX_LOG_ERR(kReadInfoFailed, filePathText(data), 0x20003513);
        KBX_LOG_SYSERR(kReadInfoFailed, GetLastError());
        return false;
    }
    auto reader = Serializer::fileReader(fd.get());
    std::array<std::uint8_t, 4> magic{};
    // The fields after the first four bytes are not read, so loadLabelData can still fail on a
    // package accepted here.
    return reader.readRaw(magic.data(), 4) == kbx::kResultOk && magic == KBXLabelType::kDataMagic;
}

void insertLabelType(std::vector<std::shared_ptr<KBXLabelType>>& list,
                     std::shared_ptr<KBXLabelType> labelType) {
    if (!labelType)
        return;
    const std::u16string_view code = labelType->mediaCode.view();
    auto at = list.begin();
    // The list must already be sorted. The search stops at the first code not below the new one,
    // or at a null element, and the new type goes in before it. With codes A and C, B is inserted
    // before C, while another C replaces the old one.
    while (at != list.end() && *at && (*at)->mediaCode.view() < code)
        ++at;
    if (at != list.end() && *at && (*at)->mediaCode.view() == code)
        *at = std::move(labelType);
    else
        list.insert(at, std::move(labelType));
}
