#pragma once
// What the print engine asks of the application around it: the print dialog, the barcode error question,
// the serial start dialog, message boxes and texts by id, the current model code, in-place editing, the
// view's layout and the database pane. The application installs its own; tests install a scripted one.

#include <cstdint>
#include <string>

class Label;
class CommonProperty;

class PrintUi {
public:
    // Message box icons the engine uses.
    enum class Icon { Warning, Error };

    struct DialogRequest {
        Label* label = nullptr;        // null: a list of label files
        bool currentSeries = false;    // the current model code is 0x1001 or higher
        std::uint32_t labelTypeId = 0; // the label property's, 0 without a label
    };
    // The dialog writes density, margin, copies and paper feed and cut into the settings before it closes.
    struct DialogResult {
        bool ok = false;
        std::u16string printerName;
        std::int32_t modelCode = -1;
    };

    virtual ~PrintUi() = default;

    virtual DialogResult showPrintDialog(const DialogRequest& request) = 0;
    // The barcode error question: false when the answer was No (the run ends), true otherwise. dontShowAgain
    // gets the state of its check box.
    virtual bool askBarcodeError(bool& dontShowAgain) = 0;
    // The serial start dialog on one object's property record (it edits the current serial value); false
    // when the user cancelled.
    virtual bool askSerialStart(CommonProperty& property) = 0;
    virtual void showMessage(int messageId, Icon icon) = 0;
    // The language library's text of a string id; false when it has none.
    virtual bool loadString(int stringId, std::u16string& out) = 0;

    virtual std::int32_t currentModelCode() = 0;
    virtual void setCurrentModelCode(std::int32_t modelCode) = 0;
    // Ends and applies in-place text editing when the active view's editor is open.
    virtual void endInPlaceEditing() = 0;
    // After a printer change: re-applies the label type to the label and lays the active view out again.
    virtual void updateLabelLayout(Label& label) = 0;
    virtual void redrawView() = 0;
    // The index of the first selected row of the database pane's list, -1 when none is selected.
    virtual int firstSelectedDatabaseRow() = 0;
};

// The interface the entry points use; null (the default) makes them do nothing and return their "nothing
// printed" result.
void setPrintUi(PrintUi* ui);
PrintUi* printUi();
