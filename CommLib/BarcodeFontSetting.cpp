/*
 * Converts barcode settings between fixed-size byte records and structures, and fills them with
 * defaults for a printer model. Reading keeps a copy of the whole record beside the named fields,
 * and writing lays the fields over that copy, so bytes without a field survive a round trip. The
 * defaults combine fixed values for each type with limits taken from the model's barcode record.
 */
#include "BarcodeFontSetting.h"

#include "ByteFields.h"
#include "ModelDefinition.h"

#include <algorithm>

using namespace commlib;

// The offsets below are fixed positions in the record, so a changed size would break records
// already stored in this layout.
static_assert(BarcodeFontSetting::kSize == 25);
static_assert(Barcode2DFontSetting::kSize == 40);

BarcodeFontSetting BarcodeFontSetting::read(std::span<const BYTE, kSize> b) {
    BarcodeFontSetting s;
    std::copy(b.begin(), b.end(), s.carried.begin());
    s.type = b[0];
    s.codabarStart = b[1];
    s.codabarStop = b[2];
    s.moduleWidth = b[3];
    s.height = b[4];
    s.hriPosition = b[5];
    s.wideNarrowRatio = b[6];
    s.direction = b[12];
    s.hexInput = b[13];
    s.defaultModuleWidth = b[19];
    return s;
}

void BarcodeFontSetting::write(std::span<BYTE, kSize> b) const {
    // The carried bytes must go first; copied later, they would overwrite changed fields with the
    // values once read.
    std::copy(carried.begin(), carried.end(), b.begin());
    b[0] = type;
    b[1] = codabarStart;
    b[2] = codabarStop;
    b[3] = moduleWidth;
    b[4] = height;
    b[5] = hriPosition;
    b[6] = wideNarrowRatio;
    b[12] = direction;
    b[13] = hexInput;
    b[19] = defaultModuleWidth;
}

Barcode2DFontSetting Barcode2DFontSetting::read(std::span<const BYTE, kSize> b) {
    Barcode2DFontSetting s;
    std::copy(b.begin(), b.end(), s.carried.begin());
    s.type = b[0];
    s.qrModel = b[1];
    s.qrVersion = b[2];
    s.mode = b[3];
    s.errorCorrection = b[4];
    s.columns = b[5];
    s.rows = b[6];
    s.moduleSize = b[7];
    s.rowHeight = b[8];
    s.dataMatrixRows = b[9];
    s.dataMatrixColumns = b[10];
    s.direction = b[16];
    s.hexInput = b[17];
    s.maxModuleSize = b[23];
    s.maxPdf417Width = b[24];
    // A four-byte field at 28 to 31; the bytes between it and the one at 24 are only carried.
    s.maxDataLength = getU32(b, 28);
    return s;
}

void Barcode2DFontSetting::write(std::span<BYTE, kSize> b) const {
    std::copy(carried.begin(), carried.end(), b.begin());
    b[0] = type;
    b[1] = qrModel;
    b[2] = qrVersion;
    b[3] = mode;
    b[4] = errorCorrection;
    b[5] = columns;
    b[6] = rows;
    b[7] = moduleSize;
    b[8] = rowHeight;
    b[9] = dataMatrixRows;
    b[10] = dataMatrixColumns;
    b[16] = direction;
    b[17] = hexInput;
    b[23] = maxModuleSize;
    b[24] = maxPdf417Width;
    putU32(b, 28, maxDataLength);
}

BYTE LeastBarcodeHeight(BYTE type, BYTE moduleWidth) {
    static constexpr BYTE kFactor[] = {33, 13, 10, 34}; // GS1 DataBar types 11 to 14
    // Type 13 at width 3 needs 3 * 10 = 30. The largest valid width, 6, gives at most 6 * 34 =
    // 204, which still fits the byte.
    if (type >= 11 && type <= 14)
        return static_cast<BYTE>(moduleWidth * kFactor[type - 11]);
    return 1;
}

DWORD SetDefaultBarcodeFont(DWORD n, BarcodeFontSetting* slot, const ModelDefinition* model) {
    if (!slot || !model || n > 14)
        return ERROR_INVALID_PARAMETER;
    const BarcodeRecord& bc = *model->option->barcode;
    // The height keeps what the slot's old GS1 DataBar type needed, but never less than 162 dots.
    BYTE height = LeastBarcodeHeight(slot->type, slot->moduleWidth);
    // The height was computed from the old type and width, so this must stay ahead of the
    // assignments below. An old type 11 at width 5 keeps 165, while width 4 gives 132 and is
    // raised to 162.
    if (height < 163)
        height = 162;
    slot->type = static_cast<BYTE>(n);
    slot->moduleWidth = bc.defaultModuleWidth1D;
    slot->height = height;
    slot->hriPosition = 0;
    slot->hexInput = 0;
    slot->direction = (bc.flags & kBarcodeDirection) ? 0 : 0xFF;
    // A width that is later set to 0 falls back to this value in the data test.
    slot->defaultModuleWidth = slot->moduleWidth;
    slot->codabarStart = 0;
    slot->codabarStop = 0;
    slot->wideNarrowRatio = (n >= 4 && n <= 6) ? 1 : 0;
    return ERROR_SUCCESS;
}

DWORD SetDefaultBarcode2DFont(DWORD n, Barcode2DFontSetting* slot, const ModelDefinition* model) {
    if (!slot || !model)
        return ERROR_INVALID_PARAMETER;
    const BarcodeRecord& bc = *model->option->barcode;
    // Unlike in the 1D function, the type and the model's limits are stored before the number is
    // tested, so a number above 7 returns 87 with these fields already changed.
    slot->type = static_cast<BYTE>(n);
    slot->hexInput = 0;
    slot->direction = (bc.flags & kBarcodeDirection) ? 0 : 0xFF;
    slot->maxModuleSize = bc.maxModuleSize2D;
    slot->maxPdf417Width = bc.maxPdf417ModuleWidth;
    slot->maxDataLength = bc.maxDataLength;
    if (n > 7)
        return ERROR_INVALID_PARAMETER;
    struct TypeDefaults {
        BYTE qrModel, mode, moduleSize, rowHeight;
    };
    // QR Code, PDF417, Data Matrix, MaxiCode, GS1 DataBar Stacked, Stacked Omni-directional, Expanded
    // Stacked, Aztec Code.
    static constexpr TypeDefaults kDefaults[8] = {
        {2, 77, 6, 0}, {0, 0, 3, 10}, {0, 0, 6, 0}, {0, 4, 0, 0},
        {0, 0, 6, 0},  {0, 0, 6, 33}, {0, 0, 6, 2}, {0, 0, 6, 0},
    };
    // The number is at most 7 here, so it stays within the eight rows. The mode 77 of type 0 is
    // the character 'M', and type 3 has module size 0 because its setting test looks at no size.
    const TypeDefaults& d = kDefaults[n];
    slot->qrModel = d.qrModel;
    slot->mode = d.mode;
    slot->moduleSize = d.moduleSize;
    slot->rowHeight = d.rowHeight;
    // Zero passes the setting test for these fields, and build2D sends it unchanged where the
    // type's command has the field.
    slot->qrVersion = 0;
    slot->errorCorrection = 0;
    slot->columns = 0;
    slot->rows = 0;
    slot->dataMatrixRows = 0;
    slot->dataMatrixColumns = 0;
    return ERROR_SUCCESS;
}
