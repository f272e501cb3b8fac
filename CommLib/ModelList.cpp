// The model table: one constant definition per printer model, and the list that maps driver names to them.

#include "ModelDefinition.h"

#include <iterator>

namespace {

// ---- KBX576VQ -------------------------------------------------------------------------------------------

constexpr PaperWidthPair kPaperWidths[] = {{58, 54}, {40, 36}, {0, 0}};
constexpr PaperWidthPair kOtherWidths[] = {{112, 104}, {58, 48}, {0, 0}};

constexpr DeviceRecord kDevice = {
    .paperWidths = kPaperWidths,
    .other1 = 40,
    .flags = kDeviceCutTiming | kDeviceMarkSensor | kDeviceDrawer | kDeviceExternalBuzzer, // 0x17
    .other2 = 0,
    .other3 = 0x100000,
    .minMarkAdjustment = -68,
    .minEventFeed = -68,
    .startBackFeed = -68,
    .modelValue1 = 0,
    .otherText = u"",
    .modelValue2 = 5,
    .other4 = 0,
    .other5 = 1,
    .other6 = 32,
    .other7 = {},
    .otherWidths = kOtherWidths,
    .other8 = 0x4300,
    .other9 = 1000000,
    .other10 = {},
    .other11 = -1,
    .other12 = 1,
    .other13 = {},
    .other14 = 0xFF,
};

#define LABEL(text) u##text, u##text

// Printer status bits: label, bit, clear and set state texts, flag.
constexpr InfoItem kStatusItems[] = {
    {LABEL("Voltage error"), 0x1, u"No", u"Yes", 1},
    {LABEL("Hardware error"), 0x2, u"No", u"Yes", 1},
    {LABEL("Head temperature error"), 0x4, u"No", u"Yes", 1},
    {LABEL("Cutter error"), 0x8, u"No", u"Yes", 1},
    {LABEL("Out-of-paper error"), 0x10, u"No", u"Yes", 1},
    {LABEL("Paper jam error while detecting mark"), 0x40, u"No", u"Yes", 1},
    {LABEL("Cover open error"), 0x80, u"No", u"Yes", 1},
    {LABEL("FEED switch status"), 0x100, u"Off", u"On", 1},
    {LABEL("Paper feed status"), 0x400, u"Stop", u"Operating", 0},
    {LABEL("Return-waiting status"), 0x800, u"No", u"Yes", 1},
    {LABEL("Taken sensor status"), 0x2000, u"Paper removed", u"Paper removal waiting", 1},
    {LABEL("Drawer switch input status"), 0x8000, u"Low", u"High", 0},
    {LABEL("Rewriting FLASH memory"), 0x10000, u"No", u"Yes", 1},
    {u"", u"", 0, u"", u"", 0},
};

constexpr InfoItem kHardwareItems[] = {
    {LABEL("F/W Version(main)"), kInfoItemText, u"FW_MAIN_VERION", u"", 0},
    {LABEL("F/W Version(boot)"), kInfoItemText, u"FW_BOOT_VERION", u"", 0},
    {LABEL("Model name"), kInfoItemText, u"MODEL_NAME", u"", 0},
    {u"", u"", 0, u"", u"", 0},
};

constexpr InfoItem kCounterItems[] = {
    {LABEL("Number of paper feed lines"), kInfoItemNumber, u"MAIT_CNT_LINE_FEED", u"00 dot-lines", 0},
    {LABEL("Number of thermal head activation times"), kInfoItemNumber, u"MAIT_CNT_HEAD_TIMES",
     u"00 dot-lines", 0},
    {LABEL("Number of autocutter drive times"), kInfoItemNumber, u"MAIT_CNT_CUT_TIMES", u" times", 0},
    {LABEL("Drive time of printer"), kInfoItemNumber, u"MAIT_CNT_PRODUCT_TIMES", u" minutes", 0},
    {LABEL("Number of paper feed lines (integrated)"), kInfoItemNumber, u"MAIT_CNT_LINE_FEED_I",
     u"00 dot-lines", 0},
    {LABEL("Number of thermal head activation times (integrated)"), kInfoItemNumber, u"MAIT_CNT_HEAD_TIMES_I",
     u"00 dot-lines", 0},
    {LABEL("Number of autocutter drive times (integrated)"), kInfoItemNumber, u"MAIT_CNT_CUT_TIMES_I",
     u" times", 0},
    {LABEL("Drive time of printer (integrated)"), kInfoItemNumber, u"MAIT_CNT_PRODUCT_TIMES_I", u" minutes",
     0},
    {u"", u"", 0, u"", u"", 0},
};

constexpr InfoGroup kInfoGroups[] = {
    {LABEL("Printer Status"), kStatusItems, kInfoGroupStatus},
    {LABEL("Hardware"), kHardwareItems, kInfoGroupDevice},
    {LABEL("Maintenance Counter"), kCounterItems, kInfoGroupCounters},
    {u"", u"", {}, 0},
};

constexpr InfoItem kDeviceIdItems[] = {
    {LABEL("Device ID"), kInfoItemNumber, u"DEVICE_ID", u"", 0},
    {LABEL("Type ID"), kInfoItemNumber, u"TYPE_ID", u"", 0},
    {LABEL("ROM version ID"), kInfoItemNumber, u"ROM_VERION_ID", u"", 0},
    {LABEL("Manufacturer"), kInfoItemText, u"VENDOR_NAME", u"", 0},
    {LABEL("F/W checksum(boot)"), kInfoItemNumber, u"FW_BOOT_CHECKSUM", u"", 0},
    {LABEL("F/W checksum(main)"), kInfoItemNumber, u"FW_MAIN_CHECKSUM", u"", 0},
    {LABEL("F/W checksum(main + boot)"), kInfoItemNumber, u"FW_MAIN_BOOT_CHECKSUM", u"", 0},
    {u"", u"", kInfoItemNumber, u"FUNCTION_SET_RESP", u"", 0},
    {u"", u"", kInfoItemNumber, u"FUNCTION_SET_RESP_DEF", u"", 0},
    {u"", u"", kInfoItemNumber, u"REMAIN_NV_MEMORY_CAP", u"", 0},
    {u"", u"", kInfoItemNumber, u"REMAIN_USER_MEMORY_CAP", u"", 0},
    {u"", u"", kInfoItemNumber, u"REMAIN_USER_MEMORY_CAP_DEFRAG", u"", 0},
    {u"", u"", kInfoItemNumber, u"REMAIN_NV_MEMORY_CAP", u"", 0},
    {u"", u"", kInfoItemNumber, u"EXT_RAM_MEMORY_CAP", u"", 0},
    {u"", u"", 0, u"", u"", 0},
};

constexpr InfoGroup kSecondInfoGroups[] = {
    {LABEL("Hardware"), kDeviceIdItems, kInfoGroupDevice},
    {u"", u"", {}, 0},
};

constexpr InformationRecord kInformation = {kInfoGroups, kSecondInfoGroups, u"", u""};

// ---- memory switches ----

constexpr const char16_t* kSwitchGroups[] = {u"MS 1",           u"MS 2",   u"MS 3",    u"MS 4",
                                             u"MS 5",           u"MS 6-7", u"MS 8-12", u"MS 13",
                                             u"MS 15-16(Font)", u"MS 17",  u"MS 18"};

// The group whose name covers a switch number.
constexpr std::uint64_t switchGroup(int no) {
    if (no <= 5)
        return static_cast<std::uint64_t>(no - 1);
    if (no <= 7)
        return 5;
    if (no <= 12)
        return 6;
    if (no == 13)
        return 7;
    if (no <= 16)
        return 8;
    return no == 17 ? 9 : 10;
}

constexpr std::uint32_t spec(std::uint32_t kind, int no, std::uint32_t maskOrBytes) {
    return kind | (static_cast<std::uint32_t>(no - 1) << 8) | (maskOrBytes << 16);
}

template <std::size_t N>
constexpr MemorySwitchEntry choice(const char16_t* label, int no, std::uint32_t mask,
                                   const char16_t* const (&options)[N]) {
    return {switchGroup(no), label, spec(kMemorySwitchChoice, no, mask), 0, N - 1, options};
}

constexpr MemorySwitchEntry numberSwitch(const char16_t* label, int no, std::uint32_t bytes, std::int32_t min,
                                         std::uint64_t max, std::span<const char16_t* const> unit) {
    return {switchGroup(no), label, spec(kMemorySwitchNumber, no, bytes), min, max, unit};
}

constexpr const char16_t* kEnableDisable[] = {u"Enable", u"Disable"};
constexpr const char16_t* kDisableEnable[] = {u"Disable", u"Enable"};
constexpr const char16_t* kLowLoud[] = {u"Low", u"Loud"};
constexpr const char16_t* kPatterns[] = {u"Pattern1", u"Pattern2", u"Pattern3", u"Pattern4"};
constexpr const char16_t* kStandbyLed[] = {u"Aqua", u"Green", u"Off", u"Blue"};
constexpr const char16_t* kCountAtError[] = {u"None", u"Once", u"Thrice", u"Continue"};
constexpr const char16_t* kCountFive[] = {u"None", u"Once", u"Thrice", u"Five times"};
constexpr const char16_t* kPaperWidth[] = {u"40mm", u"58mm"};
constexpr const char16_t* kPrintSpeed[] = {u"Reserved", u"Middle", u"Reserved", u"High"};
constexpr const char16_t* kPaperSetHandle[] = {u"Disable", u"Stamp&cut", u"Standard", u"Disable"};
constexpr const char16_t* kCutting[] = {u"Partial", u"Full"};
constexpr const char16_t* kDensity[] = {u"70%",  u"75%",  u"80%",  u"85%",  u"90%",  u"95%", u"100%",
                                        u"105%", u"110%", u"115%", u"120%", u"125%", u"130%"};
constexpr const char16_t* kThermalPaper[] = {u"Receipt", u"Linerless label", u"KBX Label"};
constexpr const char16_t* kKanjiCode[] = {u"Shift-JIS Code", u"JIS Code"};
constexpr const char16_t* kInternational[] = {
    u"USA",           u"France",   u"Germany",  u"United Kingdom", u"Denmark I",  u"Sweden",
    u"Italy",         u"Spain I",  u"Japan",    u"Norway",         u"Denmark II", u"Spain II",
    u"Latin America", u"Reserved", u"Reserved", u"Reserved",       u"Reserved",   u"Arabia"};
constexpr const char16_t* kPaperSaving[] = {u"Space Between Lines 0 dots", u"Space Between Lines 2 dots",
                                            u"Space Between Lines 4 dots", u"Disable"};
constexpr const char16_t* kUnitDotLine[] = {u"dot-line"};
constexpr const char16_t* kUnitMm[] = {u"mm"};
constexpr const char16_t* kUnitNone[] = {u""};

constexpr MemorySwitchEntry kSwitches[] = {
    choice(u"Taken Mode", 1, 0x02, kEnableDisable),
    choice(u"Mark Mode", 1, 0x04, kEnableDisable),
    choice(u"Standby LED", 1, 0x18, kStandbyLed),
    choice(u"Auto Activation by AC", 1, 0x40, kDisableEnable),
    choice(u"Power SW", 1, 0x80, kDisableEnable),
    choice(u"Buzzer Count (at error)", 2, 0x03, kCountAtError),
    choice(u"Buzzer Pattern (at error)", 2, 0x0C, kPatterns),
    choice(u"Buzzer Volume (at error)", 2, 0x10, kLowLoud),
    choice(u"Buzzer Count (at cut)", 3, 0x03, kCountFive),
    choice(u"Buzzer Pattern (at cut)", 3, 0x0C, kPatterns),
    choice(u"Buzzer Volume (at cut)", 3, 0x10, kLowLoud),
    choice(u"Paper Width", 4, 0x08, kPaperWidth),
    choice(u"Paper Auto Detection", 4, 0x20, kEnableDisable),
    choice(u"Print Speed", 4, 0xC0, kPrintSpeed),
    choice(u"Auto Status Back", 5, 0x01, kEnableDisable),
    choice(u"Init. Response", 5, 0x02, kEnableDisable),
    choice(u"Error Through", 5, 0x04, kEnableDisable),
    choice(u"Response Data Discarding", 5, 0x08, kEnableDisable),
    choice(u"Paper Set Handle", 5, 0x60, kPaperSetHandle),
    choice(u"Cutting Method", 5, 0x80, kCutting),
    choice(u"Print Density", 6, 0xFF, kDensity),
    choice(u"Thermal Paper", 7, 0xFF, kThermalPaper),
    numberSwitch(u"Mark Position Correction", 8, 2, -68, 2400, kUnitDotLine),
    numberSwitch(u"Mark Detection Maximum Feeding Length Setting", 10, 2, 1, 300, kUnitMm),
    numberSwitch(u"Mark Detection Threshold Value", 12, 1, 1, 239, kUnitNone),
    choice(u"Kanji Code", 13, 0x01, kKanjiCode),
    choice(u"Realtime Command", 13, 0x04, kDisableEnable),
    choice(u"International Character", 15, 0xFF, kInternational),
    numberSwitch(u"Character Code Table", 16, 1, 0, 255, kUnitNone),
    choice(u"Paper Saving", 17, 0x03, kPaperSaving),
    choice(u"Backfeed After Cut", 17, 0x04, kEnableDisable),
    choice(u"Buzzer Count (at realtime)", 18, 0x03, kCountFive),
    choice(u"Buzzer Pattern (at realtime)", 18, 0x0C, kPatterns),
    choice(u"Buzzer Volume (at realtime)", 18, 0x10, kLowLoud),
    {0xFF, u"", 0, 0, 0, {}},
};

constexpr MemorySwitchRecord kMemorySwitches = {kSwitchGroups, kSwitches, 64, 40};

// ---- character tables ----

constexpr CharTableEntry kInternationalCharSets[] = {
    {LABEL("Specified Value"), 0xFFFF, u""},
    {LABEL("USA"), 0, u"US"},
    {LABEL("France"), 1, u"FR"},
    {LABEL("Germany"), 2, u"DE"},
    {LABEL("United Kingdom"), 3, u"UK"},
    {LABEL("Denmark I"), 4, u"DK1"},
    {LABEL("Sweden"), 5, u"SE"},
    {LABEL("Italy"), 6, u"IT"},
    {LABEL("Spain I"), 7, u"ES"},
    {LABEL("Japan"), 8, u"JP"},
    {LABEL("Norway"), 9, u"NO"},
    {LABEL("Denmark II"), 10, u"DK2"},
    {LABEL("Spain II"), 11, u"ES2"},
    {LABEL("Latin America"), 12, u"LA*"},
    {LABEL("Arabia"), 17, u"AR*"},
};

constexpr CharTableEntry kCodePages[] = {
    {LABEL("Specified Value"), 0xFFFF, u""},
    {LABEL("USA, Standard Europe (Code Page437)"), 0, u""},
    {LABEL("Katakana"), 1, u""},
    {LABEL("Multilingual (Code Page850)"), 2, u""},
    {LABEL("Portuguese (Code Page860)"), 3, u""},
    {LABEL("Canadian-French (Code Page863)"), 4, u""},
    {LABEL("Nordic (Code Page865)"), 5, u""},
    {LABEL("Turkish (Code Page857)"), 13, u""},
    {LABEL("Greek (Code Page737)"), 14, u""},
    {LABEL("Latin (Code Page1252)"), 16, u""},
    {LABEL("Russian (Code Page866)"), 17, u""},
    {LABEL("Eastern Europe (Code Page852)"), 18, u""},
    {LABEL("Euro (Code Page858)"), 19, u""},
    {LABEL("Cyrillic (Code Page855)"), 34, u""},
    {LABEL("Arabic (Code Page864)"), 37, u""},
    {LABEL("Central European (Code Page1250)"), 45, u""},
    {LABEL("Cyrillic (Code Page1251)"), 46, u""},
    {LABEL("Greek (Code Page1253)"), 47, u""},
    {LABEL("Turkish (Code Page1254)"), 48, u""},
    {LABEL("User Page"), 255, u""},
};

constexpr CharTableRecord kCharTables = {kInternationalCharSets, kCodePages};

constexpr BarcodeRecord kBarcode = {
    .flags = 0x01,
    .defaultModuleWidth1D = 2,
    .maxModuleSize2D = 16,
    .maxPdf417ModuleWidth = 8,
    .maxDataLength = 1725,
    .other = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1D, 0x6B, 0, 0},
};

constexpr HeadDivisionEntry kHeadDivisions[] = {{0xFF, 0}};

constexpr ModelValueEntry kSpeeds[] = {
    {LABEL("Specified Value"), 0xFF}, {LABEL("High"), 0},     {LABEL("Middle"), 1},
    {LABEL("Reserved"), 2},           {LABEL("Reserved"), 3},
};

constexpr std::array<BYTE, 43> optionTail() {
    std::array<BYTE, 43> a{};
    a[40] = 0x1D;
    a[41] = 0x70;
    a[42] = 0x05;
    return a;
}

constexpr OptionRecord kOption = {
    .information = &kInformation,
    .memorySwitches = &kMemorySwitches,
    .charTables = &kCharTables,
    .barcode = &kBarcode,
    .headDivisions = kHeadDivisions,
    .speeds = kSpeeds,
    .featureFlags = 4,
    .other = optionTail(),
};

constexpr PaperEntry kPapers[] = {
    {1, 116, 54, u"58 mm(54x3276mm)"},
    {80, -1, 40, u"40 mm(36x3276mm)"},
    {81, -1, 296, u"40 mm(36x3276mm)"},
    {118, -1, 1332, u"58 mm(52x3276mm)"},
    {5, 119, 566, u"A4"},
    {83, -1, 552, u"A4"},
    {6, 255, -1, u""},
};

constexpr ModelValueEntry kPaperValues[] = {{u"", u"", 0}, {u"", u"", 1}, {u"", u"", 2}, {u"", u"", 3}};

constexpr ModelValueEntry kFitList[] = {
    {LABEL("None"), 0},
    {LABEL("Fit 58mm Width"), 54},
    {LABEL("Fit 58mm Label Width"), 52},
    {LABEL("Fit 40mm Width"), 36},
    {LABEL("Scale"), 0xFF},
};

constexpr PaperFormEntry kForms[] = {
    {u"Letter", 0}, {u"A4", 1}, {u"58 mm(54x3276mm)", 3}, {u"58 mm(52x3276mm)", 7}, {u"40 mm(36x3276mm)", 8},
};

constexpr PaperRecord kPaper = {kPapers, kPaperValues, kFitList, kForms, 10, 1};

constexpr ModelDefinition kKbx576 = {&kDevice, &kOption, &kPaper};

#undef LABEL

// ---- the list
// ----------------------------------------------------------------------------------------------

constexpr ModelListEntry kModelList[] = {
    {u"DNL KBX576VQ", &kKbx576, 0},
};

} // namespace

std::span<const ModelListEntry> ModelList() {
    return kModelList;
}
