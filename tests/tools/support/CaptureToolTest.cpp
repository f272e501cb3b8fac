// The capture tool on a real X server (Xvfb) against a window of another program: Ctrl+C typed into the
// topmost window copies its selection and hands it over once; an empty selection copies nothing and hands
// nothing over; a double click cancels the capture its first click armed.

#include "CCaptureTool.h"

#include "TempRoot.h"
#include "platform/desktop/DesktopWindows.h"
#include "platform/kernel/KernelObjects.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <memory>

// The session bus library keeps a buffer it reallocates when Qt asks it for a tray; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

class CaptureTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        ASSERT_FALSE(xvfb.isEmpty()) << "Xvfb is not installed";
        server = new QProcess;
        server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        ASSERT_TRUE(server->waitForStarted(5000));
        QByteArray number;
        // Until it names its display, or ends; the limit (by the clock, for a loaded machine) guards a hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!number.contains('\n') && server->state() != QProcess::NotRunning &&
               std::chrono::steady_clock::now() < end) {
            server->waitForReadyRead(1000);
            number += server->readAllStandardOutput();
        }
        ASSERT_TRUE(number.contains('\n')) << "Xvfb gave no display";
        display = ":" + number.trimmed().toStdString();
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "capture_tool_tests";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
        if (server) {
            server->kill();
            server->waitForFinished(2000);
            delete server;
            server = nullptr;
        }
    }
    void TearDown() override {
        if (target) {
            target->kill();
            target->waitForFinished(2000);
        }
    }

    // The other program's window, shown and focused.
    void startTarget(const QStringList& arguments) {
        target = std::make_unique<QProcess>();
        target->setProgram(
            QString::fromStdString((kbxtest::builtBinFolder() / "capture_target_helper").string()));
        target->setArguments(arguments);
        target->start();
        ASSERT_TRUE(target->waitForStarted(5000));
        ASSERT_TRUE(target->waitForReadyRead(10000));
        ASSERT_TRUE(target->readAllStandardOutput().contains("ready"));
    }

    static void spin(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    }

    kbxtest::TempRoot root;
    std::unique_ptr<QProcess> target;
    int handedOver = 0;
    static inline QProcess* server = nullptr;
    static inline QApplication* app = nullptr;
    static inline std::string display;
};

TEST_F(CaptureTool, CopiesTheSelectionOfTheTopmostWindowAndHandsItOverOnce) {
    startTarget({});
    CCaptureTool tool(captureTextsFor(1033), platform::Desktop::open(), [this] { ++handedOver; });
    const auto windows = platform::Desktop::open()->topLevelWindows();
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.front().title, u"Capture Target") << "the other program's window is on top";
    EXPECT_TRUE(tool.Capture());
    EXPECT_EQ(platform::Desktop::open()->clipboardText(std::chrono::seconds(2)), u"Order 0042, fragile");
    EXPECT_EQ(handedOver, 1);
    EXPECT_FALSE(tool.copied()) << "cleared once the design application was told";
}

TEST_F(CaptureTool, AnEmptySelectionCopiesNothingAndHandsNothingOver) {
    startTarget({QStringLiteral("--empty")});
    CCaptureTool tool(captureTextsFor(1033), platform::Desktop::open(), [this] { ++handedOver; });
    tool.OnLeftClick(); // empties the clipboard first
    EXPECT_FALSE(tool.Capture());
    EXPECT_TRUE(platform::Desktop::open()->clipboardText(std::chrono::milliseconds(500)).empty());
    EXPECT_EQ(handedOver, 0);
}

TEST_F(CaptureTool, ADoubleClickCancelsTheCaptureOfItsFirstClick) {
    startTarget({});
    CCaptureTool tool(captureTextsFor(1033), platform::Desktop::open(), [this] { ++handedOver; });
    tool.OnLeftClick();
    tool.OnDoubleClick();
    spin(QApplication::doubleClickInterval() + 300);
    EXPECT_EQ(handedOver, 0);
    EXPECT_TRUE(platform::Desktop::open()->clipboardText(std::chrono::milliseconds(500)).empty())
        << "the click emptied the clipboard, no more";

    tool.OnCopyCommand(); // the menu's command is a single click
    spin(QApplication::doubleClickInterval() + 1500);
    EXPECT_EQ(handedOver, 1);
}

// Its icon is the program's own (103) on the window and on the tray, whatever icons the desktop's theme has;
// where no tray takes it, the window that stands in for the tray stays up after a capture.
TEST_F(CaptureTool, ShowsItsOwnIconAndStaysUpAfterACapture) {
    startTarget({});
    CCaptureTool tool(captureTextsFor(1033), platform::Desktop::open(), [this] { ++handedOver; });
    const QImage own = CCaptureTool::OwnIcon().pixmap(32).toImage();
    ASSERT_FALSE(own.isNull()) << "the program carries no icon 103";
    EXPECT_EQ(tool.windowIcon().pixmap(32).toImage(), own);
    if (tool.trayShown()) {
        EXPECT_EQ(tool.trayIcon().pixmap(32).toImage(), own);
        return;
    }
    tool.show();
    spin(100);
    EXPECT_TRUE(tool.Capture());
    EXPECT_EQ(handedOver, 1);
    spin(100);
    EXPECT_TRUE(tool.isVisible()) << "the window went away after the capture";
}

// A later start of the program brings the running copy back and ends: one copy runs.
TEST_F(CaptureTool, ALaterStartBringsTheRunningCopyBack) {
    CCaptureTool tool(captureTextsFor(1033), platform::Desktop::open(), [this] { ++handedOver; });
    platform::KernelHandle running; // the running copy's hold, as the program takes it
    ASSERT_EQ(platform::createMutex(u"EA20CBBC-3A56-42A3-9903-3AE5BFD208BB", true, running), ERROR_SUCCESS);
    tool.ComeBackOnLaterStarts();
    ASSERT_FALSE(tool.isVisible());

    QProcess later;
    later.start(QString::fromStdString((kbxtest::builtBinFolder() / "KbxCap").string()), {});
    ASSERT_TRUE(later.waitForFinished(30000)) << "the later start did not end";
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    QElapsedTimer waited;
    waited.start();
    while (!tool.isVisible() && waited.elapsed() < 10000)
        spin(20);
    if (!tool.trayShown()) {
        EXPECT_TRUE(tool.isVisible()) << "the running copy did not come back";
    }
    platform::releaseMutex(running);
}

} // namespace
