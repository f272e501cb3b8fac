// User code pages end to end: pages registered in the printer through the utility's core, the SDK client
// library, the SDK service and the printer emulator, read back, printed (the emulator's picture shows the
// drawn characters), deleted, and the memory check against what the printer has left.

#include "UtilityOnService.h"

#include "utility/controls/CMemoryIndicator.h"
#include "utility/controls/CMyListEditCtrl.h"
#include "utility/printer/AllCharacterView.h"
#include "utility/printer/CharacterView.h"
#include "utility/printer/CodePageListFunc.h"
#include "utility/printer/CodePageManageDlg.h"
#include "utility/printer/CpCharViewSheet.h"
#include "utility/printer/CpCodePageSheet.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/MyRegistedFontList.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/UtlResources.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/System/SysInfo.h"
#include "DebugLog.h"
#include "WaitUntil.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// A character drawn as rows of '.' and '#', 12 x 24 or 8 x 16.
struct Drawn {
    std::uint8_t code;
    std::vector<const char*> rows;
};

const Drawn kLetterA = {0x41, {"............", "....####....", "...##..##...", "..##....##..", "..##....##..",
                               "..########..", "..##....##..", "..##....##..", "..##....##..", "............",
                               "#..........#", "#.#.#.#.#..#", "............", "............", "............",
                               "............", "............", "............", "............", "............",
                               "............", "............", "......##....", "............"}};
const Drawn kSmallHash = {0x23,
                          {"........", ".#....#.", "########", ".#....#.", ".#....#.", "########", ".#....#.",
                           "........", "#......#", ".#....#.", "..#..#..", "...##...", "........", "........",
                           "........", "#......."}};

std::vector<std::uint8_t> fontOf(const Drawn& d) {
    const int width = static_cast<int>(std::strlen(d.rows[0]));
    const int perRow = width > 8 ? 2 : 1;
    std::vector<std::uint8_t> font(d.rows.size() * static_cast<std::size_t>(perRow), 0);
    for (std::size_t y = 0; y < d.rows.size(); ++y)
        for (int x = 0; x < width; ++x)
            if (d.rows[y][x] == '#')
                font[y * perRow + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
    return font;
}

void draw(CCodePageListFunc& f, int index, const Drawn& d) {
    const int x = (d.code - 0x20) % 16, y = (d.code - 0x20) / 16;
    const auto font = fontOf(d);
    auto& image = f.list[static_cast<std::size_t>(index)].image;
    if (font.size() == 48)
        ASSERT_EQ(f.Set_24dot_FontData(font.data(), 48, image.data(), x, y), 0);
    else
        f.Set_16dot_FontData(font.data(), 16, image.data(), x, y);
}

// Whether the picture shows the character somewhere, dot for dot (its blank dots blank too).
bool shows(const QImage& page, const Drawn& d) {
    const int w = static_cast<int>(std::strlen(d.rows[0])), h = static_cast<int>(d.rows.size());
    for (int top = 0; top + h <= page.height(); ++top)
        for (int left = 0; left + w <= page.width(); ++left) {
            bool all = true;
            for (int y = 0; y < h && all; ++y)
                for (int x = 0; x < w && all; ++x)
                    all = (qGray(page.pixel(left + x, top + y)) < 128) == (d.rows[std::size_t(y)][x] == '#');
            if (all)
                return true;
        }
    return false;
}

class CodePageOnServiceTest : public ::testing::Test {
protected:
    explicit CodePageOnServiceTest(std::uint32_t userMemory = 1048576)
        : env_([userMemory](kbxfixture::PrinterEmulator::Options& o) { o.device.userMemory = userMemory; }) {}
    void SetUp() override {
        ASSERT_EQ(env_.failure(), "");
        SetUsesOwnMessageBoxes(false);
        SetMessageBoxPresenter([this](void*, std::u16string_view text, UINT) {
            shown_.emplace_back(text);
            return answer_;
        });
        ASSERT_EQ(app_.Init(env_.param(env_.model())), 0);
        resources_ = LoadDriverModule(u"KbxVqRes2.dll");
        SetResourceModule(&resources_);
        // The flash-write waits end with the status bit, as in the utility's window.
        ASSERT_EQ(app_.devInterface->SetCallBackStatusFunction(), 0);
        const std::uint8_t on[3] = {0x1D, 0x61, 0xFF};
        ASSERT_EQ(app_.devInterface->WriteCmd(on, 3), 0);
        f_.app = &app_;
        ASSERT_EQ(f_.InitSet_CodePageFunc(), 0);
    }
    void TearDown() override {
        app_.devInterface->ClrCallBackStatusFunction();
        SetResourceModule(nullptr);
        SetMessageBoxPresenter(nullptr);
    }
    int addPage(int form, int type, unsigned set = 0) {
        EXPECT_EQ(f_.New_CodePage(), 0);
        auto& e = f_.list.back();
        e.form = form;
        e.type = type;
        e.interSet = set;
        return static_cast<int>(f_.list.size()) - 1;
    }
    // Registers a page as the Register workflow does, without its dialogs.
    int registerPage(int index) {
        int defragment = 0;
        if (const int r = f_.Check_UserMemory(defragment, index))
            return r;
        if (const int r = f_.Check_SendCodePage(index))
            return r;
        return f_.Send_CodePageData_To_Device(index);
    }
    // The Codepage page on this printer, opened with full access.
    bool open(CCodePageManageDlg& page) {
        app_.fullAccess = 1;
        page.mainApp = &app_;
        return page.Create(CCodePageManageDlg::kDialogId, nullptr);
    }
    // A new standard 24x12 page registered in the printer.
    static int registerNewPage(CCodePageListFunc& f) {
        if (const int r = f.New_CodePage())
            return r;
        return f.Send_CodePageData_To_Device(static_cast<int>(f.list.size()) - 1);
    }
    // The picture of the page the printer puts out next.
    QImage nextPrintout() {
        const int count = env_.env().printedPages() + 1;
        if (env_.env().waitForPages(count, 15s) < count)
            return {};
        char name[32];
        std::snprintf(name, sizeof name, "label-%04d.png", count);
        return QImage(QString::fromStdString((env_.env().labelFolder() / name).string()));
    }

    UtilityOnService env_;
    CMainApp app_;
    platform::Module resources_;
    CCodePageListFunc f_;
    std::vector<std::u16string> shown_;
    int answer_ = kIdYes;
};

TEST_F(CodePageOnServiceTest, ADrawnPageIsRegisteredReadBackAndPrintedInTheUserCodePage) {
    const int page = addPage(0, 0);
    draw(f_, page, kLetterA);
    const std::size_t before = env_.env().received().size();
    ASSERT_EQ(registerPage(page), 0);
    // One write of 10822 bytes: 12 12 53 57 FF, "No Name" and 57 spaces, 00, the font data; then 40.
    Bytes head = {0x12, 0x12, 0x53, 0x57, 0xFF, 'N', 'o', ' ', 'N', 'a', 'm', 'e'};
    head.insert(head.end(), 57, ' ');
    head.push_back(0x00);
    const Bytes sent = env_.receivedSince(before);
    const auto at = std::search(sent.begin(), sent.end(), head.begin(), head.end());
    ASSERT_NE(at, sent.end());
    ASSERT_GE(sent.end() - at, 10822 + 1);
    EXPECT_EQ(at[10822], 0x40) << "download mode ends after the font data";

    ASSERT_EQ(f_.Get_CodePage_From_Device(), 0);
    ASSERT_EQ(f_.deviceList.size(), 1u);
    EXPECT_EQ(f_.deviceList[0].pageNo, 255u);
    ASSERT_EQ(f_.deviceList[0].fonts.size(), 1u);
    EXPECT_EQ(f_.deviceList[0].fonts[0].form, 0);
    EXPECT_EQ(f_.deviceList[0].fonts[0].name, u"No Name");
    EXPECT_TRUE(f_.deviceList[0].fonts[0].interSets.empty());
    ASSERT_EQ(f_.Get_Memory(), 0);
    EXPECT_EQ(f_.remainMemory, 1048576 - 10826);
    EXPECT_EQ(f_.remainMemoryDefrag, 1048576 - 10826);

    // The printer's own table of the registered characters.
    ASSERT_EQ(f_.SpoolRegisted_CodePage(0), 0);
    const QImage table = nextPrintout();
    ASSERT_FALSE(table.isNull());
    EXPECT_TRUE(shows(table, kLetterA)) << "the table is printed with the downloaded characters";
    // The editor's picture of the page.
    ASSERT_EQ(f_.Print_CodePage(page), 0);
    const QImage picture = nextPrintout();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(shows(picture, kLetterA));

    // Registering it again asks before it overwrites.
    answer_ = kIdNo;
    shown_.clear();
    EXPECT_EQ(registerPage(page), 10);
    EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(CodePageOnServiceTest, InternationalCharactersNeedTheStandardOnesAndPrintInTheirSet) {
    const int intl = addPage(1, 1, 2);
    draw(f_, intl, kSmallHash);
    shown_.clear();
    EXPECT_EQ(registerPage(intl), 31);
    EXPECT_TRUE(shown_.empty()) << "refused before any question";

    const int standard = addPage(1, 0);
    ASSERT_EQ(registerPage(standard), 0);
    const std::size_t before = env_.env().received().size();
    ASSERT_EQ(registerPage(intl), 0);
    const Bytes sent = env_.receivedSince(before);
    EXPECT_TRUE(contains(sent, {0x12, 0x12, 0x53, 0x52, 0xFF, 0x01, 0x02}));

    ASSERT_EQ(f_.Get_CodePage_From_Device(), 0);
    ASSERT_EQ(f_.deviceList.size(), 1u);
    ASSERT_EQ(f_.deviceList[0].fonts.size(), 1u);
    EXPECT_EQ(f_.deviceList[0].fonts[0].form, 1);
    EXPECT_EQ(f_.deviceList[0].fonts[0].interSets, (std::vector<std::int32_t>{2}));
    ASSERT_EQ(f_.SpoolRegisted_CodePage(0), 0);
    const QImage printed = nextPrintout();
    ASSERT_FALSE(printed.isNull());
    EXPECT_TRUE(shows(printed, kSmallHash)) << "the set's line shows its characters";

    // Deleting leaves a hole that only a defragmentation gives back.
    ASSERT_EQ(f_.Send_DelCmd_To_Device({0}), 0);
    ASSERT_EQ(f_.Get_CodePage_From_Device(), 0);
    EXPECT_TRUE(f_.deviceList.empty());
    ASSERT_EQ(f_.Get_Memory(), 0);
    EXPECT_EQ(f_.remainMemory, 1048576 - 3658 - 207);
    EXPECT_EQ(f_.remainMemoryDefrag, 1048576);
}

TEST_F(CodePageOnServiceTest, ACharacterDrawnInTheDotEditorIsRegisteredAndPrintedFromThePage) {
    CCodePageManageDlg page;
    ASSERT_TRUE(open(page));
    page.show();
    CpCodePageSheet& sheet = *page.listSheet();
    sheet.button(1129)->click(); // New
    ASSERT_EQ(page.codePages().list.size(), 1u);
    CMyListEditCtrl& list = *sheet.projectList();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.cellRect(0, 0).center() - list.viewport()->pos());
    ASSERT_EQ(sheet.Get_SelRegistListView(), 0);
    EXPECT_TRUE(page.button(1320)->isEnabled()) << "a page to save";
    EXPECT_FALSE(page.button(1136)->isEnabled()) << "arrows need two pages";

    // The letter drawn dot by dot in the editor, then written into its cell of the grid.
    QTabBar* tabs = page.tabs()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(page.tabs()->currentIndex(), 1);
    CCharacterView& editor = *page.editSheet()->editor();
    ASSERT_EQ(editor.displayForm(), 0);
    for (std::size_t y = 0; y < kLetterA.rows.size(); ++y)
        for (int x = 0; x < 12; ++x)
            if (kLetterA.rows[y][x] == '#')
                QTest::mouseClick(&editor, Qt::LeftButton, {}, editor.cellRect(2 + int(y), 2 + x).center());
    CAllCharacterView& grid = *page.allView();
    QTest::mouseClick(&grid, Qt::LeftButton, {},
                      grid.cellRect((0x41 - 0x20) % 16, (0x41 - 0x20) / 16).center());
    ASSERT_TRUE(page.editSheet()->button(1044)->isEnabled());
    page.editSheet()->button(1044)->click(); // apply
    EXPECT_EQ(editor.Is_Empty(), 1) << "the editor is ready for the next character";
    std::uint8_t cell[48] = {};
    ASSERT_EQ(page.codePages().Get_24dot_FontData(cell, 48, 0, 1, 2), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(cell, cell + 48), fontOf(kLetterA));

    // Register, read back (two progress dialogs), then print what the printer holds.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ASSERT_EQ(page.tabs()->currentIndex(), 0);
    shown_.clear();
    sheet.button(1124)->click();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], MyMessageText(1142));
    ASSERT_EQ(sheet.registedList()->count(), 1);
    EXPECT_TRUE(sheet.button(1316)->isEnabled()) << "the first registered row is selected";
    EXPECT_EQ(page.memoryText(0)->text(), QString("%1/1048576").arg(1048576 - 10826));
    sheet.button(1316)->click();
    const QImage printed = nextPrintout();
    ASSERT_FALSE(printed.isNull());
    EXPECT_TRUE(shows(printed, kLetterA));
}

TEST_F(CodePageOnServiceTest, ASelectionOfRegisteredRowsSortsIntoHeldAndNotHeld) {
    CCodePageManageDlg page;
    ASSERT_TRUE(open(page));
    CCodePageListFunc& f = page.codePages();
    ASSERT_EQ(registerNewPage(f), 0);
    // Rows of the printer page list: the standard characters the printer holds, a set it does not hold,
    // and a 16x8 name it does not hold.
    f.deviceList = {{255, {{0, {}, u"No Name"}}}, {255, {{0, {3}, u""}}}, {255, {{1, {}, u"Gone"}}}};
    CpCodePageSheet& sheet = *page.listSheet();
    ASSERT_EQ(sheet.Update_RegistedList(1), 0);
    struct Row {
        std::vector<int> selected;
        int result;
        std::vector<int> held, notHeld;
        bool message; // 134
    };
    const Row rows[] = {
        {{0}, 0, {0}, {}, false},    {{1}, 10, {}, {1}, true}, {{0, 1, 2}, 0, {0}, {1, 2}, true},
        {{2, 0}, 0, {0}, {2}, true}, {{}, 10, {}, {}, false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        sheet.registedList()->selectRows(rows[i].selected);
        shown_.clear();
        std::vector<int> held, notHeld;
        EXPECT_EQ(sheet.Check_RegistedCodePage(held, notHeld), rows[i].result) << "row " << i;
        EXPECT_EQ(held, rows[i].held) << "row " << i;
        EXPECT_EQ(notHeld, rows[i].notHeld) << "row " << i;
        EXPECT_EQ(shown_.size(), rows[i].message ? 1u : 0u) << "row " << i;
    }
}

TEST_F(CodePageOnServiceTest, DeletingFromThePrinterAsksAndDropsTheRowsItNoLongerHolds) {
    CCodePageManageDlg page;
    ASSERT_TRUE(open(page));
    CCodePageListFunc& f = page.codePages();
    ASSERT_EQ(registerNewPage(f), 0);
    ASSERT_EQ(f.Get_CodePage_From_Device(), 0);
    f.deviceList.push_back({255, {{1, {}, u"Gone"}}}); // a row the printer does not hold
    CpCodePageSheet& sheet = *page.listSheet();
    ASSERT_EQ(sheet.Update_RegistedList(1), 0);
    ASSERT_EQ(sheet.registedList()->count(), 2);

    // No: nothing is deleted, but the row the printer lacks leaves the list.
    answer_ = kIdNo;
    sheet.registedList()->selectRows({0, 1});
    shown_.clear();
    EXPECT_EQ(sheet.OnBnClickedCpmRegistDelBtn(), 10);
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0], MyMessageText(134));
    EXPECT_EQ(shown_[1], MyMessageText(1009));
    EXPECT_EQ(sheet.registedList()->count(), 1);

    // Yes: the worker checks the selection again and tells of the missing row once more; both rows go.
    f.deviceList.push_back({255, {{1, {}, u"Gone"}}});
    ASSERT_EQ(sheet.Update_RegistedList(1), 0);
    answer_ = kIdYes;
    sheet.registedList()->selectRows({0, 1});
    shown_.clear();
    EXPECT_EQ(sheet.OnBnClickedCpmRegistDelBtn(), 0);
    const std::vector<std::u16string> told = {MyMessageText(134), MyMessageText(1009), MyMessageText(134),
                                              MyMessageText(1143)};
    EXPECT_EQ(shown_, told);
    EXPECT_EQ(sheet.registedList()->count(), 0);
    EXPECT_TRUE(f.deviceList.empty());
    ASSERT_EQ(f.Get_CodePage_From_Device(), 0);
    EXPECT_TRUE(f.deviceList.empty()) << "the printer holds nothing any more";
    EXPECT_EQ(page.memoryText(1)->text(), QString("1048576/1048576"));
}

// The cells edited as a user does: a double-click opens the cell's editor, typing and Enter or a choice
// from the drop-down list commits it.
TEST_F(CodePageOnServiceTest, CellsOfTheProjectListGoIntoTheirPage) {
    CCodePageManageDlg page;
    ASSERT_TRUE(open(page));
    page.show();
    CpCodePageSheet& sheet = *page.listSheet();
    sheet.button(1129)->click();
    CMyListEditCtrl& list = *sheet.projectList();
    auto at = [&list](int column) { return list.cellRect(0, column).center() - list.viewport()->pos(); };
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    auto choose = [&](int column, int data) {
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at(column));
        ASSERT_FALSE(list.m_combo.isHidden()) << "column " << column;
        list.m_combo.showPopup();
        const int index = list.m_combo.findData(data);
        ASSERT_GE(index, 0) << "column " << column;
        list.m_combo.view()->setCurrentIndex(list.m_combo.view()->model()->index(index, 0));
        QTest::keyClick(list.m_combo.view(), Qt::Key_Return);
        settle();
        EXPECT_TRUE(list.m_combo.isHidden()) << "column " << column;
    };

    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at(3));
    ASSERT_FALSE(list.m_edit.isHidden());
    list.m_edit.selectAll();
    QTest::keyClicks(&list.m_edit, QStringLiteral("Mine"));
    QTest::keyClick(&list.m_edit, Qt::Key_Return);
    settle();
    EXPECT_EQ(page.codePages().list[0].dispNameText(), u"Mine");
    EXPECT_EQ(list.topLevelItem(0)->text(3), QStringLiteral("Mine"));

    choose(2, 1);
    EXPECT_EQ(page.codePages().list[0].type, 1);
    EXPECT_EQ(page.codePages().list[0].dispNameText(), u"Mine")
        << "the name stays in the pass that changes the type";
    EXPECT_EQ(list.topLevelItem(0)->text(2), LoadResString(366));
    choose(3, 4); // an international page picks its set
    EXPECT_EQ(page.codePages().list[0].interSet, 4u);
    EXPECT_EQ(list.topLevelItem(0)->text(3), QStringLiteral("Denmark I"));
    choose(1, 1);
    EXPECT_EQ(page.codePages().list[0].form, 1);
    EXPECT_EQ(list.topLevelItem(0)->text(1), LoadResString(364));
    int type = -1, form = -1;
    app_.GetProfileIntW(u"PRO_INT_CP_CHAR_TYPE", type);
    app_.GetProfileIntW(u"PRO_INT_CP_DISPFORM", form);
    EXPECT_EQ(type, 1) << "the page shows the selected page's type";
    EXPECT_EQ(form, 1);
    EXPECT_EQ(page.typeCombo()->currentData().toInt(), 1);
}

class SmallUserMemory : public CodePageOnServiceTest {
protected:
    SmallUserMemory() : CodePageOnServiceTest(12000) {}
};

TEST_F(SmallUserMemory, ThePageMustFitNowOrAfterADefragmentationTheUserAccepts) {
    const int big = addPage(0, 0);
    ASSERT_EQ(registerPage(big), 0);
    const int small = addPage(1, 0);
    int defragment = -1;
    EXPECT_EQ(f_.Check_UserMemory(defragment, small), 131) << "3658 bytes do not fit into 1174";
    EXPECT_EQ(defragment, 0);

    ASSERT_EQ(f_.Get_CodePage_From_Device(), 0);
    ASSERT_EQ(f_.Send_DelCmd_To_Device({0}), 0);
    // Rows: the answer to the question, the result, the flag.
    struct Row {
        int answer, result, flag;
    };
    const Row rows[] = {{kIdYes, 0, 1}, {kIdNo, 10, 0}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        answer_ = rows[i].answer;
        shown_.clear();
        EXPECT_EQ(f_.Check_UserMemory(defragment, big), rows[i].result) << "row " << i;
        EXPECT_EQ(defragment, rows[i].flag) << "row " << i;
        ASSERT_EQ(shown_.size(), 1u) << "row " << i;
        EXPECT_EQ(shown_[0], MyMessageText(1006)) << "row " << i;
    }
}

} // namespace

namespace {

TEST_F(SmallUserMemory, RegisteringAPageThatFitsOnlyAfterADefragmentationDefragmentsFirst) {
    CCodePageManageDlg page;
    ASSERT_TRUE(open(page));
    CCodePageListFunc& f = page.codePages();
    ASSERT_EQ(registerNewPage(f), 0);
    ASSERT_EQ(f.Get_CodePage_From_Device(), 0);
    ASSERT_EQ(f.Send_DelCmd_To_Device({0}), 0);
    CpCodePageSheet& sheet = *page.listSheet();
    ASSERT_EQ(sheet.Update_RegistListView(0, 0), 0);
    sheet.selectRow(0);
    shown_.clear();
    const std::size_t before = env_.env().received().size();
    sheet.button(1124)->click();
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0], MyMessageText(1006)) << "only a defragmentation makes room";
    EXPECT_EQ(shown_[1], MyMessageText(1142));
    const Bytes sent = env_.receivedSince(before);
    const Bytes defragment = {0x12, 0x2A, 0x31, 0x01};
    const auto defrag = std::search(sent.begin(), sent.end(), defragment.begin(), defragment.end());
    const Bytes rewrite = {0x12, 0x12, 0x53, 0x57};
    const auto send = std::search(sent.begin(), sent.end(), rewrite.begin(), rewrite.end());
    ASSERT_NE(defrag, sent.end());
    ASSERT_NE(send, sent.end());
    EXPECT_LT(defrag, send) << "the defragmentation comes before the page";
    EXPECT_EQ(page.memoryText(0)->text(), QString("1174/1048576"));
    EXPECT_EQ(page.memoryText(1)->text(), QString("1174/1048576"));
}

TEST_F(SmallUserMemory, TheDefragmentButtonGivesTheHolesBackAndAnOfflinePrinterNothing) {
    CCodePageManageDlg page;
    ASSERT_TRUE(open(page));
    page.Update_Memory(0);
    EXPECT_EQ(page.memoryText(0)->text(), QString("-/1048576")) << "nothing read yet";
    CCodePageListFunc& f = page.codePages();
    ASSERT_EQ(registerNewPage(f), 0);
    ASSERT_EQ(f.Get_CodePage_From_Device(), 0);
    ASSERT_EQ(f.Send_DelCmd_To_Device({0}), 0);
    ASSERT_EQ(f.Get_Memory(), 0);
    EXPECT_EQ(f.remainMemory, 1174);
    shown_.clear();
    EXPECT_EQ(page.OnBnClickedCpmDefragBtn(), 0);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], MyMessageText(1141));
    EXPECT_EQ(page.memoryText(0)->text(), QString("12000/1048576"));
    EXPECT_EQ(page.memoryBar(0)->used, 12000);

    env_.env().setAutomaticStatus({0xC0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0}); // no printer
    kbxtest::waitUntil([&] { return app_.devInterface->Is_DeviceConnect() == 0; });
    shown_.clear();
    const std::size_t before = env_.env().received().size();
    EXPECT_EQ(page.OnBnClickedCpmDefragBtn(), 111);
    EXPECT_FALSE(contains(env_.receivedSince(before), {0x12, 0x2A, 0x31, 0x01}));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], MyMessageText(111));
}

// A progress dialog that cannot come up (its pictures are missing) ends the defragmentation with the
// dialog's own message, and the log names the defragmentation as what waited for it.
TEST_F(SmallUserMemory, ADefragmentationWhoseDialogNeverComesUpSaysSoInTheLog) {
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    CCodePageManageDlg page;
    ASSERT_TRUE(open(page));
    log.taken();
    shown_.clear();
    const std::size_t before = env_.env().received().size();
    SetResourceModule(nullptr);
    const int r = page.OnBnClickedCpmDefragBtn();
    SetResourceModule(&resources_);
    EXPECT_EQ(r, 107);
    EXPECT_FALSE(shown_.empty());
    EXPECT_FALSE(contains(env_.receivedSince(before), {0x12, 0x2A, 0x31, 0x01}));
    const std::string lines = log.taken();
    EXPECT_NE(lines.find("Failed due to timeout.[Launch dialog to execute defragmentation.]"),
              std::string::npos)
        << lines;
    EXPECT_EQ(lines.find("[Launch dialog during communication.]"), std::string::npos);
}

} // namespace
