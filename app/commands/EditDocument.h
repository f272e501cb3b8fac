#pragma once
// What the edit commands ask of the document that owns a change and of its views. The frame's label document
// and view implement these; object editing reaches the active document through them, so that neither window
// folder depends on the other. Tests drive the commands through small fakes.

#include <vector>

class CCommandHistory;
class LabelObject;

class EditView {
public:
    virtual ~EditView() = default;
    // Clears the selection of every object.
    virtual void DeselectAll() = 0;
    // A positive zoom becomes the view's zoom; any other keeps it. Then the canvas is laid out again.
    virtual void SetZoomLevel(float zoom) = 0;
    // The format toolbar shows the font of the selected objects.
    virtual void UpdateFormatToolBar() = 0;
};

class EditDocument {
public:
    virtual ~EditDocument() = default;

    // The document's history, made on first use; null only when memory runs out.
    virtual CCommandHistory* GetCommandHistory() = 0;
    virtual void SetModifiedFlag(bool modified = true) = 0;

    // Into the current label's root group: at index (a negative index appends). 1 when placed.
    virtual int InsertObject(LabelObject* object, int index, bool countObjects) = 0;
    // Out of the root group, by the object's id. 1 when removed.
    virtual int RemoveObject(LabelObject* object) = 0;
    // Moves the object within the root group; its index before the move, -1 when it is not there.
    virtual int ChangeObjectOrder(LabelObject* object, int newIndex) = 0;
    // A new group of the objects in the root group, selected; null on failure.
    virtual LabelObject* GroupObjects(const std::vector<LabelObject*>& objects) = 0;
    // Fits the object into the label after a move or turn; keepPlace 0 also shifts it off others of its kind.
    virtual void MoveObjects(LabelObject* object, int keepPlace) = 0;
    // Applies the label type and label property to the current label again.
    virtual void UpdateLabelLayout() = 0;

    // The object pane rebuilds its list.
    virtual void UpdateObjectList() = 0;
    virtual void UpdateAllViews() = 0;
    // Null when the document has no view.
    virtual EditView* GetFirstView() = 0;
};
