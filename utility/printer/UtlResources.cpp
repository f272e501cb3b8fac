#include "UtlResources.h"

#include <cstdint>

namespace {

using ResourceStringFn = const char16_t* (*)(std::uint32_t id);
using ResourceImageFn = std::int32_t (*)(std::uint32_t id, const std::uint8_t** data, std::uint32_t* size);

const platform::Module* current = nullptr;

} // namespace

const platform::Module* ResourceModule() {
    return current;
}

void SetResourceModule(const platform::Module* module) {
    current = module;
}

QString LoadResString(unsigned id) {
    if (!current)
        return {};
    const auto load = current->function<ResourceStringFn>("KbxResourceString");
    const char16_t* text = load ? load(id) : nullptr;
    return text ? QString::fromUtf16(text) : QString();
}

QPixmap LoadResImage(unsigned id) {
    QPixmap picture;
    if (!current)
        return picture;
    const auto load = current->function<ResourceImageFn>("KbxResourceImage");
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (load && load(id, &data, &size) && data)
        picture.loadFromData(data, size);
    return picture;
}
