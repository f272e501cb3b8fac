#pragma once
// EditingDialog: the modal run the editing dialogs share. Initialisation runs once when the dialog is first
// shown; Escape and the window's close button come to the dialog's cancel handler; a dialog ends only
// through endDialog, which keeps its result (a close during the end does not turn it into a cancel).

#include <QDialog>

#include <initializer_list>

class QPushButton;

class EditingDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // 1 (IDOK) or 2 (IDCANCEL).
    virtual int DoModal();
    // Ends the modal run with the result.
    void endDialog(int result);
    bool ended() const { return ending_; }

protected:
    virtual void initDialog() = 0;
    virtual void cancelRequested() = 0;

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    struct Buttons {
        QPushButton* ok;
        QPushButton* cancel;
    };
    // The dialog's layout: its template id as object name with its caption, the content stacked (the last
    // one stretching), then OK (the default button) and Cancel at the right, named by their ids.
    Buttons layOut(int templateId, std::initializer_list<QWidget*> content, int okId, int cancelId);
    // Runs initDialog now unless it has run.
    void initialiseOnce();

private:
    bool initialised_ = false;
    bool ending_ = false;
};
