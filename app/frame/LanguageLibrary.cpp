/*
 * Switches the resource strings and the drawing code's strings to the same library in one call, so
 * the two stay together.
 */
#include "app/frame/LanguageLibrary.h"

#include "app/render/CWinTextLabelObject.h"

namespace {

std::u16string renderStringFromResources(int id) {
    std::u16string text;
    loadResourceString(static_cast<std::uint32_t>(id), text);
    return text;
}

} // namespace

void useResourceLibrary(const LanguageLibrary* library) {
    setResourceLibrary(library);
    setRenderStringProvider(library ? &renderStringFromResources : nullptr);
}
