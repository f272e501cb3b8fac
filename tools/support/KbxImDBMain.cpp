// KbxImDB: the design application's Office add-ins switched on and off (there are none on Linux: a Linux
// install registers no add-in package, so the boxes stay as they are).

#include "CImDbDlg.h"
#include "LanguageLibraryTexts.h"

#include "platform/kernel/KernelObjects.h"
#include "platform/module/Module.h"

#include <QApplication>

#include <QMessageBox>
#include <QScreen>
#include <cstdio>
#include <cstring>

#include <filesystem>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("KbxImDB %s\n", KBX_PROJECT_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs("Usage: KbxImDB\n       KbxImDB --help | --version\n\nSwitches the Office add-ins of the "
                   "label design application (a Linux install\nhas none).\n",
                   stdout);
        return 0;
    }
    platform::KernelHandle mutex;
    // A second start ends silently with 0 and does not raise the first window. Other mutex
    // failures do not stop the program.
    if (platform::createMutex(u"181E72E7-38FB-43DA-AC8E-D491A2A54089", true, mutex) == ERROR_ALREADY_EXISTS)
        return 0;
    QApplication app(argc, argv);
    const unsigned language = systemLanguageId();
    std::error_code ec;
    // A missing library ends the program here, so the dialog is not opened with fallback texts
    // alone. The check follows QApplication because the message box needs it.
    if (!std::filesystem::is_regular_file(platform::programFolder() / languageLibraryFor(language), ec)) {
        QMessageBox::critical(nullptr, QStringLiteral("Import DB to Kabrix Didovav"),
                              QString::fromStdU16String(missingFilesText(language)));
        platform::releaseMutex(mutex);
        return -1;
    }
    // Declared before the dialog, so it outlives the dialog that is given its address.
    const LanguageLibraryTexts texts(platform::programFolder() / languageLibraryFor(language));
    CImDbDlg dialog(&texts);
    // The size has to be settled first, since placeNearCorner keeps it and places the window by
    // it.
    dialog.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        dialog.placeNearCorner(screen->geometry());
    // The result is not used: the program returns 0 however the dialog was closed.
    dialog.exec();
    platform::releaseMutex(mutex);
    return 0;
}
