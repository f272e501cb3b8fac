#pragma once
// What the label view's command files share: the open label, its top-level objects and the end of an
// in-place text edit.

#include <vector>

class Label;
class LabelObject;

namespace viewsupport {

Label* currentLabel();
// The root group's children, bottom first; empty without a label.
std::vector<LabelObject*> allObjects();
void endInPlaceEditing();

} // namespace viewsupport
