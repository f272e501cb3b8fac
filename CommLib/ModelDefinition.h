#pragma once
// What differs between printer models, as one constant table: the ModelList maps a printer driver name to
// its ModelDefinition (device record, option record, paper record). Everything that depends on the model
// (device-mode defaults and ranges, the printer utility's pages, memory switches) reads these records; no
// function switches on the model itself.
//
// Lists keep their closing entries, so each span's size is the count the records carry. Labels come in
// pairs: the Japanese one is shown when the user's interface language is 1041, else the English one. Where
// no Japanese text has been written yet, the pair carries the English text twice.

#include "platform/spooler/Spooler.h"
#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// A value list entry (stored 24 bytes: two label references and a 64-bit value).
struct ModelValueEntry {
    const char16_t* labelJp;
    const char16_t* labelEn;
    std::int64_t value;
};

// A character-table entry: 0xFFFF stands for "Specified Value" (read as -1 by the 16-bit device-mode
// fields). The short name is empty where the table has none.
struct CharTableEntry {
    const char16_t* labelJp;
    const char16_t* labelEn;
    std::int64_t value;
    const char16_t* shortName;
};

// Information item types other than status bits.
inline constexpr std::uint32_t kInfoItemText = 0x53;   // 'S'
inline constexpr std::uint32_t kInfoItemNumber = 0x48; // 'H'

// An information item. A status item's type is its status bit mask, its first text names the clear state
// and the second the set state; a text or number item's first text is the key and the second its unit
// text. A list ends with an item of type 0 and empty texts.
struct InfoItem {
    const char16_t* labelJp;
    const char16_t* labelEn;
    std::uint32_t type;
    const char16_t* firstText;  // at most 31 characters (stored in 32)
    const char16_t* secondText; // at most 31 characters (stored in 32)
    std::uint32_t flag;
};

// Information group kinds.
inline constexpr std::uint32_t kInfoGroupStatus = 1;
inline constexpr std::uint32_t kInfoGroupDevice = 2;
inline constexpr std::uint32_t kInfoGroupCounters = 3;

struct InfoGroup {
    const char16_t* labelJp;
    const char16_t* labelEn;
    std::span<const InfoItem> items; // the closing item included
    std::uint32_t kind;
};

// Memory-switch specification: low byte the kind, second byte the switch number minus 1, third byte the
// bit mask (choices) or the byte count (numbers).
inline constexpr std::uint32_t kMemorySwitchChoice = 0x44; // 'D'
inline constexpr std::uint32_t kMemorySwitchNumber = 0x4E; // 'N'

struct MemorySwitchEntry {
    std::uint64_t groupIndex; // position of the group name; 0xFF ends the table
    const char16_t* label;
    std::uint32_t specification;
    std::int32_t minimum;
    std::uint64_t maximum; // for a choice the number of options minus 1
    // A choice: maximum + 1 option texts in value order. A number: one text, the unit.
    std::span<const char16_t* const> texts;

    std::uint32_t kind() const { return specification & 0xFF; }
    std::uint32_t switchNumber() const { return ((specification >> 8) & 0xFF) + 1; }
    std::uint32_t maskOrBytes() const { return (specification >> 16) & 0xFF; }
};

// A paper entry of the driver's paper page; the id is one of the paper preset table's (OEMDevmode.h).
struct PaperEntry {
    std::int32_t value1;
    std::int32_t value2;
    std::int16_t paperId; // -1 closes the list
    const char16_t* name;
};

struct PaperWidthPair {
    std::int32_t paperWidthMm;
    std::int32_t printableWidthMm; // a zero pair closes the list
};

// Device capability flags.
inline constexpr BYTE kDeviceCutTiming = 0x01;
inline constexpr BYTE kDeviceMarkSensor = 0x02;
inline constexpr BYTE kDeviceDrawer = 0x04;
inline constexpr BYTE kDeviceBuzzer = 0x08;
inline constexpr BYTE kDeviceExternalBuzzer = 0x10;
inline constexpr BYTE kDeviceAltPaperNames = 0x40; // with kDeviceMarkSensor: the preset table's second name

// Fields marked "other" are read only by other parts of the system and carried as the model gives them.
struct DeviceRecord {
    std::span<const PaperWidthPair> paperWidths; // closing zero pair included
    BYTE other1;
    BYTE flags; // the paper features
    WORD other2;
    DWORD other3;
    std::int32_t minMarkAdjustment; // least mark position adjustment (device mode 0x01E)
    std::int32_t minEventFeed;      // least event paper feed; also the device mode's back-feed limit (0x726)
    std::int16_t startBackFeed;     // back feed at the start of a job (device mode 0x71E)
    BYTE modelValue1;               // copied into the device mode at 0x724
    const char16_t* otherText;
    BYTE modelValue2; // copied into the device mode at 0x728
    BYTE other4;
    WORD other5;
    DWORD other6;
    std::array<BYTE, 16> other7;
    std::span<const PaperWidthPair> otherWidths;
    DWORD other8;
    DWORD other9;
    std::array<BYTE, 8> other10;
    std::int16_t other11;
    WORD other12;
    std::array<BYTE, 12> other13;
    BYTE other14;
};

struct InformationRecord {
    std::span<const InfoGroup> groups; // the closing group (empty labels) included
    std::span<const InfoGroup> secondGroups;
    const char16_t* otherText1;
    const char16_t* otherText2;
};

struct MemorySwitchRecord {
    std::span<const char16_t* const> groupNames;
    std::span<const MemorySwitchEntry> entries; // the closing entry included
    DWORD other1;
    DWORD other2;
};

struct CharTableRecord {
    std::span<const CharTableEntry> internationalCharSets;
    std::span<const CharTableEntry> codePages;
};

// Barcode record flags.
inline constexpr BYTE kBarcodeDirection = 0x02; // the printer takes the barcode direction value

struct BarcodeRecord {
    BYTE flags;
    BYTE defaultModuleWidth1D;
    BYTE maxModuleSize2D;
    BYTE maxPdf417ModuleWidth;
    DWORD maxDataLength;
    std::array<BYTE, 24> other; // twenty zero bytes, 1D 6B, two zero bytes
};

struct HeadDivisionEntry {
    BYTE value;
    BYTE other;
};

// Option record feature flags.
inline constexpr DWORD kFeatureWatermark = 0x02;

struct OptionRecord {
    const InformationRecord* information;
    const MemorySwitchRecord* memorySwitches;
    const CharTableRecord* charTables;
    const BarcodeRecord* barcode;
    std::span<const HeadDivisionEntry> headDivisions;
    std::span<const ModelValueEntry> speeds;
    DWORD featureFlags; // DeviceFeatureFlags
    std::array<BYTE, 43> other;
};

struct PaperFormEntry {
    const char16_t* name;
    DWORD number;
};

struct PaperRecord {
    std::span<const PaperEntry> papers; // closing entry included
    std::span<const ModelValueEntry> paperValues;
    std::span<const ModelValueEntry> fitList;
    std::span<const PaperFormEntry> forms;
    DWORD other1;
    DWORD other2;
};

// The status picture of the utility's Information page: a state per value of one masked status byte.
struct StatusPicturePair {
    std::uint8_t state; // 0 to 4
    std::uint8_t match;
};
struct StatusPictureTable {
    std::int32_t enabled;    // 1: the picture is shown
    std::uint32_t errorMask; // status bits that force state 0
    std::uint8_t byteIndex;  // 0: the lowest byte of the status
    std::uint8_t byteMask;
    const StatusPicturePair* pairs;
    std::int32_t pairCount;
};

struct ModelDefinition {
    const DeviceRecord* device;
    const OptionRecord* option;
    const PaperRecord* paper;
    const StatusPictureTable* statusPicture = nullptr; // none for the models of the table
};

struct ModelListEntry {
    const char16_t* driverName;
    const ModelDefinition* definition;
    std::uint64_t reserved;
};

// The model table (one row: "DNL KBX576VQ").
std::span<const ModelListEntry> ModelList();

// The definition for a driver name (ASCII case ignored), or null.
const ModelDefinition* FindModelDefinition(std::u16string_view driverName);

// The definition of an open printer's driver, or null (the failure is logged).
const ModelDefinition* GetDevData(const platform::PrinterHandle* printer);
