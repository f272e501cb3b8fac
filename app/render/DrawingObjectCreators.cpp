/*
 * Binds each label object kind listed here to the static create function of its drawing class by
 * writing function addresses into the shared ObjectDidovavTable. Nothing is constructed here, and
 * a lookup made before the call finds whatever the table held earlier.
 */
#include "app/render/DrawingObjectCreators.h"

#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "app/render/CWinAddressLabelObject.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinDateTimeLabelObject.h"
#include "app/render/CWinFrameLabelObject.h"
#include "app/render/CWinGroupLabelObject.h"
#include "app/render/CWinIllustLabelObject.h"
#include "app/render/CWinPictureLabelObject.h"
#include "app/render/CWinTextLabelObject.h"

// Plain assignments, so a repeated call stores the same addresses again; kinds not named here keep
// their entries. No lock is taken here.
void RegisterDrawingObjectCreators() {
    ObjectDidovavTable[LabelObjectKind::Text] = &CWinTextLabelObject::create;
    ObjectDidovavTable[LabelObjectKind::Picture] = &CWinPictureLabelObject::create;
    ObjectDidovavTable[LabelObjectKind::Barcode] = &CWinBarcodeLabelObject::create;
    ObjectDidovavTable[LabelObjectKind::Illust] = &CWinIllustLabelObject::create;
    ObjectDidovavTable[LabelObjectKind::Frame] = &CWinFrameLabelObject::create;
    ObjectDidovavTable[LabelObjectKind::DateTime] = &CWinDateTimeLabelObject::create;
    ObjectDidovavTable[LabelObjectKind::Address] = &CWinAddressLabelObject::create;
    ObjectDidovavTable[LabelObjectKind::Group] = &CWinGroupLabelObject::create;
}
