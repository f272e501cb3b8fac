// The barcode library's calls over zint: every symbology the label model offers is drawn and read back, bad
// data is refused, and the 2D options reach the encoder.

#include "tests/platform/barcode/BarcodeTestSupport.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cstring>

using kbxtest::buildBarcode;
using kbxtest::Configure;
using kbxtest::decode;
using platform::BarcodePicture;
using ZXing::BarcodeFormat;

namespace {

// The lambda keeps the pointer, not the text, so the string must outlive the Configure. String
// literals, as the tables pass, do.
Configure ratio(const char16_t* text) {
    return [text](HBARCODE h) { return BCSetRatioW(h, text); };
}
// The second setter runs only when the first succeeds, so a refused mode is reported as such and
// not hidden by the level's result. Level -1 leaves the choice to the library; 0 to 8 ask for a
// fixed level.
Configure pdf417(std::int32_t mode, std::int32_t level) {
    return [=](HBARCODE h) {
        const BCERR r = BCSet_PDF417_EncodingMode(h, mode);
        return r != BC_OK ? r : BCSet_PDF417_ECLevel(h, level);
    };
}
// Without a service class only the mode is set. That is what maxi(4) needs, while maxi(2) uses it
// to ask for a carrier-message mode without giving the message, which the refusal table expects to
// fail at creation. With a service class, country and postal code go along in the same call.
Configure maxi(std::int32_t mode, const char16_t* service = nullptr, const char16_t* country = nullptr,
               const char16_t* postal = nullptr) {
    return [=](HBARCODE h) {
        const BCERR r = BCSet_Maxi_Mode(h, mode);
        return r != BC_OK || service == nullptr ? r : BCSet_Maxi_SCMW(h, service, country, postal);
    };
}
// Size 0 means automatic within the chosen shape. Other numbers follow zint's Data Matrix sizes,
// where the squares come first and 25 to 30 are the rectangles: 10 is 32x32 and 27 is 12x26, so
// the shape flag and the number have to agree.
Configure dataMatrix(std::int32_t rectangular, std::int32_t size) {
    return [=](HBARCODE h) {
        const BCERR r = BCSet_DM_Rectangular(h, rectangular);
        return r != BC_OK ? r : BCSet_DM_Size(h, size);
    };
}
// Levels 0 to 3 stand for L, M, Q and H, as ErrorCorrectionLevelsReachTheEncoder reads them back
// from the drawn symbol.
Configure qr(std::int32_t compaction, std::int32_t level) {
    return [=](HBARCODE h) {
        BCSet_QR_KanjiChineseCompaction(h, compaction);
        return BCSet_QR_ECLevel(h, level);
    };
}
// The component matters only for data with a "|" part. Data without one is drawn as the plain
// linear symbol whatever is set here, which two rows of moduleCases rely on.
Configure component(std::int32_t c) {
    return [c](HBARCODE h) { return BCSet2DCompositeComponent(h, c); };
}

// Frame size for a symbol: linear symbols are wide and low, matrix symbols square.
bool isMatrix(std::int32_t type) {
    // PDF417 is left out on purpose: it is a 2D symbol, but a wide one that gets the linear frame.
    // A test that means "has no readable line" must name it in addition to calling this.
    return type == BC_TYPE_QRCODE || type == BC_TYPE_DATAMATRIX || type == BC_TYPE_MAXICODE;
}

// One symbol to draw and what the decoder must find in it. Several tests' worth of settings fit
// the same row because a null configure stands for the library's defaults.
struct DecodeCase {
    const char* source;
    std::int32_t type;
    std::u16string data;
    Configure configure;
    // What the decoder reports, which need not carry the name of the type drawn: EAN128 and DPD
    // symbols both read back as Code 128.
    BarcodeFormat format;
    // UTF-8, and not always the data itself: the library may add a check digit, and escapes and
    // brackets are resolved before encoding.
    std::string expected;
    // Handed to decode(). The MaxiCode and rectangular DataMatrix rows set it; being last and
    // defaulted, it can be left out of the others.
    bool pure = false;
};

// Two tests read this table, so a new row of a linear type must both decode to its expected text
// and print it under the bars. Check digits can be worked out by hand. EAN-13 400638133393: the
// odd places give 20, the even ones 23 times 3, together 89, so the digit is 1. UPC-E 123456
// stands for the UPC-A number 01234500006: 3x12+9=45, so the digit is 5.
const DecodeCase decodeCases[] = {
    {"Code 39, default ratio", BC_TYPE_CODE39, u"CODE-39 TEST", nullptr, BarcodeFormat::Code39,
     "CODE-39 TEST"},
    {"Code 39, ratio 1:2.2", BC_TYPE_CODE39, u"ABC $/+%", ratio(u"1:2.2:1:2.2"), BarcodeFormat::Code39,
     "ABC $/+%"},
    {"Code 39, ratio 1:3", BC_TYPE_CODE39, u"KBX42", ratio(u"1:3:1:3"), BarcodeFormat::Code39, "KBX42"},
    {"I-2 of 5, ratio 1:2.5", BC_TYPE_2OF5_INTERLEAVED, u"12345678", ratio(u"1:2.5:1:2.5"),
     BarcodeFormat::ITF, "12345678"},
    {"EAN-8, check digit added (hand: 3x(1+3+5+7)+(2+4+6)=60)", BC_TYPE_EAN8, u"1234567", nullptr,
     BarcodeFormat::EAN8, "12345670"},
    {"EAN-8 with its check digit", BC_TYPE_EAN8, u"12345670", nullptr, BarcodeFormat::EAN8, "12345670"},
    {"EAN-13, check digit added", BC_TYPE_EAN13, u"400638133393", nullptr, BarcodeFormat::EAN13,
     "4006381333931"},
    {"EAN-13 with its check digit", BC_TYPE_EAN13, u"4006381333931", nullptr, BarcodeFormat::EAN13,
     "4006381333931"},
    {"EAN128, AIs in parentheses", BC_TYPE_EAN128, u"(01)09501101530003(10)AB12", nullptr,
     BarcodeFormat::Code128, "010950110153000310AB12"},
    {"EAN128, AIs in brackets", BC_TYPE_EAN128, u"[00]095011010000000018", nullptr, BarcodeFormat::Code128,
     "00095011010000000018"},
    {"Codabar with start and stop", BC_TYPE_CODABAR, u"A40156B", ratio(u"1:2.5:1:2.5"),
     BarcodeFormat::Codabar, "A40156B"},
    {"Code 128", BC_TYPE_CODE128, u"Label-0042/x", nullptr, BarcodeFormat::Code128, "Label-0042/x"},
    {"Code 128, escape translated", BC_TYPE_CODE128, u"A\\x42C", nullptr, BarcodeFormat::Code128, "ABC"},
    {"Code 128, Latin-1", BC_TYPE_CODE128, u"Gr\u00FC\u00DFe", nullptr, BarcodeFormat::Code128,
     "Gr\u00FC\u00DFe"},
    {"DataBar, 13 digits", BC_TYPE_DATABAR, u"0950110153000", nullptr, BarcodeFormat::DataBar,
     "09501101530003"},
    {"DataBar with its check digit", BC_TYPE_DATABAR, u"09501101530003", nullptr, BarcodeFormat::DataBar,
     "09501101530003"},
    {"DataBar Truncated", BC_TYPE_DATABAR_TRUNCATED, u"0950110153000", nullptr, BarcodeFormat::DataBar,
     "09501101530003"},
    {"DataBar Expanded", BC_TYPE_DATABAR_EXPANDED, u"(01)09501101530003(10)ABC123", nullptr,
     BarcodeFormat::DataBarExpanded, "(01)09501101530003(10)ABC123"},
    {"UPC-A, check digit added", BC_TYPE_UPCA, u"01234567890", nullptr, BarcodeFormat::UPCA, "012345678905"},
    {"UPC-A with its check digit", BC_TYPE_UPCA, u"012345678905", nullptr, BarcodeFormat::UPCA,
     "012345678905"},
    {"UPC-E, 6 digits", BC_TYPE_UPCE, u"123456", nullptr, BarcodeFormat::UPCE, "01234565"},
    {"UPC-E, number system and 6 digits", BC_TYPE_UPCE, u"0123456", nullptr, BarcodeFormat::UPCE, "01234565"},
    {"UPC-E with its check digit", BC_TYPE_UPCE, u"01234565", nullptr, BarcodeFormat::UPCE, "01234565"},
    {"PDF417, automatic level", BC_TYPE_PDF417, u"PDF417 label 0123456789", pdf417(0, -1),
     BarcodeFormat::PDF417, "PDF417 label 0123456789"},
    {"PDF417, level 5, binary", BC_TYPE_PDF417, u"Binary \u00E9t\u00E9", pdf417(1, 5), BarcodeFormat::PDF417,
     "Binary \u00E9t\u00E9"},
    {"MaxiCode mode 4", BC_TYPE_MAXICODE, u"MaxiCode mode 4 message", maxi(4), BarcodeFormat::MaxiCode,
     "MaxiCode mode 4 message", true},
    {"MaxiCode mode 2: postal code, country and service class (padded to 001) ahead of the message",
     BC_TYPE_MAXICODE, u"Parcel 7", maxi(2, u"1", u"840", u"123456789"), BarcodeFormat::MaxiCode,
     "123456789\x1D"
     "840\x1D"
     "001\x1D"
     "Parcel 7",
     true},
    {"MaxiCode mode 3: alphanumeric postal code", BC_TYPE_MAXICODE, u"Parcel 8",
     maxi(3, u"2", u"826", u"AB12CD"), BarcodeFormat::MaxiCode,
     "AB12CD\x1D"
     "826\x1D"
     "002\x1D"
     "Parcel 8",
     true},
    {"MaxiCode default mode", BC_TYPE_MAXICODE, u"Default", maxi(0), BarcodeFormat::MaxiCode, "Default",
     true},
    {"QR Code, level Q", BC_TYPE_QRCODE, u"https://example.com/label?id=42", qr(-1, 2), BarcodeFormat::QRCode,
     "https://example.com/label?id=42"},
    {"QR Code, Kanji compaction", BC_TYPE_QRCODE, u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8", qr(1, 1),
     BarcodeFormat::QRCode, "\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8"},
    {"QR Code, no Kanji compaction", BC_TYPE_QRCODE, u"\u65E5\u672C", qr(0, 0), BarcodeFormat::QRCode,
     "\u65E5\u672C"},
    {"QR Code, Chinese compaction", BC_TYPE_QRCODE, u"\u4E2D\u6587\u6807\u7B7E", qr(2, 3),
     BarcodeFormat::QRCode, "\u4E2D\u6587\u6807\u7B7E"},
    {"DataMatrix, square, automatic size", BC_TYPE_DATAMATRIX, u"DataMatrix 0123456789", dataMatrix(0, 0),
     BarcodeFormat::DataMatrix, "DataMatrix 0123456789"},
    {"DataMatrix, square size 10 (32x32)", BC_TYPE_DATAMATRIX, u"DM", dataMatrix(0, 10),
     BarcodeFormat::DataMatrix, "DM"},
    {"DataMatrix, rectangular, automatic size", BC_TYPE_DATAMATRIX, u"RECT 12345", dataMatrix(1, 0),
     BarcodeFormat::DataMatrix, "RECT 12345", true},
    {"DataMatrix, rectangular size 27 (12x26)", BC_TYPE_DATAMATRIX, u"R27", dataMatrix(1, 27),
     BarcodeFormat::DataMatrix, "R27", true},
    {"DPD Code (a Code 128 form)", BC_TYPE_DPD, u"%000393206219912345678101040", nullptr,
     BarcodeFormat::Code128, "%000393206219912345678101040"},
};

// Goes the whole way from data to picture to pixels and back through an independent decoder, so a
// mistake in options, encoding or layout shows as a wrong format or text.
TEST(BarcodeLibrary, EverySymbologyDecodesToItsData) {
    for (std::size_t i = 0; i < std::size(decodeCases); ++i) {
        const DecodeCase& c = decodeCases[i];
        std::unique_ptr<BarcodePicture> picture;
        const int w = isMatrix(c.type) ? 300 : 900, h = isMatrix(c.type) ? 300 : 240;
        // ASSERT, because the picture is dereferenced next and would be null after a failure. The
        // rows after a failed one are then not run.
        ASSERT_EQ(BC_OK, buildBarcode(c.type, c.data, c.configure, w, h, picture))
            << "row " << i << ": " << c.source;
        const BarcodePicture pixels = picture->scaledTo(w, h, true);
        const auto decoded = decode(pixels, 40, c.pure);
        // The format is checked as well as the text: another symbology could carry the same
        // characters and would pass on the text alone.
        EXPECT_EQ(c.format, decoded.format) << "row " << i << ": " << c.source;
        EXPECT_EQ(c.expected, decoded.text) << "row " << i << ": " << c.source;
    }
}

// Turns the picture's UTF-16 text into the UTF-8 of the expected strings. Each code unit is taken
// as a whole character, so the text has to stay within the Basic Multilingual Plane; surrogate
// pairs are not joined.
std::string toUtf8(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Two bytes, the upper five bits and then the lower six: U+00FC gives 0xC0|0x03 and
            // 0x80|0x3C, that is C3 BC.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // Three bytes, split into four, six and six bits: U+65E5 gives E6 97 A5.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The readable line under the bars says what the bars say: every character of the data, none lost at the end
// (EAN and UPC split their digits between the guards; the pieces joined are the data).
TEST(BarcodeLibrary, ReadableTextOfEverySymbologyIsItsData) {
    for (std::size_t i = 0; i < std::size(decodeCases); ++i) {
        const DecodeCase& c = decodeCases[i];
        if (isMatrix(c.type) || c.type == BC_TYPE_PDF417)
            continue; // 2D symbols print no readable line
        std::unique_ptr<BarcodePicture> picture;
        ASSERT_EQ(BC_OK, buildBarcode(c.type, c.data, c.configure, 900, 240, picture, true))
            << "row " << i << ": " << c.source;
        // The pieces are joined in the order the picture lists them, so that order has to be the
        // reading order. An EAN-13 line split into 4, 006381 and 333931 gives 4006381333931.
        std::u16string shown;
        for (const platform::BarcodeText& t : picture->texts)
            shown += t.text;
        // Start and stop characters and the brackets of application identifiers are the symbology's own;
        // GS1 DataBar shows the GTIN under its identifier (01), which the decoder leaves out.
        const auto plain = [](const std::string& t) {
            // Applied to both sides of the comparison, since some expected texts hold brackets
            // themselves: (01)09501101530003(10)ABC123 becomes 010950110153000310ABC123. Codabar's
            // start and stop letters stay, because they are part of the row's data and expected
            // text.
            std::string out;
            for (char ch : t)
                if (ch != '*' && ch != '(' && ch != ')')
                    out.push_back(ch);
            return out;
        };
        // For these types "01" is put in front of the expected digits, so 09501101530003 is
        // compared with a shown (01)09501101530003 once its brackets are gone. DataBar Expanded is
        // not among them: its expected text already names its identifiers.
        const bool gtinOnly = c.type == BC_TYPE_DATABAR || c.type == BC_TYPE_DATABAR_TRUNCATED ||
                              c.type == BC_TYPE_DATABAR_LIMITED || c.type == BC_TYPE_DATABAR_STACKED ||
                              c.type == BC_TYPE_DATABAR_STACKED_OMNI;
        if (c.type == BC_TYPE_DPD) {
            // DPD prints its digits in groups, without the leading "%" and with its check character last.
            std::string digits;
            for (char ch : toUtf8(shown))
                if (ch != ' ')
                    digits.push_back(ch);
            // The last character shown is the check character and the first one expected is "%";
            // with both cut off, 27 digits remain to compare. If nothing was shown, size() - 1
            // wraps to npos, substr gives an empty string and the row fails as a plain mismatch
            // instead of throwing.
            EXPECT_EQ(digits.substr(0, digits.size() - 1), c.expected.substr(1))
                << "row " << i << ": " << c.source;
            continue;
        }
        EXPECT_EQ((gtinOnly ? "01" : "") + plain(c.expected), plain(toUtf8(shown)))
            << "row " << i << ": " << c.source;
    }
}

// Symbologies the decoder does not read: the picture must show exactly the modules zint encodes for the data
// the type number stands for (the mapping is the thing under test).
struct ModuleCase {
    // The first half of a row is the call to the library; the zint fields are the direct call that
    // must give the same modules. The two data strings differ where the library has to rewrite its
    // input before encoding.
    const char* source;
    std::int32_t type;
    std::u16string data;
    Configure configure;
    int zintType;
    const char* zintData;
    // GS1_MODE goes with data in square brackets, the form zint expects for application
    // identifiers, while the library is given round ones.
    int zintInputMode;
    // 0 leaves the value set by ZBarcode_Create. The CC-B row sets 2 to ask zint for that
    // component.
    int zintOption1 = 0;
};

// Some rows show a rewrite. PostNet 6 gets 123455, checks the last digit against 1+2+3+4+5=15 and
// passes 12345 on, since zint adds the digit itself. The Intelligent Mail row has 31 digits, which
// zint wants as 20 of tracking, a hyphen and 11 of routing. In composite rows zintData is the 2D
// part alone; the linear part goes into the symbol's primary field.
const ModuleCase moduleCases[] = {
    {"DataBar Limited", BC_TYPE_DATABAR_LIMITED, u"1501234567890", nullptr, BARCODE_DBAR_LTD, "1501234567890",
     UNICODE_MODE},
    {"DataBar Stacked", BC_TYPE_DATABAR_STACKED, u"0950110153000", component(1), BARCODE_DBAR_STK,
     "0950110153000", UNICODE_MODE},
    {"DataBar Stacked Omnidirectional", BC_TYPE_DATABAR_STACKED_OMNI, u"0950110153000", nullptr,
     BARCODE_DBAR_OMNSTK, "0950110153000", UNICODE_MODE},
    {"DataBar Expanded Stacked", BC_TYPE_DATABAR_EXPANDED_STACKED, u"(01)09501101530003(10)ABC123", nullptr,
     BARCODE_DBAR_EXPSTK, "[01]09501101530003[10]ABC123", GS1_MODE},
    {"PostNet 5", BC_TYPE_POSTNET5, u"12345", nullptr, BARCODE_POSTNET, "12345", UNICODE_MODE},
    {"PostNet 6: its check digit (hand: 15 -> 5) dropped", BC_TYPE_POSTNET6, u"123455", nullptr,
     BARCODE_POSTNET, "12345", UNICODE_MODE},
    {"PostNet 9", BC_TYPE_POSTNET9, u"123456789", nullptr, BARCODE_POSTNET, "123456789", UNICODE_MODE},
    {"PostNet 10 (hand: 45 -> 5)", BC_TYPE_POSTNET10, u"1234567895", nullptr, BARCODE_POSTNET, "123456789",
     UNICODE_MODE},
    {"PostNet 11", BC_TYPE_POSTNET11, u"12345678901", nullptr, BARCODE_POSTNET, "12345678901", UNICODE_MODE},
    {"PostNet 12 (hand: 46 -> 4)", BC_TYPE_POSTNET12, u"123456789014", nullptr, BARCODE_POSTNET,
     "12345678901", UNICODE_MODE},
    {"Australia Post customer", BC_TYPE_AUSPOST_CUSTOM, u"39987520", nullptr, BARCODE_AUSPOST, "39987520",
     UNICODE_MODE},
    {"Australia Post customer 2, letters", BC_TYPE_AUSPOST_CUSTOM2, u"39987520ab1C2", nullptr,
     BARCODE_AUSPOST, "39987520ab1C2", UNICODE_MODE},
    {"Australia Post customer 3, digits", BC_TYPE_AUSPOST_CUSTOM3, u"39987520123456789012345", nullptr,
     BARCODE_AUSPOST, "39987520123456789012345", UNICODE_MODE},
    {"Australia Post reply paid", BC_TYPE_AUSPOST_REPLY, u"12345678", nullptr, BARCODE_AUSREPLY, "12345678",
     UNICODE_MODE},
    {"Australia Post routing", BC_TYPE_AUSPOST_ROUTING, u"34567890", nullptr, BARCODE_AUSROUTE, "34567890",
     UNICODE_MODE},
    {"Australia Post redirection", BC_TYPE_AUSPOST_REDIRECT, u"98765432", nullptr, BARCODE_AUSREDIRECT,
     "98765432", UNICODE_MODE},
    {"Royal Mail 4-state", BC_TYPE_RM4SCC, u"SN34RD1A", nullptr, BARCODE_RM4SCC, "SN34RD1A", UNICODE_MODE},
    {"KIX", BC_TYPE_KIX, u"2500GG30250", nullptr, BARCODE_KIX, "2500GG30250", UNICODE_MODE},
    {"Japan Post", BC_TYPE_JAPAN_POST, u"15400233-16-4-205", nullptr, BARCODE_JAPANPOST, "15400233-16-4-205",
     UNICODE_MODE},
    {"USPS Intelligent Mail, tracking and routing joined", BC_TYPE_USPS_INTELLIGENT_MAIL,
     u"0123456709498765432101234567891", nullptr, BARCODE_USPS_IMAIL, "01234567094987654321-01234567891",
     UNICODE_MODE},
    {"DataBar composite, automatic component", BC_TYPE_DATABAR, u"0950110153000|(10)ABC", component(1),
     BARCODE_DBAR_OMN_CC, "[10]ABC", GS1_MODE},
    {"DataBar composite, CC-B asked for", BC_TYPE_DATABAR, u"0950110153000|(10)ABC",
     component(BC_COMPOSITE_CC_B), BARCODE_DBAR_OMN_CC, "[10]ABC", GS1_MODE, 2},
    {"DataBar without 2D data stays linear whatever the component", BC_TYPE_DATABAR, u"0950110153000",
     component(BC_COMPOSITE_CC_A), BARCODE_DBAR_OMN, "0950110153000", UNICODE_MODE},
};

// Gives the symbol to a unique_ptr, so it is also freed when an ASSERT leaves the test early.
struct ZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// Left and top edges belong to a bar, right and bottom edges do not, so bars that touch never both
// claim a point. One bar may cover several modules: from x 3 with width 2 it answers for columns 3
// and 4, asked at 3.5 and 4.5.
bool pictureInkAt(const BarcodePicture& p, double x, double y) {
    for (const auto& b : p.bars) {
        if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) {
            return true;
        }
    }
    return false;
}

// The picture (laid out at one unit a module) shows zint's modules one for one; the first that differs is
// named.
::testing::AssertionResult sameModules(const zint_symbol& ref, const BarcodePicture& picture) {
    // Rows of height 0 share what the fixed rows leave.
    double fixed = 0;
    // Adds up the rows that have a height of their own and counts those that have none; both
    // totals are needed before the height of any row can be known.
    int shared = 0;
    for (int row = 0; row < ref.rows; ++row) {
        fixed += ref.row_height[row];
        shared += ref.row_height[row] == 0 ? 1 : 0;
    }
    // The division is reached only for a row of height 0, which was itself counted, so shared is
    // at least 1. With a height of 50, one fixed row of 5 and two open rows, each open row gets
    // 22.5.
    const auto rowHeight = [&](int row) {
        return ref.row_height[row] != 0 ? ref.row_height[row] : (ref.height - fixed) / shared;
    };
    double top = 0;
    for (int row = 0; row < ref.rows; ++row) {
        // Each module is probed at its centre, half a unit from its side edges and halfway down
        // its row, so small rounding at the edges of a bar cannot change the answer.
        const double mid = top + rowHeight(row) / 2;
        for (int col = 0; col < ref.width; ++col) {
            // zint packs eight modules to a byte, lowest bit first: column 10 is bit 2 of byte 1.
            // The comparison works both ways, so a missing bar and ink where zint has a gap are
            // both found.
            const bool expected = (ref.encoded_data[row][col >> 3] >> (col & 7)) & 1;
            if (expected != pictureInkAt(picture, col + 0.5, mid)) {
                return ::testing::AssertionFailure() << "module row " << row << " column " << col;
            }
        }
        top += rowHeight(row);
    }
    return ::testing::AssertionSuccess();
}

// Each row is encoded twice, by zint directly and through the library. The direct symbol comes
// first because its size decides the frame the library draws into.
TEST(BarcodeLibrary, UndecodableSymbologiesShowZintsModules) {
    for (std::size_t i = 0; i < std::size(moduleCases); ++i) {
        const ModuleCase& c = moduleCases[i];
        std::unique_ptr<zint_symbol, ZintDeleter> ref(ZBarcode_Create());
        ref->symbology = c.zintType;
        ref->input_mode = c.zintInputMode;
        if (c.zintOption1 != 0) {
            ref->option_1 = c.zintOption1;
        }
        // Composite symbols take their linear part from primary and the 2D part from the encoded
        // data. The linear digits are fixed here by symbology, so another row of this zint type
        // has to use the same ones.
        if (c.zintType == BARCODE_DBAR_OMN_CC) {
            std::strcpy(ref->primary, "0950110153000");
        }
        // Results below ZINT_ERROR are success or warnings, and a warning still leaves a usable
        // symbol. Width, height and the module bits read below are filled in by this call.
        ASSERT_LT(ZBarcode_Encode(ref.get(), reinterpret_cast<const unsigned char*>(c.zintData),
                                  static_cast<int>(std::strlen(c.zintData))),
                  ZINT_ERROR)
            << "row " << i << ": " << c.source << ": " << ref->errtxt;
        std::unique_ptr<BarcodePicture> picture;
        // One unit of frame for each module, as sameModules requires. zint's height is a float and
        // is rounded to a whole frame height.
        const int width = ref->width, height = static_cast<int>(std::lround(ref->height));
        ASSERT_EQ(BC_OK, buildBarcode(c.type, c.data, c.configure, width, height, picture))
            << "row " << i << ": " << c.source;
        EXPECT_TRUE(sameModules(*ref, *picture)) << "row " << i << ": " << c.source;
    }
}

// A rectangular Data Matrix of automatic size is the first of zint's rectangles, tried from the smallest,
// that does not refuse the data as too long: data of every encodation, at lengths across each rectangle's
// capacity, against zint asked for each size in turn.
TEST(BarcodeLibrary, RectangularDataMatrixIsTheSmallestRectangleThatTakesTheData) {
    // The alphabets aim at different Data Matrix encodations, since the number of characters that
    // fit a rectangle depends on how tightly they pack: two digits share a codeword, for instance,
    // while a Latin-1 letter outside ASCII takes more than one.
    static const struct {
        const char* source;
        const char16_t* alphabet; // the data's characters, taken in a stride through it
    } kAlphabets[] = {
        {"digits (ASCII pairs)", u"0123456789"},
        {"capitals (C40)", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789"},
        {"small letters (Text)", u"abcdefghijklmnopqrstuvwxyz 0123456789"},
        {"a tracking address (mixed)", u"https://example.org/track/100000?lot=A7&exp=2027-06-30"},
        {"X12 separators", u"ABC*12>XY\r"},
        {"EDIFACT punctuation", u"!\"#$%&'()*+,-./:;<=>?@[]^0123"},
        {"Latin-1 letters (two bytes each)", u"\u00E4\u00F6\u00FC\u00DF\u00E9ab"},
    };
    int compared = 0;
    for (const auto& a : kAlphabets) {
        const std::u16string_view alphabet = a.alphabet;
        // The text is built by rule and not at random, so the alphabet and length named in a
        // failure are enough to repeat it. For digits, length 4 gives 0741.
        for (std::size_t length = 1; length <= 60; ++length) {
            std::u16string text;
            std::string utf8;
            for (std::size_t i = 0; i < length; ++i) {
                const char16_t c = alphabet[(i * 7) % alphabet.size()];
                text.push_back(c);
                // The same text is built twice, as UTF-16 for the library and as UTF-8 for zint.
                // Two branches are enough because the alphabets stay below U+0800.
                if (c < 0x80) {
                    utf8.push_back(static_cast<char>(c));
                } else {
                    utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
                    utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
                }
            }
            // Declared outside the size loop so that the symbol zint accepted outlives it and can
            // be compared with the picture.
            std::unique_ptr<zint_symbol, ZintDeleter> ref;
            // Starts as "too long" so that the loop is entered. It ends as 0 when a size took the
            // data, and keeps the error when none did.
            int refused = ZINT_ERROR_TOO_LONG;
            // zint numbers its rectangles 25 (8x18) to 30 (16x48). The loop goes on only while the
            // answer is "too long": success stops it at the first fitting size, and so does any
            // other error, which the check below then reports.
            for (int size = 25; size <= 30 && refused == ZINT_ERROR_TOO_LONG; ++size) {
                // A new symbol for each size, so nothing that a refused attempt left behind
                // reaches the next one.
                ref.reset(ZBarcode_Create());
                ref->symbology = BARCODE_DATAMATRIX;
                // Escape mode changes nothing in these texts, as none of the alphabets contains a
                // backslash.
                ref->input_mode = UNICODE_MODE | ESCAPE_MODE;
                ref->output_options = BARCODE_NO_QUIET_ZONES;
                ref->option_2 = size;
                const int r = ZBarcode_Encode(ref.get(), reinterpret_cast<const unsigned char*>(utf8.data()),
                                              static_cast<int>(utf8.size()));
                // Warnings count as accepted and become 0, so refused is nonzero only for real
                // errors.
                refused = r >= ZINT_ERROR ? r : 0;
            }
            std::unique_ptr<BarcodePicture> picture;
            // Shape rectangular, size 0: the library has to find by itself the size that the loop
            // above found by trying.
            const BCERR r = buildBarcode(BC_TYPE_DATAMATRIX, text, dataMatrix(1, 0), 1000, 1000, picture);
            const std::string where = std::string(a.source) + ", " + std::to_string(length) + " characters";
            // None of the six rectangles took the data, so the library must refuse it for its
            // length. There is no reference symbol then, hence the continue before the comparison.
            if (refused != 0) {
                EXPECT_EQ(refused, ZINT_ERROR_TOO_LONG) << where;
                EXPECT_EQ(BC_ERROR_INVALID_LENGTH, r) << where;
                continue;
            }
            ASSERT_EQ(BC_OK, r) << where;
            // The frame is 1000 by 1000, so a module is many units wide and lengths are divided by
            // it to count modules: with modules of 50 units, a symbolWidth of 900 means 18
            // columns.
            const double module = picture->moduleWidth;
            // Size comes before content: a larger rectangle than needed is reported as a wrong
            // size, and sameModules is not run on symbols of different shape.
            ASSERT_EQ(ref->width, std::lround(picture->symbolWidth / module)) << where;
            ASSERT_EQ(ref->rows, std::lround(picture->symbolHeight / module)) << where;
            // Scaled so that a module is one unit again, as sameModules expects. The module's
            // width serves for both directions because Data Matrix modules are square.
            EXPECT_TRUE(sameModules(
                *ref, picture->scaledTo(picture->width / module, picture->height / module, false)))
                << where;
            ++compared;
        }
    }
    // Guards against a test that passes by comparing nothing: 7 alphabets at 60 lengths make 420
    // rows, and those that zint refuses are not counted.
    EXPECT_GT(compared, 250) << "most rows fit a rectangle";
}

// PostNet read by hand: tall bars are ones, five bars a digit with weights 7 4 2 1 0 (11 stands for 0).
std::string readPostnet(BarcodePicture p) {
    // The picture is taken by value because its bars are sorted here. Once they are in order from
    // left to right, a bar's index is its place in the code.
    std::sort(p.bars.begin(), p.bars.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    double tallest = 0;
    for (const auto& b : p.bars) {
        tallest = std::max(tallest, b.height);
    }
    std::string digits;
    static constexpr int weights[] = {7, 4, 2, 1, 0};
    // Skips the frame bar at each end. A ZIP code with its check digit has 6x5+2=32 bars: i runs
    // from 1 to 26, where 26+5 is still below 32, and the closing bar at index 31 is never read as
    // a digit.
    for (std::size_t i = 1; i + 5 < p.bars.size(); i += 5) {
        int value = 0;
        for (int k = 0; k < 5; ++k) {
            // Tall and short are told apart relative to the tallest bar, so the result does not
            // depend on the frame's height. A 5 is short, tall, short, tall, short: 4+1.
            if (p.bars[i + k].height > tallest * 0.75) {
                value += weights[k];
            }
        }
        // A 0 has its first two bars tall, which adds up to 7+4=11.
        digits.push_back(static_cast<char>('0' + (value == 11 ? 0 : value)));
    }
    return digits;
}

TEST(BarcodeLibrary, PostnetLengthsCarryTheirCheckDigit) {
    static const struct {
        const char* source;
        std::int32_t type;
        std::u16string data;
        // The digits read from the bars, check digit included. The rows come in pairs: with the
        // check digit given or left for the library to add, the bars must be the same.
        std::string bars;
    } cases[] = {
        {"ZIP, check digit added (hand: 1+2+3+4+5=15 -> 5)", BC_TYPE_POSTNET5, u"12345", "123455"},
        {"ZIP with its check digit", BC_TYPE_POSTNET6, u"123455", "123455"},
        {"ZIP+4 (hand: 45 -> 5)", BC_TYPE_POSTNET9, u"123456789", "1234567895"},
        {"ZIP+4 with its check digit", BC_TYPE_POSTNET10, u"1234567895", "1234567895"},
        {"delivery point (hand: 46 -> 4)", BC_TYPE_POSTNET11, u"12345678901", "123456789014"},
        {"delivery point with its check digit", BC_TYPE_POSTNET12, u"123456789014", "123456789014"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::unique_ptr<BarcodePicture> picture;
        ASSERT_EQ(BC_OK, buildBarcode(cases[i].type, cases[i].data, nullptr, 400, 30, picture))
            << "row " << i;
        EXPECT_EQ(cases[i].bars, readPostnet(*picture)) << "row " << i << ": " << cases[i].source;
    }
}

// The level is read from the drawn symbol and not from the handle, so the test fails if a setter
// accepts a level that never gets to the encoder.
TEST(BarcodeLibrary, ErrorCorrectionLevelsReachTheEncoder) {
    static const struct {
        const char* source;
        std::int32_t type;
        Configure configure;
        // As the decoder names it: a letter for QR codes, the number itself for PDF417.
        std::string level;
    } cases[] = {
        {"QR level 0", BC_TYPE_QRCODE, qr(-1, 0), "L"},
        {"QR level 1", BC_TYPE_QRCODE, qr(-1, 1), "M"},
        {"QR level 2", BC_TYPE_QRCODE, qr(-1, 2), "Q"},
        {"QR level 3", BC_TYPE_QRCODE, qr(-1, 3), "H"},
        {"PDF417 level 0", BC_TYPE_PDF417, pdf417(0, 0), "0"},
        {"PDF417 level 5", BC_TYPE_PDF417, pdf417(0, 5), "5"},
        {"PDF417 level 8", BC_TYPE_PDF417, pdf417(0, 8), "8"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::unique_ptr<BarcodePicture> picture;
        const int w = cases[i].type == BC_TYPE_QRCODE ? 300 : 900, h = 300;
        ASSERT_EQ(BC_OK, buildBarcode(cases[i].type, u"Level check 12345", cases[i].configure, w, h, picture))
            << "row " << i;
        const auto decoded = decode(picture->scaledTo(w, h, true), 40);
        // The text is checked too, so that the level is known to come from a symbol that was read
        // correctly.
        EXPECT_EQ("Level check 12345", decoded.text) << "row " << i << ": " << cases[i].source;
        EXPECT_EQ(cases[i].level, decoded.ecLevel) << "row " << i << ": " << cases[i].source;
    }
}

// A row names the exact error: callers can tell wrong characters, wrong length and a wrong check
// digit apart, and a refusal for another reason counts as a failure.
struct RefusalCase {
    const char* source;
    std::int32_t type;
    std::u16string data;
    Configure configure;
    BCERR expected;
};

// Most rows break one rule and keep the others, so the code expected is the one for that rule.
// 1234567A has the right length for EAN-8 but holds a letter; 12345678 has the right length and
// digits but would need 0 at the end; 09501101530004 should end in 3, since 3x11+14=47. A "|" with
// nothing after it counts as missing data, not as a linear symbol.
const RefusalCase refusalCases[] = {
    {"Code 39: lower case is outside the set", BC_TYPE_CODE39, u"abc", nullptr, BC_ERROR_INVALID_DATA},
    {"Code 39: '*' is the start character", BC_TYPE_CODE39, u"A*B", nullptr, BC_ERROR_INVALID_DATA},
    {"Code 39: no data", BC_TYPE_CODE39, u"", nullptr, BC_ERROR_NO_DATA},
    {"I-2 of 5: odd length", BC_TYPE_2OF5_INTERLEAVED, u"12345", nullptr, BC_ERROR_INVALID_LENGTH},
    {"I-2 of 5: letter", BC_TYPE_2OF5_INTERLEAVED, u"12A4", nullptr, BC_ERROR_INVALID_DATA},
    {"EAN-8: 3 digits (zint would pad them into an add-on)", BC_TYPE_EAN8, u"123", nullptr,
     BC_ERROR_INVALID_LENGTH},
    {"EAN-8: wrong check digit (hand: 0)", BC_TYPE_EAN8, u"12345678", nullptr, BC_ERROR_INVALID_CHECK_DIGIT},
    {"EAN-8: letter", BC_TYPE_EAN8, u"1234567A", nullptr, BC_ERROR_INVALID_DATA},
    {"EAN-13: 11 digits", BC_TYPE_EAN13, u"40063813339", nullptr, BC_ERROR_INVALID_LENGTH},
    {"EAN-13: wrong check digit (hand: 1)", BC_TYPE_EAN13, u"4006381333932", nullptr,
     BC_ERROR_INVALID_CHECK_DIGIT},
    {"EAN128: no AI", BC_TYPE_EAN128, u"0109501101530003", nullptr, BC_ERROR_INVALID_DATA},
    {"EAN128: wrong GTIN check digit", BC_TYPE_EAN128, u"(01)09501101530004", nullptr,
     BC_ERROR_INVALID_CHECK_DIGIT},
    {"Codabar: no start and stop", BC_TYPE_CODABAR, u"12345", nullptr, BC_ERROR_INVALID_DATA},
    {"Code 128: beyond Latin-1", BC_TYPE_CODE128, u"\u65E5\u672C", nullptr, BC_ERROR_INVALID_DATA},
    {"Code 128: unpaired surrogate", BC_TYPE_CODE128, u"A\xD800", nullptr, BC_ERROR_INVALID_DATA},
    {"Code 128: bad escape", BC_TYPE_CODE128, u"A\\xZZ", nullptr, BC_ERROR_INVALID_DATA},
    {"DataBar: 15 digits", BC_TYPE_DATABAR, u"123456789012345", nullptr, BC_ERROR_INVALID_LENGTH},
    {"DataBar: letter", BC_TYPE_DATABAR, u"12345A", nullptr, BC_ERROR_INVALID_DATA},
    {"DataBar: wrong check digit", BC_TYPE_DATABAR, u"09501101530004", nullptr, BC_ERROR_INVALID_CHECK_DIGIT},
    {"DataBar Truncated: letter", BC_TYPE_DATABAR_TRUNCATED, u"12A", nullptr, BC_ERROR_INVALID_DATA},
    {"DataBar Stacked: 15 digits", BC_TYPE_DATABAR_STACKED, u"123456789012345", nullptr,
     BC_ERROR_INVALID_LENGTH},
    {"DataBar Stacked Omni: letter", BC_TYPE_DATABAR_STACKED_OMNI, u"1X", nullptr, BC_ERROR_INVALID_DATA},
    {"DataBar Limited: leading 2", BC_TYPE_DATABAR_LIMITED, u"2501234567890", nullptr, BC_ERROR_INVALID_DATA},
    {"DataBar Expanded: no AI", BC_TYPE_DATABAR_EXPANDED, u"ABC", nullptr, BC_ERROR_INVALID_DATA},
    {"DataBar Expanded Stacked: no AI", BC_TYPE_DATABAR_EXPANDED_STACKED, u"123", nullptr,
     BC_ERROR_INVALID_DATA},
    {"DataBar composite: CC-C belongs to GS1-128", BC_TYPE_DATABAR, u"0950110153000|(10)ABC",
     component(BC_COMPOSITE_CC_C), BC_ERROR_INVALID_OPTION},
    {"DataBar Expanded composite: linear part beyond zint's primary message", BC_TYPE_DATABAR_EXPANDED,
     u"(10)" + std::u16string(200, u'1') + u"|(21)ABC", component(1), BC_ERROR_INVALID_LENGTH},
    {"DataBar composite: empty 2D part", BC_TYPE_DATABAR, u"0950110153000|", component(1), BC_ERROR_NO_DATA},
    {"UPC-A: 4 digits", BC_TYPE_UPCA, u"1234", nullptr, BC_ERROR_INVALID_LENGTH},
    {"UPC-A: wrong check digit (hand: 5)", BC_TYPE_UPCA, u"012345678906", nullptr,
     BC_ERROR_INVALID_CHECK_DIGIT},
    {"UPC-E: 5 digits", BC_TYPE_UPCE, u"12345", nullptr, BC_ERROR_INVALID_LENGTH},
    {"UPC-E: number system 2", BC_TYPE_UPCE, u"2123456", nullptr, BC_ERROR_INVALID_DATA},
    {"PostNet 5: 4 digits", BC_TYPE_POSTNET5, u"1234", nullptr, BC_ERROR_INVALID_LENGTH},
    {"PostNet 6: wrong check digit (hand: 5)", BC_TYPE_POSTNET6, u"123456", nullptr,
     BC_ERROR_INVALID_CHECK_DIGIT},
    {"PostNet 9: letter", BC_TYPE_POSTNET9, u"12345678A", nullptr, BC_ERROR_INVALID_DATA},
    {"PostNet 10: wrong check digit (hand: 5)", BC_TYPE_POSTNET10, u"1234567890", nullptr,
     BC_ERROR_INVALID_CHECK_DIGIT},
    {"PostNet 11: 10 digits", BC_TYPE_POSTNET11, u"1234567890", nullptr, BC_ERROR_INVALID_LENGTH},
    {"PostNet 12: 11 digits", BC_TYPE_POSTNET12, u"12345678901", nullptr, BC_ERROR_INVALID_LENGTH},
    {"PDF417: beyond its capacity", BC_TYPE_PDF417, std::u16string(3000, u'7'), pdf417(0, -1),
     BC_ERROR_INVALID_LENGTH},
    {"MaxiCode mode 2 without carrier message", BC_TYPE_MAXICODE, u"Data", maxi(2), BC_ERROR_INVALID_OPTION},
    {"MaxiCode mode 2: postal code with letters", BC_TYPE_MAXICODE, u"Data", maxi(2, u"1", u"826", u"ABC"),
     BC_ERROR_INVALID_DATA},
    {"MaxiCode: beyond its capacity", BC_TYPE_MAXICODE, std::u16string(200, u'x'), maxi(4),
     BC_ERROR_INVALID_LENGTH},
    {"QR Code: beyond its capacity", BC_TYPE_QRCODE, std::u16string(8000, u'x'), qr(-1, 0),
     BC_ERROR_INVALID_LENGTH},
    {"DataMatrix: 10x10 holds 3 letters", BC_TYPE_DATAMATRIX, u"ABCDEFGHIJ", dataMatrix(0, 1),
     BC_ERROR_INVALID_LENGTH},
    {"DataMatrix: rectangular 16x48 holds 49 bytes", BC_TYPE_DATAMATRIX, std::u16string(100, u'x'),
     dataMatrix(1, 0), BC_ERROR_INVALID_LENGTH},
    {"Australia Post customer: 7 digits", BC_TYPE_AUSPOST_CUSTOM, u"1234567", nullptr,
     BC_ERROR_INVALID_LENGTH},
    {"Australia Post customer 2: 12 characters", BC_TYPE_AUSPOST_CUSTOM2, u"12345678ABCD", nullptr,
     BC_ERROR_INVALID_LENGTH},
    {"Australia Post customer 3: 17 characters", BC_TYPE_AUSPOST_CUSTOM3, u"39987520ABCDEFGHI", nullptr,
     BC_ERROR_INVALID_LENGTH},
    {"Australia Post routing: letter", BC_TYPE_AUSPOST_ROUTING, u"3456789A", nullptr, BC_ERROR_INVALID_DATA},
    {"Australia Post redirection: 7 digits", BC_TYPE_AUSPOST_REDIRECT, u"9876543", nullptr,
     BC_ERROR_INVALID_LENGTH},
    {"Australia Post reply paid: letter", BC_TYPE_AUSPOST_REPLY, u"1234567A", nullptr, BC_ERROR_INVALID_DATA},
    {"Royal Mail: '-' outside the set", BC_TYPE_RM4SCC, u"AB-1", nullptr, BC_ERROR_INVALID_DATA},
    {"KIX: '#' outside the set", BC_TYPE_KIX, u"12#4", nullptr, BC_ERROR_INVALID_DATA},
    {"Japan Post: '#' outside the set", BC_TYPE_JAPAN_POST, u"154#", nullptr, BC_ERROR_INVALID_DATA},
    {"USPS Intelligent Mail: short tracking code", BC_TYPE_USPS_INTELLIGENT_MAIL, u"123", nullptr,
     BC_ERROR_INVALID_DATA},
    {"DPD: 3 characters", BC_TYPE_DPD, u"123", nullptr, BC_ERROR_INVALID_LENGTH},
};

TEST(BarcodeLibrary, InvalidDataIsRefusedForEverySymbology) {
    for (std::size_t i = 0; i < std::size(refusalCases); ++i) {
        const RefusalCase& c = refusalCases[i];
        std::unique_ptr<BarcodePicture> picture;
        // EXPECT, so that one wrong answer does not keep the remaining rows from running.
        EXPECT_EQ(c.expected, buildBarcode(c.type, c.data, c.configure, 300, 100, picture))
            << "row " << i << ": " << c.source;
        // A refusal must not hand out a picture as well: the pointer starts null and has to stay
        // so.
        EXPECT_EQ(nullptr, picture) << "row " << i << ": " << c.source;
    }
}

// One handle serves for the whole list. The numbers are refused by the setter itself, before any
// data is given.
TEST(BarcodeLibrary, TypeNumbersItDoesNotDrawAreRefusedAtOnce) {
    HBARCODE h = nullptr;
    ASSERT_EQ(BC_OK, BCAlloc(&h));
    for (std::int32_t type : {0, 1, 21, 56, 59, 62, 77, 82, 97, -5}) {
        EXPECT_EQ(BC_ERROR_UNKNOWN_TYPE, BCSetBCType(h, type)) << "type " << type;
    }
    // A refused number must not be stored: after ten attempts the handle still has no type, so
    // creation fails for that reason.
    EXPECT_EQ(BC_ERROR_UNKNOWN_TYPE, BCCreate(h)) << "no type set";
    BCFree(h);
}

TEST(BarcodeLibrary, OptionsOutsideTheirRangeAreRefused) {
    HBARCODE h = nullptr;
    ASSERT_EQ(BC_OK, BCAlloc(&h));
    // The calls run while this array is being built, in the order written and on the same handle,
    // so the handle has to be allocated first. The array is not static because its values depend
    // on that handle.
    const struct {
        const char* call;
        BCERR result;
    } cases[] = {
        {"ratio without wide elements", BCSetRatioW(h, u"1:1:1:1")},
        {"ratio with three parts", BCSetRatioW(h, u"1:2:1")},
        {"ratio with text", BCSetRatioW(h, u"1:x:1:2")},
        {"PDF417 level 9", BCSet_PDF417_ECLevel(h, 9)},
        {"PDF417 mode 2", BCSet_PDF417_EncodingMode(h, 2)},
        {"MaxiCode mode 1", BCSet_Maxi_Mode(h, 1)},
        {"MaxiCode service class of 4 digits", BCSet_Maxi_SCMW(h, u"0001", u"840", u"12345")},
        {"MaxiCode without postal code", BCSet_Maxi_SCMW(h, u"001", u"840", nullptr)},
        {"DataMatrix size 31", BCSet_DM_Size(h, 31)},
        {"QR level 4", BCSet_QR_ECLevel(h, 4)},
        {"text alignment 4", BCSetTextAlignment(h, 4)},
        {"format other than J", BCSetFormatA(h, "J")},
        {"dpi 0", BCSetDPI(h, 0, 0)},
        {"composite 5", BCSet2DCompositeComponent(h, 5)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Any error will do here; the test asks whether the call refuses, not how. Several values
        // lie just past a limit: levels 8 and 3 are accepted in other tests, as is a service class
        // of one digit.
        EXPECT_NE(BC_OK, cases[i].result) << "row " << i << ": " << cases[i].call;
    }
    BCFree(h);
}

// Takes one handle through its states: nothing set, created, and changed after creation. Size and
// picture are refused on the empty handle, and the picture again after the change.
TEST(BarcodeLibrary, SizeAndPictureNeedACreatedSymbol) {
    HBARCODE h = nullptr;
    ASSERT_EQ(BC_OK, BCAlloc(&h));
    RECT rect{0, 0, 100, 50};
    double w = 0, hgt = 0;
    std::unique_ptr<BarcodePicture> picture;
    EXPECT_EQ(BC_ERROR_NOT_CREATED, BCGetBarcodeSize(h, &rect, 0, BC_SIZE_UNIT_RECT_THOUSANDS, &w, &hgt));
    EXPECT_EQ(BC_ERROR_NOT_CREATED, BCGetEnhMetaFile(h, &picture, 100, 50));
    ASSERT_EQ(BC_OK, BCSetTextW(h, u"A1", 2));
    ASSERT_EQ(BC_OK, BCSetBCType(h, BC_TYPE_CODE128));
    ASSERT_EQ(BC_OK, BCCreate(h));
    // New text makes the created symbol stale, even at the same length. Without a further BCCreate
    // the picture call must fail and not draw the old A1.
    ASSERT_EQ(BC_OK, BCSetTextW(h, u"A2", 2));
    EXPECT_EQ(BC_ERROR_NOT_CREATED, BCGetEnhMetaFile(h, &picture, 100, 50)) << "data changed since";
    // A null handle gets an error code from both calls. The real handle is untouched by this and
    // is freed afterwards.
    EXPECT_EQ(BC_ERROR_INVALID_HANDLE, BCCreate(nullptr));
    EXPECT_EQ(BC_ERROR_INVALID_HANDLE, BCFree(nullptr));
    BCFree(h);
}

} // namespace
