#pragma once
// The driver's own job settings that a CUPS queue's PPD offers as options, as the printing preferences offer
// them: each sets a value in the rendering plug-in's private device mode (offsets from the start of the
// private part). The PPD generator writes them with the preferences' texts (the UI plug-in's string ids, or
// the model's own lists); the filter sets the values a job's options name before the plug-in's merge, so
// that a job's option wins over the stored settings; the preference pages read their rows from here.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct DeviceOptionChoice {
    const char* keyword;
    int value;
    unsigned textId;
};

// Where an option's choices come from beside its named ones.
enum class DeviceOptionList : unsigned char {
    Named,      // only the named choices
    Percent,    // numbered choices from min to max, every 5 % offered ("%d%%", string 91)
    Reductions, // the model's reduction list, with the model's labels
    CharSets,   // the model's international character sets
    CodePages,  // the model's character code tables
};

struct DeviceOption {
    const char* keyword;
    unsigned textId;  // the preferences' text (0: text)
    const char* text; // where the preferences' text is not one of the plug-in's strings
    std::size_t offset;
    std::size_t highOffset; // the value's high byte (0: a one-byte value)
    std::span<const DeviceOptionChoice> choices;
    DeviceOptionList list = DeviceOptionList::Named;
    const char* prefix = "";    // a numbered choice's keyword: the prefix and the value
    int min = 0, max = 0;       // the numbered values taken
    std::size_t alsoOffset = 0; // a byte written with the low byte (the requested turn beside the turn)
    int number = 0;             // put for "%d" in the text (the barcode face's number)
    unsigned detailId = 0;      // a string after the text (what of the face is set)
};

inline constexpr DeviceOptionChoice kPaperCutChoices[] = {
    {"None", 0, 342},        {"FullCutJob", 1, 343},     {"PartialCutJob", 2, 344},
    {"FullCutPage", 3, 345}, {"PartialCutPage", 4, 346}, {"PartialCutBetweenPages", 5, 347},
};
inline constexpr DeviceOptionChoice kMarginChoices[] = {
    {"Minimum", 0, 317},
    {"MinimumTop", 1, 318},
    {"MinimumBottom", 2, 319},
    {"Maximum", 3, 320},
};
// The reduction's value: the fit width in millimetres in the low byte, its variant in the high byte.
inline constexpr DeviceOptionChoice kReductionChoices[] = {{"None", 0, 0}, {"Scale", 255, 0}};
inline constexpr DeviceOptionChoice kDirectionChoices[] = {{"FrontToBack", 0, 56}, {"BackToFront", 2, 57}};
inline constexpr DeviceOptionChoice kEnabledChoices[] = {{"Disabled", 0, 88}, {"Enabled", 1, 87}};
// A character table's -1: the printer's own setting.
inline constexpr DeviceOptionChoice kCharTableChoices[] = {{"Printer", -1, 0}};
// The human-readable text of a 1D barcode face.
inline constexpr DeviceOptionChoice kHriChoices[] = {
    {"None", 0, 35},      {"OverFontA", 1, 36},  {"UnderFontA", 2, 37}, {"BothFontA", 3, 38},
    {"OverFontB", 4, 39}, {"UnderFontB", 5, 40}, {"BothFontB", 6, 41},
};
inline constexpr DeviceOptionChoice kWatermarkChoices[] = {
    {"None", 0, 11}, {"NVImage", 1, 12}, {"ImageFile", 2, 13}};

inline constexpr std::size_t kBarcode1DOffset = 0x2B5, kBarcode1DSize = 25, kBarcodeHriField = 5;

#define KBX_BARCODE_HRI(n)                                                                                   \
    DeviceOption {                                                                                           \
        "KbxBarcode" #n "Text", 20, "", kBarcode1DOffset + kBarcode1DSize*((n)-1) + kBarcodeHriField, 0,     \
            kHriChoices, DeviceOptionList::Named, "", 0, 0, 0, (n), 2082                                     \
    }

inline constexpr DeviceOption kDeviceOptions[] = {
    // Paper cut (when and how), the feed to the cutting position, the margins kept.
    {"KbxPaperCut", 341, "", 0x1A, 0, kPaperCutChoices},
    {"KbxCutFeed", 348, "", 0x1B, 0, kEnabledChoices},
    {"KbxMargin", 314, "", 0x13, 0, kMarginChoices},
    // Print direction; the requested turn follows it.
    {"KbxDirection", 315, "", 0x14, 0, kDirectionChoices, DeviceOptionList::Named, "", 0, 0, 0x15},
    // Reduction: a fit width of the model's list or the scale; the scale in percent.
    {"KbxReduction", 316, "", 0x16, 0x24, kReductionChoices, DeviceOptionList::Reductions, "Fit", 1, 0x1FF},
    {"KbxScale", 0, "Scale", 0x18, 0x19, {}, DeviceOptionList::Percent, "", 15, 100},
    // The printer fonts' character set and code table.
    {"KbxInternationalChar", 0, "International Character", 0x20, 0x21, kCharTableChoices,
     DeviceOptionList::CharSets, "Set", 0, 255},
    {"KbxCodeTable", 0, "Character Code Table", 0x22, 0x23, kCharTableChoices, DeviceOptionList::CodePages,
     "Table", 0, 255},
    // The barcode faces' human-readable text.
    KBX_BARCODE_HRI(1),
    KBX_BARCODE_HRI(2),
    KBX_BARCODE_HRI(3),
    KBX_BARCODE_HRI(4),
    KBX_BARCODE_HRI(5),
    KBX_BARCODE_HRI(6),
    KBX_BARCODE_HRI(7),
    KBX_BARCODE_HRI(8),
    KBX_BARCODE_HRI(9),
    KBX_BARCODE_HRI(10),
    // The watermark (its image or key from the stored settings).
    {"KbxWatermark", 502, "", 0x482, 0, kWatermarkChoices},
};
#undef KBX_BARCODE_HRI

// The option of a keyword, or null.
inline const DeviceOption* findDeviceOption(std::string_view keyword) {
    for (const DeviceOption& o : kDeviceOptions)
        if (keyword == o.keyword)
            return &o;
    return nullptr;
}

// A choice's keyword: its name, else the prefix and the value.
inline std::string deviceChoiceKeyword(const DeviceOption& o, int value) {
    for (const DeviceOptionChoice& c : o.choices)
        if (c.value == value)
            return c.keyword;
    return o.prefix + std::to_string(value);
}

// The value a choice's keyword names; none for a keyword that is neither named nor a numbered value in range.
inline std::optional<int> deviceChoiceValue(const DeviceOption& o, std::string_view keyword) {
    for (const DeviceOptionChoice& c : o.choices)
        if (keyword == c.keyword)
            return c.value;
    if (o.list == DeviceOptionList::Named || !keyword.starts_with(o.prefix))
        return std::nullopt;
    keyword.remove_prefix(std::string_view(o.prefix).size());
    int value = 0;
    const auto [end, ec] = std::from_chars(keyword.data(), keyword.data() + keyword.size(), value);
    if (ec != std::errc() || end != keyword.data() + keyword.size() || value < o.min || value > o.max)
        return std::nullopt;
    return value;
}

// The option's value in a private part (signed for two-byte values).
inline int deviceOptionValue(const DeviceOption& o, std::span<const std::uint8_t> own) {
    if (o.highOffset == 0)
        return own[o.offset];
    return std::int16_t(own[o.offset] | (own[o.highOffset] << 8));
}

inline void setDeviceOptionValue(const DeviceOption& o, std::span<std::uint8_t> own, int value) {
    own[o.offset] = std::uint8_t(value & 0xFF);
    if (o.highOffset != 0)
        own[o.highOffset] = std::uint8_t((value >> 8) & 0xFF);
    if (o.alsoOffset != 0)
        own[o.alsoOffset] = std::uint8_t(value & 0xFF);
}

} // namespace platform
