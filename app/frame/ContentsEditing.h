#pragma once
// The editing side's contents operations reached from the label view: a new object's contents before it is
// added (a cancelled dialog discards it), and an object's contents on double click or from its context menu,
// recorded as undoable commands of the active document.

class CKBXDoc;

// Installs the view's create and edit-contents steps and the contents recorder of the active document (none:
// removes them).
void installContentsEditing(CKBXDoc* (*activeDocument)());
