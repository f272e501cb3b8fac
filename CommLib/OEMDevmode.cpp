/*
 * Converts the private device mode between its stored 1844 bytes and a struct, fills it with model
 * defaults, repairs it, merges an incoming copy into it and looks up paper presets. Reading keeps
 * a copy of the raw bytes in the struct, and writing lays that copy down first and the known
 * fields over it, so bytes without a field survive a round trip. Defaults and repair take their
 * limits from the printer's ModelDefinition; the entry points that take a printer handle look the
 * model up first. A merge works on stored bytes and does not check field values, so a repair has
 * to follow it. The preset lookups share one constant table whose last row stands for "not found".
 */
#include "OEMDevmode.h"

#include "ByteFields.h"

#define KBX_LOG_SOURCE ".\\devmode"
#include "LogCall.h"

#include <algorithm>

using namespace commlib;

// These checks pin the end of each array in the stored layout, so a changed count or record size
// stops the build instead of shifting data on disk. Here 0x30 + 4 * 160 = 0x2B0, which leaves five
// carried bytes before the 1D barcode records at 0x2B5.
static_assert(OEMDevmode::kOffEvents + OEMDevmode::kEventCount * OEMEventRecord::kSize == 0x2B0);
static_assert(OEMDevmode::kOffBarcode1D + OEMDevmode::kBarcode1DCount * BarcodeFontSetting::kSize == 0x3AF);
static_assert(OEMDevmode::kOffBarcode2D + OEMDevmode::kBarcode2DCount * Barcode2DFontSetting::kSize == 0x478);
static_assert(OEMDevmode::kOffWatermarkPath + 2 * OEMDevmode::kWatermarkPathChars == 0x694);
// The last named byte lies at 0x728 and the record ends at 0x734 (1844), so the 11 bytes from
// 0x729 on travel in the carried copy alone.
static_assert(OEMDevmode::kOffModelValue2 < kOEMDevmodeSize);

// ---- stored form ----------------------------------------------------------------------------------------

OEMEventRecord OEMEventRecord::read(std::span<const BYTE, kSize> b) {
    OEMEventRecord r;
    // Keeps all 160 bytes, including the gaps no field covers: 5, 9, 14 to 15 and 150 to 159.
    // write() puts them back from here.
    std::copy(b.begin(), b.end(), r.carried.begin());
    r.printLogo = b[0];
    r.logoKey = {b[1], b[2]};
    r.logoAlignment = b[3];
    r.buzzer = b[4];
    r.paperFeed = getI16(b, 6);
    r.drawer = b[8];
    r.drawerOnTime = getU16(b, 10);
    r.drawerOffTime = getU16(b, 12);
    r.userCommandLength = getI32(b, 16);
    // Takes all 128 command bytes whatever userCommandLength says, so a wrong stored length cannot
    // make this copy run past the array. The length itself is checked later, in repairEvent.
    std::copy_n(b.begin() + 20, r.userCommand.size(), r.userCommand.begin());
    r.externalBuzzerPattern = b[148];
    r.externalBuzzerCount = b[149];
    return r;
}

void OEMEventRecord::write(std::span<BYTE, kSize> b) const {
    // Must come first: it covers the whole record, and a later place would overwrite the current
    // field values with the ones originally read.
    std::copy(carried.begin(), carried.end(), b.begin());
    b[0] = printLogo;
    b[1] = logoKey[0];
    b[2] = logoKey[1];
    b[3] = logoAlignment;
    b[4] = buzzer;
    putI16(b, 6, paperFeed);
    b[8] = drawer;
    putU16(b, 10, drawerOnTime);
    putU16(b, 12, drawerOffTime);
    putI32(b, 16, userCommandLength);
    std::copy(userCommand.begin(), userCommand.end(), b.begin() + 20);
    b[148] = externalBuzzerPattern;
    b[149] = externalBuzzerCount;
}

// Checks the length and nothing else. Signature, version and field values are taken as stored, so
// callers that need a known signature compare it themselves, as MergeOEMDevmode does, and value
// ranges are left to the repair.
std::optional<OEMDevmode> OEMDevmode::read(std::span<const BYTE> in) {
    if (in.size() < kOEMDevmodeSize)
        return std::nullopt;
    const std::span<const BYTE, kOEMDevmodeSize> b = in.first<kOEMDevmodeSize>();
    OEMDevmode d;
    // Holds the full record, the event, barcode and watermark areas included. The copies of named
    // fields in it go stale as soon as a field changes; write() hides them by writing the fields
    // afterwards.
    std::copy(b.begin(), b.end(), d.carried.begin());
    d.size = getU32(b, kOffSize);
    d.signature = getU32(b, kOffSignature);
    d.version = getU32(b, kOffVersion);
    d.headDivision = b[kOffHeadDivision];
    d.paperId = getI16(b, kOffPaperId);
    d.sendReset = b[kOffSendReset];
    d.printSpeed = b[kOffPrintSpeed];
    d.printDensity = b[kOffPrintDensity];
    d.paperValue1 = b[kOffPaperValue1];
    d.paperValue2 = b[kOffPaperValue2];
    d.paperValue3 = b[kOffPaperValue3];
    d.fitToWidth = b[kOffFitToWidth];
    d.scale = getU16(b, kOffScale);
    d.cutTiming = b[kOffCutTiming];
    d.cutKind = b[kOffCutKind];
    d.markMode = b[kOffMarkMode];
    d.markAdjustment = getI16(b, kOffMarkAdjustment);
    d.internationalCharSet = getI16(b, kOffInternationalCharSet);
    d.codePage = getI16(b, kOffCodePage);
    d.fitOption = b[kOffFitOption];
    // Each record starts at a fixed stride: event 2 is at 0x30 + 2 * 160 = 0x170. The literal in
    // first<160>() has to equal OEMEventRecord::kSize, because read() takes a span of exactly that
    // extent.
    for (std::size_t i = 0; i < kEventCount; ++i)
        d.events[i] = OEMEventRecord::read(b.subspan(kOffEvents + i * OEMEventRecord::kSize).first<160>());
    for (std::size_t i = 0; i < kBarcode1DCount; ++i)
        d.barcodes1D[i] =
            BarcodeFontSetting::read(b.subspan(kOffBarcode1D + i * BarcodeFontSetting::kSize).first<25>());
    for (std::size_t i = 0; i < kBarcode2DCount; ++i)
        d.barcodes2D[i] = Barcode2DFontSetting::read(
            b.subspan(kOffBarcode2D + i * Barcode2DFontSetting::kSize).first<40>());
    d.watermarkMode = b[kOffWatermarkMode];
    d.watermarkKey = {b[kOffWatermarkKey], b[kOffWatermarkKey + 1]};
    d.watermarkPosition = b[kOffWatermarkPosition];
    d.watermarkValue = b[kOffWatermarkValue];
    d.watermarkScale = getU16(b, kOffWatermarkScale);
    d.watermarkOption = b[kOffWatermarkOption];
    // Reads all 260 UTF-16 units without looking for a terminator, so whatever follows the end of
    // the path is preserved as well.
    for (std::size_t i = 0; i < kWatermarkPathChars; ++i)
        d.watermarkPath[i] = static_cast<char16_t>(getU16(b, kOffWatermarkPath + 2 * i));
    d.startBackFeed = getI16(b, kOffStartBackFeed);
    d.printableWidth = getI32(b, kOffPrintableWidth);
    d.modelValue1 = b[kOffModelValue1];
    d.backFeedLimit = getI16(b, kOffBackFeedLimit);
    d.modelValue2 = b[kOffModelValue2];
    return d;
}

void OEMDevmode::write(std::span<BYTE, kOEMDevmodeSize> b) const {
    // The raw copy goes down before any field. Changing the order would undo every edit made since
    // the record was read.
    std::copy(carried.begin(), carried.end(), b.begin());
    putU32(b, kOffSize, size);
    putU32(b, kOffSignature, signature);
    putU32(b, kOffVersion, version);
    b[kOffHeadDivision] = headDivision;
    putI16(b, kOffPaperId, paperId);
    b[kOffSendReset] = sendReset;
    b[kOffPrintSpeed] = printSpeed;
    b[kOffPrintDensity] = printDensity;
    b[kOffPaperValue1] = paperValue1;
    b[kOffPaperValue2] = paperValue2;
    b[kOffPaperValue3] = paperValue3;
    b[kOffFitToWidth] = fitToWidth;
    putU16(b, kOffScale, scale);
    b[kOffCutTiming] = cutTiming;
    b[kOffCutKind] = cutKind;
    b[kOffMarkMode] = markMode;
    putI16(b, kOffMarkAdjustment, markAdjustment);
    putI16(b, kOffInternationalCharSet, internationalCharSet);
    putI16(b, kOffCodePage, codePage);
    b[kOffFitOption] = fitOption;
    // The nested records are written after the outer raw copy, and each event record first lays
    // down its own 160 carried bytes. For the gaps inside an event, the event's copy therefore
    // wins over the outer one.
    for (std::size_t i = 0; i < kEventCount; ++i)
        events[i].write(b.subspan(kOffEvents + i * OEMEventRecord::kSize).first<160>());
    for (std::size_t i = 0; i < kBarcode1DCount; ++i)
        barcodes1D[i].write(b.subspan(kOffBarcode1D + i * BarcodeFontSetting::kSize).first<25>());
    for (std::size_t i = 0; i < kBarcode2DCount; ++i)
        barcodes2D[i].write(b.subspan(kOffBarcode2D + i * Barcode2DFontSetting::kSize).first<40>());
    b[kOffWatermarkMode] = watermarkMode;
    b[kOffWatermarkKey] = watermarkKey[0];
    b[kOffWatermarkKey + 1] = watermarkKey[1];
    b[kOffWatermarkPosition] = watermarkPosition;
    b[kOffWatermarkValue] = watermarkValue;
    putU16(b, kOffWatermarkScale, watermarkScale);
    b[kOffWatermarkOption] = watermarkOption;
    for (std::size_t i = 0; i < kWatermarkPathChars; ++i)
        putU16(b, kOffWatermarkPath + 2 * i, watermarkPath[i]);
    putI16(b, kOffStartBackFeed, startBackFeed);
    putI32(b, kOffPrintableWidth, printableWidth);
    b[kOffModelValue1] = modelValue1;
    putI16(b, kOffBackFeedLimit, backFeedLimit);
    b[kOffModelValue2] = modelValue2;
}

std::array<BYTE, kOEMDevmodeSize> OEMDevmode::bytes() const {
    std::array<BYTE, kOEMDevmodeSize> b{};
    write(b);
    return b;
}

// ---- defaults -------------------------------------------------------------------------------------------

namespace {

constexpr BYTE kKeyZero = 0x30; // "0"

void writeHeader(OEMDevmode& d) {
    d.size = kOEMDevmodeSize;
    d.signature = kOEMDevmodeSignature;
    d.version = kOEMDevmodeVersion;
}

// A model without paper widths gives 0; otherwise the first listed width counts, so the order of
// the model's list matters.
std::int32_t firstPrintableWidth(const ModelDefinition& m) {
    const auto widths = m.device->paperWidths;
    return widths.empty() ? 0 : widths.front().printableWidthMm;
}

// These fields are copies of model data, not user choices. backFeedLimit takes the same
// minEventFeed that repairEvent uses as the lower bound for an event's paper feed, narrowed to 16
// bits for storage.
void copyModelValues(OEMDevmode& d, const ModelDefinition& m) {
    d.startBackFeed = m.device->startBackFeed;
    d.printableWidth = firstPrintableWidth(m);
    d.modelValue1 = m.device->modelValue1;
    d.backFeedLimit = static_cast<std::int16_t>(m.device->minEventFeed);
    d.modelValue2 = m.device->modelValue2;
}

} // namespace

// Sets the named fields but leaves the carried bytes of the part and of its event records alone,
// so unnamed bytes outlive a reset to defaults. The values should stay in step with the repair
// values in MakeOEMDevmodeValid, since both describe the same fallback.
BOOL SetDefaultOEMDevmode(OEMDevmode& d, const ModelDefinition& m) {
    const BYTE flags = m.device->flags;
    writeHeader(d);
    d.headDivision = 0xFF;
    d.paperId = -1;
    d.sendReset = 1;
    d.printSpeed = 0xFF;
    d.printDensity = 0xFF;
    d.paperValue1 = 2;
    d.paperValue2 = 0;
    d.paperValue3 = 0;
    d.fitToWidth = 0;
    d.scale = 100;
    // 0xFF stands for a model without the cut timing flag, and the repair accepts no other value
    // there. With the flag the range is 0 to 5 and the default 1.
    d.cutTiming = (flags & kDeviceCutTiming) ? 1 : 0xFF;
    d.cutKind = 1;
    d.markMode = 0;
    d.markAdjustment = 0;
    d.internationalCharSet = -1;
    d.codePage = -1;
    d.fitOption = 0;
    for (OEMEventRecord& e : d.events) {
        e.printLogo = 0;
        e.logoKey = {kKeyZero, kKeyZero};
        e.logoAlignment = 0;
        e.buzzer = 0;
        e.paperFeed = 0;
        e.drawer = 0;
        e.drawerOnTime = 50;
        e.drawerOffTime = 200;
        e.userCommandLength = 0;
        e.userCommand.fill(0);
        e.externalBuzzerPattern = 0xFF;
        e.externalBuzzerCount = 1;
    }
    // The slot number goes to the default function, and the repair likewise uses it as the
    // fallback type, so a slot's position in the array carries meaning.
    for (std::size_t i = 0; i < d.barcodes1D.size(); ++i)
        SetDefaultBarcodeFont(static_cast<DWORD>(i), &d.barcodes1D[i], &m);
    for (std::size_t i = 0; i < d.barcodes2D.size(); ++i)
        SetDefaultBarcode2DFont(static_cast<DWORD>(i), &d.barcodes2D[i], &m);
    d.watermarkMode = 0;
    d.watermarkKey = {kKeyZero, kKeyZero};
    d.watermarkPosition = 0;
    d.watermarkValue = 100;
    d.watermarkScale = 100;
    d.watermarkOption = 0;
    d.watermarkPath.fill(0);
    copyModelValues(d, m);
    return TRUE;
}

namespace {

// Runs f on the part with the printer's model; a null part or a missing model reports to the debugger output
// and gives FALSE.
template <class F>
BOOL withModel(OEMDevmode* part, const platform::PrinterHandle* printer, const char* caller, F f) {
    // The model is looked up only for a non-null part. When model is null, part therefore still
    // tells the two failures apart: a null part reports an invalid parameter, anything else an
    // unknown driver.
    const ModelDefinition* model = part ? GetDevData(printer) : nullptr;
    if (!model) {
        KBX_CASSERT(caller, part ? ERROR_UNKNOWN_PRINTER_DRIVER : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return f(*part, *model);
}

} // namespace

BOOL bSetDefaultOEMDevmode(OEMDevmode* part, const platform::PrinterHandle* printer) {
    KBX_CLOG_IN();
    const BOOL r = withModel(part, printer, "bSetDefaultOEMDevmode", SetDefaultOEMDevmode);
    KBX_CLOG_OUT(r);
    return r;
}

// ---- repair ---------------------------------------------------------------------------------------------

namespace {

// Sets an invalid field to its repair value; a field that changes makes the result false.
class Repair {
public:
    // The caller works out `valid` before the call, so it sees the repairs made by earlier checks
    // and their order matters. An invalid field that already holds the repair value is not counted
    // as a change: Aztec columns of 0 lie outside 4 to 32, yet they pass because 0 is the repair
    // value. Without this, such a record would be reported as repaired on every pass.
    template <class T, class U> void check(T& field, bool valid, U repair) {
        if (!valid && field != static_cast<T>(repair)) {
            field = static_cast<T>(repair);
            ok_ = false;
        }
    }
    // Clears fields that have no meaning for the chosen barcode type or model. A non-zero value
    // counts as a repair, a zero one does not.
    template <class... T> void zero(T&... fields) { (check(fields, fields == 0, 0), ...); }
    void fail() { ok_ = false; }
    bool ok() const { return ok_; }

private:
    bool ok_ = true;
};

// Both ends are included. The comparison is done as signed long, so negative feeds and offsets
// compare correctly against unsigned limits.
template <class T> bool inRange(T v, long lo, long hi) {
    return static_cast<long>(v) >= lo && static_cast<long>(v) <= hi;
}

template <class Entry> bool listHolds(std::span<const Entry> list, long value) {
    return std::any_of(list.begin(), list.end(),
                       [&](const Entry& e) { return static_cast<long>(e.value) == value; });
}

// A "printer's own" byte with a model list: any listed value when the list has two or more entries, else
// only 0xFF.
template <class Entry> bool choiceValid(std::span<const Entry> list, BYTE v) {
    // A list of zero or one entry offers no choice, hence only 0xFF. With a longer list an
    // unlisted 0xFF fails this test, but callers repair to 0xFF, so Repair::check leaves it in
    // place and does not count it.
    return list.size() >= 2 ? listHolds(list, v) : v == 0xFF;
}

bool charTableHolds(std::span<const CharTableEntry> table, std::int16_t v) {
    return std::any_of(table.begin(), table.end(), [&](const CharTableEntry& e) {
        // Both sides are cut to 16 unsigned bits, because the stored field is signed and larger
        // table values would not match otherwise: a stored -1 matches an entry of 65535.
        return static_cast<std::uint16_t>(e.value) == static_cast<std::uint16_t>(v);
    });
}

bool keyCharValid(BYTE c) {
    // Accepts ASCII from the space to "9", so some punctuation passes along with the digits, while
    // letters do not.
    return c >= 0x20 && c <= 0x39;
}

void repairEvent(Repair& r, OEMEventRecord& e, const ModelDefinition& m) {
    const BYTE flags = m.device->flags;
    r.check(e.printLogo, e.printLogo <= 1, 0);
    for (BYTE& c : e.logoKey)
        r.check(c, keyCharValid(c), kKeyZero);
    r.check(e.logoAlignment, e.logoAlignment <= 2, 0);
    r.check(e.buzzer, (flags & kDeviceBuzzer) ? e.buzzer <= 1 : e.buzzer == 0, 0);
    // The lower bound comes from the model and may be negative, which allows back feed down to
    // that limit. A value outside the range becomes 0 and is not clamped: 300 gives 0, not 255.
    r.check(e.paperFeed, inRange(e.paperFeed, m.device->minEventFeed, 255), 0);
    // With a drawer, both pulse times are limited to 510 ms, so an on time of 600 becomes 50.
    // Without one, drawer is cleared and the stored times stay as they are, since they have no
    // effect on the result.
    if (flags & kDeviceDrawer) {
        r.check(e.drawer, e.drawer <= 2, 0);
        r.check(e.drawerOnTime, e.drawerOnTime <= 510, 50);
        r.check(e.drawerOffTime, e.drawerOffTime <= 510, 200);
    } else {
        r.zero(e.drawer);
    }
    // 128 is the size of userCommand, so a repaired length never points past the array. A bad
    // length becomes 0, which drops the command rather than cutting it short; the bytes remain
    // stored.
    r.check(e.userCommandLength, inRange(e.userCommandLength, 0, 128), 0);
    const bool ext = flags & kDeviceExternalBuzzer;
    r.check(e.externalBuzzerPattern,
            ext ? (e.externalBuzzerPattern <= 3 || e.externalBuzzerPattern == 0xFF)
                : e.externalBuzzerPattern == 0xFF,
            0xFF);
}

void repairDirection(Repair& r, BYTE& direction, const ModelDefinition& m) {
    // The fallback depends on the model. With the direction flag 0 to 3 and 0xFF are valid and a
    // stored 7 becomes 0; without the flag only 0xFF is valid, so a stored 0 becomes 0xFF.
    if (m.option->barcode->flags & kBarcodeDirection)
        r.check(direction, direction <= 3 || direction == 0xFF, 0);
    else
        r.check(direction, direction == 0xFF, 0xFF);
}

void repairBarcode1D(Repair& r, BarcodeFontSetting& s, BYTE slot, const ModelDefinition& m) {
    // Type and module width are settled before the height, because LeastBarcodeHeight takes both
    // and would otherwise work from values about to be replaced.
    r.check(s.type, s.type <= 15, slot);
    r.check(s.codabarStart, s.codabarStart <= 4, 0);
    r.check(s.codabarStop, s.codabarStop <= 4, 0);
    r.check(s.moduleWidth, inRange(s.moduleWidth, 2, 6), m.option->barcode->defaultModuleWidth1D);
    const BYTE least = LeastBarcodeHeight(s.type, s.moduleWidth);
    // The repair height is capped at 162. If the least height were 200, a height of 180 would
    // become 162; on the next pass 162 still fails the test but equals the repair value, so the
    // result stays stable.
    r.check(s.height, s.height >= least, std::min<BYTE>(least, 162));
    r.check(s.hriPosition, s.hriPosition <= 6, 0);
    repairDirection(r, s.direction, m);
    r.check(s.hexInput, s.hexInput <= 1, 0);
}

void repairModuleSize(Repair& r, Barcode2DFontSetting& s, BYTE largest, BYTE repair) {
    r.check(s.moduleSize, inRange(s.moduleSize, 2, largest), repair);
}

void repairBarcode2D(Repair& r, Barcode2DFontSetting& s, BYTE slot, const ModelDefinition& m) {
    const BarcodeRecord& bc = *m.option->barcode;
    // The three limits are model data and are overwritten on each repair without counting as a
    // change. They have to be set before the size checks below, which read them.
    s.maxModuleSize = bc.maxModuleSize2D;
    s.maxPdf417Width = bc.maxPdf417ModuleWidth;
    s.maxDataLength = bc.maxDataLength;
    const BYTE largest = s.maxModuleSize;
    // An unknown type becomes the slot's own, whose rules then apply in the same pass, so that one repair is
    // final (skipping them left a QR Code slot of model 0 that only a second repair mended).
    r.check(s.type, s.type <= 7, slot);
    // The type is at most 7 here, as an unknown one has just been replaced by its slot number (0
    // to 4). Each case checks the fields its symbology limits and clears others that do not apply,
    // so switching a slot's type makes the next repair reset leftovers from the old type.
    switch (s.type) {
    case 0: // QR Code
        repairModuleSize(r, s, largest, 6);
        r.check(s.qrModel, s.qrModel == 2, 2);
        r.check(s.mode, s.mode == 77, 77);
        r.zero(s.qrVersion, s.columns, s.rows, s.rowHeight, s.dataMatrixRows, s.dataMatrixColumns);
        break;
    case 1: // PDF417
        // PDF417 has its own upper limit from the model, separate from the one the other
        // symbologies use, and falls back to 3 instead of 6.
        repairModuleSize(r, s, s.maxPdf417Width, 3);
        r.check(s.errorCorrection, s.errorCorrection <= 8, 0);
        r.check(s.rowHeight, inRange(s.rowHeight, 2, 127), 10);
        r.zero(s.qrModel, s.qrVersion, s.mode, s.columns, s.rows, s.dataMatrixRows, s.dataMatrixColumns);
        break;
    case 2: // Data Matrix
        repairModuleSize(r, s, largest, 6);
        r.zero(s.qrModel, s.qrVersion, s.mode, s.errorCorrection, s.columns, s.rows);
        break;
    case 3: // MaxiCode
        r.check(s.mode, inRange(s.mode, 2, 5), 4);
        r.zero(s.qrModel, s.qrVersion, s.errorCorrection, s.columns, s.rows, s.moduleSize, s.rowHeight,
               s.dataMatrixRows, s.dataMatrixColumns);
        break;
    case 4: // GS1 DataBar Stacked
    case 5: // GS1 DataBar Stacked Omni-directional
    case 6: // GS1 DataBar Expanded Stacked
        repairModuleSize(r, s, largest, 6);
        // The three stacked variants share everything but the row height: type 5 needs at least
        // 33, type 6 takes 2 to 20, type 4 must hold 0. A slot changed from type 5 to 6 with
        // height 33 ends up at 2.
        if (s.type == 5)
            r.check(s.rowHeight, s.rowHeight >= 33, 33);
        else if (s.type == 6)
            r.check(s.rowHeight, inRange(s.rowHeight, 2, 20), 2);
        else
            r.zero(s.rowHeight);
        r.zero(s.qrModel, s.qrVersion, s.mode, s.errorCorrection, s.columns, s.rows, s.dataMatrixRows,
               s.dataMatrixColumns);
        break;
    case 7: // Aztec Code
        repairModuleSize(r, s, largest, 6);
        // The mode has to be repaired before the columns, whose range depends on it: 1 to 4 in
        // mode 1, otherwise 4 to 32. With mode 5 and 3 columns, the mode becomes 0, then 3 falls
        // outside 4 to 32 and the columns become 0.
        r.check(s.mode, s.mode <= 1, 0);
        r.check(s.columns, s.mode == 1 ? inRange(s.columns, 1, 4) : inRange(s.columns, 4, 32), 0);
        // 0 is valid beside the range 5 to 95, so a stored 3 becomes 0 and is not raised to 5.
        r.check(s.errorCorrection, s.errorCorrection == 0 || inRange(s.errorCorrection, 5, 95), 0);
        r.zero(s.qrModel, s.qrVersion, s.rows, s.rowHeight, s.dataMatrixRows, s.dataMatrixColumns);
        break;
    default:
        break;
    }
    repairDirection(r, s.direction, m);
    r.check(s.hexInput, s.hexInput <= 1, 0);
}

// Watermark fields: with the model's watermark flag each is tested against its range; without it only the
// defaults are valid. The scale is tested whatever the option holds (100 unless the option is 0), so that a
// repaired option cannot make the scale invalid on the next pass.
void repairWatermark(Repair& r, OEMDevmode& d, const ModelDefinition& m) {
    const bool wm = m.option->featureFlags & kFeatureWatermark;
    r.check(d.watermarkMode, wm ? d.watermarkMode <= 2 : d.watermarkMode == 0, 0);
    for (BYTE& c : d.watermarkKey)
        r.check(c, wm ? keyCharValid(c) : c == kKeyZero, kKeyZero);
    r.check(d.watermarkPosition, wm ? d.watermarkPosition <= 8 : d.watermarkPosition == 0, 0);
    r.check(d.watermarkValue, wm ? inRange(d.watermarkValue, 1, 100) : d.watermarkValue == 100, 100);
    // Uses the option as stored, before its own repair below. With option 7 and scale 250 the
    // scale becomes 100 and the option 0; the next pass then tests 100 against 10 to 300 and
    // changes nothing.
    const bool scaled = wm && d.watermarkOption == 0;
    r.check(d.watermarkScale, scaled ? inRange(d.watermarkScale, 10, 300) : d.watermarkScale == 100, 100);
    r.check(d.watermarkOption, wm ? d.watermarkOption <= 1 : d.watermarkOption == 0, 0);
}

} // namespace

BOOL MakeOEMDevmodeValid(OEMDevmode& d, const ModelDefinition& m) {
    const BYTE flags = m.device->flags;
    const PaperRecord& paper = *m.paper;
    const CharTableRecord& chars = *m.option->charTables;
    Repair r;
    // Size, signature and version are rewritten without going through Repair, so an old version
    // number alone does not make the result FALSE.
    writeHeader(d);
    r.check(d.headDivision, choiceValid(m.option->headDivisions, d.headDivision), 0xFF);
    r.check(d.paperId,
            std::any_of(paper.papers.begin(), paper.papers.end(),
                        [&](const PaperEntry& p) { return p.paperId == d.paperId; }),
            -1);
    r.check(d.sendReset, d.sendReset <= 1, 1);
    r.check(d.printSpeed, choiceValid(m.option->speeds, d.printSpeed), 0xFF);
    r.check(d.printDensity, inRange(d.printDensity, 70, 130) || d.printDensity == 0xFF, 0xFF);
    r.check(d.paperValue1, listHolds(paper.paperValues, d.paperValue1), 2);
    r.check(d.paperValue2, d.paperValue2 == 0 || d.paperValue2 == 2, 0);
    // Both fit fields are handled as a pair, because the option belongs to the chosen fit width:
    // an unlisted width resets both. Passing false skips the validity test, yet fields that are
    // already 0 still do not count as a repair, even if the paper list has no 0.
    if (!listHolds(paper.fitList, d.fitToWidth)) {
        r.check(d.fitToWidth, false, 0);
        r.check(d.fitOption, false, 0);
    }
    r.check(d.scale, inRange(d.scale, 15, 100), 100);
    r.check(d.cutTiming, (flags & kDeviceCutTiming) ? d.cutTiming <= 5 : d.cutTiming == 0xFF,
            (flags & kDeviceCutTiming) ? 1 : 0xFF);
    r.check(d.cutKind, d.cutKind <= 1, 1);
    const bool mark = flags & kDeviceMarkSensor;
    r.check(d.markMode, mark ? d.markMode <= 2 : d.markMode == 0, 0);
    // The lower bound comes from the model and the upper one is 255. Without a mark sensor the
    // adjustment must be 0, just as the mode must.
    r.check(d.markAdjustment,
            mark ? inRange(d.markAdjustment, m.device->minMarkAdjustment, 255) : d.markAdjustment == 0, 0);
    // An unknown character set or code page stays as it is (the printer may know it); only the result says
    // so.
    if (chars.internationalCharSets.empty() ||
        !charTableHolds(chars.internationalCharSets, d.internationalCharSet))
        r.fail();
    if (chars.codePages.empty() || !charTableHolds(chars.codePages, d.codePage))
        r.fail();
    for (OEMEventRecord& e : d.events)
        repairEvent(r, e, m);
    for (std::size_t i = 0; i < d.barcodes1D.size(); ++i)
        repairBarcode1D(r, d.barcodes1D[i], static_cast<BYTE>(i), m);
    for (std::size_t i = 0; i < d.barcodes2D.size(); ++i)
        repairBarcode2D(r, d.barcodes2D[i], static_cast<BYTE>(i), m);
    repairWatermark(r, d, m);
    // TRUE needs both no changed field and a known character set and code page. A record with an
    // unknown code page therefore gives FALSE on every call, even when nothing is left to repair,
    // so callers cannot loop until TRUE.
    return r.ok() ? TRUE : FALSE;
}

BOOL bMakeOEMDevmodeValid(OEMDevmode* part, const platform::PrinterHandle* printer) {
    KBX_CLOG_IN();
    const BOOL r = withModel(part, printer, "bMakeOEMDevmodeValid", MakeOEMDevmodeValid);
    KBX_CLOG_OUT(r);
    return r;
}

// ---- merge ----------------------------------------------------------------------------------------------

BOOL MergeOEMDevmode(std::span<const BYTE> incoming, OEMDevmode* own,
                     const platform::PrinterHandle* printer) {
    KBX_CLOG_IN();
    BOOL r = FALSE;
    // Null data gives FALSE and leaves own alone. A non-null pointer with too few bytes is not a
    // failure: it takes the path to the defaults and gives TRUE.
    if (incoming.data() && own) {
        r = TRUE;
        // The signature needs the first 8 bytes; anything shorter cannot be the driver's.
        if (incoming.size() >= 8 && getU32(incoming, OEMDevmode::kOffSignature) == own->signature) {
            // The smallest of four limits wins. If the incoming size field says 5000 but 1000
            // bytes were given, 1000 are copied and the other 844 keep own's values; a size field
            // of 100 replaces just the first 100.
            const std::size_t count =
                std::min<std::size_t>({getU32(incoming, OEMDevmode::kOffSize), own->size, incoming.size(),
                                       std::size_t{kOEMDevmodeSize}});
            // The merge runs on the stored form so that a shorter incoming part replaces a prefix,
            // unnamed bytes included. Reading the result back always yields a value, as the array
            // has the full record size.
            std::array<BYTE, kOEMDevmodeSize> merged = own->bytes();
            std::copy_n(incoming.begin(), count, merged.begin());
            *own = *OEMDevmode::read(merged);
            // The copied prefix also brought in the incoming size and version, so both are set
            // again to describe the full current record.
            own->size = kOEMDevmodeSize;
            own->version = kOEMDevmodeVersion;
        } else {
            // Without a model the own part stays as it was; the merge itself still succeeded.
            bSetDefaultOEMDevmode(own, printer);
        }
    }
    KBX_CLOG_OUT(r);
    return r;
}

// A null pointer becomes an empty span with null data, which the other overload answers with
// FALSE. Otherwise the struct is turned into stored bytes, and its own size member still limits
// how much is merged.
BOOL MergeOEMDevmode(const OEMDevmode* incoming, OEMDevmode* own, const platform::PrinterHandle* printer) {
    if (!incoming)
        return MergeOEMDevmode(std::span<const BYTE>(), own, printer);
    const std::array<BYTE, kOEMDevmodeSize> b = incoming->bytes();
    return MergeOEMDevmode(std::span<const BYTE>(b), own, printer);
}

// ---- paper preset table ---------------------------------------------------------------------------------

namespace {

// Searches take the first match and the last row ends the table, so new rows go before it and ids
// should stay unique. Paper id -1 appears twice: row 0 is the user setting, the final row the end
// mark. Ids follow a pattern by kind: 40 in kind 0 reappears as 296 (256 + 40) in kind 1, 552 (512
// + 40) in kind 256 and 1320 (1280 + 40) in kind 3.
constexpr PaperPreset kPresets[] = {
    {-1, 310, 310, 250, 0, 16384, 65535, 0},   {40, 561, 561, 566, 10040, 0, 0, 0},
    {48, 546, 546, 535, 10020, 0, 0, 0},       {52, 546, 546, 535, 10034, 0, 0, 0},
    {54, 546, 546, 535, 10022, 0, 0, 0},       {70, 558, 558, 556, 10036, 0, 0, 0},
    {71, 558, 558, 556, 10038, 0, 0, 0},       {72, 73, 73, 2134, 10024, 0, 0, 0},
    {75, 74, 74, 2137, 10026, 0, 0, 0},        {92, 92, 92, 2140, 10028, 0, 0, 0},
    {97, 93, 93, 2143, 10030, 0, 0, 0},        {104, 94, 94, 2146, 10032, 0, 0, 0},
    {296, 562, 562, 565, 10040, 1, 0, 0},      {304, 550, 362, 534, 10020, 1, 0, 0},
    {308, 550, 362, 534, 10034, 1, 0, 0},      {310, 550, 362, 534, 10022, 1, 0, 0},
    {326, 559, 363, 555, 10036, 1, 0, 0},      {327, 559, 363, 555, 10038, 1, 0, 0},
    {328, 95, 364, 2133, 10024, 1, 0, 0},      {331, 96, 365, 2136, 10026, 1, 0, 0},
    {348, 98, 366, 2139, 10028, 1, 0, 0},      {353, 99, 367, 2142, 10030, 1, 0, 0},
    {360, 100, 368, 2145, 10032, 1, 0, 0},     {1320, 564, 564, 565, 10040, 3, 0, 0},
    {1332, 369, 370, 534, 10034, 3, 0, 0},     {1334, 369, 370, 534, 10022, 3, 0, 0},
    {1350, 371, 372, 555, 10036, 3, 0, 0},     {1352, 373, 374, 2133, 10024, 3, 0, 0},
    {552, 563, 563, 567, 10012, 256, 36, 0},   {560, 554, 554, 536, 10012, 256, 48, 0},
    {564, 554, 554, 536, 10012, 256, 52, 0},   {566, 554, 554, 536, 10012, 256, 54, 0},
    {582, 560, 560, 557, 10012, 256, 70, 0},   {583, 560, 560, 557, 10012, 256, 72, 2},
    {584, 101, 101, 2135, 10012, 256, 72, 0},  {587, 102, 102, 2138, 10012, 256, 75, 0},
    {604, 103, 103, 2141, 10012, 256, 92, 0},  {609, 104, 104, 2144, 10012, 256, 97, 0},
    {616, 105, 105, 2147, 10012, 256, 104, 0}, {-1, -1, -1, -1, -1, 32768, 65535, 0},
};
constexpr std::size_t kEndRow = std::size(kPresets) - 1;

} // namespace

std::span<const PaperPreset> PaperPresetTable() {
    return kPresets;
}

bool FindPaperIndex(std::int16_t paperId, std::size_t* index) {
    // Stops before the end row, so its id of -1 is never matched. An id of -1 finds row 0 and
    // gives true; an unknown id such as 41 gives false and index 39.
    for (std::size_t i = 0; i < kEndRow; ++i) {
        if (kPresets[i].paperId == paperId) {
            if (index)
                *index = i;
            return true;
        }
    }
    if (index)
        *index = kEndRow;
    return false;
}

std::int32_t FindPaperIndexById(std::int16_t paperId) {
    std::size_t i = 0;
    // The result can be ignored because the index is a usable row either way; an unknown id yields
    // the end row's kind, 32768.
    FindPaperIndex(paperId, &i);
    return kPresets[i].kind;
}

bool GetPaperNameIds(std::int16_t paperId, const ModelDefinition* model, std::int32_t* nameId,
                     std::int32_t* resource2, std::int32_t* resource3) {
    std::size_t i = 0;
    const bool found = FindPaperIndex(paperId, &i);
    const PaperPreset& row = kPresets[i];
    const BYTE alt = kDeviceAltPaperNames | kDeviceMarkSensor;
    // Both flags must be set; one alone keeps the normal name, as does a null model. Paper id 304
    // gives 362 with both flags and 550 otherwise.
    const bool useAlt = model && (model->device->flags & alt) == alt;
    if (nameId)
        *nameId = useAlt ? row.altNameId : row.nameId;
    if (resource2)
        *resource2 = row.resource2;
    if (resource3)
        *resource3 = row.resource3;
    // The outputs are written even when this is false and then hold the end row's -1 values, so
    // callers have to test the result before using the ids.
    return found;
}

DWORD GetPaperFitWidth(std::int16_t paperId, BYTE* fitOption) {
    std::size_t i = 0;
    FindPaperIndex(paperId, &i);
    if (fitOption)
        *fitOption = kPresets[i].fitOption;
    // The 16-bit width is widened without sign, so the user-setting row and unknown ids give 65535
    // here, not -1. Ids 583 and 584 both give 72 and differ in the fit option, 2 against 0, so the
    // width alone does not identify the row.
    return kPresets[i].fitWidth;
}
