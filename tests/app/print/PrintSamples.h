/*
 * Builds text objects, barcode objects and labels in memory, so that no label file is needed. Both
 * object builders set the property, position and size first and lay out the content last, because
 * that step works from those values. Field-link marks go onto a finished text object in a second
 * pass, which refreshes it again. Nothing here puts an object on a label; that is left to the
 * caller.
 */
#pragma once
// Label objects and labels built in code, for the print engine's tests and benchmarks.

#include "Models/core/Label/KbxLabel.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinTextLabelObject.h"

#include <memory>
#include <string>
#include <string_view>

namespace printtest {

inline RefPtr<CWinTextLabelObject> textObject(std::u16string_view chars, float x, float y, float w, float h,
                                              int size = 14) {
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
    // The copy supplies the terminating zero that a string_view need not have, and it lives until
    // the call returns.
    o->text.initialize(std::u16string(chars).c_str(), &a);
    o->Refresh();
    return o;
}

// Marks the characters of field-link placeholders in a text (U+00A0 ... U+00B6); the values take the size.
inline void markFieldLinks(CWinTextLabelObject& o, int size = 14) {
    const std::u16string chars = o.text.text().str();
    // U+00AD, the soft hyphen, lies inside the placeholder range but is left unmarked.
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (chars[i] >= 0xA0 && chars[i] <= 0xB6 && chars[i] != 0xAD) {
            KBXStringAttribute mark;
            mark.faceName.assign(u"DejaVu Sans");
            mark.pointSize = std::uint16_t(size);
            mark.fieldLinkMark = 1;
            o.text.setAttribute(std::uint32_t(i), 1, mark);
        }
    o.Refresh();
}

inline RefPtr<CWinBarcodeLabelObject> barcodeObject(int kind, std::u16string_view data, float x, float y,
                                                    float w, float h) {
    auto o = RefPtr<CWinBarcodeLabelObject>::adopt(new CWinBarcodeLabelObject);
    auto property = std::make_unique<BarcodeProperty>();
    property->faceName.assign(u"DejaVu Sans");
    property->barcodeKind = kind;
    property->barHeight = 36;
    property->data.assign(std::u16string(data).c_str());
    o->property = std::move(property);
    o->SetPosition(x, y, 1);
    o->width = w;
    o->height = h;
    o->UpdateContents();
    return o;
}

inline std::unique_ptr<Label> emptyLabel(float widthMm, float lengthMm, int orientation = 1101) {
    auto label = std::make_unique<Label>();
    // Sizes are stored in dots at 300 per inch: 50.8 mm / 25.4 * 300 = 600. coordinateResolution
    // does not enter into this.
    label->width = widthMm / 25.4f * 300;
    label->length = lengthMm / 25.4f * 300;
    label->coordinateResolution = 96;
    label->labelProperty.orientation = orientation;
    label->filePath.assign(u"C:\\labels\\Ship.kx");
    return label;
}

} // namespace printtest
