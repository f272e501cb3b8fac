/*
 * Brings the whole dialog up for a single page so that a test can drive that page through real
 * window activation. SetUp registers the resource library and the message answer first, because
 * initialising and showing the dialog already needs them, then fills the settings, binds them to
 * the dialog and shows it. TearDown closes the window before it withdraws those two global
 * registrations.
 */
#pragma once
// The utility's main window on the offscreen platform showing one page, without a printer (the page says so
// on its first display, and the message is answered at once): the keyboard tests' window.

#include "CommLib/ModelDefinition.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/PageTable.h"
#include "utility/printer/PrinterUtilityDlg.h"
#include "utility/printer/UtlResources.h"

#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"

#include "TempRoot.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace kbxtest {

inline std::string nameOf(const QWidget* w) {
    return w ? w->objectName().toStdString() + " (" + w->metaObject()->className() + ")" : "none";
}

template <typename Page, int PageIndex> class OfflinePageWindow : public ::testing::Test {
protected:
    void SetUp() override {
        resources_ = platform::Module::load(builtBinFolder() / platform::moduleFileName("KbxVqRes2"));
        ASSERT_TRUE(resources_.isLoaded());
        SetResourceModule(&resources_);
        SetUsesOwnMessageBoxes(false);
        SetMessageBoxPresenter([](void*, std::u16string_view, UINT) { return 1; });
        app_.screenDpi = 96;
        app_.displayName = u"Receipt VQ";
        app_.pageTable = PageTable(0);
        app_.model = FindModelDefinition(u"DNL KBX576VQ");
        // Overwrites the flag in every row, so rows selected by default are switched off as well.
        for (PageTableRow& row : app_.pageTable)
            row.selected = row.pageIndex == PageIndex;
        app_.localDataFolder =
            platform::knownFolderWindowsPath(platform::KnownFolder::LocalAppData) + u"\\DNL\\P\\";
        app_.Read_PrinterUtilityProfile();
        app_.fullAccess = 1;
        dialog_.mainApp = &app_;
        ASSERT_TRUE(dialog_.OnInitDialog());
        dialog_.show();
        QApplication::setActiveWindow(&dialog_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_));
        // The cast is unchecked: Page must be the class of the page at PageIndex.
        page_ = static_cast<Page*>(dialog_.page(PageIndex));
        ASSERT_TRUE(page_->isVisible());
    }
    void TearDown() override {
        dialog_.close();
        SetResourceModule(nullptr);
        SetMessageBoxPresenter(nullptr);
    }

    TempRoot root_;
    platform::Module resources_;
    CMainApp app_;
    // Declared after app_, so it is destroyed first, while its mainApp pointer is still valid.
    CPrinterUtilityDlg dialog_;
    Page* page_ = nullptr;
};

} // namespace kbxtest
