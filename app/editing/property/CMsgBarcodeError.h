#pragma once
// CMsgBarcodeError: the question a print run asks after a label whose barcode data is invalid was left
// unprinted: print the next label (Yes) or end the run (No), with a box to stop asking for the rest of the
// run.

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QPushButton;

class CMsgBarcodeError : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 170;
    static constexpr int kTextId = 40461, kDoNotAskId = 40462, kYesId = 40463, kNoId = 40464;
    static constexpr int kIdYes = 6, kIdNo = 7, kIdCancel = 2;

    explicit CMsgBarcodeError(QWidget* parent = nullptr);
    ~CMsgBarcodeError() override;

    // IDYES, IDNO, or IDCANCEL when the window was closed otherwise.
    int DoModal();
    void OnYes();
    void OnNo();

    // The check box's state when Yes or No was pressed; 0 until then.
    std::int32_t doNotAsk = 0;

protected:
    void reject() override { done(kIdCancel); }

private:
    QCheckBox* check_;
};
