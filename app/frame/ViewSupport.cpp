/*
 * Gives the label view's command code null-tolerant access to the open label, its top-level
 * objects and the in-place text edit.
 */
#include "app/frame/ViewSupport.h"

#include "Models/core/KbxLabelManager.h"
#include "app/frame/CKBXApp.h"

namespace viewsupport {

Label* currentLabel() {
    LabelManager* labels = LabelManager::GetInstance();
    return labels ? labels->getCurrentLabel() : nullptr;
}

// The pointers are borrowed from the root group; do not keep them once objects may be removed.
std::vector<LabelObject*> allObjects() {
    std::vector<LabelObject*> out;
    if (Label* label = currentLabel(); label && label->root)
        for (const auto& object : label->root->objects())
            out.push_back(object.get());
    return out;
}

void endInPlaceEditing() {
    if (CKBXApp* app = CKBXApp::instance(); app && app->setup().endTextEdit)
        app->setup().endTextEdit();
}

} // namespace viewsupport
