/*
 * Turns a barcode record into a symbol of the barcode library and draws it. createSymbol allocates
 * a handle, writes the record's settings into it step by step, encodes, and gives the handle to
 * the BarcodeSymbol only when each step it tests succeeded; layOut then measures and draws that
 * handle for a rectangle, as often as wanted. The library is reached through a table of calls that
 * setLibraryCalls can replace for the whole process. Results are 0 or an error code. The static
 * functions at the end translate the label's own numbers into the library's and answer 0, false or
 * null for values they do not know.
 */
#include "Models/Common/KbxBarcodeDidovav.h"

#include "Models/Common/KbxModelCodes.h"
#include "Models/Common/KbxModelLog.h"

#include <string_view>

namespace {

constexpr char16_t kCreateFailed[] = u"[4000] Failed to Create Barcode";
constexpr char16_t kLibraryError[] = u"Error of Barcode Library";

const BarcodeLibraryCalls realLibrary{};
// Shared by all creators. A symbol remembers in its deleter the table it was made with, so
// changing this pointer does not affect how existing symbols are drawn or freed.
const BarcodeLibraryCalls* library = &realLibrary;

// Hands the result back unchanged, so it can wrap a return. A failure in setBCModeSecurity passes
// through here twice, there and again in createSymbol, and so makes two log entries.
std::int32_t logged(std::int32_t result) {
    if (result != 0) {
        KBX_LOG_ERR(kCreateFailed, kLibraryError, static_cast<std::uint32_t>(result));
    }
    return result;
}

// ASCII only: other Unicode digits, such as full-width ones, fail.
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// 1 to maxLength characters, each passing the test.
bool validText(const char16_t* text, std::size_t maxLength, bool (*valid)(char16_t)) {
    // Must come before the view is built, which reads the text up to its terminator.
    if (text == nullptr) {
        return false;
    }
    const std::u16string_view v(text);
    if (v.empty() || v.size() > maxLength) {
        return false;
    }
    for (char16_t c : v) {
        if (!valid(c)) {
            return false;
        }
    }
    return true;
}

std::int32_t length(const OwnedWideString& s) {
    return static_cast<std::int32_t>(s.length());
}

} // namespace

void BarcodeDidovav::setLibraryCalls(const BarcodeLibraryCalls* calls) {
    // The table is not copied: it has to outlive both its use here and the symbols made with it.
    library = calls != nullptr ? calls : &realLibrary;
}

void BarcodeHandleRelease::operator()(HBARCODE handle) const {
    // An empty BarcodeSymbol has a deleter without a table, but unique_ptr does not call the
    // deleter for a null handle.
    calls->free(handle);
}

namespace {

std::int32_t layOutHandle(const BarcodeLibraryCalls& bc, HBARCODE handle, BarcodePictureHandle* metafile,
                          std::int32_t width, std::int32_t height, std::int32_t* barcodeWidth,
                          std::int32_t* barcodeHeight) {
    const RECT rect{0, 0, width, height};
    double w = 0, h = 0;
    bc.getSize(handle, &rect, 0, BC_SIZE_UNIT_RECT_THOUSANDS, &w, &h);
    // The library answers in thousands of the rectangle's units: 1.25 becomes 1250, and any
    // fraction left is cut off. Either pointer may be null. Both sizes are written before the
    // picture is made, so they are set even if that last call fails.
    if (barcodeWidth != nullptr) {
        *barcodeWidth = static_cast<std::int32_t>(w * 1000);
    }
    if (barcodeHeight != nullptr) {
        *barcodeHeight = static_cast<std::int32_t>(h * 1000);
    }
    return bc.getPicture(handle, metafile, width, height);
}

} // namespace

std::int32_t BarcodeSymbol::layOut(BarcodePictureHandle* metafile, std::int32_t width, std::int32_t height,
                                   std::int32_t* barcodeWidth, std::int32_t* barcodeHeight) {
    // A symbol that was never created also has no call table, so the dereference below depends on
    // this return.
    if (handle_ == nullptr) {
        return BC_ERROR_NOT_CREATED;
    }
    return logged(layOutHandle(*handle_.get_deleter().calls, handle_.get(), metafile, width, height,
                               barcodeWidth, barcodeHeight));
}

std::int32_t BarcodeDidovav::createSymbol(BarcodeSymbol* symbol) const {
    // Taken once, so that the handle is freed through the same table that allocated it.
    const BarcodeLibraryCalls& bc = *library;
    HBARCODE handle = nullptr;
    if (const std::int32_t r = bc.alloc(&handle); r != 0) {
        return logged(r);
    }
    // Owns the handle from here on, so that a failing step needs no clean-up of its own.
    std::unique_ptr<BarcodeHandle, BarcodeHandleRelease> kept(handle, BarcodeHandleRelease{&bc});
    // Every step that fails ends the call.
    const auto run = [&]() -> std::int32_t {
        std::int32_t r = 0;
        // A null string skips its call and leaves the library's own setting; the same holds for
        // ratio and fontName below.
        if (!text.isNull() && (r = bc.setText(handle, text.get(), length(text))) != 0) {
            return r;
        }
        if ((r = bc.setType(handle, barcodeType)) != 0) {
            return r;
        }
        if (!ratio.isNull() && (r = bc.setRatio(handle, ratio.get())) != 0) {
            return r;
        }
        // Does nothing for types without such settings. The -1 for refused MaxiCode texts ends the
        // call here like a library error.
        if ((r = setBCModeSecurity(handle, barcodeType, mode2D, security2D, maxiServiceClass.get(),
                                   maxiCountryCode.get(), maxiPostalCode.get())) != 0) {
            return r;
        }
        if ((r = bc.setTextAlignment(handle, textAlignment)) != 0 ||
            (r = bc.setFontHeight(handle, fontHeight)) != 0) {
            return r;
        }
        if (!fontName.isNull() && (r = bc.setFontName(handle, fontName.get())) != 0) {
            return r;
        }
        if ((r = bc.setPrintText(handle, printText, 0)) != 0) {
            return r;
        }
        // Japan Post gets a format string; for the other types the library translates escape
        // sequences in the data.
        r = barcodeType == BC_TYPE_JAPAN_POST ? bc.setFormat(handle, "J") : bc.setTranslateEsc(handle, 1);
        // Stops at the first failure: check digits are calculated only for data that passed the
        // check, and nothing is encoded unless both succeed.
        if (r != 0 || (r = bc.check(handle)) != 0 || (r = bc.calcCheckDigits(handle)) != 0) {
            return r;
        }
        bc.setDpi(handle, dpi, dpi);
        return bc.create(handle);
    };
    const std::int32_t result = run();
    // On success the move frees whatever handle the symbol held before. On failure the symbol
    // stays as it was and the new handle is freed on return.
    if (result == 0) {
        symbol->handle_ = std::move(kept);
    }
    return logged(result);
}

std::int32_t BarcodeDidovav::createBarcodeData(BarcodePictureHandle* metafile, std::int32_t width,
                                               std::int32_t height, std::int32_t* barcodeWidth,
                                               std::int32_t* barcodeHeight) const {
    BarcodeSymbol symbol;
    const std::int32_t result = createSymbol(&symbol);
    // The symbol ends with this call, so each call encodes anew. To draw the same data in several
    // rectangles, keep a symbol from createSymbol and call layOut on it.
    return result != 0 ? result : symbol.layOut(metafile, width, height, barcodeWidth, barcodeHeight);
}

std::int32_t BarcodeDidovav::setBCModeSecurity(HBARCODE handle, std::int32_t type, std::int16_t mode,
                                               std::int16_t security, const char16_t* serviceClass,
                                               const char16_t* countryCode, const char16_t* postalCode) {
    std::int32_t result = 0;
    // These cases are the same types that takes2DSettings lists; a new type belongs in both
    // places. Other types return 0 without a library call.
    switch (type) {
    case BC_TYPE_DATABAR:
    case BC_TYPE_DATABAR_LIMITED:
    case BC_TYPE_DATABAR_EXPANDED:
    case BC_TYPE_DATABAR_TRUNCATED:
    case BC_TYPE_DATABAR_STACKED:
    case BC_TYPE_DATABAR_STACKED_OMNI:
    case BC_TYPE_DATABAR_EXPANDED_STACKED:
        // Modes 1 to 4 pass unchanged and any other becomes 0; security plays no part for these
        // types.
        result = library->setComposite(handle, mode >= 1 && mode <= 4 ? mode : 0);
        break;
    case BC_TYPE_PDF417:
        result = setBCModeSecurityPDF417(handle, mode, security);
        break;
    case BC_TYPE_MAXICODE:
        result = setBCModeSecurityMaxiCode(handle, mode, serviceClass, countryCode, postalCode);
        break;
    case BC_TYPE_DATAMATRIX:
        result = setBCModeSecurityDataMatrix(handle, mode, security);
        break;
    case BC_TYPE_QRCODE:
        result = setBCModeSecurityQRCode(handle, mode, security);
        break;
    default:
        break;
    }
    return logged(result);
}

std::int32_t BarcodeDidovav::setBCModeSecurityPDF417(HBARCODE handle, std::int16_t mode,
                                                     std::int16_t security) {
    std::int32_t result = 0;
    // Modes 0 to 3 all select 0 and mode 4 selects 1. Any other mode makes no call and keeps the
    // library's setting.
    if (mode >= 0 && mode <= 3) {
        result = library->setPdfMode(handle, 0);
    } else if (mode == 4) {
        result = library->setPdfMode(handle, 1);
    }
    // Levels pass through unchanged, -1 included; one outside the range makes no call.
    if (security >= -1 && security <= 8) {
        result = library->setPdfLevel(handle, security);
    }
    return result;
}

std::int32_t BarcodeDidovav::setBCModeSecurityMaxiCode(HBARCODE handle, std::int16_t mode,
                                                       const char16_t* serviceClass,
                                                       const char16_t* countryCode,
                                                       const char16_t* postalCode) {
    const std::int32_t result = library->setMaxiMode(handle, mode);
    // Only modes 2 and 3 carry the service class, country and postal code, so the three texts may
    // be null in other modes.
    if (mode != 2 && mode != 3) {
        return result;
    }
    // Mode 2 takes a postal code of up to 9 digits, such as "123456789"; mode 3 takes up to 6
    // letters or digits, such as "K1A0B1". A blank or an empty text fails.
    const bool valid =
        validText(serviceClass, 3, isDigit) && validText(countryCode, 3, isDigit) &&
        (mode == 2 ? validText(postalCode, 9, isDigit)
                   : validText(postalCode, 6, [](char16_t c) { return isDigit(c) || isLetter(c); }));
    if (!valid) {
        return -1;
    }
    return library->setMaxiMessage(handle, serviceClass, countryCode, postalCode);
}

std::int32_t BarcodeDidovav::setBCModeSecurityDataMatrix(HBARCODE handle, std::int16_t mode,
                                                         std::int16_t security) {
    std::int32_t result = 0;
    if (mode == 0) {
        if ((result = library->setDmRectangular(handle, 0)) == 0) {
            // Square sizes keep their number, 1 to 24; anything else becomes 0.
            result = library->setDmSize(handle, security >= 1 && security <= 24 ? security : 0);
        }
    } else if (mode == 1) {
        if ((result = library->setDmRectangular(handle, 1)) == 0) {
            // Rectangular sizes are numbered after the 24 square ones: 1 becomes 25 and 6 becomes
            // 30, while 7 becomes 0.
            result = library->setDmSize(handle, security >= 1 && security <= 6 ? security + 24 : 0);
        }
    }
    return result;
}

std::int32_t BarcodeDidovav::setBCModeSecurityQRCode(HBARCODE handle, std::int16_t mode,
                                                     std::int16_t security) {
    library->setQrCompaction(handle, mode == 1 ? 0 : mode == 2 ? 1 : mode == 3 ? 2 : -1);
    // Security 1, 3 and 4 become 0, 2 and 3. Everything else, including 2 and the record's default
    // of 0, becomes 1.
    return library->setQrLevel(handle, security == 1 ? 0 : security == 3 ? 2 : security == 4 ? 3 : 1);
}

void BarcodeDidovav::cleanUp() {
    // Only the strings are dropped; type, sizes, modes and dpi keep their values.
    text.reset();
    fontName.reset();
    ratio.reset();
    maxiServiceClass.reset();
    maxiCountryCode.reset();
    maxiPostalCode.reset();
}

std::int32_t BarcodeDidovav::libraryTypeOfKind(std::int32_t barcodeKind) {
    // Slot 0 is a filler so that the kind is the index: kind 5 gives UPC-A. A longer table also
    // needs the bound in the return below raised.
    static constexpr std::int32_t types[] = {
        0,
        BC_TYPE_CODABAR,
        BC_TYPE_CODE39,
        BC_TYPE_2OF5_INTERLEAVED,
        BC_TYPE_CODE128,
        BC_TYPE_UPCA,
        BC_TYPE_UPCE,
        BC_TYPE_EAN8,
        BC_TYPE_EAN13,
        BC_TYPE_EAN128,
        BC_TYPE_MAXICODE,
        BC_TYPE_PDF417,
        BC_TYPE_DATAMATRIX,
        BC_TYPE_QRCODE,
        BC_TYPE_DATABAR,
        BC_TYPE_DATABAR_TRUNCATED,
        BC_TYPE_DATABAR_STACKED,
        BC_TYPE_DATABAR_STACKED_OMNI,
        BC_TYPE_DATABAR_LIMITED,
        BC_TYPE_DATABAR_EXPANDED,
        BC_TYPE_DATABAR_EXPANDED_STACKED,
    };
    return barcodeKind >= 1 && barcodeKind <= 20 ? types[barcodeKind] : 0;
}

std::int32_t BarcodeDidovav::libraryTypeOfPostal(std::int32_t postalBarcodeType) {
    const std::int32_t t = postalBarcodeType;
    // Two runs map by a fixed distance: 1 to 6 become 63 to 68, and 13 to 17 become 40 to 44.
    if (t >= 1 && t <= 6) {
        return t + 62;
    }
    if (t >= 13 && t <= 17) {
        return t + 27;
    }
    switch (t) {
    case 7:
        return BC_TYPE_DPD;
    case 8:
        return BC_TYPE_JAPAN_POST;
    case 9:
        return BC_TYPE_KIX;
    case 10:
        return BC_TYPE_RM4SCC;
    // Both values give the same library type, so the type cannot be mapped back to one postal
    // type.
    case 11:
    case 12:
        return BC_TYPE_USPS_INTELLIGENT_MAIL;
    case 18:
        return BC_TYPE_POSTNET12;
    default:
        return 0;
    }
}

bool BarcodeDidovav::takes2DSettings(std::int32_t libraryType) {
    switch (libraryType) {
    case BC_TYPE_DATABAR:
    case BC_TYPE_DATABAR_LIMITED:
    case BC_TYPE_DATABAR_EXPANDED:
    case BC_TYPE_PDF417:
    case BC_TYPE_MAXICODE:
    case BC_TYPE_QRCODE:
    case BC_TYPE_DATAMATRIX:
    case BC_TYPE_DATABAR_TRUNCATED:
    case BC_TYPE_DATABAR_STACKED:
    case BC_TYPE_DATABAR_STACKED_OMNI:
    case BC_TYPE_DATABAR_EXPANDED_STACKED:
        return true;
    default:
        return false;
    }
}

// The texts are literals, so the caller must not free them. Null matches the record's null ratio,
// for which createSymbol makes no ratio call.
const char16_t* BarcodeDidovav::ratioTextOf(std::int32_t barRatio) {
    switch (barRatio) {
    case 1:
        return u"1:2:1:2";
    case 2:
        return u"1:2.2:1:2.2";
    case 3:
        return u"1:2.5:1:2.5";
    case 4:
        return u"1:3:1:3";
    default:
        return nullptr;
    }
}

std::int32_t BarcodeDidovav::textAlignmentOf(std::int32_t horizontalAlign) {
    switch (horizontalAlign) {
    case kbx::kAlignLeft:
        return 1;
    case kbx::kAlignCentre:
        return 3;
    case kbx::kAlignRight:
        return 2;
    default:
        return 0;
    }
}
