#pragma once
// A text object of the benchmarks: one run of DejaVu Sans at the given size in a box, its paragraphs built.

#include "app/render/CWinTextLabelObject.h"

#include <cstdint>
#include <memory>

namespace bench {

inline RefPtr<CWinTextLabelObject> textObject(const char16_t* text, float x, float y, float w, float h,
                                              int size) {
    auto o = RefPtr<CWinTextLabelObject>::adopt(new CWinTextLabelObject);
    auto property = std::make_unique<TextProperty>();
    property->faceName.assign(u"DejaVu Sans");
    o->property = std::move(property);
    o->SetPosition(x, y, 1);
    o->width = w;
    o->height = h;
    KBXStringAttribute a;
    a.faceName.assign(u"DejaVu Sans");
    a.pointSize = std::uint16_t(size);
    o->text.initialize(text, &a);
    o->Refresh();
    return o;
}

} // namespace bench
