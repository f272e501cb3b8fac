// KbxLog: the technical-support tool (debug-log switch of the design application, support archive).

#include "CImDbDlg.h"
#include "CKBXTechSupportDlg.h"
#include "LanguageLibraryTexts.h"

#include "platform/appmessage/AppMessage.h"
#include "platform/kernel/KernelObjects.h"
#include "platform/module/Module.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>

#include <cstdint>
#include <memory>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("KbxLog %s\n", KBX_PROJECT_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs("Usage: KbxLog\n       KbxLog --help | --version\n\nSwitches the debug log of the label "
                   "design application and collects the logs\ninto a zip archive for support.\n",
                   stdout);
        return 0;
    }
    platform::KernelHandle mutex;
    // The second start waits at most 2000 ms for an answer and returns 0 whether or not one came.
    // Other mutex failures do not stop the program.
    if (platform::createMutex(u"F8DE084E-AFE1-4D1D-864F-CBF93C6826BE", true, mutex) == ERROR_ALREADY_EXISTS) {
        // The running one comes to the front.
        platform::sendAppMessage({platform::kSupportToolActivateMessage, 0, 0}, nullptr, 2000,
                                 platform::kSupportToolPipeName);
        return 0;
    }
    QApplication app(argc, argv);
    // The inner block ends the window and its listener before the mutex is released, so a
    // successor finds the socket name given up.
    int rc = 0;
    {
        // The window speaks the system's language when the design application's library for it is there.
        const LanguageLibraryTexts texts(platform::programFolder() / languageLibraryFor(systemLanguageId()));
        // The dialog keeps the pointer to texts, which therefore has to be declared first and
        // destroyed last.
        CKBXTechSupportDlg dialog(nullptr, &texts);
        platform::AppMessageListener listener;
        // Declared after listener so that it is destroyed before it and never watches a closed
        // descriptor.
        std::unique_ptr<QSocketNotifier> notifier;
        // If listening fails the window still works; a later start then just cannot bring it to
        // the front.
        if (listener.listen(platform::kSupportToolPipeName) == ERROR_SUCCESS) {
            notifier = std::make_unique<QSocketNotifier>(listener.descriptor(), QSocketNotifier::Read);
            // The captured references stay valid because the notifier dies before the listener and
            // the dialog it uses.
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &dialog, [&] {
                // The handler's result is the answer to the sender: 1 for an activation, 0 for a
                // message it does not know.
                listener.serveWaiting([&dialog](const platform::AppMessage& m) -> std::int64_t {
                    if (m.name != platform::kSupportToolActivateMessage)
                        return 0;
                    // A minimised window is shown as it is, not restored.
                    dialog.show();
                    dialog.raise();
                    dialog.activateWindow();
                    return 1;
                });
            });
        }
        // exec gives 0 or 1 for a rejected or accepted dialog, and both become exit code 0; a
        // negative result becomes 1.
        rc = dialog.exec() >= 0 ? 0 : 1;
    }
    platform::releaseMutex(mutex);
    return rc;
}
