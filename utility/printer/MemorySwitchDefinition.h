#pragma once
// What a memory switch block holds, as the Memory Switch page reads it: the group names (the page's tabs)
// and one row per setting with its place in the block. The printer's definition comes from its model; the
// display unit's is built in.

#include <cstdint>
#include <string>
#include <vector>

struct ModelDefinition;

struct MemorySwitchRow {
    std::uint8_t groupIndex = 0xFF; // 0xFF ends the table
    std::u16string name;
    char type = 'D'; // 'D' choice, 'N' decimal, 'H' hexadecimal, 'S' text
    std::uint8_t byteOffset = 0;
    std::uint8_t maskOrLength = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t readOnly = 0;
    std::int32_t administratorOnly = 0;
    // Choices (a name, or a name, a TAB and its value: "x03" or decimal), or for numbers the unit first.
    std::vector<std::u16string> valueNames;
};

struct MemorySwitchDefinition {
    std::vector<std::u16string> groupNames;
    std::vector<MemorySwitchRow> rows; // the end row included
    std::uint32_t rowCount = 0;
    std::uint32_t defaultDataSize = 0;
    std::uint32_t switchDataSize = 0;
};

// The printer's definition from its model (empty when the model has none).
MemorySwitchDefinition PrinterMemorySwitches(const ModelDefinition* model);
// The display unit's 16 switch bytes.
const MemorySwitchDefinition& DisplayUnitMemorySwitches();
// The definition the page of a mode works on (1: the display unit).
MemorySwitchDefinition MemorySwitchesOfMode(const ModelDefinition* model, int mode);
