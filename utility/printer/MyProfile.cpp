// Builds the profile's groups from a model's tables, sets the first group's states from a printer
// status word, keeps a bounded status history and stores texts in the registry.
// Load_ModelDefinition has to run before Update_StatusInfo, which does nothing without groups, and
// Set_RegBaseKey chooses the key that both text methods open. CMyRegistory ties its one key to a
// lock: a successful Open keeps both until Close, so the text methods pair the two on the same
// thread.
#define KBX_LOG_SOURCE ".\\utility\\printer\\MyProfile.cpp"
#include "MyProfile.h"

#include "UtlLog.h"

#include "CommLib/ModelDefinition.h"
#include "CommLib/WideFormat.h"

#include "MyUtil.h"

#include <chrono>
#include <ctime>

namespace {

constexpr std::size_t kMaxSubKey = 260;

// A null pointer in the model's tables becomes an empty text, so the callers need no check of
// their own.
std::u16string text(const char16_t* s) {
    return s ? std::u16string(s) : std::u16string();
}

} // namespace

CMyRegistory::~CMyRegistory() {
    if (held_)
        Close();
}

int CMyRegistory::Open(platform::RegistryHive root, const std::u16string& subKey, DWORD /*access*/) {
    lock_.lock();
    // A second Open on the same thread gets through because the mutex is recursive. It closes the
    // old key and gives back the old lock level, so one level is left for the single unlock in
    // Close.
    if (held_) {
        key_.close();
        held_ = false;
        lock_.unlock();
    }
    if (platform::RegistryKey::open(root, subKey, key_) != ERROR_SUCCESS &&
        platform::RegistryKey::create(root, subKey, key_) != ERROR_SUCCESS) {
        // On failure the lock is given back here, and the caller must not count on a key or call
        // Close for it.
        key_ = {};
        lock_.unlock();
        return 1;
    }
    held_ = true;
    return 0;
}

int CMyRegistory::Close() {
    if (held_) {
        key_.close();
        held_ = false;
        lock_.unlock();
    }
    return 0;
}

int CMyRegistory::QueryValue(const std::u16string& name, void* buffer, DWORD size) {
    // size is the method's own copy, so the caller does not learn how many bytes were read.
    return key_.queryValueInto(name, nullptr, buffer, &size) == ERROR_SUCCESS ? 0 : 1;
}

int CMyProfile::Load_ModelDefinition(const ModelDefinition* model) {
    groups_.clear();
    if (!model || !model->option || !model->option->information)
        return 0;
    const bool japanese = GetUserDefaultUILanguage() == 1041;
    const auto& rows = model->option->information->groups;
    // The last group row is left out: a table of four rows gives three groups.
    for (std::size_t g = 0; g + 1 < rows.size(); ++g) {
        ProfileGroup group;
        group.name = text(japanese ? rows[g].labelJp : rows[g].labelEn);
        group.index = static_cast<int>(g);
        for (const InfoItem& d : rows[g].items) {
            // The table's closing row is empty, not null.
            if (!d.labelJp || (d.type == 0 && !*d.labelJp && (!d.labelEn || !*d.labelEn)))
                break;
            ProfileItem item;
            item.label = text(japanese ? d.labelJp : d.labelEn);
            item.labelEn = text(d.labelEn);
            // Information items keep mask 0 and take the two texts as command key and unit; for
            // the others the type field itself is the status bit mask.
            if (d.type == kInfoItemText || d.type == kInfoItemNumber) {
                item.format = d.type;
                item.commandKey = text(d.firstText);
                item.unit = text(d.secondText);
            } else {
                item.mask = d.type;
                item.textClear = text(d.firstText);
                item.textSet = text(d.secondText);
            }
            item.blocksPrinting = static_cast<int>(d.flag);
            group.items.push_back(std::move(item));
        }
        groups_.push_back(std::move(group));
    }
    return 0;
}

int CMyProfile::Update_StatusInfo(std::uint32_t status) {
    if (groups_.empty())
        return 0;
    for (ProfileItem& item : groups_.front().items) {
        // A status of 0 means that nothing is known, not that every bit is clear. Otherwise the
        // mask decides: status 0x28 sets an item with mask 0x20 and clears one with mask 0x10.
        if (status == 0) {
            item.state = -1;
            item.value = u"-";
        } else if (status & item.mask) {
            item.state = 1;
            item.value = item.textSet;
        } else {
            item.state = 0;
            item.value = item.textClear;
        }
    }
    return 0;
}

int CMyProfile::Entry_StatusHistory(std::uint32_t status) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&t, &local);
    StatusHistoryEntry e;
    e.status = status;
    e.hour = static_cast<std::uint16_t>(local.tm_hour);
    e.minute = static_cast<std::uint16_t>(local.tm_min);
    e.second = static_cast<std::uint16_t>(local.tm_sec);
    e.millisecond =
        static_cast<std::uint16_t>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::u16string time;
    FormatWide(time, u"%02d.%02d.%02d.%03d", e.hour, e.minute, e.second, e.millisecond);
    FormatWide(e.text, u"[%s] 0x%08x", time.c_str(), status);
    // The oldest entry goes before the new one is added, so the history holds at most
    // kHistoryLimit entries.
    if (history_.size() >= kHistoryLimit)
        history_.pop_front();
    history_.push_back(std::move(e));
    return 0;
}

void CMyProfile::Set_RegBaseKey(platform::RegistryHive /*root*/, const std::u16string& subKey) {
    // The root argument is not used; the key is under the current user whatever the caller passes.
    root_ = platform::RegistryHive::CurrentUser;
    // 259 characters is the longest key that is kept.
    if (subKey.size() < kMaxSubKey) {
        baseSubKey_ = subKey;
    } else {
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
        baseSubKey_.clear();
    }
}

int CMyProfile::SetRegString(const std::u16string& name, const std::u16string& value) {
    if (registry_.Open(root_, baseSubKey_, 0x20006) != 0)
        return 1;
    const DWORD r = registry_.key().setString(name, value);
    // Closed before the result is looked at, so a failed write gives the lock back too.
    registry_.Close();
    return r == ERROR_SUCCESS ? 0 : 1;
}

int CMyProfile::GetRegString(const std::u16string& name, std::u16string& value) {
    value.clear();
    if (registry_.Open(root_, baseSubKey_, 0x20019) != 0)
        return 1;
    DWORD size = 0;
    int result = 1;
    // The first query has no buffer and asks for the size in bytes. Results other than "not found"
    // go on to the second read, which decides success.
    if (registry_.key().queryValueInto(name, nullptr, nullptr, &size) != ERROR_FILE_NOT_FOUND) {
        // Sizes are in bytes and a character takes two: 10 bytes give 5 characters plus a spare
        // zero. The text ends at the first zero, so a stored terminator does not get into it.
        std::vector<char16_t> buffer(size / 2 + 1, 0);
        if (registry_.QueryValue(name, buffer.data(), size) == 0) {
            std::u16string_view read(buffer.data(), size / 2);
            value = read.substr(0, read.find(u'\0'));
            result = 0;
        }
    }
    registry_.Close();
    return result;
}
