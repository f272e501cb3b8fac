// A freed handle is kept for the thread's next BCAlloc: nothing of its settings, symbol or failure may reach
// the handle that comes next, and handles alive at the same time stay apart.

#include "platform/barcode/BarcodeLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

using platform::BarcodePicture;

namespace {

using Configure = std::function<void(HBARCODE)>;

// "" when equal, otherwise the first field that differs.
std::string firstPictureDifference(const BarcodePicture& a, const BarcodePicture& b) {
    std::ostringstream out;
    // Sizes are compared exactly, with no tolerance: both callers pass two pictures of the same
    // data drawn at the same frame size, so even a tiny drift means that some setting differs.
    if (a.width != b.width || a.height != b.height || a.symbolWidth != b.symbolWidth ||
        a.symbolHeight != b.symbolHeight || a.moduleWidth != b.moduleWidth ||
        a.moduleHeight != b.moduleHeight) {
        return "frame, symbol or module size";
    }
    if (a.fontName != b.fontName) {
        return "font name";
    }
    // The counts have to match before the loop below, which runs to a's count and indexes b with
    // it. Bars are then compared by their place in the list, so the same bars in another order
    // count as a difference too.
    if (a.bars.size() != b.bars.size()) {
        out << "bar count " << a.bars.size() << " against " << b.bars.size();
        return out.str();
    }
    for (std::size_t i = 0; i < a.bars.size(); ++i) {
        const auto &x = a.bars[i], &y = b.bars[i];
        if (x.x != y.x || x.y != y.y || x.width != y.width || x.height != y.height) {
            out << "bar " << i;
            return out.str();
        }
    }
    // Hexagons and rings are not compared: their presence in either picture is itself the
    // difference. The function therefore suits symbols made of bars and text, such as Code 39 and
    // Code 128; a picture with hexagons would be reported as differing even from itself.
    if (a.texts.size() != b.texts.size() || !a.hexagons.empty() || !b.hexagons.empty() || !a.rings.empty() ||
        !b.rings.empty()) {
        return "texts, hexagons or rings";
    }
    for (std::size_t i = 0; i < a.texts.size(); ++i) {
        const auto &x = a.texts[i], &y = b.texts[i];
        if (x.text != y.text || x.x != y.x || x.y != y.y || x.width != y.width || x.height != y.height ||
            x.align != y.align) {
            out << "text " << i;
            return out.str();
        }
    }
    return "";
}

// Code 39 (it takes the element ratio) with only its data and type set: every look is the handle's default.
std::unique_ptr<BarcodePicture> defaultCode39(HBARCODE h) {
    // The checks are EXPECT because the ASSERT macros need a function that returns void. After a
    // failed step the result may be null, so a caller tests it before reading it.
    std::unique_ptr<BarcodePicture> p;
    EXPECT_EQ(BC_OK, BCSetTextW(h, u"KBX42", 5));
    EXPECT_EQ(BC_OK, BCSetBCType(h, BC_TYPE_CODE39));
    EXPECT_EQ(BC_OK, BCCreate(h));
    EXPECT_EQ(BC_OK, BCGetEnhMetaFile(h, &p, 400, 100));
    return p;
}

// The return codes are dropped; a test that needs the symbol checks BCCreate afterwards. The
// length is passed along with the pointer, so the view needs no terminating zero.
void fill(HBARCODE h, std::u16string_view data, std::int32_t type) {
    BCSetTextW(h, data.data(), static_cast<std::int32_t>(data.size()));
    BCSetBCType(h, type);
}

} // namespace

// Each row fills a handle with settings, frees it and allocates again on the same thread, which is
// when a kept handle would come back. The new one must look unused, and the default Code 39 drawn
// on it must equal the reference made before the rows ran.
TEST(BarcodeHandleReuse, AFreedHandleLeavesNothingToTheNext) {
    // The reference comes from a newly allocated handle: the first BCAlloc may take the thread's spare one,
    // the second cannot.
    HBARCODE first = nullptr, fresh = nullptr;
    ASSERT_EQ(BC_OK, BCAlloc(&first));
    ASSERT_EQ(BC_OK, BCAlloc(&fresh));
    const auto reference = defaultCode39(fresh);
    BCFree(fresh);
    BCFree(first);
    // Tested after both frees: a failed ASSERT leaves the test at once and would otherwise leave
    // the two handles allocated.
    ASSERT_NE(nullptr, reference);

    static const struct {
        const char* source;
        Configure configure;
    } cases[] = {
        {"ratio, look of the text and resolution",
         [](HBARCODE h) {
             fill(h, u"ABC", BC_TYPE_CODE39);
             BCSetRatioW(h, u"1:3:1:3");
             BCSetTextAlignment(h, 2);
             BCSetFontHeight(h, 30);
             BCSetFontNameW(h, u"Noto Serif");
             BCSetPrintText(h, 1, 1);
             BCSetDPI(h, 300, 300);
             BCCreate(h);
         }},
        {"text switched off",
         [](HBARCODE h) {
             fill(h, u"ABC", BC_TYPE_CODE39);
             BCSetPrintText(h, 0, 0);
             BCCreate(h);
         }},
        {"composite DataBar",
         [](HBARCODE h) {
             // The part after "|" is the 2D component, so this handle has a second message to
             // forget besides its linear data.
             fill(h, u"0950110153000|(10)ABC", BC_TYPE_DATABAR);
             BCSet2DCompositeComponent(h, BC_COMPOSITE_CC_B);
             BCCreate(h);
         }},
        {"MaxiCode carrier message (vector layout)",
         [](HBARCODE h) {
             fill(h, u"Parcel", BC_TYPE_MAXICODE);
             BCSet_Maxi_Mode(h, 2);
             BCSet_Maxi_SCMW(h, u"1", u"840", u"123456789");
             BCCreate(h);
         }},
        {"rectangular DataMatrix picked by size",
         [](HBARCODE h) {
             fill(h, u"RECT 12345", BC_TYPE_DATAMATRIX);
             BCSet_DM_Rectangular(h, 1);
             BCCreate(h);
         }},
        {"Japan Post format, escapes",
         [](HBARCODE h) {
             fill(h, u"15400233-16-4-205", BC_TYPE_JAPAN_POST);
             BCSetFormatA(h, "J");
             BCSetTranslateEsc(h, 1);
             BCCreate(h);
         }},
        {"refused data with the encoder's error text",
         [](HBARCODE h) {
             // 8000 characters are more than a QR code holds at any level, so BCCreate fails here
             // and the handle is freed in its failed state.
             fill(h, std::u16string(8000, u'x'), BC_TYPE_QRCODE);
             BCSet_QR_ECLevel(h, 3);
             BCCreate(h);
         }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        HBARCODE h = nullptr;
        ASSERT_EQ(BC_OK, BCAlloc(&h)) << "row " << i;
        cases[i].configure(h);
        // No other BCAlloc may come between this free and the next allocation: it could take the
        // kept handle, and the row would then test nothing.
        BCFree(h);

        ASSERT_EQ(BC_OK, BCAlloc(&h)) << "row " << i;
        std::unique_ptr<BarcodePicture> none;
        EXPECT_EQ(BC_ERROR_NOT_CREATED, BCGetEnhMetaFile(h, &none, 10, 10))
            << "row " << i << ": " << cases[i].source;
        // Read before the BCCreate below, which fails on purpose and could set an error text of
        // its own.
        EXPECT_STREQ("", platform::barcodeErrorText(h)) << "row " << i << ": " << cases[i].source;
        // The row gave the handle a valid type before the free, so a leftover type would lead to
        // another result here. The drawing that follows shows that this failure does not stick
        // either.
        EXPECT_EQ(BC_ERROR_UNKNOWN_TYPE, BCCreate(h)) << "row " << i << ": no type set yet";
        const auto picture = defaultCode39(h);
        BCFree(h);
        ASSERT_NE(nullptr, picture) << "row " << i;
        EXPECT_EQ("", firstPictureDifference(*reference, *picture)) << "row " << i << ": " << cases[i].source;
    }
}

TEST(BarcodeHandleReuse, HandlesAliveTogetherKeepTheirOwnSymbols) {
    HBARCODE code128 = nullptr, qr = nullptr;
    ASSERT_EQ(BC_OK, BCAlloc(&code128));
    ASSERT_EQ(BC_OK, BCAlloc(&qr));
    fill(code128, u"AB12", BC_TYPE_CODE128);
    fill(qr, u"https://example.com/42", BC_TYPE_QRCODE);
    // Both symbols are encoded before either is drawn. If the handles shared a record, the QR code
    // would have overwritten the Code 128 by the time its picture is asked for.
    ASSERT_EQ(BC_OK, BCCreate(code128));
    ASSERT_EQ(BC_OK, BCCreate(qr));
    std::unique_ptr<BarcodePicture> linear, matrix, again;
    ASSERT_EQ(BC_OK, BCGetEnhMetaFile(code128, &linear, 300, 60));
    ASSERT_EQ(BC_OK, BCCreate(code128)); // the record the QR code was encoded in is not this one's
    ASSERT_EQ(BC_OK, BCGetEnhMetaFile(code128, &again, 300, 60));
    ASSERT_EQ(BC_OK, BCGetEnhMetaFile(qr, &matrix, 100, 100));
    EXPECT_EQ("", firstPictureDifference(*linear, *again));
    ASSERT_EQ(1u, linear->texts.size());
    EXPECT_EQ(u"AB12", linear->texts[0].text);
    EXPECT_NE(0, matrix->moduleHeight); // square modules: the QR code's own
    BCFree(qr);
    BCFree(code128);
}

TEST(BarcodeHandleReuse, HumanReadableTextKeepsCharactersBeyondAscii) {
    // Code 128 shows its data as given; the ASCII part is converted in blocks, the rest one by one.
    static const struct {
        const char* source;
        std::u16string data;
    } cases[] = {
        {"Latin-1 within the first block", u"Gr\u00FC\u00DFe"},
        {"Latin-1 right after an eight-character block", u"ABCDEFGH\u00FC"},
        {"Latin-1 inside the second block", u"ABCDEFGHIJ\u00E9KL"},
        {"ASCII only, blocks and a tail", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
    };
    // The rows place the non-ASCII character on either side of a block boundary: at index 8 it
    // opens the second block, at index 10 it lies inside it. The last row has 36 characters, four
    // blocks of eight and a tail of four.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        HBARCODE h = nullptr;
        ASSERT_EQ(BC_OK, BCAlloc(&h)) << "row " << i;
        fill(h, cases[i].data, BC_TYPE_CODE128);
        std::unique_ptr<BarcodePicture> p;
        EXPECT_EQ(BC_OK, BCCreate(h)) << "row " << i << ": " << cases[i].source;
        EXPECT_EQ(BC_OK, BCGetEnhMetaFile(h, &p, 600, 80)) << "row " << i;
        BCFree(h);
        ASSERT_NE(nullptr, p) << "row " << i;
        ASSERT_EQ(1u, p->texts.size()) << "row " << i;
        EXPECT_EQ(cases[i].data, p->texts[0].text) << "row " << i << ": " << cases[i].source;
    }
}
