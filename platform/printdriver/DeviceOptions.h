#pragma once
// The driver's own job settings that a CUPS queue's PPD offers as options, as the printing preferences offer
// them: each sets one byte of the rendering plug-in's private device mode (its offset from the start of the
// private part) to the chosen choice's value. The PPD generator writes them with the preferences' texts (the
// UI plug-in's string ids); the filter sets the bytes a job's options name before the plug-in's merge, so
// that a job's option wins over the stored settings.

#include <cstddef>
#include <span>

namespace platform {

struct DeviceOptionChoice {
    const char* keyword;
    unsigned char value;
    unsigned textId;
};

struct DeviceOption {
    const char* keyword;
    unsigned textId;
    std::size_t offset;
    std::span<const DeviceOptionChoice> choices;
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
// The paper cut (when and how) and the margins kept.
inline constexpr DeviceOption kDeviceOptions[] = {
    {"KbxPaperCut", 341, 0x1A, kPaperCutChoices},
    {"KbxMargin", 314, 0x13, kMarginChoices},
};

} // namespace platform
