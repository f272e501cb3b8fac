/*
 * Finds, loads, saves and deletes field-list templates stored as files in one folder. Listing,
 * lookup by stored name and bulk removal share one walk over the sorted file names, which reads
 * each file into a temporary set because the stored name is known only after loading. The two
 * default files are recognised by file name alone, skipped by that walk and refused by the
 * removal. A folder that cannot be listed gives an empty result, not an error.
 */
#include "Models/core/Database/KbxFieldListTemplates.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace fieldlist {
namespace {

constexpr char16_t kAllocFailed[] = u"[1005] Failed to Allocate Memory";

// The size test demands at least one character before the extension: "a.kxdb" (6) passes, ".kxdb"
// (5) does not. The comparison is exact, so "a.KXDB" is left out.
bool hasTemplateExtension(const std::string& name) {
    return name.size() > 5 && name.compare(name.size() - 5, 5, ".kxdb") == 0;
}

bool isDefaultName(const std::u16string& name) {
    return name == kGeneralFile || name == kAddressFile;
}

// The names of the folder's regular "*.kxdb" files, in name order (links to files count as files).
std::vector<std::u16string> templateFileNames(std::u16string_view folder) {
    std::vector<std::u16string> names;
    const fs::path native = platform::toNativePath(folder);
    std::error_code error;
    if (native.empty())
        return names;
    fs::directory_iterator it(native, error);
    if (error)
        return names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        const std::string name = it->path().filename().string();
        // An entry whose type cannot be read is skipped, not fatal; the next increment resets the
        // error code, so the walk goes on.
        if (!hasTemplateExtension(name) || !it->is_regular_file(error) || error)
            continue;
        std::u16string wide = platform::utf8ToUtf16(name);
        // A name that itself holds a backslash is dropped, because the paths built here use that
        // character as their separator and would split the name.
        if (wide.find(u'\\') == std::u16string::npos)
            names.push_back(std::move(wide));
    }
    // Directory order is unspecified; sorting makes "the first template of a name" the same file
    // on each call.
    std::sort(names.begin(), names.end());
    return names;
}

// The separator is added unconditionally, so the folder must come without a trailing backslash;
// removeUserTemplate compares against the same form.
std::u16string joined(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    path += u'\\';
    path += name;
    return path;
}

// Reads each user template in name order (examined sees every path first) and hands the ones that read to
// take, until it answers false.
void walkUserTemplates(DatabaseManager& manager, std::u16string_view folder,
                       const std::function<void(const std::u16string&)>& examined,
                       const std::function<bool(UserTemplate&&)>& take) {
    for (const std::u16string& name : templateFileNames(folder)) {
        if (isDefaultName(name))
            continue;
        std::u16string path = joined(folder, name);
        if (examined)
            examined(path);
        // One set per file, so nothing of one template leaks into the next; a failed allocation is
        // logged and costs only that file.
        std::unique_ptr<DatabaseSet> set(new (std::nothrow) DatabaseSet());
        if (!set) {
            KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
            continue;
        }
        // The order of the two tests matters: a file that fails to load never reaches take and
        // does not end the walk, only a false from take does.
        if (manager.loadDatabaseFile(path.c_str(), set.get()) == kbx::kResultOk &&
            !take(UserTemplate{std::move(path), set->name.str()}))
            return;
    }
}

} // namespace

// The output is written only on success; on failure it keeps its former value.
bool templateFolder(std::u16string& out) {
    std::u16string settings;
    if (!getAppDataFolder(settings) || settings.empty())
        return false;
    out = settings;
    out += u"\\Database";
    return true;
}

std::vector<UserTemplate> scanUserTemplates(DatabaseManager& manager, std::u16string_view folder,
                                            const std::function<void(const std::u16string&)>& examined) {
    std::vector<UserTemplate> out;
    walkUserTemplates(manager, folder, examined, [&](UserTemplate&& entry) {
        out.push_back(std::move(entry));
        return true;
    });
    return out;
}

// Counts by file name without loading, so unreadable templates count as well. Two defaults and 97
// user files make 99, which is where registerEnabled starts to refuse.
std::int32_t countTemplateFiles(std::u16string_view folder) {
    return static_cast<std::int32_t>(templateFileNames(folder).size());
}

bool defaultExists(std::u16string_view folder, const char16_t* fileName) {
    std::error_code error;
    const fs::path native = platform::toNativePath(joined(folder, fileName));
    return !native.empty() && fs::is_regular_file(native, error);
}

// Defaults are listed on their file's existence alone, while user templates must load to appear.
// Two user files with the same stored name give two entries with equal text.
std::vector<ChooseEntry> chooseList(DatabaseManager& manager, std::u16string_view folder,
                                    const std::u16string& generalText, const std::u16string& addressText) {
    std::vector<ChooseEntry> out;
    if (defaultExists(folder, kGeneralFile))
        out.push_back({ChooseEntry::General, generalText});
    if (defaultExists(folder, kAddressFile))
        out.push_back({ChooseEntry::Address, addressText});
    for (UserTemplate& entry : scanUserTemplates(manager, folder))
        out.push_back({ChooseEntry::User, std::move(entry.name)});
    return out;
}

bool applyChoice(DatabaseManager& manager, std::u16string_view folder, const ChooseEntry& entry,
                 const std::vector<std::u16string>& defaultFieldNames) {
    if (entry.kind == ChooseEntry::User) {
        // The entry carries only the stored name, so the path is looked up again; a template
        // deleted since the list was made gives an empty path and false.
        const std::u16string path = findUserTemplate(manager, folder, entry.text);
        return !path.empty() && manager.loadDatabase(path.c_str()) == kbx::kResultOk;
    }
    const std::u16string path =
        joined(folder, entry.kind == ChooseEntry::General ? kGeneralFile : kAddressFile);
    if (manager.loadDatabase(path.c_str()) != kbx::kResultOk)
        return false;
    DatabaseSet* set = manager.getDatabase();
    Database* database = set ? set->firstDatabase() : nullptr;
    if (database) {
        // Bounds the copy on both sides: 5 names replace fields 0 to 4 only, and 30 names stop at
        // the table's size. A loaded set without a database skips this and still counts as
        // success.
        const std::size_t n = std::min(defaultFieldNames.size(), kDatabaseFieldCount);
        for (std::size_t i = 0; i < n; ++i)
            database->table.fieldNames[i].assign(defaultFieldNames[i].c_str());
    }
    return true;
}

bool isValidTemplateName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    return std::none_of(name.begin(), name.end(), [](char16_t c) {
        return c == u'\\' || c == u'/' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
    });
}

bool registerEnabled(std::u16string_view name, std::int32_t fileCount) {
    return isValidTemplateName(name) && fileCount < kMaxTemplateFiles;
}

std::u16string findUserTemplate(DatabaseManager& manager, std::u16string_view folder,
                                std::u16string_view name,
                                const std::function<void(const std::u16string&)>& examined) {
    std::u16string found;
    // Answering false at the first match ends the walk, so later files are neither examined nor
    // read.
    walkUserTemplates(manager, folder, examined, [&](UserTemplate&& entry) {
        if (entry.name != name)
            return true;
        found = std::move(entry.path);
        return false;
    });
    return found;
}

bool removeUserTemplate(std::u16string_view folder, const std::u16string& path) {
    const std::size_t slash = path.rfind(u'\\');
    // The text before the last backslash must equal the folder exactly, so a file in a sub-folder
    // is refused: for folder "C:\S\Database", the path "C:\S\Database\x\a.kxdb" yields
    // "C:\S\Database\x".
    if (slash == std::u16string::npos || std::u16string_view(path).substr(0, slash) != folder)
        return false;
    if (isDefaultName(path.substr(slash + 1)))
        return false;
    std::error_code error;
    const fs::path native = platform::toNativePath(path);
    // fs::remove answers false without an error when the file is already gone, so a missing file
    // counts as not removed.
    return !native.empty() && fs::remove(native, error) && !error;
}

std::int32_t removeTemplatesNamed(DatabaseManager& manager, std::u16string_view folder,
                                  std::u16string_view name) {
    std::int32_t removed = 0;
    // The scan is complete before the first deletion, so the folder does not change under a
    // running directory iterator. Files that fail to delete are passed over and not counted.
    for (const UserTemplate& entry : scanUserTemplates(manager, folder))
        if (entry.name == name && removeUserTemplate(folder, entry.path))
            ++removed;
    return removed;
}

std::uint32_t registerTemplate(DatabaseManager& manager, std::u16string_view name) {
    if (!isValidTemplateName(name))
        return kbx::kResultBadArgument;
    // A string_view need not end in a null character; the copy supplies one for the pointer passed
    // on.
    const std::u16string text(name);
    return manager.saveDatabaseTemplate(text.c_str());
}

} // namespace fieldlist
