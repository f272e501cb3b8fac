#pragma once
// The modal helpers of every widget test, and the print dialog answered as a person would.

#include "app/printdlg/CPrintDlg.h"
#include "tests/support/WhenModal.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace frametest {

using kbxtest::whenModal;

// The print dialog: copies typed into its edit, then OK or Cancel.
inline void answerPrintDialog(int copies, bool ok, QString* dialogName = nullptr) {
    whenModal([copies, ok, dialogName](QWidget* dialog) {
        if (dialogName)
            *dialogName = dialog->objectName();
        if (auto* edit = dialog->findChild<QLineEdit*>(QString::number(CPrintDlg::IDC_COPIES_EDIT)))
            edit->setText(QString::number(copies));
        const int button = ok ? CPrintDlg::IDC_OK : CPrintDlg::IDC_CANCEL;
        if (auto* b = dialog->findChild<QPushButton*>(QString::number(button)))
            b->click();
        else
            dialog->close();
    });
}

} // namespace frametest
