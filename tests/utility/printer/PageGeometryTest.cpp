// The Test Print, NV Image and Codepage pages in the utility's main window on the offscreen platform, with
// the texts of the resource library: every control of a page and of each of its inner sheets lies whole
// inside the window that holds it, and no two buttons of one window cover each other.

#include "utility/controls/CMyBmpButton.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/System/SysInfo.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/MyRegistedFontList.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/PageTable.h"
#include "utility/printer/PrinterUtilityDlg.h"
#include "utility/printer/UtlResources.h"

#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"

#include "TempRoot.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string nameOf(const QWidget* w) {
    const QString id = w->objectName();
    return (id.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : id).toStdString();
}

std::string rectText(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Controls draw their own inside (the registered font list lays out and scrolls its own parts); every other
// window is a frame whose children are checked in turn.
bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           dynamic_cast<const CMyRegistedFontList*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QLabel*>(w) || qobject_cast<const QTabBar*>(w);
}

void expectInside(const QWidget* frame, const std::string& where) {
    std::vector<const QWidget*> buttons;
    for (const QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !child->isVisibleTo(frame))
            continue;
        const std::string path = where + "/" + nameOf(child);
        EXPECT_TRUE(frame->rect().contains(child->geometry()))
            << path << " at " << rectText(child->geometry()) << " outside " << rectText(frame->rect());
        EXPECT_FALSE(child->geometry().isEmpty()) << path;
        // A caption drawn by the platform's style is not cut off.
        const bool captioned =
            qobject_cast<const QLabel*>(child) || qobject_cast<const QRadioButton*>(child) ||
            (qobject_cast<const QPushButton*>(child) && !qobject_cast<const CMyBmpButton*>(child));
        if (captioned && !child->property("text").toString().isEmpty()) {
            EXPECT_LE(child->sizeHint().width(), child->width())
                << path << " \"" << child->property("text").toString().toStdString() << "\" does not fit";
        }
        // A picture button shows its picture and caption whole.
        if (const auto* b = qobject_cast<const CMyBmpButton*>(child);
            b && !b->pictures()[CMyBmpButton::kNormal].isNull()) {
            // The picture's insets are transparent.
            const QRect seen =
                b->pictureRect().adjusted(b->leftInset(), b->topInset(), -b->rightInset(), -b->bottomInset());
            EXPECT_TRUE(b->rect().contains(seen)) << path << " picture " << rectText(seen);
            if (!b->captionRect().isEmpty()) {
                EXPECT_TRUE(b->rect().contains(b->captionRect()))
                    << path << " caption " << rectText(b->captionRect()) << " outside "
                    << rectText(b->rect());
            }
        }
        if (qobject_cast<const QAbstractButton*>(child))
            buttons.push_back(child);
        if (!isControl(child))
            expectInside(child, path);
    }
    for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(buttons[i]->geometry().intersects(buttons[j]->geometry()))
                << where << ": " << nameOf(buttons[i]) << " and " << nameOf(buttons[j]) << " overlap";
}

class PageGeometry : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        resources_ =
            platform::Module::load(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqRes2"));
        ASSERT_TRUE(resources_.isLoaded());
        SetResourceModule(&resources_);
        // The pages read their data and the message texts from the library in the driver folder.
        const fs::path driver = platform::toNativePath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
        fs::create_directories(driver);
        fs::copy_file(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqRes2"),
                      driver / platform::moduleFileName("KbxVqRes2"), fs::copy_options::overwrite_existing);
        ResetDriverFolderCache();
        SetUsesOwnMessageBoxes(false);
        // Pages that want a printer say so; the layout is the same.
        SetMessageBoxPresenter([](void*, std::u16string_view, UINT) { return 1; });
    }
    void TearDown() override {
        ResetDriverFolderCache();
        SetResourceModule(nullptr);
        SetMessageBoxPresenter(nullptr);
    }
    kbxtest::TempRoot root_;
    platform::Module resources_;
};

TEST_P(PageGeometry, EveryControlLiesInsideItsPageAndSheets) {
    const int index = GetParam();
    for (int styles : {0, 1}) {
        CMainApp app;
        app.screenDpi = 96;
        app.displayName = u"Receipt VQ";
        app.pageTable = PageTable(0);
        app.model = FindModelDefinition(u"DNL KBX576VQ");
        app.visualStyles = styles;
        app.localDataFolder =
            platform::knownFolderWindowsPath(platform::KnownFolder::LocalAppData) + u"\\DNL\\P\\";
        app.documentsFolder = u"C:\\Documents\\";
        app.profile.Set_RegBaseKey(platform::RegistryHive::CurrentUser, u"Software\\DNL\\Geometry");
        app.Read_PrinterUtilityProfile();
        app.fullAccess = 1;
        for (PageTableRow& row : app.pageTable)
            row.selected = row.pageIndex == index;
        CPrinterUtilityDlg dialog;
        dialog.mainApp = &app;
        ASSERT_TRUE(dialog.OnInitDialog());
        dialog.show();
        QApplication::processEvents();
        CUtilityPage* page = dialog.page(index);
        ASSERT_TRUE(page->isVisible());
        ASSERT_TRUE(page->isEnabled()) << "the page started";
        const std::string where = "styles " + std::to_string(styles) + " page " + nameOf(page);
        EXPECT_TRUE(dialog.rect().contains(page->geometry()))
            << where << " at " << rectText(page->geometry());
        // Each inner tab in turn: a sheet is laid out when its tab shows it.
        auto* tabs = page->findChild<QTabWidget*>();
        const int sheets = tabs ? tabs->count() : 1;
        for (int t = 0; t < sheets; ++t) {
            if (tabs)
                tabs->setCurrentIndex(t);
            QApplication::processEvents();
            expectInside(page, where + (tabs ? " tab " + std::to_string(t) : std::string()));
        }
        dialog.close();
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageGeometry, ::testing::Values(kPageTestPrint, kPageNvImage, kPageCodepage),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return p.param == kPageTestPrint ? std::string("TestPrint")
                                    : p.param == kPageNvImage ? std::string("NvImage")
                                                              : std::string("Codepage");
                         });

} // namespace
