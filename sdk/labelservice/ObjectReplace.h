#pragma once
// Replacing object data by id: the text of a text object, the image of a picture, the data of a barcode.
// Only the label's top-level objects are addressed.

#include "CommLib/ReplaceObjEntry.h"

#include <cstdint>
#include <string>

class Label;
class LabelObject;
class BarcodeProperty;
class CWinTextLabelObject;

// An object's id: its stored number plus one.
std::uint32_t getObjectId(const LabelObject& object);

// The payload of an entry as text: up to its first NUL or the end of its buffer.
std::u16string PayloadText(const std::vector<BYTE>& payload);

// The text becomes the object's only text, in one run of its text property's font (0, else non-zero).
int ReplaceTextData(CWinTextLabelObject& object, const std::u16string& text);
// True when the property's data now equals data.
bool ReplaceDrawData(BarcodeProperty& property, const std::u16string& data, std::uint32_t size);

// Applies the 20 entries in order to the label's top-level objects and writes the label's type id (its
// label property's) to labelTypeId: 0; 87 no top-level object, or no object of an entry's id and kind; 13 a
// replacement failed. A failing entry stops the walk, earlier ones stay applied.
DWORD ReplaceObjContents(Label* label, const ReplaceObjTable* entries, const ReplaceObjBuffers* payloads,
                         std::uint32_t* labelTypeId);
