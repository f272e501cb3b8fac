#pragma once
// CCommand: one undoable change of a label. A command is counted (CRefObject): its creator holds the first
// reference and releases it after handing the command to a history, which keeps its own reference while the
// step can still be undone or redone. A command holds its target object counted, so an object removed from
// the label lives on as long as a step may put it back.

#include "Models/Common/CRefObject.h"

class CCommand : public CRefObject {
public:
    explicit CCommand(CRefObject* target = nullptr) : target_(RefPtr<CRefObject>::share(target)) {}

    // A command cannot refuse: an operation whose target is gone or of another kind does nothing.
    virtual void Execute() {}
    virtual void Undo() {}
    virtual void Redo() {}

    CRefObject* target() const { return target_.get(); }
    template <typename T> T* targetAs() const { return dynamic_cast<T*>(target_.get()); }

private:
    RefPtr<CRefObject> target_;
};
