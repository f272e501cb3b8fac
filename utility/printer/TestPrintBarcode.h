#pragma once
// The barcode kinds the Test Print page offers a model, their sample values, and the check a typed value
// must pass before its command is built.

#include <span>
#include <string>

struct ModelDefinition;

struct BarcodeSampleRow {
    int kind;
    const char16_t* sample;
    int nameId;
};

// The rows in the page's order: all 23 kinds (capability bit 0x04), without Aztec (bit 0x01), or the 15
// basic kinds.
std::span<const BarcodeSampleRow> BarcodeSampleTable(unsigned capabilityFlags);
// The capability byte of a model's function-set data.
unsigned BarcodeCapability(const ModelDefinition* model);

// 0 accepted, 20 the number of characters is wrong, 21 a character is not allowed for the kind.
int Check_BarcodeValue(int kind, const std::u16string& value);
