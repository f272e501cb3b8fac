#pragma once
// The plug-in's state of one device context: the core's own implementation of every hooked call, the seven
// working objects that record and write a page, and the job and page values the rest of the plug-in reads
// (page number, page geometry in device pixels, scale and fit, band state and the page's data area).

#include "OemDevmodeView.h"
#include "platform/printdriver/EngineObjects.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

struct ModelDefinition;

namespace oemuni {

class CCommand;
class COutputRaw;
class CWmImage;
class CImageData;
class CFontData;
class CErrorDiff;
class CRotate;

// The unprintable margins (left, top, right, bottom).
struct Margins {
    LONG left = 0, top = 0, right = 0, bottom = 0;
};

class COemPDEV {
public:
    COemPDEV();
    virtual ~COemPDEV();
    COemPDEV(const COemPDEV&) = delete;
    COemPDEV& operator=(const COemPDEV&) = delete;

    // Creates the seven working objects of a device context.
    void CreateWorkingObjects(PDEVOBJ pdevobj, const char16_t* printerName);

    BOOL SetFriendlyName(PDEVOBJ pdevobj);
    BOOL InitParam(SURFOBJ* pso, PDEVOBJ pdevobj);
    BOOL CheckQRMFontPossible(PDEVOBJ pdevobj) const;
    BOOL IsDeviceFont(SURFOBJ* pso, FONTOBJ* pfo) const;
    BOOL ChackDFontSpace(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo) const;
    BOOL SetDataArea(CLIPOBJ* pco, const RECTL* rect, BOOL white);
    void SetBandCocoordinates(SURFOBJ* pso, POINTL* origin) const;
    void GetRotateMargin(PDEVOBJ pdevobj, LONG* xMargin, LONG* yMargin, LONG* left, LONG* top, LONG* right,
                         LONG* bottom) const;
    BOOL GetMarginSetting(PDEVOBJ pdevobj, BOOL* topKept, BOOL* bottomKept) const;
    // The row size of a page image (logged), and its computation alone for the rows' own arithmetic.
    WORD GetDIBWidthBytes(const BITMAPINFOHEADER& header) const;
    static WORD DibWidthBytes(const BITMAPINFOHEADER& header);
    LONG GetPaperWidth(PDEVOBJ pdevobj) const;
    void EndPageProc(SURFOBJ* pso);
    static SHORT GetNeedPositioningFeed(const DEVMODEW* devMode);
    static LONG PaperGetLeftMarginWidth(HANDLE printer, LONG paperWidth);
    static BOOL IsLandscape(PDEVOBJ pdevobj);
    // The printer's model definition (GetDevData), looked up once per device context; null when missing.
    const ModelDefinition* model(PDEVOBJ pdevobj);
    // PaperGetLeftMarginWidth with the device context's model.
    LONG leftMarginWidth(PDEVOBJ pdevobj, LONG paperWidth);

    const char16_t* printerNameForLog() const;

    // The core's implementation of each hooked call, by published index.
    std::array<PFN, 128> drv{};

    std::unique_ptr<CCommand> m_pCommand;
    std::unique_ptr<COutputRaw> m_pOutputRaw;
    std::unique_ptr<CWmImage> m_pWmImage;
    std::unique_ptr<CImageData> m_pImageData;
    std::unique_ptr<CFontData> m_pFontData;
    std::unique_ptr<CErrorDiff> m_pErrorDiff;
    std::unique_ptr<CRotate> m_pRotate;

    DWORD startDoc = 0;
    DWORD pageNumber = 0;
    DWORD totalPages = 0;
    DWORD jobId = 0;
    POINTL bandOrigin{};
    RECTL dataArea{};
    SIZEL bandSize{};
    std::u16string driverName; // at most 31 characters
    std::optional<std::u16string> printerName;
    std::u16string enabledName; // the name the device context was enabled with
    std::u16string utilityGuid;
    DWORD preBanding = 0;
    DWORD banding = 0;
    DWORD bandIndex = 0;
    DWORD bandCount = 0;
    LONG scaledPaperLength = 0, scaledPaperWidth = 0;
    LONG paperWidth = 0, paperLength = 0;
    LONG printableWidth = 0, printableLength = 0;
    LONG scaledPrintableWidth = 0, scaledPrintableLength = 0;
    LONG printableWidthMm = 0, printableLengthMm = 0;
    Margins margins;
    LONG fitWidth = 0;
    LONG joinFlag = 0;
    LONG underline = 0, emphasis = 0;
    SHORT positioningFeed = 0;
    LONG leftOffset = 0;
    LONG resolution = 203;

private:
    bool modelLooked_ = false;
    const ModelDefinition* model_ = nullptr;
};

inline bool rectEmpty(const RECTL& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// The plug-in's state of a device object, or null.
COemPDEV* pdevOf(PDEVOBJ pdevobj);
PDEVOBJ devobjOf(SURFOBJ* pso);
// A standard variable of the core (4 bytes), or `fallback` when it cannot be read.
LONG standardVariable(PDEVOBJ pdevobj, DWORD index, LONG fallback = 0);

} // namespace oemuni
