/*
 * Converts between the registry's log level bits and life days and the switches of
 * LogSettingValues. readLogSettings starts from the defaults and replaces what it can read,
 * through applyLogLevelPos and lifeChoiceOfDays. logLevelPosOf and lifeDaysOf go the other way and
 * leave the writing to their caller.
 */
#include "LogSettingValues.h"

#include "CommLib/Log.h"
#include "platform/registry/Registry.h"

namespace {

// Inverted: the set bit means off, so a stored 0 reads as enabled with all four levels clear.
constexpr DWORD kLoggingOff = 0x80000000;
constexpr DWORD kError = 0x2;
constexpr DWORD kWarning = 0x4;
constexpr DWORD kInformation = 0x10;
// Reading tests 0x10 alone, so a stored 0x16 comes back from logLevelPosOf as 0x3016.
constexpr DWORD kInformationAndDumps = 0x3010;
constexpr DWORD kDebug = 0x80;

} // namespace

void applyLogLevelPos(LogSettingValues& settings, DWORD levelPos) {
    settings.enabled = (levelPos & kLoggingOff) == 0;
    settings.error = (levelPos & kError) != 0;
    settings.warning = (levelPos & kWarning) != 0;
    settings.information = (levelPos & kInformation) != 0;
    settings.debug = (levelPos & kDebug) != 0;
}

// Rounds up to the next choice: 5 days give choice 2 (10 days), and 365 give the last, 90.
int lifeChoiceOfDays(DWORD days) {
    if (days > 30)
        return 4;
    if (days > 10)
        return 3;
    if (days > 3)
        return 2;
    if (days > 1)
        return 1;
    return 0;
}

DWORD logLevelPosOf(const LogSettingValues& settings) {
    DWORD v = settings.enabled ? 0 : kLoggingOff;
    if (settings.error)
        v |= kError;
    if (settings.warning)
        v |= kWarning;
    if (settings.information)
        v |= kInformationAndDumps;
    if (settings.debug)
        v |= kDebug;
    return v;
}

DWORD lifeDaysOf(int choice) {
    return choice >= 0 && choice < static_cast<int>(kLifeDayChoices.size())
               ? kLifeDayChoices[static_cast<std::size_t>(choice)]
               : 1;
}

LogSettingValues readLogSettings() {
    LogSettingValues settings;
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, kLogSettingsKey, key) !=
        ERROR_SUCCESS)
        return settings;
    DWORD value = 0;
    if (key.queryDword(u"LogLevelPos", value) == ERROR_SUCCESS)
        applyLogLevelPos(settings, value);
    if (key.queryDword(u"LogLifeDays", value) == ERROR_SUCCESS)
        settings.lifeChoice = lifeChoiceOfDays(value);
    return settings;
}
