/*
 * Wraps the drawing side's object creators in functions that also log, and puts the wrappers into
 * the model's creation table. FillObjectCreators must run first: until then the saved creators are
 * null and each wrapper returns a null object.
 */
#include "app/frame/DrawableObjectCreators.h"

#include "Models/Common/KbxModelLog.h"
#include "app/render/DrawingObjectCreators.h"
#include "applog/Kbx6log.h"

#include <array>

namespace {

// The drawing side's creators, as its registration left them.
std::array<LabelObjectCreator, kObjectKindSlots> g_drawingCreators{};

// The kind indexes the array unchecked, so it must be below kObjectKindSlots; the callers pass
// fixed kinds. The log line is written only after an object was really made.
RefPtr<LabelObject> create(std::int32_t kind, const void* argument, const char16_t* logText) {
    const LabelObjectCreator creator = g_drawingCreators[static_cast<std::size_t>(kind)];
    RefPtr<LabelObject> object = creator ? creator(argument) : nullptr;
    if (object && logText)
        KbxOutputLog_APP_DBG(logText, OutputLogSwitch, 0);
    return object;
}

} // namespace

RefPtr<LabelObject> CreateWinTextObject(const void* a) {
    return create(LabelObjectKind::Text, a, nullptr);
}
RefPtr<LabelObject> CreateWinPictureObject(const void* a) {
    return create(LabelObjectKind::Picture, a, u"Image Object:Construct");
}
RefPtr<LabelObject> CreateWinBarcodeObject(const void* a) {
    return create(LabelObjectKind::Barcode, a, nullptr);
}
RefPtr<LabelObject> CreateWinIllustObject(const void* a) {
    return create(LabelObjectKind::Illust, a, u"Drawing Object:Construct");
}
RefPtr<LabelObject> CreateWinFrameObject(const void* a) {
    return create(LabelObjectKind::Frame, a, u"Frame Object:Construct");
}
RefPtr<LabelObject> CreateWinDateTimeObject(const void* a) {
    return create(LabelObjectKind::DateTime, a, u"Date-Time Object:Construct");
}
RefPtr<LabelObject> CreateWinAddressObject(const void* a) {
    return create(LabelObjectKind::Address, a, u"Return-Address Object:Construct");
}
RefPtr<LabelObject> CreateWinGroupObject(const void* a) {
    return create(LabelObjectKind::Group, a, u"Group Object:Construct");
}

// The table serves as a go-between: the drawing side registers into it, its creators are copied
// out, the old table is put back, and the wrappers then go in.
void FillObjectCreators() {
    const auto before = ObjectDidovavTable;
    RegisterDrawingObjectCreators();
    g_drawingCreators = {};
    // The copy must be taken before the wrappers are entered. A wrapper saved here as its own
    // drawing creator would call itself without end.
    for (std::int32_t kind : {1, 2, 3, 4, 5, 6, 7, 11})
        g_drawingCreators[static_cast<std::size_t>(kind)] =
            ObjectDidovavTable[static_cast<std::size_t>(kind)];
    // Putting the old table back undoes whatever the registration wrote to slots outside the list,
    // such as 8 or 9.
    ObjectDidovavTable = before;
    struct Entry {
        std::int32_t kind;
        LabelObjectCreator creator;
    };
    static constexpr Entry entries[] = {
        {LabelObjectKind::Picture, &CreateWinPictureObject},
        {LabelObjectKind::Illust, &CreateWinIllustObject},
        {LabelObjectKind::Frame, &CreateWinFrameObject},
        {LabelObjectKind::Address, &CreateWinAddressObject},
        {LabelObjectKind::Text, &CreateWinTextObject},
        {LabelObjectKind::Barcode, &CreateWinBarcodeObject},
        {LabelObjectKind::DateTime, &CreateWinDateTimeObject},
        {LabelObjectKind::Group, &CreateWinGroupObject},
    };
    // A wrapper is entered only where a creator was saved. If slot 11 was saved as null, the table
    // keeps its earlier entry for 11 rather than a wrapper that could only return null.
    for (const Entry& e : entries)
        if (g_drawingCreators[static_cast<std::size_t>(e.kind)])
            ObjectDidovavTable[static_cast<std::size_t>(e.kind)] = e.creator;
}
