#pragma once
// A database manager for the settings tests: a "database file" is a text file whose content is the set's
// name; an empty file does not load. Every path it is asked to read is recorded.

#include "Models/core/Database/KbxDatabaseManager.h"
#include "SettingsTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace settingstest {

class FakeDatabases : public DatabaseManager {
public:
    explicit FakeDatabases(std::vector<std::u16string>* reads) : reads_(reads) {}
    std::uint32_t loadDatabaseFile(const char16_t* path, DatabaseSet* target) override {
        reads_->emplace_back(path);
        const std::string content = text(platform::toNativePath(path));
        if (content.empty() || !target)
            return 0x1200;
        target->name.assign(std::u16string(content.begin(), content.end()).c_str());
        return 0;
    }

private:
    std::vector<std::u16string>* reads_;
};

// Installs a FakeDatabases while it lives.
class ScopedFakeDatabases {
public:
    ScopedFakeDatabases() { DatabaseManager::setInstance(std::make_unique<FakeDatabases>(&reads)); }
    ~ScopedFakeDatabases() { DatabaseManager::destroyInstance(); }
    ScopedFakeDatabases(const ScopedFakeDatabases&) = delete;
    ScopedFakeDatabases& operator=(const ScopedFakeDatabases&) = delete;
    std::vector<std::u16string> reads;
};

} // namespace settingstest
