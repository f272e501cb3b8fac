// Every page of the utility window, as built with the resource library's texts, keeps its controls inside
// itself and their captions inside the controls (a picture button's caption beside or below its picture),
// its lists' headings and cells inside their columns without a horizontal scroll bar the lists do not
// have, and the window's tabs show their captions whole: nothing is cut off at an edge. The
// Information page's status picture follows the model's table.

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "utility/controls/CMyBmpButton.h"
#include "utility/printer/CodePageManageDlg.h"
#include "utility/printer/CpCodePageSheet.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/MyRegistedFontList.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/NVImageControlDlg.h"
#include "utility/printer/NVImageRegistrySheet.h"
#include "utility/printer/PrinterStatusDlg.h"
#include "utility/printer/PrinterUtilityDlg.h"
#include "utility/printer/TestPrintDlg.h"
#include "utility/printer/UtlResources.h"

#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"

#include "LayoutCheck.h"
#include "TempRoot.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kbxtest::widgetPath;

// The pages' own controls: a picture button draws its caption itself, beside or below the picture (or
// none); the registered font list moves its rows inside its viewport by its own bars and draws them itself;
// the Test Print command list scrolls to its widest line, the code page and NV image lists to their
// columns' widths.
int pictureButtonRoom(const QWidget* w, QString& text) {
    const auto* b = qobject_cast<const CMyBmpButton*>(w);
    if (!b || b->pictures()[0].isNull())
        return -1;
    const QRect caption = b->captionRect();
    if (!caption.isValid())
        return -2;
    text = b->text().remove(QLatin1Char('&'));
    return b->width() - 2 - caption.left();
}

// The printer's code page list draws its rows itself: every text inside its column, no horizontal bar.
void cutInRegistedList(const CMyRegistedFontList& list, std::vector<std::string>& found) {
    if (list.horizontalBar()->isVisible())
        found.push_back(widgetPath(&list) + " shows a horizontal scroll bar");
    const QFontMetrics fm(list.header()->font());
    for (int c = 1; c < list.columnCount(); ++c) {
        const QString heading = list.header()->model()->headerData(c, Qt::Horizontal).toString();
        if (fm.horizontalAdvance(heading) + 2 * list.style()->pixelMetric(QStyle::PM_HeaderMargin) >
            list.columnWidth(c))
            found.push_back(widgetPath(&list) + " cuts its heading \"" + heading.toStdString() + "\"");
    }
    for (int r = 0; r < list.count(); ++r)
        for (int c = 1; c < list.columnCount(); ++c) {
            std::vector<std::u16string> texts;
            std::vector<bool> scrolls;
            list.Get_ItemString(r, c, texts, &scrolls);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const QString text = QString::fromStdU16String(texts[i]);
                if (fm.horizontalAdvance(text) + 10 + (scrolls[i] ? list.scaled(18) : 0) >
                    list.columnWidth(c))
                    found.push_back(widgetPath(&list) + " cuts row " + std::to_string(r) + " column " +
                                    std::to_string(c) + " \"" + text.toStdString() + "\"");
            }
        }
}

// The rows a user has in the pages' lists: three code pages (one of them international, with the widest set
// name) and one in the printer, two NV images, a sample command list.
void fillUserRows(CUtilityPage& page) {
    if (auto* codePages = dynamic_cast<CCodePageManageDlg*>(&page)) {
        CCodePageListFunc& func = codePages->codePages();
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(func.New_CodePage(), 0);
        func.list[1].type = 1;
        func.list[1].interSet = 12; // Latin America
        func.list[2].form = 1;
        ASSERT_EQ(codePages->listSheet()->Update_RegistListView(0, 0), 0);
        RegistedFontItem printed;
        printed.number = 1;
        printed.subItems = {{u"24x12", {u"No Name"}}};
        codePages->listSheet()->registedList()->Add_Item(printed);
    }
    if (auto* images = dynamic_cast<CNVImageControlDlg*>(&page)) {
        CNVImageRegistrySheet& sheet = *images->registrySheet();
        for (int i = 0; i < 2; ++i) {
            NVImageItem item;
            item.KeyName = i ? u"NV_002" : u"NV_001";
            item.KeyNumber = 0x30 | ((0x31 + i) << 8);
            item.ImageSize = 12345;
            sheet.records.push_back(item);
        }
        ASSERT_EQ(sheet.Update_EditList(0), 0);
    }
    if (auto* testPrint = dynamic_cast<CTestPrintDlg*>(&page)) {
        auto* preset = testPrint->findChild<QComboBox*>(QStringLiteral("1043"));
        ASSERT_NE(preset, nullptr);
        preset->setCurrentIndex(preset->findData(2));
        testPrint->OnCbnSelchangeTpPresetCmb();
    }
}

// What lies outside its parent or shows its caption cut, one line each.
std::vector<std::string> clipped(const QWidget* page) {
    kbxtest::LayoutRules rules;
    rules.textRoom = pictureButtonRoom;
    rules.scrollsSideways = [](const QWidget* w) {
        return w->objectName() == QLatin1String("1333") || w->objectName() == QLatin1String("1132") ||
               w->objectName() == QLatin1String("1252");
    };
    rules.scrolledContent = [](const QWidget* p) {
        const auto* list = dynamic_cast<const CMyRegistedFontList*>(p->parentWidget());
        return list && p == list->viewport();
    };
    rules.more = [](const QWidget* w, std::vector<std::string>& found) {
        if (const auto* list = dynamic_cast<const CMyRegistedFontList*>(w))
            cutInRegistedList(*list, found);
    };
    return kbxtest::cutTexts(page, rules);
}

// The pages' window over an application core without a printer, with the resource library's texts and
// pictures.
class OffscreenPages : public ::testing::Test {
protected:
    void SetUp() override {
        resources_ =
            platform::Module::load(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqRes2"));
        ASSERT_TRUE(resources_.isLoaded());
        SetResourceModule(&resources_);
        SetUsesOwnMessageBoxes(false);
        SetMessageBoxPresenter([](void*, std::u16string_view, UINT) { return 1; });
    }
    void TearDown() override {
        SetResourceModule(nullptr);
        SetMessageBoxPresenter(nullptr);
    }
    static void prepare(CMainApp& app, int mode, const ModelDefinition* model) {
        app.mode = mode;
        app.screenDpi = 96;
        app.displayName = u"Receipt VQ";
        app.pageTable = PageTable(mode);
        app.model = model;
        app.localDataFolder =
            platform::knownFolderWindowsPath(platform::KnownFolder::LocalAppData) + u"\\DNL\\P\\";
        app.Read_PrinterUtilityProfile();
        app.fullAccess = 1;
    }
    kbxtest::TempRoot root_;
    platform::Module resources_;
};

TEST_F(OffscreenPages, EveryPagesControlsLieInsideItAndShowTheirCaptions) {
    const QFont standard = QApplication::font();
    // At the default font, and at 125 %: the screen's resolution and the font grow together.
    for (const int dpi : {96, 120})
        for (int mode : {0, 1}) {
            QFont font = standard;
            font.setPointSizeF(standard.pointSizeF() * dpi / 96);
            QApplication::setFont(font);
            CMainApp app;
            prepare(app, mode, FindModelDefinition(u"DNL KBX576VQ"));
            app.screenDpi = dpi;
            CPrinterUtilityDlg dialog;
            dialog.mainApp = &app;
            ASSERT_TRUE(dialog.OnInitDialog()) << "mode " << mode;
            dialog.show();
            const QRect area(7, 43, dialog.width() - 14, dialog.height() - 50);
            for (int p = 0; p < kPageCount; ++p) {
                if (!PagePresent(mode, p))
                    continue;
                dialog.Show_or_DontShow_Window(p);
                QApplication::processEvents();
                CUtilityPage& page = *dialog.page(p);
                ASSERT_TRUE(page.created()) << "mode " << mode << " page " << p;
                fillUserRows(page);
                QApplication::processEvents();
                EXPECT_TRUE(area.contains(page.geometry())) << "mode " << mode << " page " << p;
                for (const std::string& line : clipped(&page))
                    ADD_FAILURE() << dpi << " dpi mode " << mode << " page " << p << ": " << line;
            }
            // Every tab shows its caption whole.
            const CPageTabStrip& strip = *dialog.tabStrip();
            QFont captionFont(QStringLiteral("MS Pゴシック")); // the strip's tab captions
            captionFont.setPointSize(8);
            captionFont.setBold(true);
            const QFontMetrics captions(captionFont);
            for (int i = 0; i < strip.Get_ItemCount(); ++i) {
                const QRect tab = strip.m_tabs[static_cast<std::size_t>(i)].m_rect;
                EXPECT_LE(captions.horizontalAdvance(strip.itemCaption(i)), tab.width())
                    << "mode " << mode << " tab " << i << " \"" << strip.itemCaption(i).toStdString() << "\"";
            }
            dialog.close();
        }
    QApplication::setFont(standard);
}

// A model with a status picture: the state of the masked status byte picks the picture, an error bit or no
// status picks state 0; the model of the table has none, and the picture stays hidden.
TEST_F(OffscreenPages, TheStatusPictureFollowsTheModelsTable) {
    static constexpr StatusPicturePair kPairs[] = {{1, 0x20}, {2, 0x24}, {4, 0x30}, {3, 0x30}};
    static constexpr StatusPictureTable kTable = {1, 0x08, 0, 0x3C, kPairs, 4};
    ModelDefinition model = *FindModelDefinition(u"DNL KBX576VQ");
    struct Row {
        std::uint32_t status;
        unsigned image;
        const char* what;
    } rows[] = {{0, 813, "no status"},
                {0x20, 817, "state 1"},
                {0x25, 816, "bits outside the byte mask do not count"},
                {0x30, 815, "the last matching pair wins"},
                {0x28, 813, "an error bit"},
                {0x10, 813, "no pair matches"}};
    for (const StatusPictureTable* table : {&kTable, static_cast<const StatusPictureTable*>(nullptr)}) {
        model.statusPicture = table;
        CMainApp app;
        prepare(app, 0, &model);
        CPrinterUtilityDlg dialog;
        dialog.mainApp = &app;
        ASSERT_TRUE(dialog.OnInitDialog());
        auto& page = dynamic_cast<CPrinterStatusDlg&>(*dialog.page(kPageInformation));
        for (const Row& row : rows) {
            page.Update_DispItem(row.status);
            ASSERT_EQ(page.statusPicture()->isVisibleTo(&page), table != nullptr) << row.what;
            const auto pixels = [](const QPixmap& p) {
                return p.toImage().convertToFormat(QImage::Format_ARGB32);
            };
            if (table) {
                EXPECT_EQ(pixels(page.statusPicture()->pixmap()), pixels(LoadResImage(row.image)))
                    << row.what;
            }
        }
        dialog.close();
    }
}

} // namespace

namespace {

// The connection lamp grows with the screen's resolution as the page does (120 dpi: a 24-dot lamp is 30
// dots), and says whether the printer answers.
TEST_F(OffscreenPages, TheConnectionLampFollowsTheScreenAndThePrinter) {
    const QImage noStatus = LoadResImage(699).toImage(), status = LoadResImage(700).toImage();
    ASSERT_FALSE(noStatus.isNull());
    for (const int dpi : {96, 120, 144}) {
        CMainApp app;
        prepare(app, 0, FindModelDefinition(u"DNL KBX576VQ"));
        app.screenDpi = dpi;
        CPrinterUtilityDlg dialog;
        dialog.mainApp = &app;
        ASSERT_TRUE(dialog.OnInitDialog());
        auto& page = dynamic_cast<CPrinterStatusDlg&>(*dialog.page(kPageInformation));
        for (const std::uint32_t value : {0u, 0x20u}) {
            page.Update_DispItem(value);
            const QImage& shown = value ? status : noStatus;
            EXPECT_EQ(page.indicator()->pixmap().size(), shown.size() * dpi / 96) << dpi << " dpi";
            EXPECT_EQ(page.indicatorText()->text(), LoadResString(value ? 451 : 452)) << dpi << " dpi";
        }
        dialog.close();
    }
}

} // namespace
