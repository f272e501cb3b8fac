// The utility's core where no printer is needed: the setting table, the names, the message codes, the
// spool buffer and the profile's reading of the automatic status.

#include "utility/printer/DevInterface.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/MyProfile.h"
#include "utility/printer/MyUtil.h"

#include "CommLib/ModelDefinition.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include "TempRoot.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

TEST(UtilitySettingTable, DefaultsAndAccessors) {
    CMainApp a, b;
    ASSERT_EQ(a.Read_PrinterUtilityProfile(), 0);
    ASSERT_EQ(b.Read_PrinterUtilityProfile(), 0);
    EXPECT_EQ(a.settings.size(), 25u);
    int v = 0;
    EXPECT_EQ(a.GetProfileIntW(u"PRO_INT_TP_DOROA_OFF_TIME", v), 0);
    EXPECT_EQ(v, 200);
    EXPECT_EQ(a.GetProfileIntW(u"PRO_INT_NOT_THERE", v), -1);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(a.GetProfileIntW(u"PRO_STR_TP_IMAGE", v), 0) << "an empty value reads as 0";
    EXPECT_EQ(v, 0);
    EXPECT_EQ(a.SetProfileInt(u"PRO_INT_NOT_THERE", 5), -1);
    EXPECT_EQ(a.settings.size(), 25u) << "no new entry";
    EXPECT_EQ(a.SetProfileInt(u"PRO_INT_TP_CUT", -12), 0);
    std::u16string text;
    EXPECT_EQ(a.GetProfileStr(u"PRO_INT_TP_CUT", text), 0);
    EXPECT_EQ(text, u"-12");
    EXPECT_EQ(b.GetProfileStr(u"PRO_INT_TP_CUT", text), 0);
    EXPECT_EQ(text, u"0") << "two windows keep separate tables";
    EXPECT_EQ(a.GetProfileStr(u"PRO_STR_TP_CHAR_DATA", text), 0);
    EXPECT_EQ(text, u"Sample text");
    // Decimal reading as strtol: white space and a sign, saturation at the 32-bit limits.
    struct Row {
        std::u16string text;
        int value;
    } rows[] = {{u"  +42x", 42},
                {u"-7", -7},
                {u"abc", 0},
                {u"99999999999", 2147483647},
                {u"-99999999999", -2147483647 - 1}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        a.SetProfileStr(u"PRO_INT_TP_POS", rows[i].text);
        a.GetProfileIntW(u"PRO_INT_TP_POS", v);
        EXPECT_EQ(v, rows[i].value) << "row " << i;
    }
}

TEST(UtilityNames, SharedPrinterDisplayNameAndScaling) {
    struct Row {
        std::u16string in, out;
    } rows[] = {
        {u"\\\\server\\Receipt", u"Receipt on server"}, {u"Receipt", u"Receipt"}, {u"a\\b\\c", u"c on ab"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::u16string name = rows[i].in;
        CMainApp::Convert_ClientDrvName(name);
        EXPECT_EQ(name, rows[i].out) << "row " << i;
    }
    CMainApp app;
    app.screenDpi = 96;
    EXPECT_EQ(app.Get_ScrPixel(43), 43);
    app.screenDpi = 144;
    EXPECT_EQ(app.Get_ScrPixel(43), 64);
    app.screenDpi = 120;
    EXPECT_EQ(app.Get_ScrPixel(-12), -15);
}

TEST(UtilityMessages, DisplayModeCodes) {
    // The display unit's codes of the message table; other codes and modes pass unchanged.
    struct Row {
        DWORD code;
        int mode;
        DWORD shown;
    } rows[] = {{111, 1, 10111}, {117, 1, 10117},   {131, 1, 10131},   {150, 1, 10150},   {151, 1, 10151},
                {182, 1, 10182}, {1002, 1, 101002}, {1006, 1, 101006}, {1013, 1, 101013}, {1141, 1, 101141},
                {151, 0, 151},   {203, 1, 203},     {111, 2, 111}};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(DisplayModeMessageCode(rows[i].code, rows[i].mode), rows[i].shown) << "row " << i;
}

// The defragmentation wait on a clock of its own: the printer's progress as a function of the time, each
// pause moving the clock on. The 30 s count from the last change of the value, not from the start.
TEST(UtilityDefragmentWait, GivesUpOnlyOnAProgressThatStaysTheSameFor30Seconds) {
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::function<std::int32_t(std::chrono::milliseconds)> progress; // -2: nothing came
        int readFailsAt;                                                 // ms, -1: never
        int showFailsAt;                                                 // percent, -1: never
        int result;
        std::chrono::milliseconds endsAt; // when the wait returned
    };
    const Case cases[] = {
        {"no progress at all", [](auto) { return -2; }, -1, -1, 150, 30100ms},
        {"a step every 20 s reaches 100 after 200 s",
         [](auto t) { return std::min<std::int32_t>(100, static_cast<std::int32_t>(t / 20s) * 10); }, -1, -1,
         0, 200000ms},
        {"50 % after 10 s, then stuck", [](auto t) { return t >= 10s ? 50 : 0; }, -1, -1, 150, 40100ms},
        {"a failed read ends it", [](auto) { return 10; }, 500, -1, 245, 500ms},
        {"a progress that cannot be shown ends it", [](auto t) { return t >= 1s ? 60 : 0; }, -1, 60, 104,
         1000ms},
    };
    for (const Case& c : cases) {
        auto clock = std::chrono::steady_clock::time_point{};
        const auto start = clock;
        std::vector<int> shown;
        DefragmentProgressWait wait;
        wait.now = [&] { return clock; };
        wait.sleep = [&](std::chrono::milliseconds pause) { clock += pause; };
        wait.read = [&](std::int32_t& p) {
            const auto t = std::chrono::duration_cast<std::chrono::milliseconds>(clock - start);
            if (c.readFailsAt >= 0 && t >= std::chrono::milliseconds(c.readFailsAt))
                return 245;
            if (const std::int32_t v = c.progress(t); v != -2)
                p = v;
            return 0;
        };
        wait.show = [&](int p) {
            shown.push_back(p);
            return p == c.showFailsAt ? 1 : 0;
        };
        EXPECT_EQ(WaitDefragmentProgress(wait), c.result) << c.what;
        // Ended a second after 100 % so that the printer settles.
        const auto expected = c.endsAt + (c.result == 0 ? 1000ms : 0ms);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(clock - start), expected) << c.what;
        for (std::size_t i = 1; i < shown.size(); ++i)
            EXPECT_NE(shown[i], shown[i - 1]) << c.what << ": only the values that changed are shown";
    }
}

// The header check and the line writer of the utility's own files.
TEST(UtilityFiles, HeaderCheckAndTextLines) {
    kbxtest::TempRoot root;
    const auto file = [&](const char* name, const std::string& bytes) {
        const std::filesystem::path p = root.path() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return platform::utf8ToUtf16(p.string());
    };
    const std::u16string big = file("big.stp", "STP\n");
    std::filesystem::resize_file(platform::nativePathOfText(big), 0x4000001); // sparse
    struct Case {
        std::u16string path;
        const char* expected;
        std::size_t count;
        int result;
        const char* what;
    } cases[] = {
        {file("good.stp", "STP\nrest"), "STP\n", 4, 0, "the tag"},
        {file("other.stp", "STQ\n"), "STP\n", 4, 112, "another tag"},
        {file("short.stp", "ST"), "ST\0\0", 4, 0, "missing bytes compare as zero"},
        {file("shorter.stp", "ST"), "STP\n", 4, 112, "a file shorter than its tag"},
        {file("empty.stp", ""), "STP\n", 4, 244, "an empty file"},
        {big, "STP\n", 4, 244, "64 MiB and a byte"},
        {platform::utf8ToUtf16((root.path() / "missing.stp").string()), "STP\n", 4, 244, "no file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check_FileHeder(c.path, c.expected, c.count), c.result) << c.what;
    std::filesystem::resize_file(platform::nativePathOfText(big), 0x4000000);
    EXPECT_EQ(Check_FileHeder(big, "STP\n", 4), 0) << "64 MiB is still a file of ours";

    struct Line {
        std::u16string text, format;
        std::string written;
    } lines[] = {
        {u"abc", u"", "abc\n"},
        {u"one\r\ntwo\r\nthree", u"", "one\r\ntwo\r\n"},
        {u"abc", u"[%s]", "[abc\n]"},
        {u"", u"", "\n"},
    };
    for (const Line& l : lines) {
        std::string out = "STP\n";
        EXPECT_EQ(WriteTextLine(l.text, out, l.format), 0);
        EXPECT_EQ(out, "STP\n" + l.written);
    }
}

TEST(UtilitySpoolBuffer, GrowthAndRasterChecks) {
    CDevInterface dev;
    dev.StartSpool();
    std::vector<std::uint8_t> block(3000, 0x41);
    EXPECT_EQ(dev.SpoolCmd(block.data(), 3000), 0);
    EXPECT_EQ(dev.spoolCapacity(), 3000u + 1024u);
    CDevInterface small;
    small.StartSpool();
    EXPECT_EQ(small.SpoolCmd(block.data(), 1), 0);
    EXPECT_EQ(small.spoolCapacity(), 1025u);
    EXPECT_EQ(small.SpoolCmd(block.data(), 2000), 0);
    EXPECT_EQ(small.spoolCapacity(), 3025u);
    EXPECT_EQ(small.spoolLength(), 2001u);

    CDevInterface raster;
    raster.StartSpool();
    std::vector<std::uint8_t> image(4800, 0xFF);
    EXPECT_EQ(raster.SpoolRasterImg(48, 100, image.data(), 4799), 107);
    EXPECT_EQ(raster.spoolLength(), 0u);
    EXPECT_EQ(raster.SpoolRasterImg(48, 100, image.data(), 4800), 0);
    ASSERT_EQ(raster.spoolLength(), 8u + 4800u);
    const std::uint8_t head[8] = {0x1D, 0x76, 0x30, 0x00, 0x30, 0x00, 0x64, 0x00};
    EXPECT_TRUE(std::equal(head, head + 8, raster.spoolData()));
    EXPECT_EQ(raster.EndSpool(0), 110) << "no SDK bound: the write fails, never silently";
    EXPECT_EQ(raster.spoolLength(), 0u);
    CDevInterface empty;
    empty.StartSpool();
    EXPECT_EQ(empty.EndSpool(0), 0) << "nothing spooled sends nothing";
}

TEST(UtilityProfile, StatusItemsAndHistory) {
    CMyProfile profile;
    ASSERT_EQ(profile.Load_ModelDefinition(FindModelDefinition(u"DNL KBX576VQ")), 0);
    ASSERT_FALSE(profile.groups().empty());
    EXPECT_EQ(profile.groups()[0].name, u"Printer Status");
    profile.Update_StatusInfo(0x81);
    for (const ProfileItem& item : profile.groups()[0].items) {
        const bool set = item.mask & 0x81;
        EXPECT_EQ(item.state, set ? 1 : 0) << platform::utf16ToUtf8(item.labelEn);
        EXPECT_EQ(item.value, set ? item.textSet : item.textClear);
    }
    profile.Update_StatusInfo(0);
    for (const ProfileItem& item : profile.groups()[0].items) {
        EXPECT_EQ(item.state, -1);
        EXPECT_EQ(item.value, u"-");
    }
    for (std::uint32_t i = 0; i < 101; ++i)
        profile.Entry_StatusHistory(i);
    EXPECT_EQ(profile.history().size(), 100u);
    EXPECT_EQ(profile.history().front().status, 1u) << "the 101st entry removed the first";
    EXPECT_TRUE(profile.history().back().text.ends_with(u"] 0x00000064"));
}

} // namespace

// The extension test of the files the pages open: the text after the last dot of the file name, in any
// case; a name that is only its extension or ends with the dot has none.
TEST(UtilityFiles, FileExtension) {
    const struct {
        const char16_t* path;
        const char16_t* extension;
        int result;
    } rows[] = {{u"file.SEP", u"sep", 1},        {u".sep", u"sep", 0},
                {u"file.", u"sep", 0},           {u"C:\\fonts\\page.BMP", u"bmp", 1},
                {u"/home/user/.bmp", u"bmp", 0}, {u"/home/user/page.bin.bmp", u"bin", 0},
                {u"C:\\a.bin\\page", u"bin", 0}, {u"page.png", u"bmp", 0}};
    for (const auto& r : rows)
        EXPECT_EQ(Check_FileExtension(r.path, r.extension), r.result)
            << platform::utf16ToUtf8(r.path) << " / " << platform::utf16ToUtf8(r.extension);
}

// The arrow buttons' background runs from RGB(105, 111, 129) at the top to RGB(111, 117, 136) at the bottom.
TEST(UtilityPainting, GradientBehindTheArrowButtons) {
    QImage image(10, 101, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_EQ(FillGradientRect(painter, image.rect()), 1);
    painter.end();
    EXPECT_EQ(QColor(image.pixel(5, 0)), QColor(105, 111, 129));
    EXPECT_EQ(QColor(image.pixel(5, 100)), QColor(111, 117, 136));
    const QColor middle(image.pixel(5, 50));
    EXPECT_TRUE(middle.red() > 105 && middle.red() < 111) << middle.name().toStdString();
}
