#pragma once
// The creators the application puts into the object creation table at start-up: every object the label
// model makes or loads is then an instance of the drawable class of its kind. Each creator makes the drawing
// class (the drawing side's own creator) and writes the kind's construction line to the log.

#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"

RefPtr<LabelObject> CreateWinTextObject(const void* creationArgument);
RefPtr<LabelObject> CreateWinPictureObject(const void* creationArgument);
RefPtr<LabelObject> CreateWinBarcodeObject(const void* creationArgument);
RefPtr<LabelObject> CreateWinIllustObject(const void* creationArgument);
RefPtr<LabelObject> CreateWinFrameObject(const void* creationArgument);
RefPtr<LabelObject> CreateWinDateTimeObject(const void* creationArgument);
RefPtr<LabelObject> CreateWinAddressObject(const void* creationArgument);
RefPtr<LabelObject> CreateWinGroupObject(const void* creationArgument);

// Fills entries 1 to 7 and 11 (picture, drawing, frame, return address, text, barcode, date-time, group);
// 0, 8, 9 and 10 are left as they are. A kind the drawing side registers no class for keeps its entry
// empty, so the model's own creator fills it on first use.
void FillObjectCreators();
