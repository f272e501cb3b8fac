#pragma once
// The driver's private device mode: 1844 bytes the spooler stores behind the public device mode of every
// printer, user default and job. Its layout is a stored format; every offset is fixed (offsets below, in
// hex, with the names other parts of the system log or show in brackets). Bytes not named are carried
// unchanged.
//
// The record is read and written field by field (little-endian); defaults, repair and merge depend on the
// printer's model definition (ModelDefinition.h).

#include "BarcodeFontSetting.h"
#include "ModelDefinition.h"

#include "platform/spooler/Spooler.h"
#include "platform/win32/Win32Types.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>

inline constexpr DWORD kOEMDevmodeSize = 1844;
inline constexpr DWORD kOEMDevmodeSignature = 0x444E4C55; // "DNLU"
inline constexpr DWORD kOEMDevmodeVersion = 4;

// One of the four event records (print start, page start, page end, print end; 160 bytes each)
// ["CommandSlot", option records].
struct OEMEventRecord {
    static constexpr std::size_t kSize = 160;

    BYTE printLogo = 0;                  // +0   0 or 1
    std::array<BYTE, 2> logoKey{};       // +1   two characters 0x20 to 0x39
    BYTE logoAlignment = 0;              // +3   0 left, 1 centre, 2 right
    BYTE buzzer = 0;                     // +4
    std::int16_t paperFeed = 0;          // +6   dots, negative: back feed
    BYTE drawer = 0;                     // +8   0 none, 1 or 2
    WORD drawerOnTime = 0;               // +10  ms
    WORD drawerOffTime = 0;              // +12  ms
    std::int32_t userCommandLength = 0;  // +16  0 to 128
    std::array<BYTE, 128> userCommand{}; // +20  sent as they are
    BYTE externalBuzzerPattern = 0xFF;   // +148 0xFF: none (the default: a record asks for no buzzer)
    BYTE externalBuzzerCount = 1;        // +149
    std::array<BYTE, kSize> carried{};

    static OEMEventRecord read(std::span<const BYTE, kSize> bytes);
    void write(std::span<BYTE, kSize> bytes) const;
};

struct OEMDevmode {
    // Offsets of the stored record.
    enum Offset : std::size_t {
        kOffSize = 0x000,
        kOffSignature = 0x004,
        kOffVersion = 0x008,
        kOffHeadDivision = 0x00C,
        kOffPaperId = 0x00E,
        kOffSendReset = 0x010,
        kOffPrintSpeed = 0x011,
        kOffPrintDensity = 0x012,
        kOffPaperValue1 = 0x013,
        kOffPaperValue2 = 0x014,
        kOffPaperValue3 = 0x015,
        kOffFitToWidth = 0x016,
        kOffScale = 0x018,
        kOffCutTiming = 0x01A,
        kOffCutKind = 0x01B,
        kOffMarkMode = 0x01C,
        kOffMarkAdjustment = 0x01E,
        kOffInternationalCharSet = 0x020,
        kOffCodePage = 0x022,
        kOffFitOption = 0x024,
        kOffEvents = 0x030,
        kOffBarcode1D = 0x2B5,
        kOffBarcode2D = 0x3B0,
        kOffWatermarkMode = 0x482,
        kOffWatermarkKey = 0x483,
        kOffWatermarkPosition = 0x485,
        kOffWatermarkValue = 0x486,
        kOffWatermarkScale = 0x488,
        kOffWatermarkOption = 0x48A,
        kOffWatermarkPath = 0x48C,
        kOffStartBackFeed = 0x71E,
        kOffPrintableWidth = 0x720,
        kOffModelValue1 = 0x724,
        kOffBackFeedLimit = 0x726,
        kOffModelValue2 = 0x728,
    };
    static constexpr std::size_t kEventCount = 4;
    static constexpr std::size_t kBarcode1DCount = 10;
    static constexpr std::size_t kBarcode2DCount = 5;
    static constexpr std::size_t kWatermarkPathChars = 260;

    DWORD size = kOEMDevmodeSize;
    DWORD signature = kOEMDevmodeSignature;
    DWORD version = kOEMDevmodeVersion;
    BYTE headDivision = 0xFF;               // 0x00C 0xFF: printer's own [headDivision]
    std::int16_t paperId = -1;              // 0x00E [presetId]
    BYTE sendReset = 1;                     // 0x010 printer reset at the start of a job [initialize]
    BYTE printSpeed = 0xFF;                 // 0x011 [speed]
    BYTE printDensity = 0xFF;               // 0x012 percent [density]
    BYTE paperValue1 = 2;                   // 0x013 [margin]
    BYTE paperValue2 = 0;                   // 0x014 [direction]
    BYTE paperValue3 = 0;                   // 0x015 [direction2, requested rotation]
    BYTE fitToWidth = 0;                    // 0x016 0 none, a fit width, 0xFF scale [reduction]
    WORD scale = 100;                       // 0x018 percent
    BYTE cutTiming = 1;                     // 0x01A [paperCut]
    BYTE cutKind = 1;                       // 0x01B [cutFeed, feed to cutting position]
    BYTE markMode = 0;                      // 0x01C [markedPaper]
    std::int16_t markAdjustment = 0;        // 0x01E dots [markOffset]
    std::int16_t internationalCharSet = -1; // 0x020 [internationalChar]
    std::int16_t codePage = -1;             // 0x022 [codeTable, codepage]
    BYTE fitOption = 0;                     // 0x024 [reductionHigh, reduction variant]
    std::array<OEMEventRecord, kEventCount> events{};               // 0x030
    std::array<BarcodeFontSetting, kBarcode1DCount> barcodes1D{};   // 0x2B5
    std::array<Barcode2DFontSetting, kBarcode2DCount> barcodes2D{}; // 0x3B0
    BYTE watermarkMode = 0;                                         // 0x482 [watermarkMode]
    std::array<BYTE, 2> watermarkKey{};                             // 0x483
    BYTE watermarkPosition = 0;                                     // 0x485
    BYTE watermarkValue = 100;                                      // 0x486 [density]
    WORD watermarkScale = 100;                                      // 0x488
    BYTE watermarkOption = 0;                                       // 0x48A [fit to paper width]
    std::array<char16_t, kWatermarkPathChars> watermarkPath{};      // 0x48C
    std::int16_t startBackFeed = 0;                                 // 0x71E from the model [bfac]
    std::int32_t printableWidth = 0;                                // 0x720 from the model [width]
    BYTE modelValue1 = 0;                                           // 0x724 from the model [fac]
    std::int16_t backFeedLimit = 0;                                 // 0x726 from the model [minf]
    BYTE modelValue2 = 0;                                           // 0x728 from the model [fbp]
    std::array<BYTE, kOEMDevmodeSize> carried{}; // the stored bytes as read, for the bytes not named

    // A whole stored record (at least 1844 bytes; only the first 1844 are read). No value when shorter.
    static std::optional<OEMDevmode> read(std::span<const BYTE> bytes);
    std::array<BYTE, kOEMDevmodeSize> bytes() const;
    void write(std::span<BYTE, kOEMDevmodeSize> out) const;
};

// Sets every field to its default for the printer's model. 1, or 0 (with an assertion text) for a null part
// or a printer without model definition.
BOOL bSetDefaultOEMDevmode(OEMDevmode* part, const platform::PrinterHandle* printer);
BOOL SetDefaultOEMDevmode(OEMDevmode& part, const ModelDefinition& model);

// Repairs a stored copy: true when every field was already valid, false when something was repaired or the
// model definition is missing (the part is then left untouched).
BOOL bMakeOEMDevmodeValid(OEMDevmode* part, const platform::PrinterHandle* printer);
BOOL MakeOEMDevmodeValid(OEMDevmode& part, const ModelDefinition& model);

// Merges an incoming private part (as the spooler hands it: bytes of unknown length) into the own part. With
// equal signatures the smaller of the two sizes is copied, bounded by the bytes actually given (the
// incoming size field is never trusted) and by 1844; then size 1844 and version 4 are written. Otherwise
// the own part gets the defaults. The caller validates afterwards. 1, or 0 when either part is null.
BOOL MergeOEMDevmode(std::span<const BYTE> incoming, OEMDevmode* own, const platform::PrinterHandle* printer);
BOOL MergeOEMDevmode(const OEMDevmode* incoming, OEMDevmode* own, const platform::PrinterHandle* printer);

// ---- the driver's paper preset table ----

// Paper kinds.
inline constexpr std::int32_t kPaperKindReceipt = 0;
inline constexpr std::int32_t kPaperKindFit = 256;
inline constexpr std::int32_t kPaperKindUserSetting = 16384;
inline constexpr std::int32_t kPaperKindEnd = 32768;

struct PaperPreset {
    std::int16_t paperId;
    std::int32_t nameId;
    std::int32_t altNameId; // used when the model's device flags hold both 0x40 and 0x02
    std::int32_t resource2;
    std::int32_t resource3;
    std::int32_t kind;
    WORD fitWidth; // mm
    BYTE fitOption;
};

// The 40 rows, the end row (paper id -1, kind 32768) last.
std::span<const PaperPreset> PaperPresetTable();

// The row of a paper id: true with its index; false with the end row's index.
bool FindPaperIndex(std::int16_t paperId, std::size_t* index);
// The paper kind of a paper id's row (the end row's when none matches).
std::int32_t FindPaperIndexById(std::int16_t paperId);
// The name and resource ids of a paper id's row (the end row's when none matches); true when found.
bool GetPaperNameIds(std::int16_t paperId, const ModelDefinition* model, std::int32_t* nameId,
                     std::int32_t* resource2, std::int32_t* resource3);
// Another part's name for GetPaperNameIds.
inline bool GetPaperPresetInfo(std::int16_t paperId, const ModelDefinition* model, std::int32_t* nameId,
                               std::int32_t* pictureId, std::int32_t* formNameId) {
    return GetPaperNameIds(paperId, model, nameId, pictureId, formNameId);
}
// The fit width in the low 16 bits, and the row's fit option.
DWORD GetPaperFitWidth(std::int16_t paperId, BYTE* fitOption);
// Another part's name for GetPaperFitWidth: the fit width as a 16-bit value, so that the user-setting row and
// an id not in the table give -1; reductionHigh receives the row's fit option.
inline std::int16_t GetPaperReduction(std::int16_t presetId, BYTE* reductionHigh) {
    return static_cast<std::int16_t>(GetPaperFitWidth(presetId, reductionHigh) & 0xFFFF);
}
