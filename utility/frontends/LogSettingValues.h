#pragma once
// The shared log settings as the log setting program shows them: the LogLevelPos bits and the LogLifeDays
// value read into a few switches, and written back from them.

#include "platform/win32/Win32Types.h"

#include <array>

struct LogSettingValues {
    bool enabled = false;
    int lifeChoice = 0; // 0..4: 1, 3, 10, 30, 90 days
    bool error = true;
    bool warning = true;
    bool information = true;
    bool debug = false;

    friend bool operator==(const LogSettingValues&, const LogSettingValues&) = default;
};

inline constexpr std::array<DWORD, 5> kLifeDayChoices = {1, 3, 10, 30, 90};

// The switches of a LogLevelPos value (the life-day choice is left as it is).
void applyLogLevelPos(LogSettingValues& settings, DWORD levelPos);
// The life-day choice that shows a LogLifeDays value.
int lifeChoiceOfDays(DWORD days);
// What Apply writes: the level bits (information adds both dump kinds; trace and the V level are never
// written) and the days of the choice (1 for a choice out of range).
DWORD logLevelPosOf(const LogSettingValues& settings);
DWORD lifeDaysOf(int choice);

// The settings stored in the registry, the defaults where the key or a value cannot be read.
LogSettingValues readLogSettings();
