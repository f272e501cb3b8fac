#pragma once
// The per-printer profile of the utility: the model's item groups with labels in the user's language, the
// automatic status read through the first group, a status history, and the per-user registry key under
// which the pages remember their folders (one open key at a time, CMyRegistory).

#include "MemorySwitchItem.h"

#include "platform/registry/Registry.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct ModelDefinition;
struct MemorySwitchDefinition;

class CMyRegistory {
public:
    CMyRegistory() = default;
    virtual ~CMyRegistory();
    CMyRegistory(const CMyRegistory&) = delete;
    CMyRegistory& operator=(const CMyRegistory&) = delete;

    // 0 open (the lock then stays held until Close), 1 failed. Creates the key when it is missing.
    int Open(platform::RegistryHive root, const std::u16string& subKey, DWORD access);
    int Close();
    int QueryValue(const std::u16string& name, void* buffer, DWORD size);
    platform::RegistryKey& key() { return key_; }

private:
    platform::RegistryKey key_;
    std::recursive_mutex lock_;
    bool held_ = false;
};

struct ProfileItem {
    std::u16string label;
    std::u16string labelEn;
    int state = 0; // 1 set, 0 clear, -1 unknown
    std::u16string value;
    std::uint32_t mask = 0;
    std::uint32_t format = 0; // 'H' or 'S' for information items
    std::u16string textClear;
    std::u16string textSet;
    std::u16string commandKey;
    std::u16string unit;
    int blocksPrinting = 0;
};

struct ProfileGroup {
    std::u16string name;
    int index = 0;
    std::vector<ProfileItem> items;
};

struct StatusHistoryEntry {
    std::uint32_t status = 0;
    std::uint16_t hour = 0, minute = 0, second = 0, millisecond = 0;
    std::u16string text;
};

class CMyProfile {
public:
    static constexpr std::size_t kHistoryLimit = 100;

    int Load_ModelDefinition(const ModelDefinition* model);
    int Update_StatusInfo(std::uint32_t status);
    int Entry_StatusHistory(std::uint32_t status);
    void Set_RegBaseKey(platform::RegistryHive root, const std::u16string& subKey);
    // 0 written / read, 1 failed (the text is then empty).
    int SetRegString(const std::u16string& name, const std::u16string& text);
    int GetRegString(const std::u16string& name, std::u16string& text);

    const std::vector<ProfileGroup>& groups() const { return groups_; }
    std::vector<ProfileGroup>& groups() { return groups_; }
    const std::deque<StatusHistoryEntry>& history() const { return history_; }
    void clearHistory() { history_.clear(); }
    const std::u16string& baseSubKey() const { return baseSubKey_; }

    // The memory switch items of a definition: 0 or 119 (after a plain message box).
    int Set_DispSW(const MemorySwitchDefinition& definition);
    // Values from switch data; source 0 the printer, 1 a file. adjusted gets the names of the items whose
    // values were moved into their range ("a, b"), at most capacity - 1 characters.
    int LoadValue_FromDipData(const std::uint8_t* data, std::size_t size, int isAdministrator, int source,
                              std::u16string& adjusted, std::size_t capacity);
    // The items' values into a block of the definition's switch-data size, in place.
    int Convert_SW_ValData_To_CmdData(const MemorySwitchDefinition& definition, std::uint8_t* data);
    std::vector<MemorySwitchItem> memorySwitchItems;
    std::vector<std::u16string> memorySwitchGroups;

private:
    CMyRegistory registry_;
    platform::RegistryHive root_ = platform::RegistryHive::CurrentUser;
    std::u16string baseSubKey_;
    std::vector<ProfileGroup> groups_;
    std::deque<StatusHistoryEntry> history_;
};
