#pragma once
// Device-font text of a page: every run an application draws in one of the printer's device fonts is kept as
// a self-describing record (DeviceFontRecord) until the page is written; runs that a band edge makes the
// engine draw twice are dropped, and barcode runs split by the application are joined again.

#include "platform/printdriver/EngineObjects.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oemuni {

class COemPDEV;

// Device faces.
inline constexpr ULONG kFaceControl = 9;
inline constexpr ULONG kFaceControlA = 10;
inline constexpr ULONG kFaceBarcodeFirst = 11;
inline constexpr ULONG kFaceBarcode1DLast = 20;
inline constexpr ULONG kFaceBarcode2DFirst = 21;
inline constexpr ULONG kFaceBarcodeLast = 25;

inline bool isBarcodeFace(ULONG face) {
    return face >= kFaceBarcodeFirst && face <= kFaceBarcodeLast;
}
inline bool is1DBarcodeFace(ULONG face) {
    return face >= kFaceBarcodeFirst && face <= kFaceBarcode1DLast;
}
inline bool is2DBarcodeFace(ULONG face) {
    return face >= kFaceBarcode2DFirst && face <= kFaceBarcodeLast;
}
// 1D types whose data have a variable length, so that a following run may continue them.
bool isJoinable1DType(BYTE type);

// One stored run, decoded. The stored form (little-endian, records back to back):
//   0 size, 4 written flag, 8 position rectangle, 24 face, 28 largest character width, 32 font type,
//   36 style size, 40 character count n, 44 acceleration flags, 48 character increment, 52 background
//   rectangle, 68 lowest bottom, 72 offset of the glyph positions (80 or 0), 76 offset of the characters,
//   80 n glyph origins (x, y) when present, then n UTF-16 characters.
struct DeviceFontRecord {
    DWORD written = 0;
    RECTL position{};
    ULONG face = 0;
    ULONG cxMax = 0;
    FLONG fontType = 0;
    ULONG styleSize = 0;
    FLONG accel = 0;
    ULONG charInc = 0;
    RECTL background{};
    LONG lowestBottom = 0;
    std::vector<POINTL> positions; // empty, or one per character
    std::u16string chars;

    static constexpr std::size_t kHeaderSize = 80;
    std::size_t storedSize() const;
    void appendTo(std::vector<BYTE>& buffer) const;
    // The record stored at `at` (bounds-checked against the buffer); false when it does not fit.
    static bool read(const std::vector<BYTE>& buffer, std::size_t at, DeviceFontRecord& out);
};

class CFontData {
public:
    CFontData(PDEVOBJ pdevobj, COemPDEV& pdev);
    virtual ~CFontData();

    BOOL SaveDeviceFontData(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco);
    BOOL SaveBarcodeFontData(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco);
    BOOL CheckBandBoundary(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco);
    BOOL CheckJoinData(const DeviceFontRecord& last, STROBJ* pstro, FONTOBJ* pfo, const RECTL& clip);
    // The next record in output order (marked written), or false when none is left.
    bool GetDFontData(DeviceFontRecord& out, BOOL* sameLine);
    void FreeDFontDataBuff();

    DWORD recordCount() const { return count_; }
    // Every stored record in storage order.
    std::vector<DeviceFontRecord> records() const;

private:
    // The run as a record in page coordinates (clip bounds and background moved by the band origin).
    DeviceFontRecord recordOf(STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco) const;
    bool offsetOfLast(std::size_t& at) const;
    // Grows a buffer in 64 KiB steps so that `more` bytes fit.
    static bool makeRoom(std::vector<BYTE>& buffer, std::size_t more);

    PDEVOBJ pdevobj_;
    COemPDEV& pdev_;
    std::vector<BYTE> records_;
    DWORD count_ = 0;
    std::vector<BYTE> border_;
    DWORD borderCount_ = 0;
    bool haveLast_ = false;
    DeviceFontRecord last_; // the last ordinary record taken for output
};

} // namespace oemuni
