#pragma once
// One memory switch setting in memory, built from a definition row, with its current value.

#include <cstdint>
#include <string>
#include <vector>

struct MemorySwitchItem {
    int groupIndex = 0;
    std::u16string name;
    std::int32_t value = 0; // 'D' the choice index, 'N' and 'H' the number
    std::u16string textValue;
    char type = 'D';
    std::uint8_t byteOffset = 0;
    std::uint8_t maskOrLength = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    int readOnly = 0;
    int administratorOnly = 0;
    int changed = 0;
    std::vector<std::u16string> valueNames;
    int hasExplicitValues = 0;
    std::vector<std::int32_t> explicitValues;

    // Shown but not editable for this user.
    bool locked(int isAdministrator) const {
        return readOnly == 1 || (administratorOnly == 1 && !isAdministrator);
    }
};
