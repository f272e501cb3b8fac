#pragma once
// Acting on the next modal dialog once it runs its own loop, as a person would: the test queues the act,
// then starts the command that opens the dialog. Widget tests only (QtWidgets).

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace kbxtest {

// Acts on the next modal dialog: one other than the dialog that is active when this is called (an act queued
// from inside a dialog's own act is for the dialog that comes next, however long the first one stays open).
// Gives up 120 s after it was queued (or the dialog that queued it closed) when no such dialog came; then
// nothing happens. A dialog may take long to come on a machine that runs many tests at once (a print dialog
// under the sanitizers beside the whole suite took more than 30 s), and one that comes after the act gave up
// holds its test until the test's time-out.
inline void whenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto seen = std::make_shared<QPointer<QWidget>>();
    constexpr std::chrono::seconds patience(120);
    auto end =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now() + patience);
    const QPointer<QWidget> current = QApplication::activeModalWidget();
    QObject::connect(timer, &QTimer::timeout, [timer, act, seen, end, current, patience] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal == current.data()) {
            *end = std::chrono::steady_clock::now() + patience; // the dialog that queued this is still up
            return;
        }
        // Only from inside the dialog's own loop (a tick while it is still being shown would end it before
        // its loop starts).
        if (modal && modal == seen->data() && modal->isVisible() &&
            QThread::currentThread()->loopLevel() > 0) {
            timer->stop();
            timer->deleteLater();
            act(modal);
            return;
        }
        *seen = modal;
        if (std::chrono::steady_clock::now() > *end) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Clicks the button of that id in the next modal dialog.
inline void clickWhenModal(int buttonId) {
    whenModal([buttonId](QWidget* modal) {
        if (auto* button = modal->findChild<QAbstractButton*>(QString::number(buttonId)))
            button->click();
    });
}

} // namespace kbxtest
