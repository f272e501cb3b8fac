// The splash window and the about box, from the language library.

#include "FrameTestSupport.h"

#include "app/frame/CAboutDlg.h"
#include "app/frame/CSplashWnd.h"
#include "app/frame/LanguageLibrary.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include "TempRoot.h"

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
        splash.OnTimer(1);
        EXPECT_FALSE(splash.isVisible());
    }
    {
        // Without its picture no window appears.
        setResourceLibrary(nullptr);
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
    auto* version = about.findChild<QLabel*>(QStringLiteral("19992"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text().toStdU16String(), u"版本 1.4.0");
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("1"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text().toStdU16String(), u"确定");
    setResourceLibrary(nullptr);
}
