#pragma once
// What the property dialog tests share: a document that records edits as the command history will, objects
// of every kind with their records, and the current label the position page measures.

#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/LabelObject/KbxGroupLabelObject.h"
#include "app/editing/property/ModalRun.h"
#include "app/editing/property/PropertyEditCommand.h"
#include "app/editing/property/PropertyText.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinDateTimeLabelObject.h"
#include "app/render/CWinGroupLabelObject.h"
#include "app/render/CWinIllustLabelObject.h"
#include "app/render/CWinTextLabelObject.h"
#include "app/render/DrawingObjectCreators.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace proptest {

// Executes each recorded command at once and keeps it, as the history does; undo and redo the last.
class FakeDocument : public PropertyEditDocument {
public:
    void Record(std::unique_ptr<PropertyEditCommand> command) override {
        command->Execute(*this);
        commands.push_back(std::move(command));
    }
    void MoveObjects(LabelObject*, int keepPlace) override { fits.push_back(keepPlace); }
    void SetModifiedFlag() override { ++modified; }
    void undoLast() { commands.back()->Undo(*this); }
    void redoLast() { commands.back()->Redo(*this); }

    std::vector<std::unique_ptr<PropertyEditCommand>> commands;
    std::vector<int> fits;
    int modified = 0;
};

template <typename Object, typename Record>
RefPtr<Object> makeObject(float x, float y, float w, float h, std::int32_t rotation = 0) {
    auto o = RefPtr<Object>::adopt(new Object());
    o->property = std::make_unique<Record>();
    o->property->x = x;
    o->property->y = y;
    o->property->rotation = rotation;
    o->width = w;
    o->height = h;
    return o;
}

inline RefPtr<CWinTextLabelObject> textObject(float x, float y, float w, float h, std::int32_t rotation = 0) {
    return makeObject<CWinTextLabelObject, TextProperty>(x, y, w, h, rotation);
}
inline RefPtr<CWinBarcodeLabelObject> barcodeObject(float x, float y, float w, float h) {
    return makeObject<CWinBarcodeLabelObject, BarcodeProperty>(x, y, w, h);
}

inline TextProperty& textOf(LabelObject* o) {
    return *dynamic_cast<TextProperty*>(o->property.get());
}

// A temporary root with the settings and a current label of 4 x 2 inches (landscape) with quarter-inch
// margins: the print area lies at 24,24 and measures 336 x 144 label units.
class PropertyUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDrawingObjectCreators();
        settings = AppSettingManager::GetInstance();
        ASSERT_NE(settings, nullptr);
        settings->factorySettings.displayUnit = 1;
        labels = LabelManager::GetInstance();
        ASSERT_NE(labels, nullptr);
        label = labels->getCurrentLabel();
        ASSERT_NE(label, nullptr);
        label->labelProperty.orientation = kbx::kOrientationLandscape;
        label->width = 600;
        label->length = 1200;
        label->m1 = label->m2 = label->m3 = label->m4 = 75;
        setActiveEditDocumentProvider([this] { return &document; });
        propertyui::setMessageBoxHook([this](QWidget*, int id, unsigned) {
            messages.push_back(id);
            return propertyui::kIdOk;
        });
    }
    void TearDown() override {
        propertyui::setModalRunner(nullptr);
        propertyui::setMessageBoxHook(nullptr);
        setActiveEditDocumentProvider(nullptr);
        LabelManager::DestroyInstance();
        AppSettingManager::DestroyInstance();
    }

    kbxtest::TempRoot root;
    AppSettingManager* settings = nullptr;
    LabelManager* labels = nullptr;
    Label* label = nullptr;
    FakeDocument document;
    std::vector<int> messages;
};

} // namespace proptest
