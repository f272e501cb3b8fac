/*
 * Applies a request's replacement table to the objects of a label. ReplaceObjContents walks
 * entries and payload buffers in step, one index joining the two, finds the object by id and kind,
 * and passes the decoded text to the helper of that kind. Nothing is rolled back when a later
 * entry fails. The helpers report differently: the text and image ones return 0 for success, the
 * barcode one returns true.
 */
#include "ObjectReplace.h"

#include "KxmLog.h"
#include "ServicePictureLabelObject.h"

#include "Models/core/Label/KbxLabel.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinTextLabelObject.h"

#include <algorithm>

// Entries are matched against this value, so the object stored as number 0 is addressed as id 1.
std::uint32_t getObjectId(const LabelObject& object) {
    return object.objectNumber + 1;
}

std::u16string PayloadText(const std::vector<BYTE>& payload) {
    std::u16string text;
    // Bytes are joined low byte first, and a last byte without a partner is dropped: 41 00 42 00
    // 43 gives "AB".
    for (std::size_t i = 0; i + 1 < payload.size(); i += 2) {
        const char16_t c = char16_t(payload[i] | (payload[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

int ReplaceTextData(CWinTextLabelObject& object, const std::u16string& text) {
    static const char* const fn = "CWinTextLabelObject::ReplaceTextData";
    int result = 0;
    if (object.kindProperty()) {
        result = object.ReplaceTextData({text});
    } else if (text.empty()) {
        // Refused before the paragraphs are cleared, so an empty text leaves the object as it was.
        result = 1;
    } else {
        object.GetParagraphs().clear();
        const KBXStringAttribute defaults;
        object.text.initialize(text.c_str(), &defaults);
        // The text was set here without the object's own ReplaceTextData, so the layout has to be
        // marked stale by hand.
        object.markLayoutDirty();
    }
    KXM_LOG(LOG_TRACE, fn, u"[OUT] result:%d", result);
    return result;
}

bool ReplaceDrawData(BarcodeProperty& property, const std::u16string& data, std::uint32_t size) {
    if (data.empty() || size == 0)
        KXM_ASSERT("BarcodeProperty::ReplaceDrawData", ERROR_INVALID_PARAMETER);
    property.data.assign(data.c_str());
    // assign gets a NUL-terminated pointer, so data with a NUL inside would be stored short and
    // compare unequal; PayloadText stops at the first NUL and yields none.
    return property.data.view() == data;
}

DWORD ReplaceObjContents(Label* label, const ReplaceObjTable* entries, const ReplaceObjBuffers* payloads,
                         std::uint32_t* labelTypeId) {
    static const char* const fn = "CKBXApp::ReplaceObjContents";
    if (!entries || !payloads || !labelTypeId || !label || !label->root)
        return ERROR_INVALID_PARAMETER;
    const auto& objects = label->root->objects();
    if (objects.empty())
        return ERROR_INVALID_PARAMETER;
    *labelTypeId = label->labelProperty.labelTypeId;
    DWORD result = ERROR_SUCCESS;
    for (std::size_t i = 0; i < kReplaceObjEntryCount && result == ERROR_SUCCESS; ++i) {
        const ReplaceObjEntry& entry = (*entries)[i];
        // Slots of another kind are passed over without an error, so a table need not be full.
        if (entry.byKind != kReplaceText && entry.byKind != kReplaceImageFile &&
            entry.byKind != kReplaceBarcodeData)
            continue;
        const auto found = std::find_if(objects.begin(), objects.end(), [&](const RefPtr<LabelObject>& o) {
            return o && getObjectId(*o) == entry.dwObjectId && o->getObjectKind() == entry.byKind;
        });
        if (found == objects.end()) {
            KXM_LOG(LOG_ERROR, fn, u"Not found specified id. Id:%d", int(entry.dwObjectId));
            result = ERROR_INVALID_PARAMETER;
            break;
        }
        const std::vector<BYTE>& payload = (*payloads)[i];
        // hasData looks at the raw bytes, not at this text: a payload of 00 00 counts as data but
        // decodes to an empty text, which the helper then has to judge.
        const std::u16string text = PayloadText(payload);
        // An entry without data replaces nothing: it fails.
        const bool hasData = entry.dwDataSize != 0 && !payload.empty();
        switch (entry.byKind) {
        case kReplaceText: {
            auto* object = dynamic_cast<CWinTextLabelObject*>(found->get());
            if (!hasData || !object || ReplaceTextData(*object, text) != 0) {
                KXM_LOG(LOG_ERROR, fn, u"ReplaceTextData failed. Id: %d", int(entry.dwObjectId));
                result = ERROR_INVALID_DATA;
            }
            break;
        }
        case kReplaceImageFile: {
            auto* object = dynamic_cast<ServicePictureLabelObject*>(found->get());
            if (!hasData || !object || object->ReplaceImageData(text) != 0) {
                KXM_LOG(LOG_ERROR, fn, u"ReplaceImageData failed. Id: %d", int(entry.dwObjectId));
                result = ERROR_INVALID_DATA;
            }
            break;
        }
        // Only kReplaceBarcodeData gets here, as the test at the top of the loop let three kinds
        // through.
        default: {
            auto* object = dynamic_cast<BarcodeLabelObject*>(found->get());
            BarcodeProperty* property = object ? object->kindProperty() : nullptr;
            if (!hasData || !property || !ReplaceDrawData(*property, text, entry.dwDataSize)) {
                KXM_LOG(LOG_ERROR, fn, u"ReplaceBarData failed. Id: %d", int(entry.dwObjectId));
                result = ERROR_INVALID_DATA;
            }
            break;
        }
        }
    }
    KXM_LOG(LOG_INFO, fn, u"[OUT] result:%d", int(result));
    return result;
}
