#pragma once
// The barcode creator: a plain record of a barcode's data, symbology (the barcode library's type number) and
// look, turned by createBarcodeData into the library's vector picture and the symbol's measured size.

#include "Models/Common/ReplaceWideString.h"
#include "platform/barcode/BarcodeLibrary.h"

#include <cstdint>
#include <memory>

// The library calls the creator makes, as one table so that a test can watch them.
struct BarcodeLibraryCalls {
    decltype(&BCAlloc) alloc = BCAlloc;
    decltype(&BCSetTextW) setText = BCSetTextW;
    decltype(&BCSetBCType) setType = BCSetBCType;
    decltype(&BCSetRatioW) setRatio = BCSetRatioW;
    decltype(&BCSet2DCompositeComponent) setComposite = BCSet2DCompositeComponent;
    decltype(&BCSet_PDF417_EncodingMode) setPdfMode = BCSet_PDF417_EncodingMode;
    decltype(&BCSet_PDF417_ECLevel) setPdfLevel = BCSet_PDF417_ECLevel;
    decltype(&BCSet_Maxi_Mode) setMaxiMode = BCSet_Maxi_Mode;
    decltype(&BCSet_Maxi_SCMW) setMaxiMessage = BCSet_Maxi_SCMW;
    decltype(&BCSet_DM_Rectangular) setDmRectangular = BCSet_DM_Rectangular;
    decltype(&BCSet_DM_Size) setDmSize = BCSet_DM_Size;
    decltype(&BCSet_QR_KanjiChineseCompaction) setQrCompaction = BCSet_QR_KanjiChineseCompaction;
    decltype(&BCSet_QR_ECLevel) setQrLevel = BCSet_QR_ECLevel;
    decltype(&BCSetTextAlignment) setTextAlignment = BCSetTextAlignment;
    decltype(&BCSetFontHeight) setFontHeight = BCSetFontHeight;
    decltype(&BCSetFontNameW) setFontName = BCSetFontNameW;
    decltype(&BCSetPrintText) setPrintText = BCSetPrintText;
    decltype(&BCSetFormatA) setFormat = BCSetFormatA;
    decltype(&BCSetTranslateEsc) setTranslateEsc = BCSetTranslateEsc;
    decltype(&BCCheck) check = BCCheck;
    decltype(&BCCalcCD) calcCheckDigits = BCCalcCD;
    decltype(&BCSetDPI) setDpi = BCSetDPI;
    decltype(&BCCreate) create = BCCreate;
    decltype(&BCGetBarcodeSize) getSize = BCGetBarcodeSize;
    decltype(&BCGetEnhMetaFile) getPicture = BCGetEnhMetaFile;
    decltype(&BCFree) free = BCFree;
};

using BarcodePictureHandle = std::unique_ptr<platform::BarcodePicture>;

// Gives a handle back through the calls that made it.
struct BarcodeHandleRelease {
    const BarcodeLibraryCalls* calls = nullptr;
    void operator()(HBARCODE handle) const;
};

// A symbol encoded once and kept in its library handle, to be laid out in any rectangle without encoding it
// again.
class BarcodeSymbol {
public:
    explicit operator bool() const { return handle_ != nullptr; }
    // The picture for a width x height rectangle and the symbol's size in it, as createBarcodeData makes
    // them.
    std::int32_t layOut(BarcodePictureHandle* metafile, std::int32_t width, std::int32_t height,
                        std::int32_t* barcodeWidth, std::int32_t* barcodeHeight);

private:
    friend class BarcodeDidovav;
    std::unique_ptr<BarcodeHandle, BarcodeHandleRelease> handle_;
};

class BarcodeDidovav {
public:
    OwnedWideString text; // the data, serial numbers and field values already applied
    std::int32_t barcodeType = 8;
    std::int32_t fontHeight = 24; // points
    OwnedWideString fontName;
    OwnedWideString ratio; // null keeps the library's own element ratio
    std::int32_t printText = 1;
    std::int32_t textAlignment = 0; // 0 the library's own, 1 left, 2 right, 3 centre
    std::int16_t mode2D = 0;
    std::int16_t security2D = 0;
    OwnedWideString maxiServiceClass;
    OwnedWideString maxiCountryCode;
    OwnedWideString maxiPostalCode;
    std::int32_t dpi = 96; // the label's coordinate resolution (units per inch)

    // The picture for a width x height rectangle of the caller's units and the symbol's size in those units;
    // 0, or the library's error code (then no picture).
    std::int32_t createBarcodeData(BarcodePictureHandle* metafile, std::int32_t width, std::int32_t height,
                                   std::int32_t* barcodeWidth, std::int32_t* barcodeHeight) const;
    // The symbol encoded and kept for layOut; 0, or the library's error code (then no symbol).
    std::int32_t createSymbol(BarcodeSymbol* symbol) const;

    static std::int32_t setBCModeSecurity(HBARCODE handle, std::int32_t type, std::int16_t mode,
                                          std::int16_t security, const char16_t* serviceClass,
                                          const char16_t* countryCode, const char16_t* postalCode);
    static std::int32_t setBCModeSecurityPDF417(HBARCODE handle, std::int16_t mode, std::int16_t security);
    static std::int32_t setBCModeSecurityMaxiCode(HBARCODE handle, std::int16_t mode,
                                                  const char16_t* serviceClass, const char16_t* countryCode,
                                                  const char16_t* postalCode);
    static std::int32_t setBCModeSecurityDataMatrix(HBARCODE handle, std::int16_t mode,
                                                    std::int16_t security);
    static std::int32_t setBCModeSecurityQRCode(HBARCODE handle, std::int16_t mode, std::int16_t security);

    // Releases the six strings (each becomes null).
    void cleanUp();

    // The library type of a barcodeKind (1 .. 20), 0 for any other.
    static std::int32_t libraryTypeOfKind(std::int32_t barcodeKind);
    // The library type of a text object's postalBarcodeType, 0 for none.
    static std::int32_t libraryTypeOfPostal(std::int32_t postalBarcodeType);
    // The types that take mode2D, security2D and the MaxiCode texts.
    static bool takes2DSettings(std::int32_t libraryType);
    // The element-ratio text of a barRatio (1 .. 4), null for any other.
    static const char16_t* ratioTextOf(std::int32_t barRatio);
    // The library's text alignment of a horizontal alignment: left 1, centre 3, right 2, anything else 0.
    static std::int32_t textAlignmentOf(std::int32_t horizontalAlign);

    // Library calls for tests; null puts back the real library.
    static void setLibraryCalls(const BarcodeLibraryCalls* calls);
};
