/*
 * Reads strings and pictures from the resource library that SetResourceModule made current,
 * looking up its exported functions by name on each call. The shared controls reach the same
 * library through one static adapter, which holds no state of its own and so follows a change of
 * module. Missing modules, functions or entries give empty results, not errors.
 */
#include "UtlResources.h"

#include "utility/controls/DibResources.h"

#include <cstdint>

namespace {

using ResourceStringFn = const char16_t* (*)(std::uint32_t id);
using ResourceImageFn = std::int32_t (*)(std::uint32_t id, const std::uint8_t** data, std::uint32_t* size);

// Not owned: the module must stay alive until another one or null is set.
const platform::Module* current = nullptr;

// The resource library as the shared controls read it.
class LibraryResources : public DibResources {
public:
    std::span<const std::uint8_t> Data(unsigned id) const override {
        const auto load = current ? current->function<ResourceImageFn>("KbxResourceImage") : nullptr;
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        if (!load || !load(id, &data, &size) || !data)
            return {};
        // The span points at the bytes the library handed out and copies nothing.
        return {data, size};
    }
    QImage Bitmap(unsigned id) const override { return LoadResImage(id).toImage(); }
    QString String(unsigned id) const override { return LoadResString(id); }
};

const LibraryResources libraryResources;

} // namespace

const platform::Module* ResourceModule() {
    return current;
}

void SetResourceModule(const platform::Module* module) {
    current = module;
    // Resources installed by someone else are left in place, and clearing removes only this
    // adapter.
    if (module && !CurrentDibResources())
        SetDibResources(&libraryResources);
    else if (!module && CurrentDibResources() == &libraryResources)
        SetDibResources(nullptr);
}

QString LoadResString(unsigned id) {
    if (!current)
        return {};
    const auto load = current->function<ResourceStringFn>("KbxResourceString");
    const char16_t* text = load ? load(id) : nullptr;
    // fromUtf16 copies the text, so the string does not depend on the library afterwards.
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
