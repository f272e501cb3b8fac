// The plug-in's helpers as tables: hex text both ways, the UI size fit, file ports, the device-font check,
// the private part of a full device mode and the version line of the printer description.

#include "driver/oemui/CDocTool.h"
#include "driver/oemui/MyUtil.h"

#include "TempRoot.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the plug-in's helper functions against tables of inputs and expected results, with the
// row number in each failure message. Most are plain functions called directly; the version reader
// of CDocTool works on small description files written into a temporary folder. The last test
// builds the linked page state that a property page would receive and checks the device-font note
// twice, as text from NoteText() and as the label in the widget that FontNoneProc() creates.
TEST(OemUiHelpers, HexTextBothWays) {
    // bytes also fixes the expected return value, because the comparison below takes exactly as
    // many bytes as StringToHexT reports.
    struct Case {
        std::u16string text;
        std::vector<BYTE> bytes;
    };
    // The worked example "0A 1b zz 3": pairs of either case, other characters skipped, an odd digit dropped;
    // a pair whose second character is no digit is dropped with it.
    const Case cases[] = {
        {u"0A 1b zz 3", {0x0A, 0x1B}}, {u"", {}}, {u"ff00", {0xFF, 0x00}}, {u"1G2F", {0x2F}}, {u"--7", {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        BYTE out[16] = {};
        // "1G2F" shows the pairing: 1 opens a pair, G spoils it and both go, then 2F gives the
        // single byte 0x2F. In "--7" the dashes are skipped and the lone 7 is dropped, so the
        // count is 0.
        const std::size_t n = StringToHexT(out, cases[i].text.c_str(), cases[i].text.size());
        EXPECT_EQ(std::vector<BYTE>(out, out + n), cases[i].bytes) << "row " << i;
    }
    // Each byte becomes two digits and a space, so 2 bytes fill 6 characters and the seventh ends
    // the string. An x left in the result would betray a position that was not written.
    WCHAR text[7] = {u'x', u'x', u'x', u'x', u'x', u'x', 0};
    const BYTE bytes[] = {0x00, 0xFF};
    HexToString(bytes, 2, text);
    EXPECT_EQ(std::u16string(text), u"00 FF ");
}

TEST(OemUiHelpers, NewUiSizeFitsTheAvailableWidth) {
    // scale is in thousandths. Fourth row: the width 200 plus two margins of 20 is 240, 120 of 240
    // gives 500, and 200 x 100 becomes 100 x 50. Last row: 100 of 300 gives 333, then 99.9 and
    // 29.97 are cut to 99 and 29.
    struct Case {
        int margin, available, width, height;
        int scale, outWidth, outHeight;
    };
    const Case cases[] = {
        {10, 200, 100, 50, 1000, 100, 50},   // fits
        {10, 120, 100, 50, 1000, 100, 50},   // width and margins equal to the available width
        {10, 240, 200, 100, 1000, 200, 100}, // 220 below 240
        {20, 120, 200, 100, 500, 100, 50},   // 120 of 240
        {0, 100, 300, 90, 333, 99, 29},      // truncated at each step
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Width and height go in as the wanted size and come back as the fitted one. scale starts
        // at 0, so the 1000 of a size that already fits must have been written too.
        int scale = 0, width = c.width, height = c.height;
        Get_NewUISize(c.margin, c.available, &scale, &width, &height);
        EXPECT_EQ(scale, c.scale) << "row " << i;
        EXPECT_EQ(width, c.outWidth) << "row " << i;
        EXPECT_EQ(height, c.outHeight) << "row " << i;
    }
}

TEST(OemUiHelpers, FilePortsDeviceFontsAndThePrivatePart) {
    // The letters FILE at the start decide, in either case and whatever follows. "FIL" is too
    // short to match, and an empty or null name is answered with false, the same as a file port.
    EXPECT_FALSE(IsNotFilePort(u"file:"));
    EXPECT_FALSE(IsNotFilePort(u"FILE1:"));
    EXPECT_TRUE(IsNotFilePort(u"USB001"));
    EXPECT_TRUE(IsNotFilePort(u"FIL"));
    EXPECT_FALSE(IsNotFilePort(u""));
    EXPECT_FALSE(IsNotFilePort(nullptr));

    // The first row is the plain state in which device fonts are usable; the next four change one
    // setting each. The landscape value 2 stays usable, so only 1 counts as landscape.
    struct Case {
        BYTE direction, reduction, watermark;
        int landscape;
        int usable;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 1}, {2, 0, 0, 0, 0}, {0, 72, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 2, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        OEMDevmode dm;
        dm.paperValue2 = cases[i].direction;
        dm.fitToWidth = cases[i].reduction;
        dm.watermarkMode = cases[i].watermark;
        CommonUiUserData data;
        data.isLandscape = cases[i].landscape;
        // 7 is neither of the two answers, so a call that left the field alone would fail in every
        // row.
        data.deviceFontUsable = 7;
        data.workOemDm = &dm;
        Check_FontUse(&data);
        EXPECT_EQ(data.deviceFontUsable, cases[i].usable) << "row " << i;
    }
    // Passes when the call simply returns; there is no result to compare.
    Check_FontUse(nullptr);

    // Room for the public part, 16 extra bytes and the 1844 private ones. The private part is
    // found from the end: 1860 driver bytes less 1844 leave an offset of 16 behind the public
    // part.
    std::vector<BYTE> full(kDevModeSize + 1844 + 16, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(full.data());
    dm->dmSize = kDevModeSize;
    dm->dmDriverExtra = 1844 + 16;
    EXPECT_EQ(Get_OemDevFromPubDM(dm), full.data() + kDevModeSize + 16);
    // 100 driver bytes cannot hold 1844, so the answer is null and not an address in front of the
    // driver data.
    dm->dmDriverExtra = 100;
    EXPECT_EQ(Get_OemDevFromPubDM(dm), nullptr);
    EXPECT_EQ(Get_OemDevFromPubDM(nullptr), nullptr);
    // The folder keeps its closing backslash, so a file name can be appended directly.
    EXPECT_EQ(myMakePath(u"C:\\Users\\me\\logo.bmp"), u"C:\\Users\\me\\");
    EXPECT_EQ(myMakePath(u""), u"");
    // An exact half is not rounded up: 2.5 gives 2, where adding 0.5 and cutting would give 3.
    EXPECT_EQ(RoundToInt(2.5), 2);
    EXPECT_EQ(RoundToInt(2.51), 3);
    EXPECT_EQ(RoundToInt(-0.0000001), 0);
}

TEST(OemUiHelpers, DescriptionVersionLines) {
    kbxtest::TempRoot root;
    // result 0 does not mean that a version was found: rows without a usable line also return 0
    // and leave the numbers at 0. Callers have to look at the numbers as well.
    struct Case {
        std::string text;
        int result;
        int major, minor, build;
    };
    const std::string longComment = "*% " + std::string(5000, 'x') + "\n";
    // A missing third part reads as 0 and a fourth is ignored. The last row passes its length
    // because a plain conversion from the literal would stop at the embedded zero character; a
    // version on such a line is not taken.
    const Case cases[] = {
        {"*GPDFileVersion: \"1.05.3\"\n", 0, 1, 5, 3},
        {"*Other: 1\n*GPDFileVersion: \"2.1\"\n", 0, 2, 1, 0},
        {"*GPDFileVersion: \"4.5.6.7\"\n", 0, 4, 5, 6},
        // Without quotes: refused, the numbers stay.
        {"*GPDFileVersion: 1.2.3\n", 107, 0, 0, 0},
        // Only on a last line without a line feed: not found, the numbers stay 0.
        {"*Other: 1\n*GPDFileVersion: \"9.9.9\"", 0, 0, 0, 0},
        // A line longer than any line buffer is read whole, and the next one still counts.
        {longComment + "*GPDFileVersion: \"3.2.1\"\n", 0, 3, 2, 1},
        {"*% " + std::string(300, 'y') + " *GPDFileVersion: \"7.8.9\" " + std::string(300, 'z') + "\n", 0, 7,
         8, 9},
        {std::string("*GPDFileVersion: \"5.0.0\"\0\n", 27), 0, 0, 0, 0},
    };
    CDocTool tool;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto file = root.path() / ("d" + std::to_string(i) + ".gpd");
        // Binary mode keeps line feeds and zero characters exactly as in the table. The temporary
        // stream closes at the end of this statement, so the file is complete before it is read.
        std::ofstream(file, std::ios::binary) << cases[i].text;
        int major = 0, minor = 0, build = 0;
        EXPECT_EQ(tool.GetFile_VersionData(file, "*GPDFileVersion:", major, minor, build), cases[i].result)
            << "row " << i;
        EXPECT_EQ(major, cases[i].major) << "row " << i;
        EXPECT_EQ(minor, cases[i].minor) << "row " << i;
        EXPECT_EQ(build, cases[i].build) << "row " << i;
    }
    int major = 0, minor = 0, build = 0;
    // A file that cannot be opened gives the same 107 as a version without quotes.
    EXPECT_EQ(tool.GetFile_VersionData(root.path() / "none.gpd", "*GPDFileVersion:", major, minor, build),
              107);
    // A file without a version record.
    EXPECT_EQ(tool.GetDLL_VersionData(root.path() / "d0.gpd", major, minor, build), 201);
}

} // namespace

#include "driver/oemui/CDlgFontNone.h"

namespace {

TEST(OemUiFontNote, NamesTheSettingsThatBlockDeviceFonts) {
    struct Case {
        int landscape;
        BYTE direction, reduction, watermark;
        const char* expected; // the reasons in order, or null for the template text
    };
    const Case cases[] = {
        {1, 0, 0, 0, "L"},
        {0, 2, 54, 1, "DRW"},
        {1, 2, 0, 1, "LDW"},
        {0, 0, 0, 0, nullptr},
    };
    // The order has to match the letters "LDRW", since a letter's position there is the index
    // here: R is at 2 and picks the Reduction line.
    const QString lines[] = {
        QStringLiteral("[Layout] - [Orientation] : [Landscape]\n\n"),
        QStringLiteral("[Document Settings] - [General Settings] - [Direction] : [Back to Front]\n\n"),
        QStringLiteral("[Document Settings] - [General Settings] - [Reduction] : except [None]\n\n"),
        QStringLiteral("[Watermark] - [Settings] - [Image] : [NV Image]\n\n"),
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        DocPageState state;
        CommonUiUserData data;
        // Orientation is reached through the common-items block and its user data, the other three
        // through the state's own device mode. The objects are made anew for each row, so no
        // setting carries over.
        OEMCUIPPARAM cui{};
        cui.pOEMUserData = &data;
        state.commonUiParam = &cui;
        data.isLandscape = cases[i].landscape;
        state.workOemDm.paperValue2 = cases[i].direction;
        state.workOemDm.fitToWidth = cases[i].reduction;
        state.workOemDm.watermarkMode = cases[i].watermark;
        // Stays empty when nothing blocks the fonts: NoteText() then has no text to give, and the
        // label shows the template sentence instead.
        QString expected;
        if (cases[i].expected) {
            expected = QStringLiteral("QRM font is not available by the following setting.\n\n\n");
            for (const char* c = cases[i].expected; *c; ++c)
                expected += lines[std::string_view("LDRW").find(*c)];
        }
        EXPECT_EQ(CDlgFontNone::NoteText(state), expected) << "row " << i;

        PROPSHEETPAGEW page{};
        // The state travels as an address in lParam, so it has to stay alive for as long as the
        // note may read it.
        page.lParam = reinterpret_cast<LPARAM>(&state);
        // The note has no parent widget, so the test owns it and deletes it at the end of each
        // row.
        std::unique_ptr<QWidget> note(FontNoneProc(nullptr, &page));
        ASSERT_TRUE(note) << "row " << i;
        // The label carries its control number, as text, as its object name.
        auto* text = note->findChild<QLabel*>(QString::number(kFontNoneTextId));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), cases[i].expected
                                    ? expected
                                    : QStringLiteral("QRM font is not available at the present setting."))
            << "row " << i;
    }
    // Without its page state there is no note (and nothing to crash on).
    PROPSHEETPAGEW page{};
    EXPECT_EQ(FontNoneProc(nullptr, &page), nullptr);
    EXPECT_EQ(FontNoneProc(nullptr, nullptr), nullptr);
}

} // namespace
