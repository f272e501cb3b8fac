// Holds the per-device-context state and turns devmode settings and device capabilities into the
// page geometry that printing works from. CreateWorkingObjects builds the helpers, which keep a
// reference back to this object. InitParam then resets the page state and computes sizes, margins,
// scale and band count for each page, SetDataArea grows the used area as drawing arrives, and
// EndPageProc rotates, writes and releases what was gathered. Settings are read through
// DevmodeView at the time of each call, while geometry stays as InitParam left it.
#define KBX_LOG_SOURCE ".\\OemPdev"
#include "COemPDEV.h"

#include "CCommand.h"
#include "CErrorDiff.h"
#include "CFontData.h"
#include "CImageData.h"
#include "COutputRaw.h"
#include "CRotate.h"
#include "CWmImage.h"
#include "CommLib/ModelDefinition.h"
#include "OemLog.h"
#include "platform/spooler/Spooler.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace oemuni {
namespace {

// GetDeviceCaps indexes.
constexpr int kHorzSize = 4, kVertSize = 6, kHorzRes = 8, kVertRes = 10, kLogPixelsX = 88,
              kPhysicalWidth = 110, kPhysicalHeight = 111, kPhysicalOffsetX = 112, kPhysicalOffsetY = 113;

// A form name and the positioning feed that GetNeedPositioningFeed returns for it; the whole name
// has to match, apart from ASCII case.
struct LabelStock {
    const char16_t* form;
    SHORT feed;
};
constexpr LabelStock kLabelStocks[] = {
    {u"KBX-92M,-92MS 35mm(38x11mm)", 19},   {u"KBX-4TM,-7TM Address(28x89mm)", 3},
    {u"KBX-BTM Address(28x89mm)", 3},       {u"KBX-73746 DAT(10x71mm)", 3},
    {u"KBX-ETM Diskette(54x70mm)", 3},      {u"KBX-8QVM File Folder(14x87mm)", 11},
    {u"KBX-VG Folder/Binder(38x190mm)", 3}, {u"KBX-VP Folder/Binder(54x190mm)", 3},
    {u"KBX-NPM Jewellery(54x32mm)", 5},     {u"KBX-7TMJ Large(36x89mm)", 3},
    {u"KBX-HTM Multipurpose(28x51mm)", 6},  {u"KBX-GT,-GX Name(54x70mm)", 3},
    {u"KBX-TBM Retail Label(37x37mm)", 3},  {u"KBX-TBGK Return Label(16x51mm)", 6},
    {u"KBX-TEY Round Label(54x54mm)", 3},   {u"KBX-BC Security(54x25.4mm)", 3},
    {u"KBX-DTM Shipping(54x101mm)", 3},     {u"KBX-LBM VHS Face(46x78mm)", 3},
    {u"KBX-LDM VHS Spine(19x147mm)", 3},    {u"KBX-C426 Receipt(57x150mm)", 15},
    {u"KBX-IUC Zip Disk(51x60mm)", 3},      {u"KBX-Liner-free25(58mm)", 5},
    {u"KBX-Liner-free86(40mm)", 5},         {u"KBX-BM-D8681Q(40x46mm)", 3},
    {u"KBX-BM-D8675Q(40x28mm)", 3},
};
static_assert(std::size(kLabelStocks) == 25);

// Folds ASCII only, so any other character in a form name must match exactly.
char16_t foldCase(char16_t c) {
    return c < 0x80 ? char16_t(std::towlower(c)) : c;
}

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    return true;
}

// A null device object or printer handle is reported as ERROR_INVALID_HANDLE without calling the
// spooler, so `error` is set on every path.
bool readPrinterInfo(PDEVOBJ pdevobj, platform::PrinterInfo& info, DWORD& error) {
    const auto* printer = pdevobj ? static_cast<const platform::PrinterHandle*>(pdevobj->hPrinter) : nullptr;
    error = printer ? platform::getPrinterInfo(*printer, info) : ERROR_INVALID_HANDLE;
    return error == ERROR_SUCCESS;
}

} // namespace

COemPDEV* pdevOf(PDEVOBJ pdevobj) {
    return pdevobj ? static_cast<COemPDEV*>(pdevobj->pdevOEM) : nullptr;
}

PDEVOBJ devobjOf(SURFOBJ* pso) {
    return pso ? static_cast<PDEVOBJ>(pso->dhpdev) : nullptr;
}

// The fallback covers both a core that offers no such callback and a call that fails, so callers
// can't tell a failure from a variable that really holds that value.
LONG standardVariable(PDEVOBJ pdevobj, DWORD index, LONG fallback) {
    if (!pdevobj || !pdevobj->pDrvProcs || !pdevobj->pDrvProcs->DrvGetStandardVariable)
        return fallback;
    LONG value = 0;
    DWORD needed = 0;
    if (!pdevobj->pDrvProcs->DrvGetStandardVariable(pdevobj, index, &value, sizeof value, &needed))
        return fallback;
    return value;
}

// Constructor and destructor are defined here because the header only forward-declares the working
// classes, and unique_ptr needs the complete types to delete them.
COemPDEV::COemPDEV() = default;
COemPDEV::~COemPDEV() = default;

// Each object is owned by this one, and all but CImageData receive `*this` by reference, so none
// may outlive it. A second call would destroy and replace the existing set.
void COemPDEV::CreateWorkingObjects(PDEVOBJ pdevobj, const char16_t* name) {
    m_pCommand = std::make_unique<CCommand>(pdevobj, *this, name);
    m_pOutputRaw = std::make_unique<COutputRaw>(pdevobj, *this);
    m_pWmImage = std::make_unique<CWmImage>(pdevobj, *this);
    m_pImageData = std::make_unique<CImageData>();
    m_pFontData = std::make_unique<CFontData>(pdevobj, *this);
    m_pErrorDiff = std::make_unique<CErrorDiff>(pdevobj, *this);
    m_pRotate = std::make_unique<CRotate>(pdevobj, *this);
}

// The returned pointer belongs to the string member and is invalidated when that name is assigned
// again.
const char16_t* COemPDEV::printerNameForLog() const {
    return printerName ? printerName->c_str() : enabledName.c_str();
}

// Fetches the name once: TRUE means it was set by this very call, while FALSE means either that it
// was already known or that the query failed. After a failure the enabled name stays in use and a
// later call tries again.
BOOL COemPDEV::SetFriendlyName(PDEVOBJ pdevobj) {
    if (printerName)
        return FALSE;
    platform::PrinterInfo info;
    DWORD error = 0;
    if (!readPrinterInfo(pdevobj, info, error)) {
        OEM_LOG(LOG_WARNING, u"[%s] Failed get printer information.[win:%lu]", printerNameForLog(),
                static_cast<unsigned long>(error));
        return FALSE;
    }
    printerName = info.printerName;
    return TRUE;
}

// Device fonts are allowed only on an upright, unscaled page with no fit and no watermark; a
// single deviating setting disables them. A missing public devmode counts as portrait.
BOOL COemPDEV::CheckQRMFontPossible(PDEVOBJ pdevobj) const {
    const DevmodeView dm(pdevobj);
    const SHORT orientation =
        pdevobj && pdevobj->pPublicDM ? pdevobj->pPublicDM->dmOrientation : DMORIENT_PORTRAIT;
    if (orientation != DMORIENT_LANDSCAPE && dm.rotation() == 0 && dm.requestedRotation() == 0 &&
        dm.fitWidth() == 0 && dm.watermarkMode() == 0 && dm.scale() == 100)
        return TRUE;
    OEM_LOG(LOG_DEBUG, u"[%s] Disable device font.[flags:%d:%d:%d:%d:%d:%d]", printerNameForLog(),
            int(orientation), int(dm.rotation()), int(dm.requestedRotation()), int(dm.fitWidth()),
            int(dm.watermarkMode()), int(dm.scale()));
    return FALSE;
}

// Two conditions must hold: the engine marks the font as a device font, and the page settings
// permit one. The second is checked through the surface's device object.
BOOL COemPDEV::IsDeviceFont(SURFOBJ* pso, FONTOBJ* pfo) const {
    const int face = pfo ? int(pfo->iFace) : 0;
    OEM_LOG(LOG_DEBUG, u"[%s] Font used.[iface:%d]", printerNameForLog(), face);
    if (!pfo || !(pfo->flFontType & DEVICE_FONTTYPE)) {
        OEM_LOG(LOG_DEBUG, u"[%s] Not device font.[iface:%d]", printerNameForLog(), face);
        return FALSE;
    }
    if (CheckQRMFontPossible(devobjOf(pso))) {
        OEM_LOG(LOG_DEBUG, u"[%s] Use device font.[iface:%d]", printerNameForLog(), face);
        return TRUE;
    }
    OEM_LOG(LOG_WARNING, u"[%s] QRM font can not be used.", printerNameForLog());
    return FALSE;
}

// Tells whether a run is one lone space that carries no data of its own. Runs holding glyph
// indexes are refused, since their values are not characters and 0x20 would not mean a space.
BOOL COemPDEV::ChackDFontSpace(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo) const {
    if (!pstro || !pfo || pstro->cGlyphs != 1 || !pstro->pwszOrg ||
        (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) || pstro->pwszOrg[0] != 0x20)
        return FALSE;
    const ULONG face = pfo->iFace;
    const DevmodeView dm(devobjOf(pso));
    if (face == kFaceControlA)
        return FALSE;
    if (is1DBarcodeFace(face)) {
        // Each 1D face has a 25-byte settings entry, so face 12 reads its type at kOffBarcode1D +
        // 25 and its hex byte 13 bytes further on. With hex 0, types 4, 7, 8 and 14 give FALSE.
        const std::size_t at = OEMDevmode::kOffBarcode1D + 25 * (face - kFaceBarcodeFirst);
        const BYTE type = dm.u8(at), hex = dm.u8(at + 13);
        return !(hex == 0 && (type == 4 || type == 7 || type == 8 || type == 14));
    }
    if (is2DBarcodeFace(face)) {
        // 2D entries are 40 bytes apart, so face 22 starts at kOffBarcode2D + 40. The test runs
        // the other way round from 1D: the listed types, or a nonzero hex byte, give TRUE.
        const std::size_t at = OEMDevmode::kOffBarcode2D + 40 * (face - kFaceBarcode2DFirst);
        const BYTE type = dm.u8(at), hex = dm.u8(at + 17);
        return hex != 0 || type == 4 || type == 5;
    }
    return TRUE;
}

// Adds a drawn rectangle, clipped when both arguments are given, to the page's data area.
// `joinFlag` is cleared on every call, even when there is no rectangle to add.
BOOL COemPDEV::SetDataArea(CLIPOBJ* pco, const RECTL* rect, BOOL white) {
    joinFlag = 0;
    RECTL r{};
    if (pco && rect) {
        r = RECTL{std::max(pco->rclBounds.left, rect->left), std::max(pco->rclBounds.top, rect->top),
                  std::min(pco->rclBounds.right, rect->right), std::min(pco->rclBounds.bottom, rect->bottom)};
    } else if (pco) {
        r = pco->rclBounds;
    } else if (rect) {
        r = *rect;
    } else {
        OEM_LOG(LOG_WARNING, u"[%s] There is no rect information.", printerNameForLog());
        return TRUE;
    }
    // Drawing coordinates are relative to the band, so the band origin is added before merging;
    // otherwise every band would mark the same strip of the page.
    r.left += bandOrigin.x;
    r.right += bandOrigin.x;
    r.top += bandOrigin.y;
    r.bottom += bandOrigin.y;
    // White drawing can extend an area that already exists but never starts one, so a page holding
    // nothing but white keeps an empty data area.
    if (!rectEmpty(dataArea)) {
        dataArea = RECTL{std::min(dataArea.left, r.left), std::min(dataArea.top, r.top),
                         std::max(dataArea.right, r.right), std::max(dataArea.bottom, r.bottom)};
    } else if (!white && !rectEmpty(r)) {
        dataArea = r;
    }
    return TRUE;
}

// Landscape bands advance along x and portrait bands along y. With band index 2 and a band 256
// dots wide, landscape gives (512, 0).
void COemPDEV::SetBandCocoordinates(SURFOBJ* pso, POINTL* origin) const {
    if (!origin)
        return;
    const PDEVOBJ d = devobjOf(pso);
    if (d && d->pPublicDM && d->pPublicDM->dmOrientation == DMORIENT_LANDSCAPE)
        *origin = POINTL{LONG(bandIndex) * bandSize.cx, 0};
    else
        *origin = POINTL{0, LONG(bandIndex) * bandSize.cy};
}

void COemPDEV::GetRotateMargin(PDEVOBJ pdevobj, LONG* xMargin, LONG* yMargin, LONG* left, LONG* top,
                               LONG* right, LONG* bottom) const {
    Margins m = margins;
    const DEVMODEW* pub = pdevobj ? pdevobj->pPublicDM : nullptr;
    // Landscape turns the margins by one step: bottom becomes left, left becomes top, top becomes
    // right and right becomes bottom.
    if (pub && pub->dmOrientation == DMORIENT_LANDSCAPE)
        m = Margins{margins.bottom, margins.left, margins.top, margins.right};
    if (xMargin)
        *xMargin = m.left;
    if (yMargin)
        *yMargin = m.top;
    // For paper sizes 9 and 1 the four edge outputs are zero, yet xMargin and yMargin still carry
    // the turned margins. Each output pointer may be null.
    const bool sheet = pub && (pub->dmPaperSize == 9 || pub->dmPaperSize == 1);
    if (left)
        *left = sheet ? 0 : m.left;
    if (top)
        *top = sheet ? 0 : m.top;
    if (right)
        *right = sheet ? 0 : m.right;
    if (bottom)
        *bottom = sheet ? 0 : m.bottom;
}

BOOL COemPDEV::GetMarginSetting(PDEVOBJ pdevobj, BOOL* topKept, BOOL* bottomKept) const {
    // Kind 1 keeps the bottom margin, 2 the top, 3 both, and any other value neither.
    const BYTE kind = DevmodeView(pdevobj).margin();
    if (topKept)
        *topKept = kind == 2 || kind == 3;
    if (bottomKept)
        *bottomKept = kind == 1 || kind == 3;
    return TRUE;
}

WORD COemPDEV::DibWidthBytes(const BITMAPINFOHEADER& h) {
    // The 64-bit arithmetic keeps width * 3 from overflowing. Rows are padded to four bytes: 100
    // pixels at 1 bit need 13 bytes and take 16, while 10 pixels at 24 bits need 30 and take 32.
    std::int64_t bytes = h.biBitCount == 1    ? (std::int64_t(h.biWidth) + 7) / 8
                         : h.biBitCount == 24 ? std::int64_t(h.biWidth) * 3
                                              : std::int64_t(h.biWidth);
    bytes = (std::max<std::int64_t>(bytes, 0) + 3) / 4 * 4;
    // 65532 is the largest multiple of four that fits a WORD, so the cap preserves the row
    // alignment.
    return WORD(std::min<std::int64_t>(bytes, 65532));
}

WORD COemPDEV::GetDIBWidthBytes(const BITMAPINFOHEADER& h) const {
    const WORD bytes = DibWidthBytes(h);
    OEM_LOG(LOG_DEBUG, u"[%s] [bit count:%d, width:%d, width bytes:%d]", printerNameForLog(),
            int(h.biBitCount), int(h.biWidth), int(bytes));
    return bytes;
}

LONG COemPDEV::GetPaperWidth(PDEVOBJ pdevobj) const {
    // The model's width is in bytes of eight dots, and the smaller of it and the printable width
    // wins.
    const LONG model = DevmodeView(pdevobj).modelWidthBytes() * 8;
    const LONG width = std::min(model, printableWidth);
    OEM_LOG(LOG_DEBUG, u"[%s] [paper width:%d]", printerNameForLog(), int(width));
    return width;
}

SHORT COemPDEV::GetNeedPositioningFeed(const DEVMODEW* devMode) {
    if (!devMode) {
        OEM_LOG(LOG_WARNING, u"Invalid devmode or formname is null.");
        return 0;
    }
    // dmFormName is a fixed 32-character array that may be completely filled, so the view is
    // bounded first and then cut at the first null, if there is one.
    std::u16string_view form(reinterpret_cast<const char16_t*>(devMode->dmFormName), 32);
    form = form.substr(0, std::min(form.find(u'\0'), form.size()));
    for (const LabelStock& row : kLabelStocks)
        if (sameIgnoringCase(form, row.form))
            return row.feed;
    return 0;
}

namespace {

// Centres the paper under the print head, taking eight dots per millimetre. A 72 mm head has 576
// dots, so paper 464 dots wide leaves 112 and a left margin of 56. Paper wider than the head, or a
// width of zero or less, gives -1.
LONG leftMarginOf(const ModelDefinition* model, LONG paperWidth) {
    if (!model || !model->device || model->device->paperWidths.empty()) {
        OEM_LOG(LOG_WARNING, u"Failed to acquire model dependent information.");
        return -1;
    }
    const LONG head = model->device->paperWidths[0].printableWidthMm * 8;
    const LONG spare = head - paperWidth;
    return spare >= 0 && spare < head ? spare / 2 : -1;
}

} // namespace

LONG COemPDEV::PaperGetLeftMarginWidth(HANDLE printer, LONG paperWidth) {
    return leftMarginOf(GetDevData(static_cast<const platform::PrinterHandle*>(printer)), paperWidth);
}

LONG COemPDEV::leftMarginWidth(PDEVOBJ pdevobj, LONG paperWidth) {
    return leftMarginOf(model(pdevobj), paperWidth);
}

// The flag is separate from the pointer so that a failed lookup is remembered too and not
// repeated. The device object of the first call decides the result.
const ModelDefinition* COemPDEV::model(PDEVOBJ pdevobj) {
    if (!modelLooked_) {
        model_ =
            GetDevData(pdevobj ? static_cast<const platform::PrinterHandle*>(pdevobj->hPrinter) : nullptr);
        modelLooked_ = true;
    }
    return model_;
}

// A rotation value of 1 or 3 swaps the orientation, so a portrait page with rotation 1 counts as
// landscape.
BOOL COemPDEV::IsLandscape(PDEVOBJ pdevobj) {
    const bool landscape =
        pdevobj && pdevobj->pPublicDM && pdevobj->pPublicDM->dmOrientation == DMORIENT_LANDSCAPE;
    const BYTE r = DevmodeView(pdevobj).rotation();
    return (r == 1 || r == 3) ? !landscape : landscape;
}

// Starts a page. Band state, data area and text flags are reset first, then the geometry is taken
// from a device context or, failing that, from the devmode. The scaled sizes and band count are
// derived from that geometry, so they must follow it.
BOOL COemPDEV::InitParam(SURFOBJ* pso, PDEVOBJ pdevobj) {
    if (m_pWmImage)
        m_pWmImage->InitWatermark(pso);
    ++pageNumber;
    bandOrigin = POINTL{0, 0};
    bandSize = pso ? pso->sizlBitmap : SIZEL{0, 0};
    dataArea = RECTL{};
    banding = joinFlag = underline = emphasis = 0;
    OEM_LOG(LOG_DEBUG, u"[%s] [bitmap:(cx:%d,cy:%d)]", printerNameForLog(), int(bandSize.cx),
            int(bandSize.cy));
    const DevmodeView dm(pdevobj);
    // Both 0 and 255 mean that no fit is requested, and they are stored as 0 so that later code
    // has one value to test.
    fitWidth = (dm.fitWidth() != 0 && dm.fitWidth() != 255) ? dm.fitWidth() : 0;

    const DEVMODEW* pub = pdevobj ? pdevobj->pPublicDM : nullptr;
    const bool landscape = pub && pub->dmOrientation == DMORIENT_LANDSCAPE;
    const std::u16string device = printerName ? *printerName : enabledName;
    HDC dc = CreateDCW(driverName.c_str(), device.c_str(), nullptr, pub);
    if (dc) {
        resolution = GetDeviceCaps(dc, kLogPixelsX);
        const LONG pw = GetDeviceCaps(dc, kPhysicalWidth), ph = GetDeviceCaps(dc, kPhysicalHeight);
        const LONG hs = GetDeviceCaps(dc, kHorzSize), vs = GetDeviceCaps(dc, kVertSize);
        const LONG hr = GetDeviceCaps(dc, kHorzRes), vr = GetDeviceCaps(dc, kVertRes);
        const LONG ox = GetDeviceCaps(dc, kPhysicalOffsetX), oy = GetDeviceCaps(dc, kPhysicalOffsetY);
        // The device reports sizes as the page is viewed. Swapping them in landscape makes width
        // and length refer to the same paper directions in both orientations, while `margins` stay
        // in the reported orientation.
        paperWidth = landscape ? ph : pw;
        paperLength = landscape ? pw : ph;
        printableWidthMm = landscape ? vs : hs;
        printableLengthMm = landscape ? hs : vs;
        printableWidth = landscape ? vr : hr;
        printableLength = landscape ? hr : vr;
        // Right and bottom margins are what remains of the physical size after the offset and the
        // printable part; negative results become 0.
        margins = Margins{std::max<LONG>(0, ox), std::max<LONG>(0, oy), std::max<LONG>(0, pw - ox - hr),
                          std::max<LONG>(0, ph - oy - vr)};
        DeleteDC(dc);
    } else {
        resolution = 203;
        margins = Margins{};
        // Devmode sizes are in tenths of a millimetre, hence the division by 254: 620 at 203 dpi
        // gives 495 dots. With no margins known, the whole paper is treated as printable.
        const LONG yres = pub && pub->dmYResolution > 0 ? pub->dmYResolution : 203;
        paperWidth = pub ? LONG(pub->dmPaperWidth) * yres / 254 : 0;
        paperLength = pub ? LONG(pub->dmPaperLength) * yres / 254 : 0;
        printableWidth = paperWidth;
        printableLength = paperLength;
        printableWidthMm = pub ? pub->dmPaperWidth / 10 : 0;
        printableLengthMm = pub ? pub->dmPaperLength / 10 : 0;
    }
    positioningFeed = GetNeedPositioningFeed(pub);
    const LONG scale = dm.scale();
    if (fitWidth != 0) {
        // Because `margins` were not swapped, in landscape the top and bottom ones lie beside
        // printableWidth.
        const LONG sides = landscape ? margins.top + margins.bottom : margins.left + margins.right;
        // The factor is the requested width in dots over the full width including margins. At 203
        // dpi, a fit of 58 mm is about 463.5 dots; with 576 printable dots and 64 of margin the
        // factor is about 0.724, giving a scaled width of 417.
        const double factor =
            double(resolution) * fitWidth / 25.4 / double(std::max<LONG>(1, printableWidth + sides));
        const float x = float(factor);
        scaledPrintableWidth = LONG(std::floor(float(printableWidth) * x));
        scaledPrintableLength = LONG(std::floor(float(printableLength) * x));
    } else {
        scaledPrintableWidth = printableWidth * scale / 100;
        scaledPrintableLength = printableLength * scale / 100;
    }
    // Enlargement is cut back here: a scale of 150 still yields no more than the printable size.
    scaledPrintableWidth = std::clamp<LONG>(scaledPrintableWidth, 0, printableWidth);
    scaledPrintableLength = std::clamp<LONG>(scaledPrintableLength, 0, printableLength);
    // Rounds up so that a partial last band is counted: 1000 dots in bands of 256 make 4.
    // Landscape uses cx because its bands advance along x, and a missing surface gives one band.
    const LONG bandHeight = landscape ? bandSize.cx : bandSize.cy;
    bandCount = bandHeight > 0 ? DWORD((printableLength + bandHeight - 1) / bandHeight) : 1;
    OEM_LOG(LOG_DEBUG, u"[%s] [scale:%d]", printerNameForLog(), int(scale));
    scaledPaperLength = scale * paperLength / 100;
    scaledPaperWidth = scale * paperWidth / 100;
    OEM_LOG(LOG_DEBUG, u"[%s] [paper size:%d, paper length:%d, paper width:%d, orientation:%d]",
            printerNameForLog(), pub ? int(pub->dmPaperSize) : 0, int(paperLength), int(paperWidth),
            pub ? int(pub->dmOrientation) : 0);
    OEM_LOG(LOG_DEBUG, u"[%s] [paper length:%d, band count:%d", printerNameForLog(), int(paperLength),
            int(bandCount));
    // Page images are requested only after the page geometry has been set.
    if (m_pOutputRaw)
        for (DWORD i = 0; i < m_pOutputRaw->imageCount; ++i)
            m_pOutputRaw->GetPageImage(i);
    return TRUE;
}

// Finishes a page in a fixed order: rotate, sort, write, send the end-page command, then drop the
// records. Freeing earlier would lose the text and rectangles before output, and skipping it would
// carry them into the next page.
void COemPDEV::EndPageProc(SURFOBJ* pso) {
    const PDEVOBJ pdevobj = devobjOf(pso);
    if (m_pRotate) {
        m_pRotate->RotateImage();
        m_pRotate->RotateImageRect();
    }
    // With rotation 2 the rectangles are sorted by ascending top, since CImageData hands them out
    // in storage order. Tops of 300, 100 and 200 become 100, 200 and 300.
    if (DevmodeView(pdevobj).rotation() == 2 && m_pImageData) {
        auto& rects = m_pImageData->rects();
        for (std::size_t i = 0; i < rects.size(); ++i) {
            std::size_t best = i;
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (rects[j].top < rects[best].top)
                    best = j;
            if (best != i)
                std::swap(rects[i], rects[best]);
        }
    }
    if (m_pOutputRaw) {
        PageImage& image = m_pOutputRaw->image(0);
        if (image.exists()) {
            // One stored text run is enough to send the whole page through the device-font path;
            // otherwise it is written as an image alone.
            if (m_pFontData && m_pFontData->recordCount() > 0)
                m_pOutputRaw->OutputDFontPage(image);
            else
                m_pOutputRaw->OutputImagePage(image);
        }
        m_pOutputRaw->FreePageImages();
    }
    if (m_pCommand)
        m_pCommand->SendEndPageCommand();
    if (m_pFontData)
        m_pFontData->FreeDFontDataBuff();
    if (m_pImageData)
        m_pImageData->FreeImageDataBuff();
}

} // namespace oemuni
