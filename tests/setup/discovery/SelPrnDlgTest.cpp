// The printer and port selection page on the offscreen platform, with a scripted wizard host: the manual
// fields of LAN and network printers, the serial list, the messages of failed port creations, the no-radio
// question, and a LAN printer found by the emulator's UDP answer, installed on a port named after its
// address, to which a job then goes through the built-in spooler.

#include "setup/discovery/SelPrnDlg.h"
#include "DiscoveryTestSupport.h"
#include "PrinterEmulator.h"
#include "TempRoot.h"
#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "setup/discovery/BluetoothStack.h"
#include "setup/discovery/PortServices.h"
#include "setup/discovery/SetupSettings.h"
#include "setup/discovery/UtilTcp.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace setupdisc;
using namespace platform;

namespace {

// Stands in for the wizard around the page. The page's calls are only counted or recorded, and a
// message gets its scripted answer at once, so no modal box can stop a test that has nobody to
// click it.
class FakeHost : public CSelPrnHost {
public:
    FakeHost() : install(&window), cancel(&window) { window.resize(600, 400); }
    QWidget* HostWindow() override { return &window; }
    QAbstractButton* InstallButton() override { return &install; }
    QAbstractButton* CancelButton() override { return &cancel; }
    void InstallDriver() override { ++installs; }
    void CloseWizard() override { ++closes; }
    void CancelWizard() override { ++cancels; }
    QMessageBox::StandardButton ShowMessage(const QString& text, QMessageBox::Icon,
                                            QMessageBox::StandardButtons) override {
        messages << text;
        return answer;
    }

    // The window is declared before the buttons because they are its children: members are
    // destroyed in reverse order, so each button leaves its parent first. The other way round the
    // window would delete buttons that were never allocated on the heap.
    QWidget window;
    QPushButton install, cancel;
    int installs = 0, closes = 0, cancels = 0;
    QStringList messages;
    // Set this before the page is built when a test needs another answer, since discovery can
    // raise its question as soon as the page exists.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

// Runs the event loop until the condition holds, at most timeoutMs.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        // The tests run in the window thread, so whatever is queued for the page arrives only
        // while events are processed here. The short sleep after it leaves time to the worker
        // threads.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The condition is evaluated once more, so one that came true during the last round still
    // counts. It may therefore run many times and should only look at state.
    return done();
}

// Controls are found by their number, which the page uses as object name. The check is an EXPECT
// because an ASSERT can't stand in a function that returns a value.
template <typename W> W* byId(QWidget* page, int id) {
    auto* w = page->findChild<W*>(QString::number(id));
    EXPECT_TRUE(w) << "control " << id;
    return w;
}

// Discovery passes of these tests send only where the test says.
struct NoBroadcast {
    // An empty list is not the same as none: with it a pass has no address to send to, while the
    // destructor's nullopt withdraws the test's list altogether. The setting is global, so the
    // object is declared before the page and outlives it.
    explicit NoBroadcast(std::vector<LanTarget> targets = {}) { SetLanDiscoveryTargets(std::move(targets)); }
    ~NoBroadcast() { SetLanDiscoveryTargets(std::nullopt); }
};

class SelPrnDlgTest : public ::testing::Test {
protected:
    kbxtest::TempRoot root_;
    // Lives in the fixture and not in the test body, so it is still there when the page, a local
    // of the body that calls back into it, is destroyed.
    FakeHost host_;
};

TEST_F(SelPrnDlgTest, LanManualFieldsFollowTheAddressUntilThePortNameIsEdited) {
    platform::RegistryKey settings;
    ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::LocalMachine, kInstallerKey, settings),
              ERROR_SUCCESS);
    // Written before the page is built, which takes both the address and the port name from it at
    // the start.
    settings.setString(kDefaultPrinterAddressValue, u"192.0.2.50");
    NoBroadcast quiet;
    CSelPrnDlg page(&host_, kInterfaceLan);
    auto* ip = byId<QLineEdit>(&page, 1011);
    auto* port = byId<QLineEdit>(&page, 1012);
    auto* manual = byId<QCheckBox>(&page, 1021);
    EXPECT_EQ(ip->text(), "192.0.2.50");
    EXPECT_EQ(port->text(), "192.0.2.50");
    EXPECT_EQ(byId<QLabel>(&page, 1016)->text(), "ex. \"192.0.2.50\"");
    EXPECT_EQ(byId<QLabel>(&page, 1013)->text(), "Choose the printer to be installed.");
    EXPECT_FALSE(manual->isHidden());
    EXPECT_TRUE(ip->isHidden());
    EXPECT_FALSE(byId<QProgressBar>(&page, 1003)->isHidden());
    EXPECT_FALSE(host_.install.isEnabled()) << "no row yet";

    manual->setChecked(true);
    // These are the fields of a LAN printer; the three of the next loop belong to a network
    // printer, whose test expects the reverse. Label 1016 serves both kinds.
    for (int id : {1016, 1020, 1011, 1018, 1012})
        EXPECT_FALSE(page.findChild<QWidget*>(QString::number(id))->isHidden()) << id;
    for (int id : {1014, 1015, 1017})
        EXPECT_TRUE(page.findChild<QWidget*>(QString::number(id))->isHidden()) << id;
    EXPECT_TRUE(byId<QProgressBar>(&page, 1003)->isHidden());
    EXPECT_TRUE(host_.install.isEnabled());

    ip->setText("192.0.2.77");
    EXPECT_EQ(port->text(), "192.0.2.77");
    // From here on the port name counts as edited, although it was set by code and not typed, and
    // the next change of the address leaves it alone.
    port->setText("Counter");
    ip->setText("192.0.2.78");
    EXPECT_EQ(port->text(), "Counter") << "an edited port name stays";
    port->clear();
    EXPECT_FALSE(host_.install.isEnabled());

    // A refused creation: the message, and the page ready again.
    ip->setText("192.0.2.300");
    port->setText("Counter");
    // Returns before the port is made. That is why the disabled cancel button can be seen right
    // after the call and the outcome has to be waited for.
    page.OnInstall();
    EXPECT_FALSE(host_.cancel.isEnabled()) << "the host's buttons wait while the port is made";
    ASSERT_TRUE(spinUntil([&] { return !host_.messages.isEmpty(); }));
    EXPECT_EQ(host_.messages, QStringList{"Specified IP address is invalid."});
    EXPECT_TRUE(page.isEnabled());
    EXPECT_TRUE(host_.install.isEnabled());
    EXPECT_TRUE(host_.cancel.isEnabled());
    EXPECT_EQ(host_.installs, 0);

    // The same page is used again after the refusal. InstallDriver is called only once the port
    // exists, so when the count reaches 1 the result and the spooler's entry can be checked
    // without further waiting.
    ip->setText("192.0.2.78");
    page.OnInstall();
    ASSERT_TRUE(spinUntil([&] { return host_.installs == 1; }));
    QString result;
    ASSERT_TRUE(page.GetResult(result));
    EXPECT_EQ(result, "Counter");
    platform::PortInfo made;
    ASSERT_EQ(platform::spoolerBackend().findPort(u"Counter", made), ERROR_SUCCESS);
    EXPECT_EQ(made.hostAddress, u"192.0.2.78");
}

TEST_F(SelPrnDlgTest, NetworkPrinterNameAndItsMessages) {
    CSelPrnDlg page(&host_, kInterfaceNetwork);
    auto* name = byId<QLineEdit>(&page, 1014);
    byId<QCheckBox>(&page, 1021)->setChecked(true);
    for (int id : {1016, 1015, 1014, 1017})
        EXPECT_FALSE(page.findChild<QWidget*>(QString::number(id))->isHidden()) << id;
    EXPECT_TRUE(byId<QLineEdit>(&page, 1011)->isHidden());
    EXPECT_TRUE(byId<QProgressBar>(&page, 1003)->isHidden());
    EXPECT_FALSE(host_.install.isEnabled()) << "the printer name starts empty";
    // The text is \\bad, a server part with no printer part after it. Any text enables the button;
    // its form is checked only during creation, which then reports it through the host.
    name->setText("\\\\bad");
    EXPECT_TRUE(host_.install.isEnabled());
    page.OnInstall();
    ASSERT_TRUE(spinUntil([&] { return !host_.messages.isEmpty(); }));
    EXPECT_EQ(host_.messages, QStringList{"Specified printer name is invalid."});
    QString result;
    EXPECT_EQ(host_.installs, 0);
}

TEST_F(SelPrnDlgTest, SerialPortsAreListedAndInstalledWithoutCreatingOne) {
    platform::RegistryKey map;
    ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::LocalMachine, kSerialCommKey, map),
              ERROR_SUCCESS);
    // The value's name is the device and its data the port; the list shows the data.
    map.setString(u"\\Device\\Serial2", u"COM3");
    CSelPrnDlg page(&host_, kInterfaceSerial);
    auto* list = byId<QListWidget>(&page, 1001);
    EXPECT_TRUE(byId<QCheckBox>(&page, 1021)->isHidden()) << "no manual entry for serial ports";
    EXPECT_TRUE(byId<QProgressBar>(&page, 1003)->isHidden());
    EXPECT_EQ(byId<QLabel>(&page, 1019)->text(), "Discovered ports");
    ASSERT_TRUE(spinUntil([&] { return list->count() == 1; }));
    // The tab divides the name from the details, which a serial port doesn't have. A LAN row
    // carries its device address and IP address there.
    EXPECT_EQ(list->item(0)->text(), "COM3\t");
    EXPECT_EQ(list->currentRow(), 0) << "the first row is selected by itself";
    EXPECT_TRUE(host_.install.isEnabled());
    std::vector<platform::PortInfo> before;
    // The number of ports is taken before and after: a serial port exists already, so installing
    // must hand over its name and add nothing to the spooler.
    platform::spoolerBackend().enumPorts(before);
    page.OnInstall();
    ASSERT_TRUE(spinUntil([&] { return host_.installs == 1; }));
    QString result;
    ASSERT_TRUE(page.GetResult(result));
    EXPECT_EQ(result, "COM3");
    std::vector<platform::PortInfo> after;
    platform::spoolerBackend().enumPorts(after);
    EXPECT_EQ(after.size(), before.size());
}

// No radio: the question is asked in the window thread while discovery waits for it.
class NoRadio : public BluetoothStack {
public:
    // Atomic because discovery searches for the radio in its own thread.
    std::atomic<int> searches{0};
    bool FindRadio() override { return ++searches, false; }
    DWORD FindDevices(DWORD, std::vector<BluetoothDeviceInfo>&) override { return ERROR_NO_MORE_ITEMS; }
    DWORD GetDeviceInfo(BluetoothDeviceInfo&) override { return ERROR_NOT_FOUND; }
    DWORD SetSerialServiceState(const BluetoothDeviceInfo&) override { return ERROR_NOT_SUPPORTED; }
    DWORD AuthenticateDevice(const BluetoothDeviceInfo&, const BluetoothAuthCallback&) override {
        return ERROR_NOT_SUPPORTED;
    }
};

TEST_F(SelPrnDlgTest, NoBluetoothRadioAsksAndCancelClosesTheWizard) {
    // The stack is handed over and used by every page built from now on, so it has to be in place
    // before the constructor starts discovery.
    setBluetoothStack(std::make_unique<NoRadio>());
    host_.answer = QMessageBox::Cancel;
    {
        CSelPrnDlg page(&host_, kInterfaceBluetooth);
        ASSERT_TRUE(spinUntil([&] { return host_.closes == 1; }));
        EXPECT_EQ(host_.messages,
                  QStringList{"The Bluetooth device on this host is not found or not enabled."});
    }
    // Done after the inner block, when the page and its worker are gone; removing the stack
    // earlier would take it from a search that may still be running.
    setBluetoothStack(nullptr);
}

TEST_F(SelPrnDlgTest, AKindWithoutWorkerOffersNothing) {
    CSelPrnDlg page(&host_, 16);
    EXPECT_EQ(page.Worker(), nullptr);
    EXPECT_TRUE(byId<QLabel>(&page, 1013)->text().isEmpty());
    page.OnInstall();
    // Without a worker there is no port to make, so OnInstall ends in CancelWizard, not in
    // InstallDriver or CloseWizard.
    ASSERT_TRUE(spinUntil([&] { return host_.cancels == 1; })) << "nothing can start: the wizard ends";
    QString result;
    EXPECT_FALSE(page.GetResult(result));
}

TEST_F(SelPrnDlgTest, FoundLanPrinterIsInstalledOnItsAddressAndTakesAJob) {
    const std::uint32_t address = disctest::loopbackAddress(0);
    const std::string addressText = disctest::addressText(address);
    kbxfixture::PrinterEmulator::Options o;
    o.bindAddress = addressText;
    o.printPort = 9100; // the port a RAW port of the setup program prints to
    o.statusPort = -1;
    o.verbose = false;
    kbxfixture::PrinterEmulator emulator(o);
    std::string error;
    // The emulator listens before its thread starts and before the page exists, so even the first
    // discovery request finds an open socket.
    ASSERT_TRUE(emulator.listen(error)) << error;
    std::atomic<bool> stop{false};
    std::thread serving([&] { emulator.run(stop); });
    // A failed ASSERT leaves the test at once, and destroying a thread that was not joined would
    // end the whole program. This guard stops and joins on every way out. It is declared after the
    // emulator, the flag and the thread, so it runs while they still exist, and before the page,
    // so the emulator keeps answering until the page is gone.
    struct Join {
        std::atomic<bool>& stop;
        std::thread& t;
        ~Join() {
            stop = true;
            t.join();
        }
    } join{stop, serving};

    // The only target is the emulator's loopback address, so the search sends nothing into the
    // real network and finds exactly one printer.
    NoBroadcast targets({{address, kLanDiscoveryPort}});
    CSelPrnDlg page(&host_, kInterfaceLan);
    auto* list = byId<QListWidget>(&page, 1001);
    ASSERT_TRUE(spinUntil([&] { return list->count() == 1; }));
    EXPECT_EQ(list->item(0)->text(),
              QString::fromStdString("KBX576VQ\t [MAC:00:1B:44:11:3A:B7][Addr:" + addressText + "]"));
    EXPECT_TRUE(host_.install.isEnabled());

    // Manual mode clears the selection; back from it, no row is selected until the user picks one.
    auto* manual = byId<QCheckBox>(&page, 1021);
    manual->setChecked(true);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(list->isEnabled());
    manual->setChecked(false);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_FALSE(host_.install.isEnabled());
    list->setCurrentRow(0);
    EXPECT_TRUE(host_.install.isEnabled());

    page.OnInstall();
    ASSERT_TRUE(spinUntil([&] { return host_.installs == 1; }, 8000));
    QString result;
    ASSERT_TRUE(page.GetResult(result));
    // No port name was typed, so the port is named after the address the printer reported.
    EXPECT_EQ(result.toStdString(), addressText);

    // The wizard's printer on that port: a RAW job reaches the printer.
    platform::PrinterInfo printer;
    printer.printerName = u"Found printer";
    printer.driverName = u"Generic / Text Only";
    printer.portName = result.toStdU16String();
    ASSERT_EQ(platform::spoolerBackend().setPrinter(printer), ERROR_SUCCESS);
    platform::PrinterHandle handle;
    ASSERT_EQ(platform::openPrinter(printer.printerName, handle), ERROR_SUCCESS);
    DWORD job = 0, written = 0;
    ASSERT_EQ(platform::startDocPrinter(handle, {u"test", u"", u"RAW"}, job), ERROR_SUCCESS);
    const std::vector<std::uint8_t> bytes = {0x1B, 0x40, 'O', 'K', 0x0A};
    ASSERT_EQ(platform::writePrinter(handle, bytes, written), ERROR_SUCCESS);
    ASSERT_EQ(platform::endDocPrinter(handle), ERROR_SUCCESS);
    ASSERT_EQ(platform::closePrinter(handle), ERROR_SUCCESS);
    // Closing the printer doesn't mean that the bytes have arrived, so the test waits for them. It
    // asks for at least as many as were sent and compares only that many from the start.
    ASSERT_TRUE(spinUntil([&] { return emulator.received().size() >= bytes.size(); }));
    // Copied once, so that both iterators below belong to the same container.
    const auto received = emulator.received();
    EXPECT_EQ(std::vector<std::uint8_t>(received.begin(), received.begin() + bytes.size()), bytes);
}

} // namespace
