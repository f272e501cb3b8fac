#pragma once
// AppPrintUi: what the print engine asks of the application, answered by the application's own windows:
// the print dialog (whose printer becomes the application's saved printer model), message boxes and texts of
// the language library, the in-place edit's end, the label's layout after a printer change and the view's
// repaint.

#include "app/print/PrintUi.h"

#include <filesystem>

class AppPrintUi : public PrintUi {
public:
    DialogResult showPrintDialog(const DialogRequest& request) override;
    bool askBarcodeError(bool& dontShowAgain) override;
    bool askSerialStart(CommonProperty& property) override;
    void showMessage(int messageId, Icon icon) override;
    bool loadString(int stringId, std::u16string& out) override;
    std::int32_t currentModelCode() override;
    void setCurrentModelCode(std::int32_t modelCode) override;
    void endInPlaceEditing() override;
    void updateLabelLayout(Label& label) override;
    void redrawView() override;
    int firstSelectedDatabaseRow() override;

    // Where the print dialog loads the printer API library from (empty: the program's library folder).
    void setPrinterApiFolder(std::filesystem::path folder) { printerApiFolder_ = std::move(folder); }

private:
    std::filesystem::path printerApiFolder_;
};
