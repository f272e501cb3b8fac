/*
 * Owns the label being edited and the labels opened beside it, and moves them to and from label
 * files, which are archives with one folder inside. Saving stages Label.bin and, where needed, a
 * database copy in a temporary folder, adds the label type's files and commits the finished
 * archive over the target. Opening runs the other way: it unpacks two members, reads and checks
 * the label, loads its database and only then installs the label. These paths share the single
 * manager instance, the database manager's set and the global objectSequenceCounters, which are
 * put back unless a newly opened label becomes current. Temporary folders last for one call, so
 * nothing may keep a path into them.
 */
#include "Models/core/KbxLabelManager.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/Common/win/UniqueFd.h"
#include "Models/Common/win/ZipWriter.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/Application/KbxSettingPaths.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelTypeList.h"
#include "Models/core/KbxTemplateList.h"
#include "Models/core/Label/KbxLabelModelServices.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t kOpenFailed[] = u"[3035] Failed to Open Label ";
constexpr char16_t kSaveFailed[] = u"[3006] Failed to Save Label";
constexpr char16_t kCloseFailed[] = u"[3005] Failed to Close Label";
constexpr char16_t kDeleteFailed[] = u"[3007] Failed to Delete Label";
constexpr char16_t kAllocFailed[] = u"[1005] Failed to Allocate Memory";
constexpr char16_t kInstanceFailed[] = u"[1007] Failed to Instance Label";

// One message covers several causes, and the code passed with it tells the log's reader which step
// failed.
constexpr std::uint32_t kLogFileMissing = 0x20003101;
constexpr std::uint32_t kLogTargetExists = 0x20003102;
constexpr std::uint32_t kLogLabelWriteFailed = 0x20003105;
constexpr std::uint32_t kLogUnpackFailed = 0x20003106;
constexpr std::uint32_t kLogPackFailed = 0x20003107;
constexpr std::uint32_t kLogBadLabelFile = 0x20003109;
constexpr std::uint32_t kLogDeleteFailed = 0x2000310a;
constexpr std::uint32_t kLogLabelBinMissing = 0x20003113;
constexpr std::uint32_t kLogNoWorkFolder = 0x20003120;
constexpr std::uint32_t kLogNoDatabaseManager = 0x20003200;
constexpr std::uint32_t kLogNoLinkedDatabase = 0x20003211;
constexpr std::uint32_t kLogLabelBinCreateFailed = 0x20003513;
constexpr std::uint32_t kLogCloseFailed = 0x20001014;
constexpr std::uint32_t kLogNoLabel = 0x20001060;
constexpr std::uint32_t kLogNoDatabase = 0x20001061;

// Writer and reader must agree on the two file names below, since openLabel unpacks only members
// that carry them. The folder name is used only when packing; the reader accepts whatever single
// folder the archive has.
constexpr char16_t kLabelFolderName[] = u"Contents";
constexpr char16_t kLabelBinName[] = u"Label.bin";
constexpr char16_t kDatabaseCopyName[] = u"Database.kxdb";
constexpr char16_t kPictureName[] = u"LabelImage.png";
// The label type's description files that travel with a label.
constexpr const char16_t* kLabelTypeFiles[] = {u"LabelName.txt", u"LabelData.bin", u"LabelData1.bin"};

// The one manager, made and used on the user-interface thread only.
std::unique_ptr<LabelManager>& instanceSlot() {
    static std::unique_ptr<LabelManager> slot;
    return slot;
}

std::u16string pathExtra(std::u16string_view path) {
    return u"File Path = " + std::u16string(path);
}

// A null path becomes an empty view, so callers need to test for empty only.
std::u16string_view viewOf(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// A folder made for one call and deleted when the call ends, whatever happened.
class CallFolder {
public:
    CallFolder() = default;
    ~CallFolder() {
        // An empty path means that no folder was made, so there is nothing to remove.
        if (!path_.empty())
            kbxpaths::removePath(path_);
    }
    // A copy would hold the same path, and the first of the two to go would delete the folder
    // under the other.
    CallFolder(const CallFolder&) = delete;
    CallFolder& operator=(const CallFolder&) = delete;

    // A new folder named by a new identifier in parent.
    bool create(std::u16string_view parent) { return kbxpaths::createUniqueFolder(parent, path_); }
    const std::u16string& path() const { return path_; }

private:
    std::u16string path_;
};

// Whether a database travels with the label: the manager and its set exist and the tree links fields.
bool labelUsesDatabase(const Label& label) {
    DatabaseManager* manager = DatabaseManager::GetInstance();
    return manager && manager->getDatabase() && label.root && label.root->hasFieldLink();
}

// The settings manager's default database template: the first database of the general default database.
const Database* defaultDatabaseTemplate() {
    kbxlog::debug(u"Get Default Database Template:Call");
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings || !settings->generalDatabase || settings->generalDatabase->databases.empty())
        return nullptr;
    return &settings->generalDatabase->databases.front();
}

// The folder the label type's description files lie in: that of its picture, else the package's contents.
std::u16string labelTypeFolder(const KBXLabelType& labelType) {
    const std::u16string_view picture = labelType.picturePath.view();
    const std::size_t at = picture.rfind(kPictureName);
    if (!picture.empty() && at != std::u16string_view::npos)
        return std::u16string(picture.substr(0, at));
    if (labelType.workFolder.empty())
        return {};
    // The backslash is added by hand to match the other branch, because the caller appends names
    // without a separator.
    return kbxpaths::join(labelType.workFolder, u"KXD_Contents") + u'\\';
}

// The label type's description files that travel with the label: (member name, source path) of each that
// its package held. Without the label type there is nothing to carry; the label itself is still saved. A file
// the package held that is gone now (its unpacked copy was removed under the program) fails the save rather
// than giving a label file without it.
bool labelTypeMembers(const Label& label, std::vector<std::pair<std::u16string, std::u16string>>& members) {
    members.clear();
    const std::shared_ptr<KBXLabelType> labelType = findLabelType(label.labelTypeId);
    if (!labelType) {
        kbxlog::debug(u"Save Label:Copy Label Type Files:No Label Type");
        return true;
    }
    const std::u16string folder = labelTypeFolder(*labelType);
    for (const std::u16string& name : labelType->descriptionFiles) {
        std::u16string source = folder + name;
        // An empty folder fails only when the label type lists description files; without any, the
        // loop does not run and the save goes on.
        if (folder.empty() || !(kbxpaths::isFile(source) || kbxpaths::isFolder(source))) {
            KBX_LOG_ERR(kSaveFailed, pathExtra(source), kLogPackFailed);
            KBX_LOG_SYSERR(kSaveFailed, ERROR_FILE_NOT_FOUND);
            return false;
        }
        members.emplace_back(name, std::move(source));
    }
    return true;
}

// The archive comment: "KX." and the database-use byte, up to its first zero byte.
std::string archiveComment(bool usesDatabase) {
    char buffer[5] = {};
    auto writer = Serializer::memoryWriter(buffer, sizeof buffer);
    writer.writeBlob(LabelManager::kCommentMark.data(), LabelManager::kCommentMark.size(), false);
    const std::uint8_t flag = usesDatabase ? 1 : 0;
    writer.write(flag);
    return std::string(buffer, ::strnlen(buffer, sizeof buffer));
}

// A write may take only part of the data, so the loop goes on from where the last one stopped. An
// interrupted call is repeated; a return of zero counts as failure, since repeating it could go on
// for ever.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes Label.bin: the header, then the label.
std::uint32_t writeLabelBin(const Label& label, std::u16string_view file, std::int32_t kind) {
    const std::filesystem::path native = platform::toNativePath(file);
    // The file is created for the owner only, and a symbolic link at that name is refused instead
    // of followed. An empty native path skips the open altogether.
    UniqueFd fd(native.empty()
                    ? -1
                    : ::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        // When open was not called, errno says nothing about this failure, so a fixed error is
        // used for the empty path.
        const DWORD error = native.empty() ? ERROR_PATH_NOT_FOUND : platform::win32FromErrno(errno);
        KBX_LOG_ERR(kSaveFailed, pathExtra(file), kLogLabelBinCreateFailed);
        KBX_LOG_SYSERR(kSaveFailed, error);
        return kbx::kResultFailure;
    }
    // The label is laid out in memory and written in one go: a file writer would make a system call per
    // field.
    std::uint32_t bodySize = 0;
    std::uint32_t result = label.serializeToBuffer(nullptr, &bodySize);
    std::vector<std::uint8_t> bytes;
    // Header and body together must stay within 32 bits. Comparing against the maximum less the
    // header's size avoids an addition that could itself wrap round.
    if (result == kbx::kResultOk && bodySize > UINT32_MAX - LabelFileHeader::kStoredSize)
        result = kbx::kResultNoMemory;
    if (result == kbx::kResultOk) {
        bytes.resize(std::size_t{LabelFileHeader::kStoredSize} + bodySize);
        // The writer covers the header's bytes only, so a header that grew beyond kStoredSize
        // could not spill into the body. readLabelFile reads the same four fields in the same
        // order; the two must change together.
        auto writer = Serializer::memoryWriter(bytes.data(), LabelFileHeader::kStoredSize);
        const std::uint32_t fileKind =
            kind == LabelSaveTemplate ? LabelFileHeader::kTemplateKind : LabelFileHeader::kUserLabelKind;
        const std::uint32_t reserved = 0;
        result = writer.writeBlob(LabelFileHeader::kMagic.data(), 4, false);
        if (result == kbx::kResultOk)
            result = writer.writeBlob(LabelFileHeader::kVersion.data(), 4, false);
        if (result == kbx::kResultOk)
            result = writer.write(fileKind);
        if (result == kbx::kResultOk)
            result = writer.write(reserved);
    }
    if (result == kbx::kResultOk)
        result = label.serializeToBuffer(bytes.data() + LabelFileHeader::kStoredSize, &bodySize);
    if (result == kbx::kResultOk && !writeAll(fd.get(), bytes.data(), bytes.size()))
        result = kbx::kResultWriteFailed;
    // Closing can still report a write that failed late, so its result counts as part of the
    // write.
    if (result == kbx::kResultOk && !fd.close())
        result = kbx::kResultWriteFailed;
    if (result != kbx::kResultOk)
        KBX_LOG_ERR(kSaveFailed, u"", kLogLabelWriteFailed);
    kbxlog::debug(u"Save Label:Create Label Info File:Completed");
    return result;
}

// An ordinal comparison without case of the member names, as the file system lists a folder.
bool memberOrder(const std::pair<std::u16string, std::u16string>& a,
                 const std::pair<std::u16string, std::u16string>& b) {
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; };
    return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                        [&](char16_t x, char16_t y) { return fold(x) < fold(y); });
}

// Packs the staged files and the label type's files as members of the folder Contents, in the order a listing
// of one folder holding them all gives. The label type's files are packed from where they lie rather than
// copied first. The archive is built beside the target and put in its place only when complete, so a failed
// pack leaves the old label file untouched.
std::uint32_t packLabelFile(std::u16string_view staging,
                            std::vector<std::pair<std::u16string, std::u16string>> typeMembers,
                            std::u16string_view target, const std::string& comment) {
    std::vector<std::pair<std::u16string, std::u16string>> members;
    // Staged files go in first, so on a name clash the file written by this save wins over the
    // label type's file. The clash test is exact, with case counted.
    for (std::u16string& name : findFiles(staging))
        members.emplace_back(name, kbxpaths::join(staging, name));
    for (auto& member : typeMembers)
        if (std::none_of(members.begin(), members.end(),
                         [&](const auto& m) { return m.first == member.first; }))
            members.push_back(std::move(member));
    // A stable sort keeps the order of insertion for names that differ only in case, so equal
    // input gives the same archive order.
    std::stable_sort(members.begin(), members.end(), memberOrder);

    const std::filesystem::path native = platform::toNativePath(target);
    ZipWriter writer;
    bool packed = !native.empty() && writer.create(native);
    // The first failure ends the loop, and the later steps are skipped because each of them tests
    // packed. Nothing reaches the target's place before commit.
    for (const auto& [name, source] : members) {
        if (!packed)
            break;
        packed = compressFolder(source, kbxpaths::join(kLabelFolderName, name), writer);
    }
    // A folder of the target's name gives way only to a complete archive.
    if (packed && kbxpaths::isFolder(target))
        packed = deleteFolder(target);
    if (packed)
        packed = writer.commit(comment);
    if (!packed) {
        // The error is fetched before the log calls, because any further call may overwrite it.
        const DWORD error = native.empty() ? ERROR_PATH_NOT_FOUND : GetLastError();
        KBX_LOG_ERR(kSaveFailed, pathExtra(staging), kLogPackFailed);
        KBX_LOG_SYSERR(kSaveFailed, error);
        return kbx::kResultFailure;
    }
    return kbx::kResultOk;
}

// Keeps the settings manager's template list in step with a template just saved: the list is built only on
// first demand, so a template new to a list built earlier would otherwise never be found by name.
void rememberTemplate(const std::u16string& name, const std::u16string& path, const std::u16string& text) {
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings || settings->templateList.empty())
        return; // built from the folder on first demand, the new file included
    struct stat st {};
    const std::filesystem::path native = platform::toNativePath(path);
    // A file whose time cannot be read gets 0 and is still listed.
    const std::int64_t time = ::stat(native.c_str(), &st) == 0 ? std::int64_t(st.st_mtime) : 0;
    for (TemplateInfo& entry : settings->templateList) {
        // Entries are matched by path and not by name, so saving over an existing template updates
        // its entry and adds no second one.
        if (entry.path == path) {
            entry.name = name;
            entry.text = text;
            entry.modificationTime = time;
            // Name and time may have changed, so the list is sorted again. Sorting moves the
            // entries, which makes the loop's reference unreliable; the return must follow at
            // once.
            sortTemplateList(settings->templateList);
            return;
        }
    }
    TemplateInfo entry;
    entry.name = name;
    entry.path = path;
    entry.text = text;
    entry.modificationTime = time;
    entry.kind = TemplateInfo::kLabelTemplate;
    settings->templateList.push_back(std::move(entry));
    sortTemplateList(settings->templateList);
}

// Keeps the per-kind counters and puts them back when the holder goes, unless told to keep the new ones.
class CounterGuard {
public:
    explicit CounterGuard(const std::array<std::uint32_t, kObjectKindSlots>& saved) : saved_(saved) {}
    ~CounterGuard() {
        if (restore_)
            objectSequenceCounters = saved_;
    }
    CounterGuard(const CounterGuard&) = delete;
    CounterGuard& operator=(const CounterGuard&) = delete;
    void keepNew() { restore_ = false; }

private:
    std::array<std::uint32_t, kObjectKindSlots> saved_;
    bool restore_ = true;
};

} // namespace

// Starts with an empty label, so there is a current one from the outset. The resolution source is
// a static function that looks the manager up on each call, so it follows whichever label is
// current.
LabelManager::LabelManager() : current_(std::make_unique<Label>()) {
    kbxmodel::setCoordinateResolutionSource(&LabelManager::currentCoordinateResolution);
}

LabelManager::~LabelManager() {
    // The source is withdrawn before the members are destroyed, so the model code no longer calls
    // into a manager that is going away.
    kbxmodel::setCoordinateResolutionSource(nullptr);
}

// Builds the manager on first demand. When memory runs out it returns null and leaves the slot
// empty, so callers must test the pointer and a later call tries again. The slot keeps ownership;
// the pointer must not be deleted.
LabelManager* LabelManager::GetInstance() {
    auto& slot = instanceSlot();
    if (!slot) {
        kbxlog::debug(u"Constructor of Label Manager:Call");
        try {
            slot.reset(new LabelManager());
        } catch (const std::bad_alloc&) {
            KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
            return nullptr;
        }
    }
    return slot.get();
}

// Destroys the current label and all the labels handed out by openLabel, so every pointer to them
// ends here. A later GetInstance starts with a fresh manager.
void LabelManager::DestroyInstance() {
    instanceSlot().reset();
}

// Reads the slot directly and not through GetInstance, so asking for the resolution never creates
// a manager. It also has an answer while the manager is being built or there is no current label.
std::int32_t LabelManager::currentCoordinateResolution() {
    const auto& slot = instanceSlot();
    return slot && slot->current_ ? slot->current_->coordinateResolution : Label::kNewCoordinateResolution;
}

void LabelManager::dump() {
    if (current_)
        current_->dump();
}

// Replaces the current label with a new one made from a label type. Pointers to the old label end
// here, and since the arguments are references read after it is gone, they must not refer to its
// fields.
void LabelManager::createLabel(const std::uint32_t& labelTypeId, const std::int32_t& orientation,
                               const std::int32_t& labelForm, const std::int32_t& labelTypeAttributes,
                               const std::uint32_t& paperIndex) {
    kbxlog::debug(u"Create Label:Start");
    // The old label is released before the new one is made, so after a failed allocation there is
    // no current label; the other methods test for that.
    current_.reset();
    kbxlog::debug(u"Create Label:Destroy Current Instance:Completed");
    try {
        current_ = std::make_unique<Label>();
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kInstanceFailed, u"", kbx::kLogAllocFailed);
        kbxlog::debug(u"Create Label:End");
        return;
    }
    Label& label = *current_;
    // An unknown label type is not an error: the label keeps its default values, and the counters
    // are still reset below.
    if (const std::shared_ptr<KBXLabelType> labelType = findLabelType(labelTypeId)) {
        // An index beyond the list leaves the label type's present selection in force, and the
        // sizes below come from that entry.
        if (paperIndex < labelType->dataEntries.size()) {
            // This writes to the label type object that findLabelType returned, so other holders
            // of the same object see the new selection too.
            labelType->currentData = labelType->dataEntries[paperIndex];
            labelType->selectedEntry = paperIndex;
        }
        const LabelTypeData& data = labelType->currentData;
        label.printerDataNumber = data.number;
        label.labelTypeId = labelType->labelTypeId;
        label.width = data.width;
        label.length = data.length;
        label.m1 = data.marginD;
        label.m2 = data.marginC;
        label.m3 = data.marginA;
        label.m4 = data.marginB;
        AppSettingManager* settings = AppSettingManager::GetInstance();
        // Without a settings manager the millimetre text is used.
        const bool inches = settings && settings->effectiveDisplayUnit() == 2;
        label.templateText2 = inches ? labelType->displayTextInch : labelType->displayTextMm;
        label.labelProperty.labelTypeId = labelTypeId;
        label.labelProperty.orientation = orientation;
        label.labelProperty.labelForm = labelForm;
        label.labelProperty.labelTypeAttributes = labelTypeAttributes;
        label.labelProperty.currentSeries = static_cast<std::uint8_t>(paperIndex);
        kbxlog::debug(u"Create Label:Property Setting of Label:Completed");
    }
    // Object numbers of every kind start again from zero for a new label.
    objectSequenceCounters.fill(0);
    kbxlog::debug(u"Create Label:End");
}

// Returns a label the manager owns: the current one when makeCurrent is set, else one that stays
// alive until closeLabel or the manager's end. Null means failure, with the cause in resultOut
// when it is given. A failure leaves the current label in place.
Label* LabelManager::openLabel(const char16_t* path, bool makeCurrent, std::int32_t* databaseState,
                               std::unique_ptr<DatabaseSet>* target, std::uint32_t* resultOut) {
    std::uint32_t result = kbx::kResultOk;
    Label* opened = nullptr;
    try {
        kbxlog::debug(u"Load Label File:Start");
        const std::u16string_view file = viewOf(path);
        // This exit comes before databaseState is written, so for a missing file the caller's
        // value stays as it was.
        if (file.empty() || !kbxpaths::isFile(file)) {
            KBX_LOG_ERR(kOpenFailed, pathExtra(file), kLogFileMissing);
            if (resultOut)
                *resultOut = kbx::kResultFileMissing;
            return nullptr;
        }
        kbxlog::debug(u"Load Label File:Check Existence of File:OK");
        if (databaseState)
            *databaseState = LabelDatabaseState::None;

        // Chooses what a restore brings back: the present counters normally, but zeros when the
        // label is to become current and there is no current one, as there is then no numbering to
        // preserve.
        std::array<std::uint32_t, kObjectKindSlots> counters{};
        if (!makeCurrent || current_)
            counters = objectSequenceCounters;
        CounterGuard counterGuard(counters);
        kbxlog::debug(u"Load Label File:Stock Object Sequence Number:Completed");

        std::u16string workFolder;
        // Deleted on leaving the try block, whatever the outcome, so the label and its database
        // must be fully read by then.
        CallFolder unpack;
        std::unique_ptr<Label> label;
        if (!getTempWorkFolder(workFolder)) {
            result = kbx::kResultFailure;
        } else {
            kbxlog::debug(u"Load Label File:Get Temp Folder:Completed");
            // Only what the label reads is unpacked: Label.bin and the database copy of its one folder; the
            // label type's files it carries are for machines without the label type, which cannot open it.
            std::vector<std::u16string> topLevel;
            // Does two jobs for each archive entry: it notes the top-level name and says whether
            // to unpack. Contents\Label.bin splits into Contents and \Label.bin and is unpacked;
            // Contents\LabelName.txt is only noted; Contents\Sub\Label.bin is skipped, as its
            // remainder does not match. An entry without a backslash counts as a top-level name of
            // its own.
            auto wanted = [&](std::u16string_view name) {
                const std::u16string_view top = name.substr(0, name.find(u'\\'));
                if (std::find(topLevel.begin(), topLevel.end(), top) == topLevel.end())
                    topLevel.emplace_back(top);
                const std::u16string_view member = name.substr(top.size());
                return member == std::u16string(u"\\") + kLabelBinName ||
                       member == std::u16string(u"\\") + kDatabaseCopyName;
            };
            if (!unpack.create(workFolder) || !extractArchiveEntries(file, unpack.path(), wanted)) {
                const DWORD error = GetLastError();
                KBX_LOG_ERR(kOpenFailed, pathExtra(file), kLogUnpackFailed);
                KBX_LOG_SYSERR(kOpenFailed, error);
                result = kbx::kResultBadFile;
            } else {
                kbxlog::debug(u"Load Label File:Spread Label File:Completed");
                // An empty archive gives no name and a file beside the folder gives two; both are
                // refused, because it would not be clear where Label.bin lies.
                if (topLevel.size() != 1) {
                    KBX_LOG_ERR(kOpenFailed, pathExtra(file), kLogBadLabelFile);
                    result = kbx::kResultFailure;
                } else {
                    const std::u16string labelFolder = kbxpaths::join(unpack.path(), topLevel.front());
                    result = readLabelFile(labelFolder, label);
                    kbxlog::debug(u"Load Label File:Load Label Info File:Completed");
                    // The database comes after the label, because the label says whether it needs
                    // one and where it is linked.
                    if (result == kbx::kResultOk)
                        result = loadLabelDatabase(*label, labelFolder, makeCurrent, databaseState, target);
                }
            }
        }
        if (result == kbx::kResultOk) {
            // The switch is made last, after every step that can fail. Assigning current_ destroys
            // the former label, and the counters reached while loading stay, so new objects
            // continue that numbering.
            if (makeCurrent) {
                counterGuard.keepNew();
                current_ = std::move(label);
                opened = current_.get();
            } else {
                // The list holds pointers, so the labels themselves stay where they are when it
                // grows and the address returned remains good.
                handedOut_.push_back(std::move(label));
                opened = handedOut_.back().get();
            }
        }
    } catch (const std::bad_alloc&) {
        // Unwinding has already run the guard and the folder's destructor, so the counters are
        // restored and the unpacked files removed before this point.
        KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
        result = kbx::kResultNoMemory;
        opened = nullptr;
    }
    kbxlog::debug(u"Load Label File:End");
    if (resultOut)
        *resultOut = result;
    return opened;
}

// Reads the header, then the label, and sets out only when everything succeeded, so a failure
// leaves the caller's pointer as it was.
std::uint32_t LabelManager::readLabelFile(std::u16string_view labelFolder, std::unique_ptr<Label>& out) {
    const std::u16string file = kbxpaths::join(labelFolder, kLabelBinName);
    const std::filesystem::path native = platform::toNativePath(file);
    UniqueFd fd(native.empty() ? -1 : ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // The type is checked on the open descriptor and not on the path, so what is tested is the
    // very file that is read next.
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        const DWORD error = fd ? ERROR_FILE_NOT_FOUND : platform::win32FromErrno(errno);
        KBX_LOG_ERR(kOpenFailed, pathExtra(file), kLogLabelBinMissing);
        KBX_LOG_SYSERR(kOpenFailed, error);
        return kbx::kResultFailure;
    }
    auto reader = Serializer::fileReader(fd.get());
    std::array<std::uint8_t, 4> magic{}, version{};
    std::uint32_t fileKind = 0, reserved = 0;
    std::uint32_t result = reader.readRaw(magic.data(), 4);
    if (result == kbx::kResultOk)
        result = reader.readRaw(version.data(), 4);
    if (result == kbx::kResultOk)
        result = reader.read(fileKind);
    if (result == kbx::kResultOk)
        result = reader.read(reserved);
    // Only the first version byte has to match; files that differ in the later bytes are still
    // read, with the whole version handed to the reader.
    if (result != kbx::kResultOk || version[0] != LabelFileHeader::kVersion[0]) {
        KBX_LOG_ERR(kOpenFailed, pathExtra(file), kLogBadLabelFile);
        return kbx::kResultBadFile;
    }
    // Must come before deserialize, so that the label's fields are read by the rules of the file's
    // version and not by the reader's default.
    reader.setFormatVersion(version);
    std::unique_ptr<Label> label = Label::deserialize(reader);
    if (!label)
        return kbx::kResultFailure;
    // The label keeps only the number of its label type, so one whose type is not found here
    // cannot be used and the file is refused.
    if (!findLabelType(label->labelTypeId)) {
        KBX_LOG_ERR(kOpenFailed, pathExtra(file), kLogBadLabelFile);
        return kbx::kResultBadFile;
    }
    out = std::move(label);
    return kbx::kResultOk;
}

// Labels saved for the user load their linked database or the copy in the archive; the other kinds
// get a new set based on the default database. databaseState is written only when a database is
// really in place, so otherwise the caller sees the None set by openLabel.
std::uint32_t LabelManager::loadLabelDatabase(Label& label, std::u16string_view labelFolder, bool makeCurrent,
                                              std::int32_t* databaseState,
                                              std::unique_ptr<DatabaseSet>* target) {
    const bool usesDatabase = labelUsesDatabase(label);
    if (label.saveKind != LabelSaveUser) {
        if (usesDatabase && makeCurrent) {
            DatabaseManager* manager = DatabaseManager::GetInstance();
            DatabaseSet* set = nullptr;
            // With a target the new set goes there and the manager's own set is left alone;
            // without one the manager's set is replaced.
            if (target) {
                manager->newDatabaseSetInto(nullptr, target);
                set = target->get();
            } else {
                manager->newDatabaseSet(nullptr);
                set = manager->getDatabase();
            }
            const Database* databaseTemplate = defaultDatabaseTemplate();
            if (databaseTemplate && set) {
                set->setDatabase(*databaseTemplate, 0);
                if (databaseState)
                    *databaseState = LabelDatabaseState::Linked;
            }
        }
        kbxlog::debug(u"Load Label File:Load Databese for Template:Completed");
        return kbx::kResultOk;
    }

    std::uint32_t result = kbx::kResultOk;
    if (usesDatabase) {
        DatabaseManager* manager = DatabaseManager::GetInstance();
        if (!manager) {
            KBX_LOG_ERR(kOpenFailed, u"", kLogNoDatabaseManager);
            return kbx::kResultNoDatabase;
        }
        // Here the target counts only when it already holds a set, unlike the template branch
        // above, which fills it. With an empty target the file is loaded into the manager's own
        // set.
        const bool intoTarget = target && *target;
        auto load = [&](const std::u16string& file) {
            return intoTarget ? manager->loadDatabaseFile(file.c_str(), target->get())
                              : manager->loadDatabase(file.c_str());
        };
        // Must make the same choice as load, or the checks below would look at a different set
        // from the one just filled.
        auto loadedSet = [&]() { return intoTarget ? target->get() : manager->getDatabase(); };

        const std::u16string archiveCopy = kbxpaths::join(labelFolder, kDatabaseCopyName);
        // The two states let the caller tell why the copy was taken: ArchiveCopy when the linked
        // file could not be used, NoLinkCopy when the label names no file at all.
        std::int32_t copyState = LabelDatabaseState::ArchiveCopy;
        bool useArchiveCopy = false;
        if (label.linkedDatabasePath.view().empty()) {
            KBX_LOG_ERR(kOpenFailed, u"", kLogNoLinkedDatabase);
            useArchiveCopy = true;
            copyState = LabelDatabaseState::NoLinkCopy;
        } else {
            std::u16string linked = label.linkedDatabasePath.str();
            // A link made on another computer may not exist here, so the same file name is tried
            // in the documents folder: D:\Data\Stock.kxdb becomes Database\Stock.kxdb under it. If
            // that folder is unknown, the original path is tried anyway, and its failure leads to
            // the archive copy.
            if (!kbxpaths::isFile(linked)) {
                std::u16string documents;
                if (getDocumentsFolder(documents))
                    linked =
                        kbxpaths::join(kbxpaths::join(documents, u"Database"), getLastPathComponent(linked));
            }
            const std::uint32_t loaded = load(linked);
            kbxlog::debug(u"Load Label File:Load Databese File cooperative Label:Completed");
            DatabaseSet* set = loaded == kbx::kResultOk ? loadedSet() : nullptr;
            if (loaded != kbx::kResultOk) {
                // A failed load is not yet a failed open: the copy gets its turn, and the label's
                // selected record is kept for it.
                useArchiveCopy = true;
            } else if (!set || set->databases.empty()) {
                // The file loaded but holds no database. Unlike after a failed load, the selected
                // record is set to -1 before the copy is used.
                label.selectedRecordIndex = -1;
                KBX_LOG_ERR(kOpenFailed, u"", kLogNoLinkedDatabase);
                kbxlog::debug(u"Load Label File:Get Databese File cooperative Label:Completed");
                useArchiveCopy = true;
            } else if (databaseState) {
                *databaseState = LabelDatabaseState::Linked;
            }
        }
        if (useArchiveCopy) {
            // This is the last resort, so its result becomes the result of the whole open.
            result = load(archiveCopy);
            if (result == kbx::kResultOk) {
                if (DatabaseSet* set = loadedSet())
                    set->filePath.reset();
                if (!intoTarget)
                    manager->setSaveNeeded(1);
                if (databaseState)
                    *databaseState = copyState;
            }
        }
        kbxlog::debug(u"Load Label File:Load Databese linked to Label:Completed");
    }
    kbxlog::debug(u"Load Label File:Load Databese for User Label:Completed");
    return result;
}

// Closes only labels that openLabel handed out beside the current one. The current label, a null
// pointer and an unknown label are all refused. The pointer is compared by address and not
// followed, so a label already closed is refused too, as long as its address is not in use again.
std::uint32_t LabelManager::closeLabel(Label** label) {
    kbxlog::debug(u"Close Label:Start");
    if (label && *label && *label != current_.get()) {
        const auto found =
            std::find_if(handedOut_.begin(), handedOut_.end(),
                         [&](const std::unique_ptr<Label>& held) { return held.get() == *label; });
        if (found != handedOut_.end()) {
            // Erasing the entry destroys the label, and the caller's pointer is cleared next so
            // that it cannot be used by mistake.
            handedOut_.erase(found);
            *label = nullptr;
            kbxlog::debug(u"Close Label:End");
            return kbx::kResultOk;
        }
    }
    KBX_LOG_ERR(kCloseFailed, u"", kLogCloseFailed);
    kbxlog::debug(u"Close Label:End");
    return kbx::kResultFailure;
}

// Keeps allocation failures from leaving as exceptions; the work is in save, whose temporary
// folder is already removed when the handler runs.
std::uint32_t LabelManager::saveLabel(const char16_t* path, bool overwrite, std::int32_t kind) {
    try {
        return save(viewOf(path), overwrite, kind);
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
        return kbx::kResultNoMemory;
    }
}

std::uint32_t LabelManager::saveLabelCopy(const char16_t* path, bool overwrite, std::int32_t kind) {
    // With no current label there is nothing to restore, and saveLabel logs and reports the
    // failure.
    if (!current_)
        return saveLabel(path, overwrite, kind);
    const OwnedWideString filePath = current_->filePath;
    const std::int32_t saveKind = current_->saveKind;
    const std::uint32_t result = saveLabel(path, overwrite, kind);
    // Saving sets path and kind on the label even when it fails later, so both are put back
    // whatever the result. The label then still belongs to its former file.
    current_->filePath = filePath;
    current_->saveKind = saveKind;
    return result;
}

// The steps depend on each other: staging folder, database copy, Label.bin, then the archive. Each
// runs only while result is still good, and the target is first touched by the pack step, so an
// earlier failure leaves an existing file as it was.
std::uint32_t LabelManager::save(std::u16string_view path, bool overwrite, std::int32_t kind) {
    kbxlog::debug(u"Save Label:Start");
    // Only the path passed in is tested. An empty path means saving to the label's own file, which
    // this check does not cover.
    if (kbxpaths::isFile(path) && !overwrite) {
        KBX_LOG_ERR(kSaveFailed, pathExtra(path), kLogTargetExists);
        return kbx::kResultTargetExists;
    }
    kbxlog::debug(u"Save Label:Check Existence of File:OK");
    if (!current_) {
        KBX_LOG_ERR(kSaveFailed, u"", kLogNoLabel);
        return kbx::kResultFailure;
    }
    kbxlog::debug(u"Save Label:Get Instance of Label kept on Label Manager:OK");
    Label& label = *current_;
    // The label takes the new path before anything is written and keeps it if the save fails;
    // saveLabelCopy exists for callers that do not want this.
    if (!path.empty())
        label.filePath = OwnedWideString(path);
    const std::u16string target = label.filePath.str();

    std::uint32_t result = kbx::kResultOk;
    // Each save stages in a folder of its own, so that nothing of an earlier, interrupted save (or of another
    // program's save) can end up in this archive.
    std::u16string workFolder;
    CallFolder stagingParent;
    std::u16string staging;
    if (!getTempWorkFolder(workFolder) || !stagingParent.create(workFolder)) {
        const DWORD error = GetLastError();
        KBX_LOG_ERR(kSaveFailed, pathExtra(workFolder), kLogNoWorkFolder);
        KBX_LOG_SYSERR(kSaveFailed, error);
        result = kbx::kResultFailure;
    } else {
        // The staged files go one level below the unique folder, so removing the parent clears
        // them all.
        staging = kbxpaths::join(stagingParent.path(), kLabelFolderName);
        if (!platform::createFolders(platform::toNativePath(staging))) {
            const DWORD error = platform::win32FromErrno(errno);
            KBX_LOG_ERR(kSaveFailed, pathExtra(staging), kLogNoWorkFolder);
            KBX_LOG_SYSERR(kSaveFailed, error);
            result = kbx::kResultFailure;
        }
    }

    const bool usesDatabase = labelUsesDatabase(label);
    // A template needs a database manager to exist but gets no database copy; only a user label
    // with linked fields carries one.
    if (result == kbx::kResultOk && ((kind == LabelSaveUser && usesDatabase) || kind == LabelSaveTemplate)) {
        DatabaseManager* manager = DatabaseManager::GetInstance();
        if (!manager) {
            KBX_LOG_ERR(kSaveFailed, u"", kLogNoDatabase);
            result = kbx::kResultNoDatabase;
        } else if (kind == LabelSaveUser) {
            DatabaseSet* set = manager->getDatabase();
            // labelUsesDatabase accepts a set without databases, so that case is caught here;
            // otherwise the archive would carry a copy with nothing in it.
            if (!set || set->databases.empty()) {
                KBX_LOG_ERR(kSaveFailed, u"", kLogNoDatabase);
                result = kbx::kResultNoDatabase;
            } else {
                const std::u16string copy = kbxpaths::join(staging, kDatabaseCopyName);
                // The selected record is passed along with the copy. The locals exist because the
                // call takes addresses.
                const std::int32_t record = label.selectedRecordIndex;
                const std::uint32_t flag = 1;
                result = manager->saveDatabaseToLabel(copy.c_str(), u"1.0.0", &record, &flag);
                kbxlog::debug(u"Save Label:Save Selected Record When Save User Label:Completed");
            }
        }
    }

    if (result == kbx::kResultOk) {
        // Set before Label.bin is written, because loadLabelDatabase chooses its branch by the
        // saveKind of the label it has read.
        label.saveKind = kind;
        result = writeLabelBin(label, kbxpaths::join(staging, kLabelBinName), kind);
    }
    if (result == kbx::kResultOk) {
        std::vector<std::pair<std::u16string, std::u16string>> typeMembers;
        // A missing label type file ends the save before the archive is begun. The comment's flag
        // reflects database use for every kind, templates included.
        result = labelTypeMembers(label, typeMembers)
                     ? packLabelFile(staging, std::move(typeMembers), target, archiveComment(usesDatabase))
                     : kbx::kResultFailure;
        kbxlog::debug(u"Save Label:Compress File:Completed");
    }
    kbxlog::debug(u"Save Label:End");
    return result;
}

// Saves the current label under a template name. The label itself is changed by this: it keeps the
// new name, and save leaves it with the template's path and kind.
std::uint32_t LabelManager::saveTemplate(const char16_t* name) {
    kbxlog::debug(u"Save Template:Start");
    if (!current_) {
        KBX_LOG_ERR(kSaveFailed, u"", kLogNoLabel);
        return kbx::kResultFailure;
    }
    const std::u16string templateName(viewOf(name));
    std::u16string target;
    // kResultTargetExists is the good answer here: a template of that name was found, and its file
    // is overwritten. Any other result leads to a new file.
    if (findTemplatePath(templateName, TemplateInfo::kLabelTemplate, target) != kbx::kResultTargetExists ||
        target.empty()) {
        std::u16string settings;
        if (!getAppDataFolder(settings)) {
            KBX_LOG_ERR(kSaveFailed, u"", kLogNoWorkFolder);
            return kbx::kResultFailure;
        }
        const std::u16string folder = kbxpaths::join(settings, u"Template");
        platform::createFolders(platform::toNativePath(folder));
        GUID id{};
        // The file is named by a new identifier and not by the template's name, so the name may
        // hold characters that a file name cannot.
        target = kbxpaths::join(folder, u"USER_" + guidToString(createGuid(id)) + u".kx");
    }
    Label& label = *current_;
    label.name = OwnedWideString(templateName);
    const OwnedWideString linked = label.linkedDatabasePath;
    // The template is written without a linked database, and the label gets its link back
    // afterwards, whether the save succeeded or not.
    label.linkedDatabasePath.reset();
    const std::uint32_t result = saveLabel(target.c_str(), true, LabelSaveTemplate);
    label.linkedDatabasePath = linked;
    // The list is touched only after a successful save, so it never gains an entry for a file that
    // was not written.
    if (result == kbx::kResultOk)
        rememberTemplate(templateName, target, label.templateText1.str());
    kbxlog::debug(u"Save Template:End");
    return result;
}

// Removes the file only: a label opened from it stays in memory, and the settings manager's
// template list is not changed.
std::uint32_t LabelManager::deleteLabelFile(const char16_t* path) {
    kbxlog::debug(u"Delete Label File:Start");
    kbxlog::debug(u"Check Existence of Label File:Call");
    const std::u16string_view file = viewOf(path);
    if (file.empty() || !kbxpaths::isFile(file)) {
        KBX_LOG_ERR(kDeleteFailed, pathExtra(file), kLogFileMissing);
        return kbx::kResultFileMissing;
    }
    kbxlog::debug(u"Delete Label File:Check Existence of File:OK");
    const std::filesystem::path native = platform::toNativePath(file);
    // Removes the name outright, without a way back. On failure errno is read at once, before
    // logging can change it.
    if (::unlink(native.c_str()) != 0) {
        const DWORD error = platform::win32FromErrno(errno);
        KBX_LOG_ERR(kDeleteFailed, pathExtra(file), kLogDeleteFailed);
        KBX_LOG_SYSERR(kDeleteFailed, error);
        return kbx::kResultDeleteFailed;
    }
    kbxlog::debug(u"Delete Label File:End");
    return kbx::kResultOk;
}
