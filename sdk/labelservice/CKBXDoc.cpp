/*
 * Opens a label through the shared ServiceLabelManager and brings its geometry to 96 units before
 * anything is drawn. The label stays with the manager, where the application later fetches it as
 * the current one; the type lookup reads the shared settings and changes nothing.
 */
#include "CKBXDoc.h"

#include "KxmLog.h"
#include "ServiceLabelManager.h"

#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/render/CWinLabelObject.h"

BOOL CKBXDoc::OnOpenDocument(const char16_t* path) {
    static const char* const fn = "CKBXDoc::OnOpenDocument";
    KXM_LOG(LOG_TRACE, fn, u"[IN] ");
    ServiceLabelManager* labels = ServiceLabelManager::GetInstance();
    std::int32_t error = 0;
    Label* label = labels ? labels->openLabel(path, true, &error) : nullptr;
    if (!label || !label->root) {
        KXM_LOG(LOG_TRACE, fn, u"[OUT] ");
        return FALSE;
    }
    if (label->coordinateResolution == 72) {
        // Marking the label as converted keeps a second pass from scaling it again. An x of 36
        // becomes 48, and a width of 90 about 120.
        label->coordinateResolution = 96;
        for (const auto& object : label->root->objects()) {
            if (!object)
                continue;
            if (object->property) {
                object->property->x = object->property->x * 96.0f / 72.0f;
                object->property->y = object->property->y * 96.0f / 72.0f;
            }
            object->width *= 1.3333334f;
            object->height *= 1.3333334f;
        }
    }
    // Follows the scaling, so that objects refresh from their final geometry.
    for (const auto& object : label->root->objects())
        if (CWinLabelObject* drawable = CWinLabelObject::from(object.get()))
            drawable->Refresh();
    KXM_LOG(LOG_TRACE, fn, u"[OUT] ");
    return TRUE;
}

std::shared_ptr<KBXLabelType> CKBXDoc::GetLabelType(std::uint32_t labelTypeId) {
    AppSettingManager* settings = AppSettingManager::existingInstance();
    if (!settings || settings->labelTypeList.empty())
        return nullptr;
    // With duplicate ids the first entry wins.
    for (const auto& type : settings->labelTypeList)
        if (type && type->labelTypeId == labelTypeId)
            return type;
    KXM_LOG(LOG_WARNING, "CKBXDoc::GetLabelType", u"Fail to find label type. typeid:%d", int(labelTypeId));
    return settings->labelTypeList.front();
}
