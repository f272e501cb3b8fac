/*
 * Looks texts up by id through the library's exported function and returns the caller's fallback
 * when the function or the text is missing.
 */
#include "LanguageLibraryTexts.h"

#include <cstdint>

namespace {

using LoadStringFn = std::int32_t (*)(std::uint32_t id, const char16_t** text, std::uint32_t* length);

} // namespace

LanguageLibraryTexts::LanguageLibraryTexts(const std::filesystem::path& library)
    : library_(platform::Module::load(library)) {}

QString LanguageLibraryTexts::text(unsigned id, const QString& fallback) const {
    const auto load = library_.function<LoadStringFn>("KbxLangLoadString");
    const char16_t* s = nullptr;
    std::uint32_t length = 0;
    // The length is passed on, so the text needs no terminator; an empty text counts as missing.
    if (load && load(id, &s, &length) && s && length > 0)
        return QString::fromUtf16(s, static_cast<qsizetype>(length));
    return fallback;
}
