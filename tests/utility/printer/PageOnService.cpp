/*
 * Opens the utility's window through its normal entry point and runs a test's body on one page
 * while the window is open. onPage stores the body in whileOpen, and DlgPrinterUtility reaches it
 * through runWindow, which SetUp installs as the window runner. Message boxes are answered at once
 * and their texts kept in shown_.
 */
#include "PageOnService.h"

#include "utility/printer/MyUtil.h"
#include "utility/printer/PageFiles.h"
#include "utility/printer/PrinterUtilityApp.h"
#include "utility/printer/PrinterUtilityDlg.h"

#include "CommLib/ErrorCodes.h"

#include "platform/codepage/CodePage.h"

namespace {

std::function<void(CPrinterUtilityDlg&)> whileOpen;

// If initialisation fails, the body is not run and onPage returns false.
int runWindow(CPrinterUtilityDlg& dialog) {
    if (!dialog.OnInitDialog())
        return 0;
    if (whileOpen)
        whileOpen(dialog);
    dialog.close();
    return dialog.result();
}

} // namespace

void PageOnService::SetUp() {
    ASSERT_EQ(env_.failure(), "");
    SetUsesOwnMessageBoxes(false);
    SetMessageBoxPresenter([this](void*, std::u16string_view text, UINT style) {
        shown_.emplace_back(text);
        // The low four bits of the style select the buttons: 0x24 gives 4, Yes/No, answered 6
        // (Yes); 0x10 gives 0, answered 1 (OK).
        return (style & 0xF) == 4 ? 6 : 1; // Yes to every confirmation
    });
    SetUtilityWindowRunner(&runWindow);
    whileOpen = nullptr;
    // Flags are changed on a copy, leaving the served model's device as it was.
    auxiliaryDevice_ = *env_.model().device;
    auxiliaryDevice_.flags |= 0x42;
    auxiliaryModel_ = env_.model();
    auxiliaryModel_.device = &auxiliaryDevice_;
}

void PageOnService::TearDown() {
    SetUtilityWindowRunner(nullptr);
    // The presenter captures this fixture, so it must go before the fixture does.
    SetMessageBoxPresenter(nullptr);
    SetFileDialogRunner(nullptr);
    whileOpen = nullptr;
}

bool PageOnService::onPage(int pageIndex, int mode, const std::function<void(CUtilityPage&)>& body,
                           int model) {
    bool ran = false;
    whileOpen = [&](CPrinterUtilityDlg& dialog) {
        dialog.Show_or_DontShow_Window(pageIndex);
        CUtilityPage* page = dialog.page(pageIndex);
        if (!page || !page->created())
            return;
        ran = true;
        body(*page);
    };
    const PrinterUtilityParam p = env_.param(model == 1 ? auxiliaryModel_ : env_.model(), mode);
    EXPECT_EQ(DlgPrinterUtility(&p), 0);
    // The lambda refers to locals of this call and must not outlive it.
    whileOpen = nullptr;
    return ran;
}

std::string PageOnService::messages() const {
    std::string all;
    for (const auto& m : shown_)
        all += platform::utf16ToUtf8(m) + "\n";
    return all;
}
