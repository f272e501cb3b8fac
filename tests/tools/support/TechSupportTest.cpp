// The technical-support dialog (offscreen): the Tech switch as it starts, the buttons, cancel and close;
// last, against a running KbxApp, the log switch reaching it and its log arriving in the support archive.

#include "CImDbDlg.h"
#include "CKBXTechSupportDlg.h"
#include "LanguageLibraryTexts.h"

#include "LayoutCheck.h"
#include "TempRoot.h"
#include "WhenModal.h"
#include "platform/appmessage/AppMessage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/process/Process.h"
#include "platform/registry/Registry.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::optional<DWORD> tech() {
    platform::RegistryKey key;
    DWORD v = 0;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, u"SOFTWARE\\DNL\\KXC", key) !=
            ERROR_SUCCESS ||
        key.queryDword(u"Tech", v) != ERROR_SUCCESS)
        return std::nullopt;
    return v;
}

void setTech(DWORD v) {
    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::LocalMachine, u"SOFTWARE\\DNL\\KXC", key),
              ERROR_SUCCESS);
    ASSERT_EQ(key.setDword(u"Tech", v), ERROR_SUCCESS);
}

QPushButton* button(QWidget* dialog, int id) {
    return dialog->findChild<QPushButton*>(QString::number(id));
}

// A program of the build, offscreen.
platform::ProcessStart offscreenProgram(const char* name) {
    platform::ProcessStart how;
    how.program = kbxtest::builtBinFolder() / name;
    how.searchPath = false;
    how.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
    how.output = platform::StandardStream::null();
    how.error = platform::StandardStream::null();
    return how;
}

// Sends the message until the program of the pipe answers (90 s at most: a start under the sanitizers on a
// loaded machine is slow); its result, or none.
std::optional<std::int64_t> firstAnswer(const platform::AppMessage& message, const char16_t* pipe) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < end) {
        std::int64_t result = 0;
        if (platform::sendAppMessage(message, &result, 200, pipe) == ERROR_SUCCESS)
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

} // namespace

TEST(TechSupport, FirstStartSwitchesLoggingOnAndCloseSwitchesItOff) {
    kbxtest::TempRoot root;
    {
        CKBXTechSupportDlg dialog;
        EXPECT_EQ(dialog.statusLines(), QStringList({QStringLiteral("Debug logging is ENABLED.")}));
        EXPECT_EQ(tech(), 1u) << "the key was made with 0, then logging switched on";
        EXPECT_FALSE(button(&dialog, 1001)->isEnabled());
        EXPECT_TRUE(button(&dialog, 1002)->isEnabled());
        EXPECT_TRUE(button(&dialog, 1003)->isEnabled());
        button(&dialog, 1002)->click();
        EXPECT_EQ(tech(), 0u);
        EXPECT_TRUE(button(&dialog, 1001)->isEnabled());
        EXPECT_FALSE(button(&dialog, 1003)->isEnabled());
        button(&dialog, 1001)->click();
        EXPECT_EQ(tech(), 1u);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(tech(), 1u) << "Esc leaves Tech as it was";
    }
    setTech(5);
    CKBXTechSupportDlg dialog;
    EXPECT_EQ(dialog.statusLines(), QStringList({QStringLiteral("Debug logging was ENABLED.")}));
    EXPECT_EQ(tech(), 5u) << "5 counts as on and is left alone";
    // Cancelling the file dialog changes nothing.
    dialog.chooseArchive = [](QWidget*) { return QString(); };
    button(&dialog, 1003)->click();
    EXPECT_TRUE(dialog.loggingOn());
    EXPECT_EQ(tech(), 5u);
    EXPECT_EQ(dialog.statusLines().size(), 1);
    dialog.show();
    button(&dialog, 1004)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(tech(), 0u);
}

// A right click on the window offers the about entry, which shows the program's name and version.
TEST(TechSupport, TheWindowsMenuOpensTheAboutBox) {
    kbxtest::TempRoot root;
    CKBXTechSupportDlg dialog;
    dialog.setNotifyDelayMs(0);
    dialog.show();
    EXPECT_EQ(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
    QAction* about = nullptr;
    for (QAction* a : dialog.actions())
        if (a->objectName() == QStringLiteral("16"))
            about = a;
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), QStringLiteral("&About Technical Support for Kabrix Printer..."));
    EXPECT_FALSE(dialog.windowIcon().isNull()) << "the program's icon 128";
    QString title;
    QStringList texts;
    bool icon = false;
    kbxtest::whenModal([&](QWidget* box) {
        title = box->windowTitle();
        const auto* picture = box->findChild<QLabel*>(QStringLiteral("128"));
        icon = picture && !picture->pixmap().isNull();
        for (const QLabel* l : box->findChildren<QLabel*>())
            texts << l->text();
        if (auto* ok = box->findChild<QAbstractButton*>(QStringLiteral("1")))
            ok->click();
    });
    about->trigger();
    EXPECT_EQ(title, QStringLiteral("About Technical Support for Kabrix Printer"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Technical Support for Kabrix Printer, Version 1.0.2")))
        << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(icon) << "the about box shows icon 128";
    EXPECT_TRUE(dialog.isVisible()) << "the about box leaves the window open";
}

// Get Debug Log asks where to save the archive in the user's documents, made when missing (a Linux user may
// have no desktop folder, and the dialog would start in the program's working folder); cancelling it keeps
// logging on.
TEST(TechSupport, TheArchiveIsOfferedInTheUsersDocuments) {
    kbxtest::TempRoot root;
    const fs::path documents = platform::knownFolderPath(platform::KnownFolder::Documents);
    ASSERT_FALSE(fs::exists(documents));
    CKBXTechSupportDlg dialog;
    QString folder, name, filters;
    kbxtest::whenModal([&](QWidget* modal) {
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            folder = files->directory().absolutePath();
            name = files->selectedFiles().value(0);
            filters = files->nameFilters().join(u'|');
        }
        modal->close();
    });
    button(&dialog, 1003)->click();
    EXPECT_EQ(fs::path(folder.toStdString()), documents);
    EXPECT_EQ(fs::path(name.toStdString()), documents / "KBXTechSupport.zip");
    EXPECT_EQ(filters, QStringLiteral("Zip File (*.zip)"));
    EXPECT_TRUE(dialog.loggingOn());
}

TEST(TechSupport, TheSwitchAndTheArchiveWithARunningKbxApp) {
    kbxtest::TempRoot root;
    platform::Process app;
    ASSERT_EQ(platform::Process::start(offscreenProgram("KbxApp"), app), ERROR_SUCCESS);
    ASSERT_TRUE(firstAnswer({u"KbxApp.Activate", 0, 0}, platform::kAppMessagePipeName))
        << "KbxApp answers on the user's socket";

    CKBXTechSupportDlg dialog;
    dialog.setNotifyDelayMs(50);
    EXPECT_EQ(tech(), 1u);
    const fs::path archive = root.path() / "KBXTechSupport.zip";
    dialog.chooseArchive = [&](QWidget*) { return QString::fromStdString(archive.string()); };
    button(&dialog, 1003)->click();
    ASSERT_TRUE(dialog.waitCollected(60000));
    EXPECT_EQ(tech(), 0u);
    const QStringList lines = dialog.statusLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Compressing log files...")))
        << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Compressing log files is failed.")));
    EXPECT_TRUE(button(&dialog, 1001)->isEnabled());
    app.kill(SIGTERM);
    app.wait(10000);

    // KbxApp took the switch and logged it; its log went into the archive.
    const fs::path script = root.path() / "find.py";
    std::ofstream(script)
        << "import sys, zipfile\n"
           "z = zipfile.ZipFile(sys.argv[1])\n"
           "assert z.testzip() is None\n"
           "hits = [n for n in z.namelist() if 'Enable Output Log'.encode('utf-16-le') in z.read(n)]\n"
           "sys.exit(0 if hits and all(n.startswith('Logs\\\\') for n in z.namelist()) else 3)\n";
    platform::ProcessStart py;
    py.program = "python3";
    py.arguments = {script.string(), archive.string()};
    platform::Process check;
    ASSERT_EQ(platform::Process::start(py, check), ERROR_SUCCESS);
    ASSERT_EQ(check.wait(20000), WAIT_OBJECT_0);
    EXPECT_EQ(check.exitCode(), 0u) << "the archive holds KbxApp's log with the switch";
}

// A second start hands over to the first, which comes to the front, and ends at once.
TEST(TechSupport, ASecondStartBringsTheFirstForwardAndEnds) {
    kbxtest::TempRoot root;
    const platform::ProcessStart how = offscreenProgram("KbxLog");
    platform::Process first;
    ASSERT_EQ(platform::Process::start(how, first), ERROR_SUCCESS);
    EXPECT_EQ(firstAnswer({platform::kSupportToolActivateMessage, 0, 0}, platform::kSupportToolPipeName), 1)
        << "the first start answers on its socket: its window came forward";

    platform::Process second;
    ASSERT_EQ(platform::Process::start(how, second), ERROR_SUCCESS);
    EXPECT_EQ(second.wait(10000), ERROR_SUCCESS);
    EXPECT_EQ(second.exitCode(), 0u);
    EXPECT_TRUE(first.running()) << "the first one stays";
    first.kill(SIGTERM);
    first.wait(10000);
}

// In every language library of the suite the window's captions and its status line are the library's own.
TEST(TechSupport, EveryLanguageLibraryGivesTheWindowItsTexts) {
    kbxtest::TempRoot root;
    const auto shown = [](const CKBXTechSupportDlg& dialog) {
        QStringList texts{dialog.windowTitle()};
        for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            texts << b->text();
        for (const QGroupBox* g : dialog.findChildren<QGroupBox*>())
            texts << g->title();
        return texts + dialog.statusLines();
    };
    QStringList english;
    {
        CKBXTechSupportDlg dialog;
        english = shown(dialog);
    }
    ASSERT_EQ(english.size(), 8);
    for (unsigned language : {1041u, 1031u, 1036u, 1040u, 1043u, 3082u, 2070u, 2052u, 1045u, 1049u}) {
        const LanguageLibraryTexts texts(kbxtest::builtBinFolder() / languageLibraryFor(language));
        ASSERT_TRUE(texts.loaded()) << language;
        CKBXTechSupportDlg dialog(nullptr, &texts);
        for (const QString& text : shown(dialog))
            EXPECT_FALSE(english.contains(text))
                << "language " << language << ": \"" << text.toStdString() << "\"";
    }
}

// The window in every language, at the default font and at 125 % (ctest runs it again under Qt's own
// scaling): every caption whole; the status list scrolls sideways as a list box does.
TEST(TechSupport, EveryLanguageShowsItsTextsWhole) {
    kbxtest::TempRoot root;
    kbxtest::LayoutRules rules;
    rules.scrollsSideways = [](const QWidget*) { return true; };
    const QFont standard = QApplication::font();
    for (const int dpi : {96, 120}) {
        QFont font = standard;
        font.setPointSizeF(standard.pointSizeF() * dpi / 96);
        QApplication::setFont(font);
        for (unsigned language :
             {1033u, 1041u, 1031u, 1036u, 1040u, 1043u, 3082u, 2070u, 2052u, 1045u, 1049u}) {
            const LanguageLibraryTexts texts(kbxtest::builtBinFolder() / languageLibraryFor(language));
            ASSERT_TRUE(texts.loaded()) << language;
            CKBXTechSupportDlg dialog(nullptr, &texts);
            dialog.show();
            QApplication::processEvents();
            for (const std::string& line : kbxtest::cutTexts(&dialog, rules))
                ADD_FAILURE() << dpi << " dpi, language " << language << ": " << line;
        }
    }
    QApplication::setFont(standard);
}
