// The barcode creator: which library calls it makes, with which values, in which order, and what comes back.

#include "Models/Common/KbxBarcodeDidovav.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The calls a fake library saw, one text each.
std::vector<std::string> calls;
BCERR failAt = 0;        // the call number (1-based) that fails
std::string failingCall; // or the call name that fails
// Stands for a library error. Getting exactly this value back shows that the creator hands the
// library's code on unchanged.
constexpr BCERR kFakeError = 0x77;

// Null becomes the word null, so the log tells it from an empty text. Each character is cut to one
// byte, which is enough for the ASCII texts used here.
std::string narrow(const char16_t* s) {
    if (s == nullptr) {
        return "null";
    }
    std::string out;
    for (; *s != 0; ++s) {
        out.push_back(static_cast<char>(*s));
    }
    return out;
}

BCERR record(std::string call) {
    // Without a bracket find gives npos and substr returns the whole text, so "check" is its own
    // name. The name is copied before call is moved away.
    const std::string name = call.substr(0, call.find('('));
    calls.push_back(std::move(call));
    // The call is logged before this decision, so a failing call appears in the log as well. An
    // empty failingCall matches nothing, because no call has an empty name.
    return (failAt != 0 && static_cast<BCERR>(calls.size()) == failAt) || name == failingCall ? kFakeError
                                                                                              : BC_OK;
}

std::string n(std::int32_t v) {
    return std::to_string(v);
}

// The lambdas capture nothing and log through the globals above. The handle is ignored throughout,
// which lets a test pass a null one.
BarcodeLibraryCalls fakeLibrary() {
    BarcodeLibraryCalls f;
    // Sets a non-null handle even when the call is told to fail. The creator must therefore go by
    // the return code: after a failed alloc the tests expect no free.
    f.alloc = [](HBARCODE* h) {
        *h = reinterpret_cast<HBARCODE>(0x1);
        return record("alloc");
    };
    f.setText = [](HBARCODE, const char16_t* t, std::int32_t len) {
        return record("text(" + narrow(t) + "," + n(len) + ")");
    };
    f.setType = [](HBARCODE, std::int32_t t) { return record("type(" + n(t) + ")"); };
    f.setRatio = [](HBARCODE, const char16_t* r) { return record("ratio(" + narrow(r) + ")"); };
    f.setComposite = [](HBARCODE, std::int32_t c) { return record("composite(" + n(c) + ")"); };
    f.setPdfMode = [](HBARCODE, std::int32_t m) { return record("pdfMode(" + n(m) + ")"); };
    f.setPdfLevel = [](HBARCODE, std::int32_t l) { return record("pdfLevel(" + n(l) + ")"); };
    f.setMaxiMode = [](HBARCODE, std::int32_t m) { return record("maxiMode(" + n(m) + ")"); };
    f.setMaxiMessage = [](HBARCODE, const char16_t* s, const char16_t* c, const char16_t* p) {
        return record("maxiMessage(" + narrow(s) + "," + narrow(c) + "," + narrow(p) + ")");
    };
    f.setDmRectangular = [](HBARCODE, std::int32_t r) { return record("dmRectangular(" + n(r) + ")"); };
    f.setDmSize = [](HBARCODE, std::int32_t s) { return record("dmSize(" + n(s) + ")"); };
    f.setQrCompaction = [](HBARCODE, std::int32_t c) { return record("qrCompaction(" + n(c) + ")"); };
    f.setQrLevel = [](HBARCODE, std::int32_t l) { return record("qrLevel(" + n(l) + ")"); };
    f.setTextAlignment = [](HBARCODE, std::int32_t a) { return record("alignment(" + n(a) + ")"); };
    f.setFontHeight = [](HBARCODE, std::int32_t p) { return record("fontHeight(" + n(p) + ")"); };
    f.setFontName = [](HBARCODE, const char16_t* name) { return record("fontName(" + narrow(name) + ")"); };
    f.setPrintText = [](HBARCODE, std::int32_t p, std::int32_t a) {
        return record("printText(" + n(p) + "," + n(a) + ")");
    };
    f.setFormat = [](HBARCODE, const char* fmt) { return record(std::string("format(") + fmt + ")"); };
    f.setTranslateEsc = [](HBARCODE, std::int32_t t) { return record("translateEsc(" + n(t) + ")"); };
    f.check = [](HBARCODE) { return record("check"); };
    f.calcCheckDigits = [](HBARCODE) { return record("calcCD"); };
    // Logs the call, drops record's answer and always reports an error. Each successful run below
    // thus also proves that this result does not end the creation.
    f.setDpi = [](HBARCODE, std::int32_t x, std::int32_t y) {
        record("dpi(" + n(x) + "," + n(y) + ")");
        return kFakeError; // ignored by the creator
    };
    f.create = [](HBARCODE) { return record("create"); };
    // Fills in the size and still reports an error, so the creator has to use the values whatever
    // the code says. Both numbers have digits beyond the third decimal, which makes truncating and
    // rounding differ.
    f.getSize = [](HBARCODE, const RECT* r, std::int32_t d, std::int32_t u, double* w, double* h) {
        *w = 0.1234567;
        *h = 0.0509999;
        record("size(" + n(r->left) + "," + n(r->top) + "," + n(r->right) + "," + n(r->bottom) + ";" + n(d) +
               "," + n(u) + ")");
        return kFakeError; // ignored by the creator
    };
    // Leaves the picture handle untouched. With the fake, tests can look at the calls and the
    // result but not at a picture.
    f.getPicture = [](HBARCODE, BarcodePictureHandle*, std::int32_t w, std::int32_t h) {
        return record("picture(" + n(w) + "," + n(h) + ")");
    };
    // Does not go through record, so it cannot be made to fail and is logged in any case.
    f.free = [](HBARCODE) {
        calls.push_back("free");
        return BC_OK;
    };
    return f;
}

class BarcodeDidovavCalls : public ::testing::Test {
protected:
    // The log and the failure switches are globals that outlive a test, so they are reset before
    // each one.
    void SetUp() override {
        calls.clear();
        failAt = 0;
        failingCall.clear();
        BarcodeDidovav::setLibraryCalls(&fake_);
    }
    // fake_ dies with the fixture, so its pointer is withdrawn first. The plain TEST cases below
    // then work with the real library.
    void TearDown() override { BarcodeDidovav::setLibraryCalls(nullptr); }

    // The fixed 200 x 80 comes back in the size and picture calls that tail lists. Both size
    // outputs are null by default, which the creator has to accept.
    std::int32_t run(const BarcodeDidovav& record, std::int32_t* w = nullptr, std::int32_t* h = nullptr) {
        BarcodePictureHandle picture;
        return record.createBarcodeData(&picture, 200, 80, w, h);
    }

    BarcodeLibraryCalls fake_ = fakeLibrary();
};

using Calls = std::vector<std::string>;

// The tail every successful run shares, after the look.
Calls tail(const std::string& escapeOrFormat) {
    // The resolution is set before create, and the size is asked for after it. The size call is
    // expected even when the caller passes no outputs for it.
    return {escapeOrFormat,         "check",           "calcCD", "dpi(96,96)", "create",
            "size(0,0,200,80;0,2)", "picture(200,80)", "free"};
}

// Takes a by value, so it can be extended and returned while the caller's list stays as it was.
Calls join(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(BarcodeDidovavCalls, ALinearBarcodeMakesTheCallsInOrder) {
    BarcodeDidovav r;
    // All three texts are set, so this run shows the full order for a linear type. printText is
    // left alone and arrives as 1.
    r.text.assign(u"ABC");
    r.barcodeType = BC_TYPE_CODE39;
    r.ratio.assign(u"1:2.2:1:2.2");
    r.fontName.assign(u"Arial");
    r.fontHeight = 12;
    r.textAlignment = 1;
    // The fake gives 0.0509999, that is 50.9999 after the multiplication. Rounding would make it
    // 51, so the expected 50 pins the truncation.
    std::int32_t w = 0, h = 0;
    EXPECT_EQ(0, run(r, &w, &h));
    EXPECT_EQ(join({"alloc", "text(ABC,3)", "type(8)", "ratio(1:2.2:1:2.2)", "alignment(1)", "fontHeight(12)",
                    "fontName(Arial)", "printText(1,0)"},
                   tail("translateEsc(1)")),
              calls);
    EXPECT_EQ(123, w) << "0.1234567 x 1000, truncated";
    EXPECT_EQ(50, h) << "0.0509999 x 1000, truncated";
}

TEST_F(BarcodeDidovavCalls, NullTextsAreNotSentAndJapanPostTakesItsFormat) {
    BarcodeDidovav r;
    // Text, ratio and font name stay null, and their three calls are absent from the list.
    // Alignment and font height are sent with their defaults, 0 and 24.
    r.barcodeType = BC_TYPE_JAPAN_POST;
    r.printText = 0;
    EXPECT_EQ(0, run(r));
    EXPECT_EQ(
        join({"alloc", "type(76)", "alignment(0)", "fontHeight(24)", "printText(0,0)"}, tail("format(J)")),
        calls);
}

TEST_F(BarcodeDidovavCalls, TwoDimensionalSettingsByType) {
    // Calls the settings step alone, without alloc or the tail, so each row lists just the calls
    // that its type causes.
    static const struct {
        const char* source;
        std::int32_t type;
        // Their meaning depends on the type. QR sends both less one: mode 2 gives compaction 1,
        // security 3 gives level 2, while security -1 gives level 1. DataMatrix mode 1 sends
        // security 3 as 24 + 3 = 27, mode 0 sends 24 as it is, and 7 or 25 fall outside and give
        // size 0. PDF417 sends levels -1 and 8 but drops 9.
        std::int16_t mode, security;
        // Used by MaxiCode modes 2 and 3. The service class may have up to 3 digits and may be
        // neither empty nor missing, like the country code's missing case. The postal code is up
        // to 9 digits in mode 2; mode 3 takes letters and digits but no hyphen.
        const char16_t *service, *country, *postal;
        // The whole log is compared, so an extra call fails a row as much as a missing one. An
        // empty list means that the type or mode sends nothing.
        Calls settings;
        // -1 is the creator's own refusal of a carrier text. maxiMode is already sent by then, so
        // it stays in the expected list.
        std::int32_t result;
    } cases[] = {
        {"DataBar mode 3: composite component 3",
         BC_TYPE_DATABAR,
         3,
         0,
         nullptr,
         nullptr,
         nullptr,
         {"composite(3)"},
         0},
        {"DataBar Expanded Stacked mode 5: no component",
         BC_TYPE_DATABAR_EXPANDED_STACKED,
         5,
         0,
         nullptr,
         nullptr,
         nullptr,
         {"composite(0)"},
         0},
        {"DataBar Truncated mode 0",
         BC_TYPE_DATABAR_TRUNCATED,
         0,
         0,
         nullptr,
         nullptr,
         nullptr,
         {"composite(0)"},
         0},
        {"PDF417 mode 2, security -1 passed as -1",
         BC_TYPE_PDF417,
         2,
         -1,
         nullptr,
         nullptr,
         nullptr,
         {"pdfMode(0)", "pdfLevel(-1)"},
         0},
        {"PDF417 mode 4, security 9: no level",
         BC_TYPE_PDF417,
         4,
         9,
         nullptr,
         nullptr,
         nullptr,
         {"pdfMode(1)"},
         0},
        {"PDF417 mode 5, security 8: level only",
         BC_TYPE_PDF417,
         5,
         8,
         nullptr,
         nullptr,
         nullptr,
         {"pdfLevel(8)"},
         0},
        {"MaxiCode mode 4: mode only", BC_TYPE_MAXICODE, 4, 0, nullptr, nullptr, nullptr, {"maxiMode(4)"}, 0},
        {"MaxiCode mode 2: 001, 840, 123456789 pass",
         BC_TYPE_MAXICODE,
         2,
         0,
         u"001",
         u"840",
         u"123456789",
         {"maxiMode(2)", "maxiMessage(001,840,123456789)"},
         0},
        {"MaxiCode mode 2: postal code 1234567890 too long",
         BC_TYPE_MAXICODE,
         2,
         0,
         u"001",
         u"840",
         u"1234567890",
         {"maxiMode(2)"},
         -1},
        {"MaxiCode mode 2: postal code ABC",
         BC_TYPE_MAXICODE,
         2,
         0,
         u"001",
         u"840",
         u"ABC",
         {"maxiMode(2)"},
         -1},
        {"MaxiCode mode 3: AB12CD passes",
         BC_TYPE_MAXICODE,
         3,
         0,
         u"1",
         u"826",
         u"AB12CD",
         {"maxiMode(3)", "maxiMessage(1,826,AB12CD)"},
         0},
        {"MaxiCode mode 3: AB-12 fails", BC_TYPE_MAXICODE, 3, 0, u"1", u"826", u"AB-12", {"maxiMode(3)"}, -1},
        {"MaxiCode mode 3: service class of 4 digits",
         BC_TYPE_MAXICODE,
         3,
         0,
         u"1234",
         u"826",
         u"AB12",
         {"maxiMode(3)"},
         -1},
        {"MaxiCode mode 2: no country code",
         BC_TYPE_MAXICODE,
         2,
         0,
         u"1",
         nullptr,
         u"12345",
         {"maxiMode(2)"},
         -1},
        {"MaxiCode mode 2: empty service class",
         BC_TYPE_MAXICODE,
         2,
         0,
         u"",
         u"840",
         u"12345",
         {"maxiMode(2)"},
         -1},
        {"DataMatrix mode 1, security 3: rectangular size 27",
         BC_TYPE_DATAMATRIX,
         1,
         3,
         nullptr,
         nullptr,
         nullptr,
         {"dmRectangular(1)", "dmSize(27)"},
         0},
        {"DataMatrix mode 1, security 7: size 0",
         BC_TYPE_DATAMATRIX,
         1,
         7,
         nullptr,
         nullptr,
         nullptr,
         {"dmRectangular(1)", "dmSize(0)"},
         0},
        {"DataMatrix mode 0, security 24",
         BC_TYPE_DATAMATRIX,
         0,
         24,
         nullptr,
         nullptr,
         nullptr,
         {"dmRectangular(0)", "dmSize(24)"},
         0},
        {"DataMatrix mode 0, security 25: size 0",
         BC_TYPE_DATAMATRIX,
         0,
         25,
         nullptr,
         nullptr,
         nullptr,
         {"dmRectangular(0)", "dmSize(0)"},
         0},
        {"DataMatrix mode 2: nothing", BC_TYPE_DATAMATRIX, 2, 3, nullptr, nullptr, nullptr, {}, 0},
        {"QR mode 1, security 1: no compaction, level L",
         BC_TYPE_QRCODE,
         1,
         1,
         nullptr,
         nullptr,
         nullptr,
         {"qrCompaction(0)", "qrLevel(0)"},
         0},
        {"QR mode 2, security 3: Kanji, level Q",
         BC_TYPE_QRCODE,
         2,
         3,
         nullptr,
         nullptr,
         nullptr,
         {"qrCompaction(1)", "qrLevel(2)"},
         0},
        {"QR mode 3, security 4: Chinese, level H",
         BC_TYPE_QRCODE,
         3,
         4,
         nullptr,
         nullptr,
         nullptr,
         {"qrCompaction(2)", "qrLevel(3)"},
         0},
        {"QR mode 0, security -1: automatic, level M",
         BC_TYPE_QRCODE,
         0,
         -1,
         nullptr,
         nullptr,
         nullptr,
         {"qrCompaction(-1)", "qrLevel(1)"},
         0},
        {"Code 128: nothing", BC_TYPE_CODE128, 3, 3, nullptr, nullptr, nullptr, {}, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // SetUp ran once for the whole test, so the log has to be emptied for each row.
        calls.clear();
        EXPECT_EQ(c.result, BarcodeDidovav::setBCModeSecurity(nullptr, c.type, c.mode, c.security, c.service,
                                                              c.country, c.postal))
            << "row " << i << ": " << c.source;
        EXPECT_EQ(c.settings, calls) << "row " << i << ": " << c.source;
    }
}

TEST_F(BarcodeDidovavCalls, AFailingStepEndsTheCallAndFreesTheHandle) {
    static const struct {
        const char* source;
        const char* failing;
        // Counts from alloc up to and including the failing call. For "create" that is 13: alloc,
        // text, type, ratio, alignment, fontHeight, fontName, printText, translateEsc, check,
        // calcCD, dpi, create. A new call in the sequence shifts the numbers after it. dpi and
        // size have no rows, as their errors are ignored.
        std::size_t callsBeforeFree;
    } cases[] = {
        {"type refused (a kind 0 gives type 0)", "type", 3},
        {"ratio refused", "ratio", 4},
        {"font height refused", "fontHeight", 6},
        {"escape translation refused", "translateEsc", 9},
        {"check refused", "check", 10},
        {"check digits refused", "calcCD", 11},
        {"create refused", "create", 13},
        {"picture refused", "picture", 15},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        calls.clear();
        failingCall = cases[i].failing;
        BarcodeDidovav r;
        // Text, ratio and font name must be set, or their calls would be left out and the counts
        // would no longer fit.
        r.text.assign(u"12");
        r.ratio.assign(u"1:3:1:3");
        r.fontName.assign(u"F");
        EXPECT_EQ(kFakeError, run(r)) << "row " << i << ": " << cases[i].source;
        // The one extra call is free. The equal size also shows that nothing else ran after the
        // failure.
        ASSERT_EQ(cases[i].callsBeforeFree + 1, calls.size()) << "row " << i << ": " << cases[i].source;
        EXPECT_EQ("free", calls.back()) << "row " << i;
    }
    calls.clear();
    // Kept apart from the rows above, because this is the one failure that must not be followed by
    // free.
    failingCall = "alloc";
    BarcodeDidovav r;
    EXPECT_EQ(kFakeError, run(r));
    EXPECT_EQ((Calls{"alloc"}), calls) << "no handle, nothing to free";
}

TEST_F(BarcodeDidovavCalls, MaxiCodeCarrierFailureEndsTheCallWithMinusOne) {
    BarcodeDidovav r;
    r.text.assign(u"Data");
    r.barcodeType = BC_TYPE_MAXICODE;
    r.mode2D = 2;
    r.maxiServiceClass.assign(u"001");
    r.maxiCountryCode.assign(u"840");
    // Letters are refused in mode 2. The text and the type are already set when this shows, but no
    // look, check or create call follows, and the handle is still freed.
    r.maxiPostalCode.assign(u"ABC");
    EXPECT_EQ(-1, run(r));
    EXPECT_EQ((Calls{"alloc", "text(Data,4)", "type(57)", "maxiMode(2)", "free"}), calls);
}

TEST(BarcodeDidovav, SymbologyPostalRatioAndAlignmentTables) {
    // Kind -> library type, from the symbology table; 0 and 21 are none.
    const std::int32_t kinds[] = {0,  18, 8,  3,  20, 34, 37, 10, 13, 16, 57,
                                  55, 71, 58, 29, 78, 79, 80, 30, 31, 81, 0};
    // Runs one past the last kind, 20, to cover the upper bound as well as 0. Neither may read
    // outside the table; both give type 0, which the library refuses as unknown.
    for (std::int32_t kind = 0; kind <= 21; ++kind) {
        EXPECT_EQ(kinds[kind], BarcodeDidovav::libraryTypeOfKind(kind)) << "kind " << kind;
    }
    const std::int32_t postal[] = {0,  63, 64, 65, 66, 67, 68, 96, 76, 90,
                                   70, 85, 85, 40, 41, 42, 43, 44, 45, 0};
    // Types 11 and 12 share library type 85, so the table cannot be turned round to find the
    // postal type.
    for (std::int32_t type = 0; type <= 19; ++type) {
        EXPECT_EQ(postal[type], BarcodeDidovav::libraryTypeOfPostal(type)) << "postal type " << type;
    }
    // A null ratio means that no ratio call is made.
    EXPECT_EQ(nullptr, BarcodeDidovav::ratioTextOf(0)) << "fixed: the library's own";
    EXPECT_EQ(std::u16string(u"1:2:1:2"), BarcodeDidovav::ratioTextOf(1));
    EXPECT_EQ(std::u16string(u"1:2.2:1:2.2"), BarcodeDidovav::ratioTextOf(2));
    EXPECT_EQ(std::u16string(u"1:2.5:1:2.5"), BarcodeDidovav::ratioTextOf(3));
    EXPECT_EQ(std::u16string(u"1:3:1:3"), BarcodeDidovav::ratioTextOf(4));
    EXPECT_EQ(nullptr, BarcodeDidovav::ratioTextOf(5));
    // The order is not that of the numbers: 102 gives 3 and 103 gives 2, so subtracting 100 would
    // swap the two. 104 lies past the table and gives 0.
    EXPECT_EQ(1, BarcodeDidovav::textAlignmentOf(101));
    EXPECT_EQ(3, BarcodeDidovav::textAlignmentOf(102));
    EXPECT_EQ(2, BarcodeDidovav::textAlignmentOf(103));
    EXPECT_EQ(0, BarcodeDidovav::textAlignmentOf(104));
    // Goes through all numbers below 100, so a type added to the creator's list by mistake fails
    // here too.
    for (std::int32_t type = 0; type < 100; ++type) {
        const bool expected = type == 29 || type == 30 || type == 31 || type == 55 || type == 57 ||
                              type == 58 || type == 71 || (type >= 78 && type <= 81);
        EXPECT_EQ(expected, BarcodeDidovav::takes2DSettings(type)) << "type " << type;
    }
}

TEST(BarcodeDidovav, CleanUpReleasesEveryText) {
    BarcodeDidovav r;
    for (OwnedWideString* text :
         {&r.text, &r.fontName, &r.ratio, &r.maxiServiceClass, &r.maxiCountryCode, &r.maxiPostalCode})
        text->assign(u"x");
    // The texts must end up null and not just empty, since null is what keeps a text from being
    // sent. A text field added to the record belongs in both lists of this test.
    r.cleanUp();
    for (const OwnedWideString* text :
         {&r.text, &r.fontName, &r.ratio, &r.maxiServiceClass, &r.maxiCountryCode, &r.maxiPostalCode})
        EXPECT_TRUE(text->isNull());
}

TEST(BarcodeDidovav, RealLibraryDrawsAndMeasures) {
    static const struct {
        const char* source;
        std::int32_t type;
        std::u16string data;
        std::int16_t mode, security;
        std::int32_t width, height;
        // The symbol keeps its proportions inside the rectangle. 12 x 26 modules in 260 x 260 give
        // 260 / 26 = 10 a module, so the height is 12 x 10 = 120. 14 x 14 in 140 x 200 is bound by
        // the width and gives 140 x 140. Code 128 has no such tie and fills the rectangle.
        std::int32_t expectedWidth, expectedHeight;
    } cases[] = {
        {"Code 128 fills its rectangle", BC_TYPE_CODE128, u"KBX-42", 0, 0, 300, 60, 300, 60},
        {"QR in 100 x 60 is 60 x 60", BC_TYPE_QRCODE, u"QR", 0, 2, 100, 60, 60, 60},
        {"DataMatrix mode 1, security 3 (12x26) in 260 x 260", BC_TYPE_DATAMATRIX, u"DM", 1, 3, 260, 260, 260,
         120},
        {"DataMatrix mode 0, security 3 (14x14) in 140 x 200", BC_TYPE_DATAMATRIX, u"DM", 0, 3, 140, 200, 140,
         140},
        {"MaxiCode mode 2 with its carrier message", BC_TYPE_MAXICODE, u"Parcel", 2, 0, 300, 300, 300, 288},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        BarcodeDidovav r;
        r.text.assign(c.data.c_str());
        r.barcodeType = c.type;
        r.mode2D = c.mode;
        r.security2D = c.security;
        // Needed by the MaxiCode row alone, but set for all. The postal code has 9 digits, the
        // longest that mode 2 accepts.
        r.maxiServiceClass.assign(u"1");
        r.maxiCountryCode.assign(u"840");
        r.maxiPostalCode.assign(u"123456789");
        BarcodePictureHandle picture;
        std::int32_t w = 0, h = 0;
        ASSERT_EQ(0, r.createBarcodeData(&picture, c.width, c.height, &w, &h))
            << "row " << i << ": " << c.source;
        // ASSERT, because the picture is dereferenced below.
        ASSERT_NE(nullptr, picture) << "row " << i;
        EXPECT_EQ(c.expectedWidth, w) << "row " << i << ": " << c.source;
        EXPECT_EQ(c.expectedHeight, h) << "row " << i << ": " << c.source;
        // One of the two lists is enough: MaxiCode is built of hexagons, the other types of bars.
        EXPECT_FALSE(picture->bars.empty() && picture->hexagons.empty()) << "row " << i;
    }
}

TEST(BarcodeDidovav, RealLibraryRefusalsComeBackAsItsCodes) {
    static const struct {
        const char* source;
        std::int32_t type;
        const char16_t* data;
        // The library's own code, passed through by the creator. Unlike the fake's failures, these
        // depend on the real checks of type, characters and length.
        BCERR expected;
    } cases[] = {
        {"a kind 0 gives type 0", 0, u"123", BC_ERROR_UNKNOWN_TYPE},
        {"EAN-13 with a letter", BC_TYPE_EAN13, u"40063813339X", BC_ERROR_INVALID_DATA},
        {"no data", BC_TYPE_CODE128, nullptr, BC_ERROR_NO_DATA},
        {"UPC-A too short", BC_TYPE_UPCA, u"123", BC_ERROR_INVALID_LENGTH},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        BarcodeDidovav r;
        r.text.assign(cases[i].data);
        r.barcodeType = cases[i].type;
        BarcodePictureHandle picture;
        EXPECT_EQ(cases[i].expected, r.createBarcodeData(&picture, 100, 50, nullptr, nullptr))
            << "row " << i << ": " << cases[i].source;
        // After a refusal the caller's handle is still null, so there is no half-made picture to
        // release.
        EXPECT_EQ(nullptr, picture) << "row " << i;
    }
}
