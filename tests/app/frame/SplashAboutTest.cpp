// The splash window and the about box, from the language library.

#include "FrameTestSupport.h"

#include "Models/Common/win/KbxFileManager.h"
#include "app/frame/CAboutDlg.h"
#include "app/frame/CSplashWnd.h"
#include "app/frame/LanguageLibrary.h"
#include "platform/process/Process.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include "TempRoot.h"

// Checks the splash window and the about box against language libraries loaded from the build
// folder. A test loads a library into a local object, installs its address with setResourceLibrary
// and only then builds the window, because the picture and the texts come from it. The pointer is
// set to null or back to the earlier library before the local object ends. The version test also
// runs the built program and compares its output with the label in the box.
TEST(Splash, CentredOnThePrimaryScreenAboveOthersUntilItsTimer) {
    LanguageLibrary english;
    ASSERT_EQ(english.load(kbxtest::builtBinFolder() / "libKbxAppENU.so"), ERROR_SUCCESS);
    setResourceLibrary(&english);
    {
        CSplashWnd splash;
        splash.ShowSplash();
        ASSERT_FALSE(splash.SplashImage().isNull());
        EXPECT_TRUE(splash.isVisible());
        EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(splash.testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_FALSE(splash.testAttribute(Qt::WA_QuitOnClose)) << "it never keeps the program running";
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_EQ(splash.geometry().center(), screen.center()) << "within a pixel of rounding";
        // Calling the timer handler directly spares the test the real wait.
        splash.OnTimer(1);
        EXPECT_FALSE(splash.isVisible());
    }
    {
        // A click ends it before its two seconds.
        CSplashWnd splash;
        splash.ShowSplash();
        ASSERT_TRUE(splash.isVisible());
        QTest::mouseClick(&splash, Qt::LeftButton);
        EXPECT_FALSE(splash.isVisible());
    }
    {
        // Without its picture no window appears.
        setResourceLibrary(nullptr);
        // Clearing the library just before also keeps the global pointer from outliving the local
        // library at the end of the test.
        CSplashWnd splash;
        splash.ShowSplash();
        EXPECT_FALSE(splash.isVisible());
    }
}

TEST(AboutBox, TextsOfTheLanguageLibrary) {
    LanguageLibrary chinese;
    ASSERT_EQ(chinese.load(kbxtest::builtBinFolder() / "libKbxAppCNY.so"), ERROR_SUCCESS);
    setResourceLibrary(&chinese);
    CAboutDlg about;
    EXPECT_EQ(about.objectName(), QStringLiteral("1999"));
    EXPECT_EQ(about.windowTitle().toStdU16String(), u"关于 Kabrix Didovav");
    // findChild matches the object name and gives null when no child fits, so the pointer is
    // asserted before its text is read.
    auto* version = about.findChild<QLabel*>(QStringLiteral("19992"));
    ASSERT_NE(version, nullptr);
    // The one version of the program, as --version prints it.
    EXPECT_EQ(version->text().toStdU16String(), u"版本 " + getProductVersion());
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("1"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text().toStdU16String(), u"确定");
    setResourceLibrary(nullptr);
}

// One version text: what the program prints for --version is the version About shows, also when the
// product version is overridden.
TEST(AboutBox, VersionIsTheProgramsOwn) {
    kbxtest::TempRoot root;
    const LanguageLibrary* before = resourceLibrary();
    LanguageLibrary english;
    ASSERT_EQ(english.load(kbxtest::builtBinFolder() / "libKbxAppENU.so"), ERROR_SUCCESS);
    setResourceLibrary(&english);
    // The null pass leaves the variable untouched, the second sets it. The cast is needed because
    // a braced list must have one element type, and a bare nullptr would not match the string.
    for (const char* over : {static_cast<const char*>(nullptr), "7.8.9"}) {
        if (over)
            ::setenv("KBX_PRODUCT_VERSION", over, 1);
        platform::ProcessStart how;
        how.program = kbxtest::builtBinFolder() / "KbxApp";
        how.searchPath = false;
        how.arguments = {"--version"};
        how.output = platform::StandardStream::toFile(root.path() / "version.out");
        platform::Process program;
        ASSERT_EQ(platform::Process::start(how, program), ERROR_SUCCESS);
        ASSERT_EQ(program.wait(10000), WAIT_OBJECT_0);
        // The output file is read only after the wait has seen the program end, so it holds the
        // complete line.
        const auto out = kbxtest::readFileBytes(root.path() / "version.out");
        const std::string printed(out.begin(), out.end());
        CAboutDlg about;
        auto* version = about.findChild<QLabel*>(QStringLiteral("19992"));
        ASSERT_NE(version, nullptr);
        // mid(8) cuts the eight characters of "Version ", which is why the English library is
        // loaded: "Version 7.8.9" gives "7.8.9", and the program must have printed "KbxApp 7.8.9"
        // and a line end.
        EXPECT_EQ(printed, "KbxApp " + version->text().mid(8).toStdString() + "\n")
            << "About says " << version->text().toStdString();
        EXPECT_EQ(version->text().toStdU16String(), u"Version " + getProductVersion());
        if (over)
            ::unsetenv("KBX_PRODUCT_VERSION");
    }
    setResourceLibrary(before);
}
