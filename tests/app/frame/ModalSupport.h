#pragma once
// The modal helpers of every widget test, and the print dialog answered as a person would.

#include "app/printdlg/CPrintDlg.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QComboBox>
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

// The Label > New dialog: the label type of that id chosen from all the list offers, then OK.
inline void answerNewLabelDialog(int labelTypeId) {
    whenModal([labelTypeId](QWidget* dialog) {
        auto* area = dialog->findChild<QComboBox*>(QStringLiteral("41013"));
        auto* category = dialog->findChild<QComboBox*>(QStringLiteral("41001"));
        auto* list = dialog->findChild<QComboBox*>(QStringLiteral("41003"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("41011"));
        if (!area || !category || !list || !ok) {
            ADD_FAILURE() << "the Label > New dialog's controls";
            dialog->close();
            return;
        }
        area->setCurrentIndex(0);
        emit area->activated(0);
        category->setCurrentIndex(category->findData(0));
        emit category->activated(category->currentIndex());
        const int index = list->findData(labelTypeId);
        EXPECT_GE(index, 0) << "label type " << labelTypeId << " is offered";
        list->setCurrentIndex(index);
        emit list->activated(index);
        ok->click();
    });
}

} // namespace frametest
