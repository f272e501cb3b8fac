#pragma once
// CWinBarcodeLabelObject: the drawable barcode. It keeps the barcode picture made by the model at the size
// the object's box asks for, makes it again when the size, font, record or serial number changes, and draws
// it through a 1-bit bitmap turned with the object (an unturned 2D symbol of bars alone straight onto the
// canvas). Data the barcode library refuses shows an error text instead.

#include "Models/core/Label/LabelObject/KbxBarcodeLabelObject.h"
#include "app/render/CTextRenderer.h"
#include "platform/barcode/BarcodePicture.h"

#include <cstdint>
#include <memory>
#include <optional>

struct TextFormatInfo;

class CWinBarcodeLabelObject : public BarcodeLabelObject, public CTextRenderer {
public:
    static constexpr int kBarcodeErrorString = 15800;
    // The status of a linear symbol whose box is lower than its readable line over the bars' lowest
    // height: no picture is made, as for data the symbology refuses.
    static constexpr int kBoxTooLowStatus = 0x1100;
    static constexpr std::uint32_t kSerialLimit = 99999;

    CWinBarcodeLabelObject();
    ~CWinBarcodeLabelObject() override;
    static RefPtr<LabelObject> create(const void* creationArgument);

    int Refresh() override { return UpdateContents(); }
    int UpdateContents() override;
    void SetSize(float w, float h, float s) override;
    int SetFontToolbarInfo(const TextFormatInfo* format, std::uint64_t changes) override;
    int PrepareForPrint() override { return status; }
    int EndPrint() override;
    int ApplyRecord(int index) override;
    int HasSerialNumber() override;
    int GetFieldLinkCount() override;
    int HasFieldLinks() override;
    void DrawSelf(CDC* dc, float s) override;

    // Makes the picture for a box of w x h label units (unturned).
    void RebuildMetafile(float w, float h);
    static int GetFontInfo(BarcodeProperty* property, CDC* dc, TextRun* run);
    // True for the two-dimensional kinds (MaxiCode, PDF417, DataMatrix, QR Code).
    static bool isTwoDimensional(int barcodeKind) { return barcodeKind >= 10 && barcodeKind <= 13; }

    int recordIndex = -1;
    std::unique_ptr<platform::BarcodePicture> metafile;
    int textLineHeight = 0;
    int status = 0;

private:
    // What the picture held in metafile was made from: the same values and size make the same symbol, so a
    // print run of unchanged labels encodes it once.
    struct BuiltFrom {
        BarcodeBuildValues values;
        std::int32_t width = 0, height = 0;
    };
    std::optional<BuiltFrom> builtFrom_;
};
