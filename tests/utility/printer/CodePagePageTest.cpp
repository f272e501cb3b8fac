// The Codepage page without a printer on the offscreen platform: its buttons with no, one and two pages,
// the form and type choices taken into the selected page, the work folder written when the page hides, and
// projects saved and opened with their question.

#include "utility/controls/CMyBmpButton.h"
#include "utility/printer/AllCharacterView.h"
#include "utility/printer/CodePageManageDlg.h"
#include "utility/printer/CpCharViewSheet.h"
#include "utility/printer/CpCodePageSheet.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/MyRegistedFontList.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/UtlResources.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/Interface.h"
#include "CommLib/Log.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/System/SysInfo.h"

#include "platform/codepage/CodePage.h"
#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"

#include "TempRoot.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class CodePagePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_.model = FindModelDefinition(u"DNL KBX576VQ");
        app_.localDataFolder =
            platform::knownFolderWindowsPath(platform::KnownFolder::LocalAppData) + u"\\DNL\\P\\";
        app_.Read_PrinterUtilityProfile();
        app_.fullAccess = 1;
        resources_ =
            platform::Module::load(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqRes2"));
        ASSERT_TRUE(resources_.isLoaded());
        SetResourceModule(&resources_);
        SetUsesOwnMessageBoxes(false);
        SetMessageBoxPresenter([this](void*, std::u16string_view text, UINT) {
            shown_.emplace_back(text);
            return answer_;
        });
        page_.mainApp = &app_;
        ASSERT_TRUE(page_.Create(CCodePageManageDlg::kDialogId, nullptr));
        page_.show();
    }
    void TearDown() override {
        SetResourceModule(nullptr);
        SetMessageBoxPresenter(nullptr);
    }
    std::u16string path(const char* name) const {
        return platform::utf8ToUtf16((root_.path() / name).string());
    }

    kbxtest::TempRoot root_;
    platform::Module resources_;
    CMainApp app_;
    CCodePageManageDlg page_;
    std::vector<std::u16string> shown_;
    int answer_ = kIdYes;
};

TEST_F(CodePagePageTest, ButtonsFollowTheListAndTheChoicesGoIntoTheSelectedPage) {
    CpCodePageSheet& sheet = *page_.listSheet();
    page_.Init_DispFunc(); // no printer at the first display
    EXPECT_EQ(page_.memoryText(0)->text(), QStringLiteral("-/1048576"));
    EXPECT_EQ(page_.memoryText(1)->text(), QStringLiteral("-/1048576"));
    EXPECT_EQ(sheet.registedList()->count(), 0);
    EXPECT_FALSE(page_.button(1320)->isEnabled()) << "nothing to save";
    EXPECT_FALSE(page_.button(1136)->isEnabled());
    EXPECT_EQ(page_.allView()->Is_CurrentPos_EnableCel(), 0) << "no image";
    sheet.button(1129)->click();
    sheet.selectRow(0);
    EXPECT_TRUE(page_.button(1320)->isEnabled());
    EXPECT_FALSE(page_.button(1136)->isEnabled()) << "one page: no arrows";
    sheet.button(1133)->click(); // copy
    EXPECT_EQ(page_.codePages().list.size(), 2u);
    EXPECT_EQ(sheet.Get_SelRegistListView(), 1) << "the copy is selected";
    EXPECT_TRUE(page_.button(1136)->isEnabled());
    sheet.selectRow(0);
    std::u16string name;
    app_.GetProfileStr(u"PRO_STR_CP_FILENAME", name);
    EXPECT_EQ(name, u"CP_001");
    page_.OnBnClickedCpmRightBtn();
    EXPECT_EQ(sheet.Get_SelRegistListView(), 1);
    page_.OnBnClickedCpmRightBtn();
    EXPECT_EQ(sheet.Get_SelRegistListView(), 0) << "past the last row, the first";

    // The type combo makes the selected page international; the view greys all but 12 cells.
    page_.typeCombo()->setCurrentIndex(page_.typeCombo()->findData(1));
    EXPECT_EQ(page_.OnCbnSelchangeCpmCharTypeCmb(), 0);
    EXPECT_EQ(page_.codePages().list[0].type, 1);
    EXPECT_EQ(page_.codePages().list[1].type, 0);
    page_.formCombo()->setCurrentIndex(page_.formCombo()->findData(1));
    EXPECT_EQ(page_.OnCbnSelchangeCpmCharDispformCmb(), 0);
    EXPECT_EQ(page_.codePages().list[0].form, 1);
    EXPECT_EQ(page_.allView()->size(), page_.smallRect().size()) << "the small grid for 16x8";

    // Deleting both pages asks once and empties the list.
    sheet.projectList()->selectAll();
    shown_.clear();
    EXPECT_EQ(sheet.OnBnClickedCpmDeleteBtn(), 0);
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(page_.codePages().list.empty());
    EXPECT_FALSE(page_.button(1320)->isEnabled());
}

// The printer's buttons follow the access the utility was opened with and the selected registered rows;
// a row without a page number ("-") prints nothing.
TEST_F(CodePagePageTest, PrinterButtonsFollowTheAccessAndTheRegisteredSelection) {
    CpCodePageSheet& sheet = *page_.listSheet();
    struct Row {
        int access;
        std::uint32_t number;
        bool copy, registerPage, printRegistered, deleteRegistered;
    };
    const Row rows[] = {
        {1, 255, true, true, true, true},
        {0, 255, true, false, true, false},
        {1, 0xFFFFFFFFu, true, true, false, false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        app_.fullAccess = rows[i].access;
        sheet.button(1129)->click(); // the new page is selected
        page_.codePages().deviceList = {{rows[i].number, {{0, {}, u"No Name"}}}};
        ASSERT_EQ(sheet.Update_RegistedList(1), 0) << "row " << i;
        EXPECT_EQ(sheet.button(1133)->isEnabled(), rows[i].copy) << "row " << i;
        EXPECT_EQ(sheet.button(1124)->isEnabled(), rows[i].registerPage) << "row " << i;
        EXPECT_EQ(sheet.button(1316)->isEnabled(), rows[i].printRegistered) << "row " << i;
        EXPECT_EQ(sheet.button(1126)->isEnabled(), rows[i].deleteRegistered) << "row " << i;
    }
}

// The editor's buttons each write their line into the utility's log, as a support case reads it.
TEST_F(CodePagePageTest, TheEditorsButtonsWriteTheirLinesIntoTheLog) {
    // A log of this root that writes information lines.
    ReleaseProgramLog();
    {
        CInterface& log = GetProgramLog();
        std::lock_guard lock(log.csSettings);
        log.bFixed = 1;
        log.LogLevelPos = LOG_INFO;
    }
    page_.listSheet()->button(1129)->click(); // a page to edit
    page_.listSheet()->selectRow(0);
    page_.Update_TabContent(1); // the editor's tab
    CCpCharViewSheet& sheet = *page_.editSheet();
    const std::uint8_t dot[48] = {0x01};
    const struct {
        int id;
        const char* line;
    } rows[] = {
        {1311, "Move character view up one line."},
        {1048, "Move character view down one line."},
        {1312, "Move character view one column to the left."},
        {1049, "Move character view one column to the right."},
        {1046, "Make the character view the previous state."},
        {1138, "Clear all character view."},
    };
    for (const auto& row : rows) {
        sheet.editor()->Set_Pointarray_FromData(dot, 48, 0);
        sheet.Update_DispItem();
        ASSERT_TRUE(sheet.button(row.id)->isEnabled()) << row.id;
        sheet.button(row.id)->click();
    }
    std::string text;
    for (const auto& e : fs::recursive_directory_iterator(root_.path() / "ProgramData/DNL/Logs")) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), {});
    }
    ReleaseProgramLog();
    for (const auto& row : rows)
        EXPECT_NE(text.find(row.line), std::string::npos) << row.line;
}

// Both looks: each button of the tables gets its three pictures from the library (the plain look's
// bitmaps, the styled look's TIFF pictures), a button without a row keeps its caption alone, and the list
// sheet shows its two pictures.
TEST_F(CodePagePageTest, ButtonsAndPicturesComeFromTheLibraryInEitherLook) {
    for (int styles : {0, 1}) {
        CMainApp app;
        app.model = app_.model;
        app.localDataFolder = app_.localDataFolder;
        app.Read_PrinterUtilityProfile();
        app.visualStyles = styles;
        CCodePageManageDlg page;
        page.mainApp = &app;
        shown_.clear();
        ASSERT_TRUE(page.Create(CCodePageManageDlg::kDialogId, nullptr)) << styles;
        ASSERT_TRUE(shown_.empty()) << platform::utf16ToUtf8(shown_[0]);
        std::vector<QWidget*> withPictures, without;
        for (int id : {1136, 1137})
            withPictures.push_back(page.button(id));
        for (int id : {1129, 1125, 1133, 1030, 1038, 1121, 1126, 1316, 1124})
            withPictures.push_back(page.listSheet()->button(id));
        for (int id : {1042, 1134, 1044, 1311, 1312, 1049, 1048})
            withPictures.push_back(page.editSheet()->button(id));
        for (int id : {1138, 1046, 1367})
            without.push_back(page.editSheet()->button(id));
        for (QWidget* w : withPictures) {
            auto* b = qobject_cast<CMyBmpButton*>(w);
            ASSERT_NE(b, nullptr) << (w ? w->objectName().toStdString() : "none");
            const auto& p = b->pictures();
            EXPECT_FALSE(p[CMyBmpButton::kNormal].isNull()) << styles << " " << b->objectName().toStdString();
            EXPECT_NE(p[CMyBmpButton::kNormal], p[CMyBmpButton::kDisabled]) << b->objectName().toStdString();
            EXPECT_NE(p[CMyBmpButton::kNormal], p[CMyBmpButton::kHot]) << b->objectName().toStdString();
        }
        for (QWidget* w : without) {
            auto* b = qobject_cast<CMyBmpButton*>(w);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->pictures()[CMyBmpButton::kNormal].isNull()) << b->objectName().toStdString();
        }
        for (const char* id : {"1327", "1328"}) {
            const auto* picture = page.listSheet()->findChild<QLabel*>(QString::fromLatin1(id));
            ASSERT_NE(picture, nullptr) << id;
            // The 48 x 48 picture of the library, made as small as the space between the lists.
            const QSize shown = picture->pixmap().size();
            EXPECT_FALSE(shown.isEmpty()) << id;
            EXPECT_EQ(shown, QSize(48, 48).scaled(picture->size(), Qt::KeepAspectRatio)) << id;
        }
    }
}

// The background's frame lies on the outer pixels of the large grid's rectangle in both forms, and the
// file name line sits between the arrows.
TEST_F(CodePagePageTest, TheBackgroundFramesTheLargeGridInBothForms) {
    page_.listSheet()->button(1129)->click();
    auto* preview = page_.findChild<QWidget*>(QStringLiteral("1314"));
    ASSERT_NE(preview, nullptr);
    const QColor frame(192, 192, 192);
    for (int form : {0, 1}) {
        page_.formCombo()->setCurrentIndex(page_.formCombo()->findData(form));
        ASSERT_EQ(page_.OnCbnSelchangeCpmCharDispformCmb(), 0);
        const QImage shot = preview->grab().toImage();
        const QRect large = page_.largeRect().translated(preview->mapFrom(&page_, QPoint(0, 0)));
        const int y = large.center().y(), x = large.center().x();
        EXPECT_EQ(shot.pixelColor(large.left(), y), frame) << form;
        EXPECT_EQ(shot.pixelColor(large.right(), y), frame) << form;
        EXPECT_EQ(shot.pixelColor(x, large.top()), frame) << form;
        EXPECT_EQ(shot.pixelColor(x, large.bottom()), frame) << form;
        EXPECT_NE(shot.pixelColor(large.right() - 1, y), frame) << form << ": one pixel wide";
        EXPECT_NE(shot.pixelColor(large.right() + 1, y), frame) << form;
        // White label text between the arrow buttons.
        const QRect left = page_.button(1137)->geometry(), right = page_.button(1136)->geometry();
        const QPoint at = preview->mapFrom(&page_, QPoint(left.right() + 1, left.top()));
        bool white = false;
        for (int i = 0; i < right.left() - left.right() - 1 && !white; ++i)
            for (int j = 0; j < left.height() && !white; ++j)
                white = shot.pixelColor(at.x() + i, at.y() + j).lightness() > 200;
        EXPECT_TRUE(white) << form << ": the file name line";
    }
}

// A file name too long for the space between the arrows is cut after its last whole word that fits, with
// "..." behind it, not inside a word.
TEST_F(CodePagePageTest, ALongFileNameEndsAtAWordWithItsEllipsis) {
    auto* preview = page_.findChild<QWidget*>(QStringLiteral("1314"));
    ASSERT_NE(preview, nullptr);
    const QRect left = page_.button(1137)->geometry(), right = page_.button(1136)->geometry();
    const QRect box = QRect(QPoint(left.right() + 1, left.top()), QPoint(right.left() - 1, left.bottom()))
                          .translated(preview->mapFrom(&page_, QPoint(0, 0)));
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(app_.Get_ScrPixel(10));
    const QFontMetrics m(font);
    const QString head = LoadResString(421) + QStringLiteral(": A B");
    // Two short words, then one so long that a cut inside it would fill the space.
    const QString name = QStringLiteral("A B ") + QString(200, QLatin1Char('W'));
    ASSERT_EQ(app_.SetProfileStr(u"PRO_STR_CP_FILENAME", name.toStdU16String()), 0);
    ASSERT_LE(m.horizontalAdvance(head + QStringLiteral("...")), box.width()) << "the first words fit";
    const int expected = m.horizontalAdvance(head + QStringLiteral("..."));
    const QImage shot = preview->grab().toImage();
    int first = -1, last = -1;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (shot.pixelColor(x, y).lightness() > 200) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    ASSERT_GE(first, 0) << "the line is drawn";
    // The ink of "...: A B..." is as wide as that text, centred; a cut inside the long word would fill the
    // space from end to end.
    EXPECT_NEAR(last - first + 1, expected, 4);
    EXPECT_LT(last - first + 1, box.width() - m.horizontalAdvance(QStringLiteral("WW")));
}

TEST_F(CodePagePageTest, HidingWritesTheWorkFolderAndProjectsRoundTrip) {
    CpCodePageSheet& sheet = *page_.listSheet();
    sheet.button(1129)->click();
    sheet.button(1129)->click();
    sheet.selectRow(1);
    page_.hide();
    const fs::path work =
        platform::knownFolderPath(platform::KnownFolder::LocalAppData) / "DNL" / "P" / "Codepage";
    EXPECT_EQ(kbxtest::readFileBytes(work / "Setup.bin"), (std::vector<unsigned char>{1, 2, 0}));
    EXPECT_TRUE(fs::exists(work / "CP_002.bin"));
    {
        // The next opening starts with those pages and the one that was selected.
        CCodePageManageDlg again;
        again.mainApp = &app_;
        shown_.clear();
        ASSERT_TRUE(again.Create(CCodePageManageDlg::kDialogId, nullptr));
        EXPECT_TRUE(shown_.empty());
        EXPECT_EQ(again.listSheet()->Get_CountRegistListView(), 2);
        EXPECT_EQ(again.listSheet()->Get_SelRegistListView(), 1);
        std::u16string name;
        app_.GetProfileStr(u"PRO_STR_CP_FILENAME", name);
        EXPECT_EQ(name, u"CP_002");
    }

    const std::u16string project = path("mine.scp");
    EXPECT_EQ(page_.OnBnClickedCpmProjectSaveBtn(&project), 0);
    EXPECT_TRUE(fs::exists(root_.path() / "mine.cpFiles" / "CP_001.bin"));
    // Opening asks first while the list holds pages; Cancel changes nothing.
    answer_ = kIdCancel;
    shown_.clear();
    sheet.button(1129)->click();
    EXPECT_EQ(page_.OnBnClickedCpmProjectOpenBtn(&project), 10);
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(page_.codePages().list.size(), 3u);
    answer_ = 1; // OK
    EXPECT_EQ(page_.OnBnClickedCpmProjectOpenBtn(&project), 0);
    EXPECT_EQ(page_.codePages().list.size(), 2u);
    EXPECT_EQ(sheet.Get_SelRegistListView(), 0);
    const std::u16string missing = path("none.scp");
    shown_.clear();
    EXPECT_EQ(page_.OnBnClickedCpmProjectOpenBtn(&missing), 244);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], MyMessageText(244));
    const std::u16string unwritable = u"/proc/none/x.scp";
    shown_.clear();
    EXPECT_NE(page_.OnBnClickedCpmProjectSaveBtn(&unwritable), 0);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], MyMessageText(245)) << "any save failure shows 245";
}

} // namespace
