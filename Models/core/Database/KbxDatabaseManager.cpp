#include "Models/core/Database/KbxDatabaseManager.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"

#include <new>

namespace {
std::unique_ptr<DatabaseSet> makeSet(const char16_t* name) {
    std::unique_ptr<DatabaseSet> set(new (std::nothrow) DatabaseSet());
    if (set && name)
        set->name.assign(name);
    return set;
}

// The one manager, made and used on the user-interface thread only.
std::unique_ptr<DatabaseManager>& instanceSlot() {
    static std::unique_ptr<DatabaseManager> instance;
    return instance;
}
} // namespace

DatabaseManager::DatabaseManager() = default;
DatabaseManager::~DatabaseManager() = default;

DatabaseManager* DatabaseManager::GetInstance() {
    auto& slot = instanceSlot();
    if (!slot) {
        kbxlog::debug(u"Constructor of Database Manager: Call");
        slot.reset(new (std::nothrow) DatabaseManager());
    }
    return slot.get();
}

void DatabaseManager::setInstance(std::unique_ptr<DatabaseManager> manager) {
    instanceSlot() = std::move(manager);
}

DatabaseSet* DatabaseManager::getDatabase() {
    if (!current_)
        current_.reset(new (std::nothrow) DatabaseSet());
    return current_.get();
}

std::uint32_t DatabaseManager::saveDatabaseToLabel(const char16_t*, const char16_t*, const std::int32_t*,
                                                   const std::uint32_t*) {
    return kbx::kResultFailure;
}

std::uint32_t DatabaseManager::loadDatabase(const char16_t*) {
    return kbx::kResultFailure;
}

std::uint32_t DatabaseManager::loadDatabaseFile(const char16_t*, DatabaseSet*) {
    return kbx::kResultFailure;
}

std::uint32_t DatabaseManager::newDatabaseSet(const char16_t* name) {
    kbxlog::debug(u"Create Database Object: Start");
    current_.reset();
    current_ = makeSet(name);
    kbxlog::debug(u"Set Judgment of Necessity about Save of Database: Call");
    saveNeeded = 0;
    kbxlog::debug(u"Create Database Object: End");
    return current_ ? kbx::kResultOk : kbx::kResultNoMemory;
}

std::uint32_t DatabaseManager::newDatabaseSetInto(const char16_t* name, std::unique_ptr<DatabaseSet>* out) {
    if (!out)
        return kbx::kResultBadArgument;
    kbxlog::debug(u"Create Database Object: Start");
    *out = makeSet(name);
    kbxlog::debug(u"Create Database Object: End");
    return *out ? kbx::kResultOk : kbx::kResultNoMemory;
}
