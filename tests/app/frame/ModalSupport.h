#pragma once
// Acting on the next modal dialog once it runs its own loop, as a person would: the test queues the act,
// then starts the command that opens the dialog.

#include "app/printdlg/CPrintDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace frametest {

// Tries for about two seconds; nothing happens when no dialog came.
inline void whenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto seen = std::make_shared<QPointer<QWidget>>();
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, seen, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal == seen->data() && modal->isVisible() &&
            QThread::currentThread()->loopLevel() > 0) {
            timer->stop();
            timer->deleteLater();
            act(modal);
            return;
        }
        *seen = modal;
        if (++*tries > 400) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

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
