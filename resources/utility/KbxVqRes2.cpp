// The printer utility's resource library: its string table and pictures by id, reached by the names the
// utility and the shared library look up.
#include "resources/KbxLanguageLibrary.h"

#include <cstdint>

extern "C" __attribute__((visibility("default"))) const char16_t* KbxResourceString(std::uint32_t id) {
    const char16_t* text = nullptr;
    return KbxLangLoadString(id, &text, nullptr) ? text : nullptr;
}

extern "C" __attribute__((visibility("default"))) std::int32_t
KbxResourceImage(std::uint32_t id, const std::uint8_t** data, std::uint32_t* size) {
    return KbxLangLoadImage(id, data, size);
}
