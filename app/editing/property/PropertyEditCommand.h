#pragma once
// PropertyEditCommand: everything one confirmed property dialog changes, as one undo step. It holds the
// steps of the edit (per object a new property record, a turn, a move) and, once executed, a copy of every
// edited object's state before and after, so that undo and redo put back exactly those states.
//
// PropertyEditDocument is the seam to the document's command history: Record executes the command at once
// and keeps it as one step. The frame's document implements it; tests use a fake.

#include "Models/Common/CRefObject.h"
#include "Models/Common/KbxString.h"
#include "Models/core/Label/KbxProperty.h"
#include "Models/core/Label/LabelObject/KbxLabelObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PropertyEditCommand;

class PropertyEditDocument {
public:
    virtual ~PropertyEditDocument() = default;
    // Executes the command (command->Execute(*this)) and keeps it as one undo step.
    virtual void Record(std::unique_ptr<PropertyEditCommand> command) = 0;
    // Fits the object into the print area after a move or turn (keepPlace 1: no shifting off others).
    virtual void MoveObjects(LabelObject* object, int keepPlace) = 0;
    virtual void SetModifiedFlag() = 0;
};

// The active document, or null when there is none (a confirmed dialog then changes nothing).
using ActiveEditDocumentProvider = std::function<PropertyEditDocument*()>;
void setActiveEditDocumentProvider(ActiveEditDocumentProvider provider);
PropertyEditDocument* activeEditDocument();

class PropertyEditCommand {
public:
    struct Step {
        RefPtr<LabelObject> object;
        std::unique_ptr<CommonProperty> property; // the object's new record; null: none
        std::uint32_t textFontMask = 0xFFFFFFFF;  // a text's runs take only these font fields
        bool rotate = false;
        std::int32_t rotation = 0;
        bool move = false;
        float x = 0, y = 0;
    };

    PropertyEditCommand();
    PropertyEditCommand(const PropertyEditCommand&) = delete;
    PropertyEditCommand& operator=(const PropertyEditCommand&) = delete;
    ~PropertyEditCommand();

    void addProperty(LabelObject* object, std::unique_ptr<CommonProperty> property,
                     std::uint32_t textFontMask);
    void addRotation(LabelObject* object, std::int32_t degrees);
    void addMove(LabelObject* object, float x, float y);
    const std::vector<Step>& steps() const { return steps_; }
    bool empty() const { return steps_.empty(); }

    // The first time: the steps in order; later: the state after them.
    void Execute(PropertyEditDocument& document);
    void Undo(PropertyEditDocument& document);
    void Redo(PropertyEditDocument& document) { Execute(document); }

    // One object's state with its members (a group's).
    struct ObjectState;

private:
    void capture(std::vector<std::unique_ptr<ObjectState>>& states) const;
    static void restore(const std::vector<std::unique_ptr<ObjectState>>& states);

    std::vector<Step> steps_;
    std::vector<std::unique_ptr<ObjectState>> before_;
    std::vector<std::unique_ptr<ObjectState>> after_;
    bool executed_ = false;
};

// A copy of any kind's property record (null when memory runs out).
std::unique_ptr<CommonProperty> cloneProperty(const CommonProperty& source);
