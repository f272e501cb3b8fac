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

std::string nameOf(const QWidget* w) {
    std::string path;
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        path = (p->objectName().isEmpty() ? std::string(p->metaObject()->className())
                                          : p->objectName().toStdString()) +
               (path.empty() ? "" : "/" + path);
    return path;
}

bool insideScrolledContent(const QWidget* w, const QWidget* page) {
    for (const QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
        // The registered font list moves its rows inside its viewport by its own bars.
        if (const auto* list = dynamic_cast<const CMyRegistedFontList*>(p->parentWidget());
            list && p == list->viewport())
            return true;
    }
    return false;
}

// The text of a control that must show whole, with the room it has for it.
int textRoom(const QWidget* w, QString& text) {
    if (const auto* b = qobject_cast<const CMyBmpButton*>(w); b && !b->pictures()[0].isNull()) {
        // A picture button draws its caption itself, beside or below the picture (or none).
        const QRect caption = b->captionRect();
        if (!caption.isValid())
            return -1;
        text = b->text().remove(QLatin1Char('&'));
        return b->width() - 2 - caption.left();
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        text = b->text().remove(QLatin1Char('&'));
        QStyleOptionButton option;
        option.initFrom(b);
        int room = b->contentsRect().width();
        if (qobject_cast<const QCheckBox*>(w))
            room -= b->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, b) +
                    b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, b);
        else
            room -= 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, b) / 2;
        if (!b->icon().isNull())
            room -= b->iconSize().width();
        return room;
    }
    if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->wordWrap() && l->pixmap().isNull()) {
        text = l->text();
        return l->contentsRect().width();
    }
    return -1;
}

// The item views' cut texts: a heading or a cell text wider than its column, a scroll bar nobody asked for.
void cutInViews(const QWidget* w, std::vector<std::string>& found) {
    const auto* view = qobject_cast<const QAbstractItemView*>(w);
    if (!view || !view->model())
        return;
    // The Test Print command list scrolls to its widest line, the code page and NV image lists to their
    // columns' widths: every other list fits its columns.
    const bool scrolls = w->objectName() == QLatin1String("1333") ||
                         w->objectName() == QLatin1String("1132") || w->objectName() == QLatin1String("1252");
    if (view->horizontalScrollBar()->isVisible() && !scrolls)
        found.push_back(nameOf(w) + " shows a horizontal scroll bar");
    const QAbstractItemModel& model = *view->model();
    const QHeaderView* header = nullptr;
    if (const auto* tree = qobject_cast<const QTreeView*>(view))
        header = tree->isHeaderHidden() ? nullptr : tree->header();
    else if (const auto* table = qobject_cast<const QTableView*>(view))
        header = table->horizontalHeader()->isHidden() ? nullptr : table->horizontalHeader();
    const QFontMetrics fm = view->fontMetrics();
    const int columns = model.columnCount(view->rootIndex());
    for (int c = 0; c < columns && header; ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
            continue;
        const QString heading = model.headerData(c, Qt::Horizontal).toString();
        if (fm.horizontalAdvance(heading) + 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin) >
            header->sectionSize(c))
            found.push_back(nameOf(w) + " cuts its heading \"" + heading.toStdString() + "\"");
    }
    // Every row of the top level and the first level below it, each column.
    std::vector<QModelIndex> parents = {view->rootIndex()};
    if (qobject_cast<const QTreeView*>(view))
        for (int r = 0; r < model.rowCount(view->rootIndex()); ++r)
            parents.push_back(model.index(r, 0, view->rootIndex()));
    for (const QModelIndex& parent : parents) {
        for (int r = 0; r < model.rowCount(parent); ++r) {
            for (int c = 0; c < columns; ++c) {
                const QModelIndex index = model.index(r, c, parent);
                const QRect cell = view->visualRect(index);
                const QString text = index.data().toString();
                if (text.isEmpty() || cell.isEmpty() || text.contains(QLatin1Char('\n')))
                    continue;
                QStyleOptionViewItem option;
                option.initFrom(view);
                option.text = text;
                option.features = QStyleOptionViewItem::HasDisplay;
                if (!index.data(Qt::DecorationRole).isNull())
                    option.features |= QStyleOptionViewItem::HasDecoration;
                option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
                if (index.flags() & Qt::ItemIsUserCheckable)
                    option.features |= QStyleOptionViewItem::HasCheckIndicator;
                option.rect = cell;
                const QRect textRect =
                    view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
                if (fm.horizontalAdvance(text) > textRect.width())
                    found.push_back(nameOf(w) + " cuts row " + std::to_string(r) + " column " +
                                    std::to_string(c) + " \"" + text.toStdString() + "\"");
            }
        }
    }
}

// The printer's code page list draws its rows itself: every text inside its column, no horizontal bar.
void cutInRegistedList(const CMyRegistedFontList& list, std::vector<std::string>& found) {
    if (list.horizontalBar()->isVisible())
        found.push_back(nameOf(&list) + " shows a horizontal scroll bar");
    const QFontMetrics fm(list.header()->font());
    for (int r = 0; r < list.count(); ++r)
        for (int c = 1; c < list.columnCount(); ++c) {
            std::vector<std::u16string> texts;
            std::vector<bool> scrolls;
            list.Get_ItemString(r, c, texts, &scrolls);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const QString text = QString::fromStdU16String(texts[i]);
                if (fm.horizontalAdvance(text) + 10 + (scrolls[i] ? list.scaled(18) : 0) >
                    list.columnWidth(c))
                    found.push_back(nameOf(&list) + " cuts row " + std::to_string(r) + " column " +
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
    std::vector<std::string> found;
    const QRect pageRect(QPoint(), page->size());
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(page) || w->objectName().startsWith(QLatin1String("qt_")) ||
            insideScrolledContent(w, page) || qobject_cast<const QHeaderView*>(w))
            continue;
        const QWidget* parent = w->parentWidget();
        if (!QRect(QPoint(), parent->size()).contains(w->geometry()))
            found.push_back(nameOf(w) + " lies outside its parent");
        else if (!pageRect.contains(QRect(w->mapTo(page, QPoint()), w->size())))
            found.push_back(nameOf(w) + " lies outside the page");
        QString text;
        const int room = textRoom(w, text);
        if (room >= 0 && !text.isEmpty() && w->fontMetrics().horizontalAdvance(text) > room)
            found.push_back(nameOf(w) + " cuts its caption \"" + text.toStdString() + "\"");
        cutInViews(w, found);
        if (const auto* list = dynamic_cast<const CMyRegistedFontList*>(w))
            cutInRegistedList(*list, found);
        // Every tab of a tab row in sight, its caption whole (none behind the scroll arrows).
        if (const auto* tabs = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect tab = tabs->tabRect(i);
                if (!tabs->rect().contains(tab) ||
                    tabs->fontMetrics().horizontalAdvance(
                        QString(tabs->tabText(i)).remove(QLatin1Char('&'))) > tab.width() - 8)
                    found.push_back(nameOf(w) + " hides or cuts its tab \"" + tabs->tabText(i).toStdString() +
                                    "\"");
            }
    }
    return found;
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
