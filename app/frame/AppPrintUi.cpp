/*
 * Answers the print engine by running a dialog modally and copying its answers out, or by passing
 * the request on to the application, the main frame or the view. The application, frame and view
 * are looked up again at each call and not kept, and a null one is expected: the model then reads
 * as 0, the database row as -1, and the other requests do nothing or use no parent window.
 */
#include "app/frame/AppPrintUi.h"

#include "Models/core/Label/KbxProperty.h"
#include "app/editing/property/CMsgBarcodeError.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CSerializationStart.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/printdlg/CPrintDlg.h"

namespace {

CKBXView* activeView() {
    CMainFrame* frame = CKBXDoc::mainFrame();
    return frame ? frame->activeView() : nullptr;
}

} // namespace

PrintUi::DialogResult AppPrintUi::showPrintDialog(const DialogRequest& request) {
    CKBXApp* app = CKBXApp::instance();
    CPrintDlg dialog(request.label, app ? app->GetMainWnd() : nullptr);
    dialog.setCurrentSeries(request.currentSeries ? 1 : 0);
    dialog.setLabelTypeId(request.labelTypeId);
    if (!printerApiFolder_.empty())
        dialog.setPrinterApiFolder(printerApiFolder_);
    DialogResult result;
    // The printer name and model are read after the loop whatever the answer, so a cancelled
    // dialog fills them too; callers tell the cases apart by ok.
    result.ok = dialog.DoModal() == CPrintDlg::kResultOk;
    result.printerName = dialog.printerName();
    // Without any label printer the dialog has no model: the application's stays.
    const std::int32_t model = dialog.GetPrinterModel();
    result.modelCode = model >= 0 ? model : currentModelCode();
    return result;
}

bool AppPrintUi::askBarcodeError(bool& dontShowAgain) {
    CKBXApp* app = CKBXApp::instance();
    CMsgBarcodeError dialog(app ? app->GetMainWnd() : nullptr);
    const int answer = dialog.DoModal();
    dontShowAgain = dialog.doNotAsk != 0;
    // Only No ends the run; Escape or closing the window lets it go on, as Yes does.
    return answer != CMsgBarcodeError::kIdNo;
}

bool AppPrintUi::askSerialStart(CommonProperty& property) {
    CKBXApp* app = CKBXApp::instance();
    CSerializationStart dialog(app ? app->GetMainWnd() : nullptr);
    // The dialog works on the caller's property through this pointer, which is used only during
    // this call. A property that is neither text nor barcode leaves m_nKind at its default.
    dialog.m_pProperty = &property;
    if (dynamic_cast<TextProperty*>(&property))
        dialog.m_nKind = CSerializationStart::kText;
    else if (dynamic_cast<BarcodeProperty*>(&property))
        dialog.m_nKind = CSerializationStart::kBarcode;
    return dialog.DoModal() == QDialog::Accepted;
}

void AppPrintUi::showMessage(int messageId, Icon icon) {
    ShowMessageById(static_cast<std::uint32_t>(messageId), nullptr,
                    icon == Icon::Error ? mb::ICONERROR : mb::ICONWARNING);
}

bool AppPrintUi::loadString(int stringId, std::u16string& out) {
    // A negative id is refused before the cast, which would turn -1 into 4294967295.
    return stringId >= 0 && loadResourceString(static_cast<std::uint32_t>(stringId), out);
}

std::int32_t AppPrintUi::currentModelCode() {
    const CKBXApp* app = CKBXApp::instance();
    return app ? app->SavedPrinterModel : 0;
}

void AppPrintUi::setCurrentModelCode(std::int32_t modelCode) {
    if (CKBXApp* app = CKBXApp::instance())
        app->SavedPrinterModel = modelCode;
}

void AppPrintUi::endInPlaceEditing() {
    if (CKBXApp* app = CKBXApp::instance(); app && app->setup().endTextEdit)
        app->setup().endTextEdit();
}

void AppPrintUi::updateLabelLayout(Label& label) {
    // The layout is updated even without a main frame; only the zoom, tooltip and object list need
    // one.
    CKBXDoc::UpdateLabelLayoutOf(&label);
    CMainFrame* frame = CKBXDoc::mainFrame();
    if (!frame)
        return;
    if (CKBXDoc* document = frame->labelDocument())
        document->RefreshViewZoom();
    frame->ResetObjectPaneTooltip();
    frame->UpdateObjectList();
}

void AppPrintUi::redrawView() {
    if (CKBXView* view = activeView())
        view->viewport()->update();
}

int AppPrintUi::firstSelectedDatabaseRow() {
    const CMainFrame* frame = CKBXDoc::mainFrame();
    return frame ? frame->firstSelectedDatabaseRow() : -1;
}
