// Runs a piece of work on a second thread while the calling thread sits in the dialog's modal
// loop, then merges both outcomes into one code. The two sides meet through the atomic result, the
// control messages sent to the dialog and the final join.
#define KBX_LOG_SOURCE ".\\utility\\printer\\CpCodePageSheet.cpp"
#include "CodePageCommunication.h"

#include "DlgCommunication.h"
#include "UtlLog.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

int RunBehindCommunication(QWidget* parent, const QString& text,
                           const std::function<int(CDlgCommunication&)>& work, CDlgCommunication** slot,
                           const char16_t* lateLine) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CDlgCommunication dialog(parent);
    dialog.initialText = text;
    dialog.interval = 100;
    if (slot)
        *slot = &dialog;
    std::atomic<int> result{0};
    std::thread worker;
    try {
        worker = std::thread([&] {
            bool up = false;
            // 255 looks, 10 ms apart, give the window at least 2.55 seconds to appear.
            for (int look = 0; look < 255 && !up; ++look) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                up = dialog.isVisible();
            }
            if (!up) {
                UTL_LOG(LOG_ERROR, lateLine, LogPrefix());
                result = 203;
                // A dialog that comes up late still gets its close, so that it never stays with nothing to
                // end it.
                dialog.PostControl(CDlgCommunication::kFinish);
                return;
            }
            dialog.SendControl(CDlgCommunication::kStart);
            result = work(dialog);
            dialog.PostControl(CDlgCommunication::kFinish);
        });
    } catch (const std::system_error&) {
        // No worker exists and the dialog was never run, so the slot and the cursor are put back
        // here and the join below is not reached.
        UTL_LOG(LOG_ERROR, u"[%s] Failed to create thread.[display in communitation.]", LogPrefix());
        if (slot)
            *slot = nullptr;
        QApplication::restoreOverrideCursor();
        return 104;
    }
    const int modal = dialog.DoModal();
    // The worker holds dialog and result by reference, so it must have ended before result is read
    // or the dialog goes out of scope.
    worker.join();
    if (slot)
        *slot = nullptr;
    QApplication::restoreOverrideCursor();
    if (modal == 1)
        return result;
    UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[ret:%d, err:%d]", LogPrefix(), modal,
            dialog.errorCode);
    // A dialog that could not run never lets a worker's success through.
    return dialog.errorCode ? dialog.errorCode : (result ? result.load() : 104);
}
