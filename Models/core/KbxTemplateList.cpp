#include "Models/core/KbxTemplateList.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "platform/paths/KnownFolders.h"

#include <sys/stat.h>

namespace {

constexpr const char16_t* kReadTemplateFailed = u"[3010] Failed to Read Template";
constexpr std::uint32_t kLogNoManager = 0x20001060;

// The database manager's template save looks its target up here, in the field list read afresh.
bool findFieldListTemplate(const std::u16string& name, std::u16string& path) {
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings)
        return false;
    settings->renewFieldList();
    return findTemplatePath(name, TemplateInfo::kFieldList, path) == kbx::kResultTargetExists;
}
[[maybe_unused]] const bool g_fieldListLookupInstalled =
    (DatabaseManager::setFieldListLookup(&findFieldListTemplate), true);

} // namespace

std::uint32_t TemplateInfo::read(const std::u16string& filePath, const std::uint32_t& fileKind) {
    name.clear();
    path.clear();
    text.clear();
    modificationTime = 0;
    kind = kLabelTemplate;
    if (filePath.empty() || (fileKind != kFieldList && fileKind != kLabelTemplate)) {
        KBX_LOG_ERR(kReadTemplateFailed, u"", 0x20001040);
        return kbx::kResultBadArgument;
    }
    const auto native = platform::toNativePath(filePath);
    struct stat st {};
    if (native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        kbxlog::debug(u"File Path = " + filePath);
        KBX_LOG_ERR(kReadTemplateFailed, u"", 0x20003101);
        return kbx::kResultFileMissing;
    }
    if (fileKind == kFieldList) {
        DatabaseManager* databases = DatabaseManager::GetInstance();
        if (!databases) {
            KBX_LOG_ERR(kReadTemplateFailed, u"", kLogNoManager);
            return kbx::kResultFailure;
        }
        // An unreadable field list is still listed, with an empty name.
        std::unique_ptr<DatabaseSet> set;
        if (databases->newDatabaseSetInto(nullptr, &set) == kbx::kResultOk && set &&
            databases->loadDatabaseFile(filePath.c_str(), set.get()) == kbx::kResultOk && !set->name.isNull())
            name = set->name.str();
    } else {
        LabelManager* labels = LabelManager::GetInstance();
        if (!labels) {
            KBX_LOG_ERR(kReadTemplateFailed, u"", kLogNoManager);
            return kbx::kResultFailure;
        }
        // Opened without making it current: the label being edited and its counters stay as they are.
        Label* label = labels->openLabel(filePath.c_str(), false, nullptr, nullptr);
        if (!label) {
            KBX_LOG_ERR(kReadTemplateFailed, u"File Path = " + filePath, 0x20003103);
            return kbx::kResultBadFile;
        }
        name = label->name.str();
        text = label->templateText1.str();
        labels->closeLabel(&label);
    }
    path = filePath;
    struct stat now {};
    modificationTime = ::stat(native.c_str(), &now) == 0 ? static_cast<std::int64_t>(now.st_mtime) : 0;
    kind = fileKind;
    return kbx::kResultOk;
}

void sortTemplateList(std::vector<TemplateInfo>& list) {
    std::vector<TemplateInfo> sorted;
    sorted.reserve(list.size());
    for (auto& entry : list) {
        auto at = sorted.begin();
        while (at != sorted.end() && !(at->name > entry.name))
            ++at;
        sorted.insert(at, std::move(entry));
    }
    list = std::move(sorted);
}

std::uint32_t findTemplatePath(const std::u16string& name, const std::uint32_t& kind,
                               std::u16string& outPath) {
    AppSettingManager* manager = AppSettingManager::GetInstance();
    if (!manager)
        return kbx::kResultFailure;
    std::vector<TemplateInfo>* list = nullptr;
    if (kind == TemplateInfo::kLabelTemplate) {
        kbxlog::debug(u"Get Template List:Start");
        if (manager->templateList.empty())
            manager->renewTemplateList();
        list = &manager->templateList;
    } else if (kind == TemplateInfo::kFieldList) {
        kbxlog::debug(u"Get Databese Field List:Start");
        if (manager->fieldListTemplateList.empty())
            manager->renewFieldList();
        list = &manager->fieldListTemplateList;
    } else {
        return kbx::kResultFailure;
    }
    std::uint32_t result = kbx::kResultFileMissing;
    outPath.clear();
    for (const auto& entry : *list) {
        if (entry.name == name) {
            outPath = entry.path;
            result = kbx::kResultTargetExists;
            break;
        }
    }
    kbxlog::debug(kind == TemplateInfo::kLabelTemplate ? u"Get Template List:End"
                                                       : u"Get Databese Field List:End");
    return result;
}
