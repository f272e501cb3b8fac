// The utility's road to the printer, end to end: the utility's entry point and core, the SDK client
// library, the SDK service and the printer emulator.

#include "UtilityOnService.h"

#include "utility/printer/DlgCommunication.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/PrinterUtilityApp.h"
#include "utility/printer/PrinterUtilityDlg.h"
#include "utility/printer/UtlResources.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/System/SysInfo.h"

#include "platform/paths/KnownFolders.h"

#include "platform/process/Process.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "platform/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

const Bytes kSelectEscPos = {0x16, 0x1B, 0x43, 0x4D, 0x44, 0x53, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00};
const Bytes kCommandSystemQuery = {0x16, 0x1B, 0x43, 0x4D, 0x44, 0x53, 0x01, 0x00, 0x00, 0x00, 0x00};
const Bytes kStatusBackOn = {0x1D, 0x61, 0x37};

// Only the last byte of the command carries the system number, so selectSystem(2) is kSelectEscPos
// with its final 0x00 turned into 0x02.
Bytes selectSystem(std::uint8_t s) {
    Bytes b = kSelectEscPos;
    b.back() = s;
    return b;
}

// What a test does with the window between its start and its close.
std::function<void(CPrinterUtilityDlg&)> whileOpen;
// Stays -1 when no window was started, 0 when its initialisation failed and 1 when it succeeded;
// SetUp resets it for each test.
int initialised = -1;

// Takes the place of the window's normal run inside DlgPrinterUtility, so whileOpen executes on
// the test's thread and that call returns only after the window has closed. When initialisation
// fails, whileOpen is skipped and 0 is returned, so a test must check initialised as well as the
// return value.
int inspectAndClose(CPrinterUtilityDlg& dialog) {
    initialised = dialog.OnInitDialog() ? 1 : 0;
    if (!initialised)
        return 0;
    if (whileOpen)
        whileOpen(dialog);
    dialog.close();
    return dialog.result();
}

class UtilityOnServiceTest : public ::testing::Test {
protected:
    // The printer's command system is fixed while the fixture is constructed, before SetUp, so a
    // test that needs another one derives a fixture, as PrinterInSystem2 does.
    explicit UtilityOnServiceTest(int commandSystem = 0) : env_(commandSystem) {}
    void SetUp() override {
        ASSERT_EQ(env_.failure(), "");
        SetUsesOwnMessageBoxes(false);
        // Records each text and answers 1 at once, so a message box cannot block a test and its
        // wording can be checked afterwards.
        SetMessageBoxPresenter([this](void*, std::u16string_view text, UINT) {
            shown_.emplace_back(text);
            return 1;
        });
        SetUtilityWindowRunner(&inspectAndClose);
        initialised = -1;
        whileOpen = nullptr;
    }
    // The presenter captures this fixture, so it has to be withdrawn before the fixture is
    // destroyed.
    void TearDown() override {
        SetUtilityWindowRunner(nullptr);
        SetMessageBoxPresenter(nullptr);
        whileOpen = nullptr;
    }
    // The text string id of the resource library shows, as the message box shows it.
    static std::u16string messageText(DWORD code) { return MyMessageText(code); }

    UtilityOnService env_;
    std::vector<std::u16string> shown_;
};

class PrinterInSystem2 : public UtilityOnServiceTest {
protected:
    PrinterInSystem2() : UtilityOnServiceTest(2) {}
};

TEST_F(PrinterInSystem2, TheWindowSwitchesToEscPosAndBackAtClose) {
    int whileOpenSystem = -1;
    std::size_t openedAt = 0;
    whileOpen = [&](CPrinterUtilityDlg& dialog) {
        // Waits for 12 + 3 = 15 bytes. The count covers everything received, so other bytes sent
        // ahead of the switch can satisfy it early; the pause after it lets the remainder arrive
        // before openedAt is taken.
        EXPECT_TRUE(env_.env().waitForBytes(kSelectEscPos.size() + kStatusBackOn.size()));
        std::this_thread::sleep_for(100ms);
        whileOpenSystem = env_.env().commandSystem();
        openedAt = env_.env().received().size();
        EXPECT_EQ(dialog.mainApp->savedCmdSystem, 2);
        EXPECT_EQ(dialog.mainApp->currentCmdSystem, 0);
    };
    const PrinterUtilityParam p = env_.param(env_.switchingModel());
    EXPECT_EQ(DlgPrinterUtility(&p), 0);
    // When initialisation fails, the first message the utility showed is printed as the reason.
    EXPECT_EQ(initialised, 1) << (shown_.empty() ? std::string() : platform::utf16ToUtf8(shown_.front()));
    const Bytes all = env_.env().received();
    // openedAt splits the stream into what was sent up to the inspection and what followed.
    // Joining the two commands before the search checks their order too, not just that both were
    // sent.
    Bytes start(all.begin(), all.begin() + std::ptrdiff_t(openedAt));
    Bytes expected = kSelectEscPos;
    expected.insert(expected.end(), kStatusBackOn.begin(), kStatusBackOn.end());
    EXPECT_TRUE(contains(start, expected)) << "ESC/POS, then automatic status back";
    EXPECT_EQ(whileOpenSystem, 0) << "the printer ran ESC/POS while the window was open";
    // 12 is the length of one select command, the least that closing must add.
    ASSERT_TRUE(env_.env().waitForBytes(openedAt + 12));
    EXPECT_TRUE(contains(env_.receivedSince(openedAt), selectSystem(2))) << "the saved system at close";
    EXPECT_EQ(env_.env().commandSystem(), 2);
}

TEST_F(UtilityOnServiceTest, APrinterInEscPosGetsNoSwitchAndAModelWithoutSwitchingNoQuery) {
    struct Row {
        bool switching;
        bool queried;
    } rows[] = {{true, true}, {false, false}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Both rows use the same printer and its record keeps growing, so each row looks only at
        // the bytes after its own starting point.
        const std::size_t before = env_.env().received().size();
        const PrinterUtilityParam p = env_.param(rows[i].switching ? env_.switchingModel() : env_.model());
        EXPECT_EQ(DlgPrinterUtility(&p), 0) << "row " << i;
        EXPECT_EQ(initialised, 1) << "row " << i;
        // There is nothing to wait for when no bytes are expected, so a fixed pause gives unwanted
        // ones time to show up.
        std::this_thread::sleep_for(200ms);
        const Bytes sent = env_.receivedSince(before);
        // These six bytes begin both the query and the select command. Together with the next
        // check, a match in the first row can only be the query, while no match in the second row
        // rules out both.
        EXPECT_EQ(contains(sent, {0x16, 0x1B, 0x43, 0x4D, 0x44, 0x53}), rows[i].queried) << "row " << i;
        EXPECT_FALSE(contains(sent, kSelectEscPos)) << "row " << i << ": system 0 is not switched";
        EXPECT_FALSE(contains(sent, kStatusBackOn)) << "row " << i << ": nor is status back sent again";
    }
}

TEST_F(UtilityOnServiceTest, DisplayModeSendsNothingAndShowsTwoPages) {
    const std::size_t before = env_.env().received().size();
    whileOpen = [&](CPrinterUtilityDlg& dialog) {
        EXPECT_TRUE(dialog.windowTitle().startsWith(QStringLiteral("Display Setting Utility")))
            << dialog.windowTitle().toStdString();
        // A failed ASSERT leaves only this lambda; the window is still closed and the checks after
        // DlgPrinterUtility still run.
        ASSERT_NE(dialog.tabStrip(), nullptr);
        EXPECT_EQ(dialog.tabStrip()->Get_ItemCount(), 2);
        EXPECT_EQ(dialog.tabStrip()->itemCaption(0), QStringLiteral("Display Information"));
        EXPECT_EQ(dialog.currentPage(), 0) << "start page 4 is not shown in display mode";
    };
    // The arguments 1 and 4 ask for display mode and start page 4.
    const PrinterUtilityParam p = env_.param(env_.switchingModel(), 1, 4);
    EXPECT_EQ(DlgPrinterUtility(&p), 0);
    EXPECT_EQ(initialised, 1);
    std::this_thread::sleep_for(200ms);
    const Bytes sent = env_.receivedSince(before);
    // The window does not switch the printer in display mode; the Information sheet's reads of the identity
    // group ask for the command system before they go out, as every device operation does.
    EXPECT_FALSE(contains(sent, kSelectEscPos));
    EXPECT_FALSE(contains(sent, kStatusBackOn));
}

TEST_F(UtilityOnServiceTest, PrinterModeTitleStatusAndSecondCallForTheSamePrinter) {
    whileOpen = [&](CPrinterUtilityDlg& dialog) {
        EXPECT_TRUE(
            dialog.windowTitle().startsWith(QStringLiteral("Printer Setting Utility Ver.1.0.0 [Utility VQ]")))
            << dialog.windowTitle().toStdString();
        EXPECT_EQ(dialog.tabStrip()->Get_ItemCount(), 7);
        // With automatic status on (as the Information page's forced answer sends it), the printer's cover
        // opens: the status reaches the Information page.
        const std::uint8_t on[3] = {0x1D, 0x61, 0xFF};
        ASSERT_EQ(dialog.mainApp->devInterface->WriteCmd(on, 3), 0);
        env_.env().setAutomaticStatus({0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0});
        QElapsedTimer t;
        t.start();
        // The history can still be empty before the first status arrives, so that is tested before
        // back() is read.
        auto coverOpen = [&] {
            const auto& h = dialog.mainApp->profile.history();
            return !h.empty() && (h.back().status & 0x80u);
        };
        // qWait keeps the event loop turning while it waits, so events queued for the window are
        // handled; a plain sleep would hold them up.
        while (t.elapsed() < 5000 && !coverOpen())
            QTest::qWait(10);
        ASSERT_FALSE(dialog.mainApp->profile.history().empty());
        EXPECT_EQ(dialog.mainApp->profile.history().back().status & 0x80u, 0x80u);
        EXPECT_EQ(dialog.mainApp->devInterface->IsEnablePrintState(), 111) << "a cover open blocks printing";

        // A second call while the window is open opens none.
        int nested = -1;
        const PrinterUtilityParam p2 = env_.param(env_.model());
        auto saved = whileOpen;
        whileOpen = [&](CPrinterUtilityDlg&) { nested = 1; };
        // The call returns 0 just as a successful first call does, so only nested, which a second
        // run of the window would set to 1, tells the two apart.
        EXPECT_EQ(DlgPrinterUtility(&p2), 0);
        EXPECT_EQ(nested, -1) << "no second window";
        whileOpen = saved;
    };
    const PrinterUtilityParam p = env_.param(env_.model());
    EXPECT_EQ(DlgPrinterUtility(&p), 0);
    EXPECT_EQ(initialised, 1);
}

TEST_F(UtilityOnServiceTest, AStoppedPrinterReadsOfflineWithinTwoSecondsAndNotOnlineAfterIt) {
    whileOpen = [&](CPrinterUtilityDlg& dialog) {
        CDevInterface& dev = *dialog.mainApp->devInterface;
        QElapsedTimer t;
        t.start();
        // The printer must be seen online first; otherwise a state of 0 after the stop could
        // merely be the starting state.
        while (t.elapsed() < 3000 && dev.connectionState() != 1)
            QTest::qWait(10);
        ASSERT_EQ(dev.connectionState(), 1) << "the window shows the printer online";
        env_.env().stopPrinter();
        t.restart();
        // The loop allows 5 seconds although the limit is 2, so a late change is reported as too
        // slow and not as one that never came.
        while (t.elapsed() < 5000 && dev.connectionState() != 0)
            QTest::qWait(10);
        EXPECT_EQ(dev.connectionState(), 0);
        EXPECT_LT(t.elapsed(), 2000) << "offline within two seconds";
        // Over the service's next cycles the window hears nothing online.
        t.restart();
        // Checks about every 50 ms, so a brief return to online is likely to be caught, which a
        // single check at the end would miss.
        while (t.elapsed() < 2500) {
            QTest::qWait(50);
            ASSERT_EQ(dev.connectionState(), 0) << "after " << t.elapsed() << " ms";
        }
    };
    const PrinterUtilityParam p = env_.param(env_.model());
    DlgPrinterUtility(&p);
}

TEST_F(UtilityOnServiceTest, BadBlocksAndAMissingResourceLibrary) {
    // A null block, a block without a model definition and an empty printer name are all refused
    // with 105.
    EXPECT_EQ(DlgPrinterUtility(nullptr), 105);
    PrinterUtilityParam p = env_.param(env_.model());
    p.modelDefinition = nullptr;
    EXPECT_EQ(DlgPrinterUtility(&p), 105);
    p = env_.param(env_.model());
    p.printerName[0] = 0;
    EXPECT_EQ(DlgPrinterUtility(&p), 105);

    const auto res = platform::toNativePath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3") /
                     platform::moduleFileName("KbxVqRes2");
    std::filesystem::remove(res);
    // Comes after the removal, so that a folder remembered from earlier does not hide the change.
    ResetDriverFolderCache();
    // The build's own driver folder holds the library too: this machine's driver install is the only place.
    UseSuiteDriverModules(false);
    p = env_.param(env_.model());
    EXPECT_EQ(DlgPrinterUtility(&p), 108);
    // The setting is global, so it is put back at once for the tests that follow.
    UseSuiteDriverModules(true);
    // Nothing resets initialised within the test, so this covers all four refused calls above.
    EXPECT_EQ(initialised, -1) << "no window";
}

TEST_F(UtilityOnServiceTest, TheSpoolBufferReachesThePrinterAsOneWrite) {
    CMainApp app;
    // Init is called directly, so this test reaches the device interface without opening a window.
    ASSERT_EQ(app.Init(env_.param(env_.model())), 0);
    CDevInterface& dev = *app.devInterface;
    const std::size_t before = env_.env().received().size();
    dev.StartSpool();
    EXPECT_EQ(dev.SpoolPrintText(u"Keycode: 01"), 0);
    EXPECT_EQ(dev.SpoolLineFeed(1), 0);
    const std::uint8_t image[4] = {0xF0, 0x0F, 0xAA, 0x55};
    // Two bytes per row times two rows gives the 4 image bytes.
    EXPECT_EQ(dev.SpoolRasterImg(2, 2, image, 4), 0);
    // The argument is multiplied by 8 on its way to the printer: 25 becomes 200, the final 0xC8
    // below.
    EXPECT_EQ(dev.SpoolFeed(25), 0);
    EXPECT_EQ(dev.EndSpool(0), 0);
    // Hand decode: the text, LF, GS v 0 m=0 x=2 y=2 and its 4 bytes, ESC J 200.
    const Bytes expected = {'K',  'e',  'y',  'c',  'o',  'd',  'e',  ':',  ' ',
                            '0',  '1',  0x0A, 0x1D, 0x76, 0x30, 0x00, 0x02, 0x00,
                            0x02, 0x00, 0xF0, 0x0F, 0xAA, 0x55, 0x1B, 0x4A, 0xC8};
    ASSERT_TRUE(env_.env().waitForBytes(before + expected.size()));
    EXPECT_EQ(env_.receivedSince(before), expected);

    dev.StartSpool();
    EXPECT_EQ(dev.SpoolFeed(25), 0);
    // EndSpool takes the result of the build: 0 sends the buffer, while an error code is handed
    // back and nothing is sent.
    EXPECT_EQ(dev.EndSpool(105), 105) << "a failed build is dropped";
    std::this_thread::sleep_for(200ms);
    // Still measured from the first job's start, so the total stays at 27 bytes only if the second
    // job added none.
    EXPECT_EQ(env_.receivedSince(before).size(), expected.size());
}

TEST_F(UtilityOnServiceTest, TheFlashWriteWaitEndsWhenTheBitClears) {
    CMainApp app;
    ASSERT_EQ(app.Init(env_.param(env_.model())), 0);
    CDevInterface& dev = *app.devInterface;
    std::vector<std::uint32_t> seen;
    std::mutex seenLock;
    static std::function<void(std::uint32_t)> onStatus;
    // The callback may run on another thread than the test's, so access to seen goes through
    // seenLock.
    onStatus = [&](std::uint32_t s) {
        std::lock_guard g(seenLock);
        seen.push_back(s);
    };
    // The function pointer cannot capture anything, so the address of onStatus travels as the void
    // pointer and is cast back here.
    dev.SetNotifyWindow(&onStatus, [](void* fn, std::uint32_t s) {
        (*static_cast<std::function<void(std::uint32_t)>*>(fn))(s);
    });
    ASSERT_EQ(dev.SetCallBackStatusFunction(), 0);
    const std::uint8_t on[3] = {0x1D, 0x61, 0xFF};
    ASSERT_EQ(dev.WriteCmd(on, 3), 0);
    env_.env().setAutomaticStatus({0xC0, 0xD2, 0xD0, 0xD0, 0xD1, 0xD0, 0xD0, 0xD0}); // rewriting FLASH memory
    QElapsedTimer t;
    t.start();
    while (dev.flashWriteState() != 1 && t.elapsed() < 5000)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(dev.flashWriteState(), 1);
    // Wait_WritingEnd blocks the test's thread, so another thread has to clear the bit. The 300 ms
    // delay lets the wait begin while the state is still 1; only the fifth byte changes, from 0xD1
    // to 0xD0.
    std::thread clear([&] {
        std::this_thread::sleep_for(300ms);
        env_.env().setAutomaticStatus({0xC0, 0xD2, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0});
    });
    t.restart();
    EXPECT_EQ(dev.Wait_WritingEnd(), 0);
    clear.join();
    EXPECT_LT(t.elapsed(), 1900) << "ended by the status, not by the two-second poll";
    EXPECT_EQ(dev.flashWriteState(), 0);
    EXPECT_EQ(dev.ClrCallBackStatusFunction(), 0);
    // The callback is withdrawn before the locals it refers to go out of scope.
    dev.SetNotifyWindow(nullptr, nullptr);
    std::lock_guard g(seenLock);
    ASSERT_FALSE(seen.empty());
}

TEST_F(UtilityOnServiceTest, APrinterThatStopsAnsweringEndsTheProgressDialogWithItsFailureMessage) {
    CMainApp app;
    ASSERT_EQ(app.Init(env_.param(env_.switchingModel())), 0);
    const platform::Module resources = LoadDriverModule(u"KbxVqRes2.dll");
    SetResourceModule(&resources);
    // Set after Init, so start-up still gets its answers and only the worker's read meets a silent
    // printer.
    env_.env().setSilent(true);

    // As a page runs a worker behind the dialog.
    CDlgCommunication dialog;
    dialog.initialText = LoadResString(383);
    // -1 is neither success nor one of the expected codes, so a worker that stored no result fails
    // the check below.
    std::atomic<int> workerResult{-1};
    // The worker holds back kStart until the dialog is up, and stores its result before posting
    // kFinish, which ends the dialog.
    std::thread worker([&] {
        while (!dialog.isVisible() && !dialog.isActiveWindow())
            std::this_thread::sleep_for(10ms);
        dialog.SendControl(CDlgCommunication::kStart);
        std::uint8_t system = 0;
        std::uint32_t read = 0;
        workerResult = app.devInterface->ReadCmd(u"COMMAND_SYSTEM_RESP", &system, 1, read);
        dialog.PostControl(CDlgCommunication::kFinish);
    });
    QElapsedTimer t;
    t.start();
    const int modal = dialog.DoModal();
    // Joined before workerResult is read and before the dialog and app, which the thread uses by
    // reference, can go away.
    worker.join();
    EXPECT_EQ(modal, 1);
    EXPECT_LT(t.elapsed(), 20000) << "no hang";
    EXPECT_GE(t.elapsed(), CDlgCommunication::kMinimumShowMs) << "the dialog stays three seconds";
    // The service gives up on the read (a time-out) or on the printer (its status stopped): either way the
    // page shows that code's message, never a success.
    const int r = workerResult.load();
    EXPECT_TRUE(r == 203 || r == 150) << r;
    MyMessageBoxByMode(__LINE__, &dialog, static_cast<DWORD>(r), 0x10, nullptr, nullptr, app.mode);
    // Exactly one message, so neither the read nor the dialog showed one of its own.
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_.front(), messageText(static_cast<DWORD>(r)));
    EXPECT_TRUE(shown_.front().starts_with(u"The printer does not answer.") ||
                shown_.front().starts_with(u"The printer's status cannot be received."))
        << platform::utf16ToUtf8(shown_.front());
    env_.env().setSilent(false);
    // The registered pointer refers to a local module, so it is cleared before that module is
    // destroyed.
    SetResourceModule(nullptr);
}

TEST_F(UtilityOnServiceTest, APrinterLockedByAnotherProcessRefusesReadsAfterTheLockWait) {
    CMainApp app;
    ASSERT_EQ(app.Init(env_.param(env_.model())), 0);
    const auto flag = env_.env().root() / "locked";
    platform::ProcessStart how;
    // Runs this same test program again with arguments that make it hold the lock, since the lock
    // must belong to another process.
    how.program = std::filesystem::read_symlink("/proc/self/exe");
    how.arguments = {"--hold-lock", "Utility VQ", flag.string()};
    platform::Process holder;
    ASSERT_EQ(platform::Process::start(how, holder), ERROR_SUCCESS);
    QElapsedTimer t;
    t.start();
    // The file appears once the lock is held. The loop also ends if the child exits early or after
    // 10 seconds, so a failed start cannot hang the test.
    while (!std::filesystem::exists(flag) && holder.running() && t.elapsed() < 10000)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(std::filesystem::exists(flag)) << "the other process holds the lock";
    std::uint8_t bytes[4] = {};
    std::uint32_t read = 0;
    t.restart();
    EXPECT_EQ(app.devInterface->ReadCmd(u"REMAIN_USER_MEMORY_CAP", bytes, 4, read), 103) << "ERROR_LOCKED";
    // The bound sits 500 ms below the five seconds to tolerate timing differences, yet still rules
    // out an immediate refusal.
    EXPECT_GE(t.elapsed(), 4500) << "the lock is waited for five seconds";
    std::uint32_t status = 0;
    // Runs while the other process still holds the lock, which is what makes the success
    // meaningful.
    EXPECT_EQ(app.devInterface->GetPrinterAutoStatus(status), 0) << "the status read takes no lock";
    EXPECT_NE(status, 0u);
    ::kill(holder.pid(), SIGTERM);
    // Waits up to five seconds for the terminated child, so it does not outlive the test still
    // holding the lock.
    holder.wait(5000);
}

} // namespace
