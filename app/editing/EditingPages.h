#pragma once
// Registers the property pages of this library (picture source, frame, return address) with the object
// controllers and the default settings dialog. The program calls it once at start; tests before a dialog.

#include "PictureSourceData.h"

#include <functional>

class LabelObject;

// Turns a new image of the picture source page into an undoable change of the lead picture's contents after
// the picture dialog's OK (the document side provides it); false ends the operation without recording.
using PictureContentsRecorder = std::function<bool(LabelObject* lead, PictureSourceData& source)>;
void setPictureContentsRecorder(PictureContentsRecorder recorder);

void RegisterEditingPages();
