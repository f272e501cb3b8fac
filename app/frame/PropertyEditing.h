#pragma once
// The editing side's property dialogs reached from the label view: the view's Property step runs the object
// controller of the selection's kind, and a confirmed dialog becomes one undo step of the active document's
// command history.

class CKBXDoc;

// Installs the view's property step and the dialogs' active document (the application's current label
// document, or none). Called once at start-up; tests call it with their own document source.
void installPropertyEditing(CKBXDoc* (*activeDocument)());
