// The small controls and helpers of the document pages: the spin edit, the up-down control, the preview's
// placement, the radio button's arrow keys, the hex texts and the size rule of the sub-pages.

#include "driver/oemui/DocPageHelpers.h"
#include "driver/oemui/MyPreview.h"
#include "driver/oemui/MyRadBtn.h"
#include "driver/oemui/MySpinEdit.h"
#include "driver/oemui/UpDownCtrl.h"

#include <QLineEdit>

#include "DocPageFixture.h"

#include <gtest/gtest.h>

#include <array>

TEST(MySpinEdit, BindsShowsThePositionAndUnbinds) {
    QLineEdit edit;
    UpDownCtrl spin;
    MySpinEdit s;
    EXPECT_EQ(s.SetLimitText(3), 221) << "no edit bound yet";
    EXPECT_EQ(s.InitSpnClass(&edit, &spin), 0);
    EXPECT_EQ(spin.Buddy(), &edit);
    EXPECT_EQ(s.SetSpinPos(7), 0);
    EXPECT_EQ(edit.text(), QString()) << "without a text limit there is no format";
    EXPECT_EQ(s.SetLimitText(4), 0);
    EXPECT_EQ(s.SetNumberInputLimit(-68, 255), 1);
    const struct {
        int pos;
        const char* shown;
    } rows[] = {{-68, "-68"}, {0, "0"}, {300, "300"}}; // not clamped to the range
    for (const auto& r : rows) {
        EXPECT_EQ(s.SetSpinPos(r.pos), 0);
        EXPECT_EQ(edit.text().toStdString(), r.shown);
        EXPECT_EQ(spin.Pos32(), r.pos);
    }
    EXPECT_EQ(s.ResetSpnClass(), 0);
    EXPECT_EQ(spin.Buddy(), nullptr);
    EXPECT_EQ(s.m_nUpper, 9);
    EXPECT_EQ(s.m_hEdt, nullptr);
}

TEST(UpDownCtrl, ArrowsStepFromTheTypedNumberWithinTheRange) {
    QLineEdit edit;
    UpDownCtrl spin;
    spin.SetBuddy(&edit);
    spin.SetRange32(1, 255);
    int scrolls = 0;
    spin.onScroll = [&](UpDownCtrl*) { ++scrolls; };
    edit.setText(QStringLiteral("254"));
    spin.Step(1);
    spin.Step(1);
    EXPECT_EQ(edit.text(), QStringLiteral("255"));
    edit.setText(QStringLiteral("1"));
    spin.Step(-1);
    EXPECT_EQ(edit.text(), QStringLiteral("1"));
    EXPECT_EQ(scrolls, 3);
}

TEST(MyPreview, ThePictureIsScaledToTheScreenAndNeverTouchesTheTop) {
    CMyPreview preview;
    preview.resize(200, 100);
    CMyDibSection2 picture(DibBuild::UiPlugin);
    picture.Alloc(80, 200, 24, 96);
    preview.SetBitmap(picture);
    const QRect at96 = preview.PictureRect(96, 96);
    EXPECT_EQ(at96.height(), 200);
    EXPECT_EQ(at96.top(), preview.contentsRect().top() + 4) << "taller than the window: 4 below the top";
    const QRect at120 = preview.PictureRect(120, 120);
    EXPECT_EQ(at120.width(), 100) << "1.25 times at 120 dpi";
    EXPECT_EQ(at120.left() - preview.contentsRect().left(), (preview.contentsRect().width() - 100) / 2);
}

TEST(MyRadBtn, ArrowKeysAreReportedAndOtherKeysAreNot) {
    CMyRadBtn button(QStringLiteral("Top left"));
    button.setObjectName(QStringLiteral("1370"));
    std::vector<std::pair<unsigned, int>> sent;
    button.onArrow = [&](unsigned message, int id) { sent.emplace_back(message, id); };
    const struct {
        Qt::Key key;
        unsigned message;
    } rows[] = {{Qt::Key_Up, 1654}, {Qt::Key_Down, 1655}, {Qt::Key_Left, 1656}, {Qt::Key_Right, 1657}};
    for (const auto& r : rows) {
        sent.clear();
        doctest::keyClick(&button, r.key);
        ASSERT_EQ(sent.size(), 1u) << r.message;
        EXPECT_EQ(sent[0], std::make_pair(r.message, 1370));
    }
    sent.clear();
    doctest::keyClick(&button, Qt::Key_A);
    EXPECT_TRUE(sent.empty());
}

TEST(DocPageHelpers, HexTextsBothWays) {
    const std::uint8_t bytes[] = {0x1B, 0x40, 0x0A, 0xFF};
    EXPECT_EQ(HexToString(bytes), QStringLiteral("1B 40 0A FF "));
    const struct {
        const char* text;
        std::vector<std::uint8_t> expected;
    } rows[] = {
        {"1B 40 0a ff", {0x1B, 0x40, 0x0A, 0xFF}},
        {"zz1b-40", {0x1B, 0x40}}, // other characters before a pair are skipped
        {"1g 40", {0x40}},         // a pair whose second character is no digit is dropped
        {"4", {}},
        {"01 02 03", {0x01, 0x02}}, // the buffer holds two
    };
    for (const auto& r : rows) {
        std::array<std::uint8_t, 2> small{};
        std::array<std::uint8_t, 8> big{};
        const bool limited = r.expected.size() == 2 && std::string(r.text) == "01 02 03";
        std::span<std::uint8_t> out = limited ? std::span<std::uint8_t>(small) : std::span<std::uint8_t>(big);
        const int n = StringToHexT(out, QString::fromLatin1(r.text));
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + n), r.expected) << r.text;
    }
}

TEST(DocPageHelpers, SubPagesShrinkOnlyWhenTheyDoNotFit) {
    const struct {
        int margin, available, width, height;
        int scale, newWidth, newHeight;
    } rows[] = {{6, 300, 280, 330, 1000, 280, 330},
                {6, 292, 280, 330, 1000 * 292 / 292, 280, 330},
                {6, 146, 280, 330, 500, 140, 165}};
    for (const auto& r : rows) {
        int scale = 0, w = r.width, h = r.height;
        Get_NewUISize(r.margin, r.available, &scale, &w, &h);
        EXPECT_EQ(scale, r.scale) << r.available;
        EXPECT_EQ(w, r.newWidth) << r.available;
        EXPECT_EQ(h, r.newHeight) << r.available;
    }
}

TEST(DocPageHelpers, TheDescriptionsVersionLineIsReadWholeHoweverLong) {
    const std::string padding(5000, 'x'); // far beyond any line buffer
    const struct {
        std::string file;
        int result;
        int major, minor, build;
    } rows[] = {
        {"*GPDSpecVersion: \"1.0\"\n*GPDFileVersion: \"2.5.17\"\n", 0, 2, 5, 17},
        {"*Comment: " + padding + "\n*GPDFileVersion: \"3.1.4.9\"\n", 0, 3, 1, 4},
        {"*GPDFileVersion: \"" + std::string(3000, ' ') + "\" " + padding + "\n", 0, 0, -1, -1},
        {"*GPDFileVersion: \"7.2\"\n", 0, 7, 2, -1},
        {"*GPDFileVersion: \"4.4.4\"", 0, -1, -1, -1}, // not ended by a line feed
        {"*GPDFileVersion: 1.2.3\n", 107, -1, -1, -1},
        {std::string("*Model\0\n*GPDFileVersion: \"1.1.1\"\n", 33), 0, -1, -1, -1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        int major = -1, minor = -1, build = -1;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(rows[i].file.data());
        EXPECT_EQ(
            ReadDescriptionVersion({bytes, rows[i].file.size()}, "*GPDFileVersion:", &major, &minor, &build),
            rows[i].result)
            << "row " << i;
        EXPECT_EQ(major, rows[i].major) << "row " << i;
        EXPECT_EQ(minor, rows[i].minor) << "row " << i;
        EXPECT_EQ(build, rows[i].build) << "row " << i;
    }
}
