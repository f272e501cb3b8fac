// KbxCap: the copy-text capture tool (tray icon; a click copies the selection of the topmost window of
// another program into the design application's label).

#include "CCaptureTool.h"
#include "CImDbDlg.h"
#include "CopyTextHandOver.h"
#include "LanguageLibraryTexts.h"

#include "applog/Kbx6log.h"
#include "platform/desktop/DesktopWindows.h"
#include "platform/kernel/KernelObjects.h"
#include "platform/module/Module.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kCtsCategory = 9;

// line is the caller's __LINE__, passed in because the macro used here would give this helper's
// own line. An empty extra is handed on as null.
void error(const char16_t* message, const std::u16string& extra, int line, unsigned code) {
    KbxOutputLog_ERR_RegCheck(kCtsCategory, message, extra.empty() ? nullptr : extra.c_str(), "KabrixCapture",
                              line, code, 1, 0, 1);
}

} // namespace

int main(int argc, char** argv) {
    // Both options are answered before the mutex and QApplication, so they work without a display
    // and while another copy runs.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("KbxCap %s\n", KBX_PROJECT_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(
            "Usage: KbxCap\n       KbxCap --help | --version\n\nA tray icon: a click copies the selected "
            "text of the topmost window of another\nprogram (Ctrl+C typed into it) into the label of the "
            "design application.\nRight click for its menu. X11 desktops only.\n",
            stdout);
        return 0;
    }
    KbxOutputLog_CTS_INFO(u"Copy Text to KXC:Start", 0);
    platform::KernelHandle mutex;
    // The mutex is kept until the program ends; its existence is how a later start learns that a
    // copy is running.
    const DWORD made = platform::createMutex(u"EA20CBBC-3A56-42A3-9903-3AE5BFD208BB", true, mutex);
    if (made == ERROR_ALREADY_EXISTS) {
        // One copy a user: the running one comes back instead of a second.
        platform::releaseMutex(mutex);
        // A copy that cannot be woken is logged, yet the exit code is still 0; only the other
        // mutex failures give -1.
        if (CCaptureTool::WakeFirstCopy())
            return 0;
        error(u"[9000] Failed to Create Mutex Object", {}, __LINE__, made);
        return 0;
    }
    if (made != ERROR_SUCCESS) {
        error(u"[9000] Failed to Create Mutex Object", {}, __LINE__, made);
        return -1;
    }
    QApplication app(argc, argv);
    // The tool can live in the tray with no window open, so closing a window must not end the
    // event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    const unsigned language = systemLanguageId();
    const std::filesystem::path library = platform::programFolder() / languageLibraryFor(language);
    std::error_code ec;
    // Checked after QApplication exists, because the message box needs it. The message cannot come
    // from the missing library, so missingFilesText supplies it for the language id.
    if (!std::filesystem::is_regular_file(library, ec)) {
        QMessageBox::critical(nullptr, QStringLiteral("Copy Text to Kabrix Didovav"),
                              QString::fromStdU16String(missingFilesText(language)));
        error(u"[9001] Localize DLL does not exist ",
              u"DLL Name = " + QString::fromStdString(library.string()).toStdU16String(), __LINE__,
              ERROR_FILE_NOT_FOUND);
        platform::releaseMutex(mutex);
        return -1;
    }
    // The inner block destroys the tool before the mutex is released, so a new copy cannot take
    // over while this one's tool still exists.
    int rc = 0;
    {
        const LanguageLibraryTexts libraryTexts(library);
        CaptureTexts texts = captureTextsFor(language);
        // Each built-in text is passed as its own fallback, so an id the library lacks leaves it
        // unchanged.
        texts.caption = libraryTexts.text(kStrCaptureCaption, texts.caption);
        texts.copy = libraryTexts.text(kStrCaptureCopy, texts.copy);
        texts.close = libraryTexts.text(kStrCaptureClose, texts.close);
        // The number of notices sent is dropped, so a failed hand-over is not reported from here.
        CCaptureTool tool(texts, platform::Desktop::open(),
                          [] { handOverCopiedText(designApplicationProgram()); });
        // Without a tray icon the user would have nothing to click, so the window itself is shown.
        if (!tool.trayShown())
            tool.show();
        tool.ComeBackOnLaterStarts();
        rc = QApplication::exec();
    }
    platform::releaseMutex(mutex);
    KbxOutputLog_CTS_INFO(u"Copy Text to KXC:End", 0);
    return rc;
}
