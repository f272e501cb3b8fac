// Label > Print on the whole road, from the print dialog's OK to the printer emulator's picture of the label
// (the goal is 150 ms): the dialog asks the current-series printer for its status through the printer API
// library, the SDK client library and the SDK service program, then the job goes to the printer. The
// application runs started in a private root, offscreen; the service is the built program.

#include "Models/core/KbxLabelManager.h"
#include "SdkServiceRun.h"
#include "TempRoot.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CMainFrame.h"
#include "app/printdlg/CPrintDlg.h"
#include "emulator/PrinterEmulator.h"
#include "platform/codepage/CodePage.h"
#include "platform/spooler/Spooler.h"
#include "tests/app/frame/ModalSupport.h"
#include "tests/app/print/PrintSamples.h"

#include <QApplication>
#include <QComboBox>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

CKBXApp* g_app = nullptr;

// The error_code overload makes a folder that does not exist yet count as 0 pictures instead of
// throwing.
std::size_t pictures(const fs::path& folder) {
    std::error_code ec;
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        n += entry.path().extension() == ".png" ? 1 : 0;
    return n;
}

// Sets up emulator, spooler entries, service and application once, then times one print per
// iteration. The picture folder is kept over the iterations, so a new picture is recognised by a
// changed count, not by a non-empty folder.
void PrintOkToPicture(benchmark::State& state) {
    kbxtest::TempRoot root;
    platform::setSpoolerBackend(nullptr);
    kbxfixture::PrinterEmulator::Options o;
    o.device.labelFolder = root.path() / "labels";
    // The last byte stays within 1 to 250 and varies with the process id, so runs side by side
    // rarely share a loopback address: id 1234 gives 1 + 234 = 235.
    o.bindAddress = "127.41.0." + std::to_string(1 + ::getpid() % 250);
    o.verbose = false;
    kbxfixture::PrinterEmulator emulator(o);
    std::string error;
    if (!emulator.listen(error)) {
        state.SkipWithError(("the emulator does not listen: " + error).c_str());
        return;
    }
    std::atomic<bool> stop{false};
    std::thread serving([&] { emulator.run(stop); });
    // Ends the serving thread on every way out, early returns included; destroying a thread that
    // is still joinable would terminate the process. Declared after the emulator, the flag and the
    // thread, it is destroyed before them, so the thread never outlives what it uses.
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join() {
            stop = true;
            thread.join();
        }
    } join{stop, serving};
    platform::PortInfo port;
    port.portName = u"IP_" + platform::utf8ToUtf16(o.bindAddress);
    port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    port.hostAddress = platform::utf8ToUtf16(o.bindAddress);
    port.portNumber = 9100;
    platform::PrinterInfo printer;
    // This name is the key the dialog's callback looks up in the printer list, so both must change
    // together.
    printer.printerName = u"Kabrix VQ";
    printer.driverName = u"DNL KBX576VQ";
    printer.portName = port.portName;
    if (platform::spoolerBackend().setPort(port) != ERROR_SUCCESS ||
        platform::spoolerBackend().setPrinter(printer) != ERROR_SUCCESS) {
        state.SkipWithError("the printer cannot be added");
        return;
    }
    kbxtest::SdkServiceRun service;
    if (!service.failure().empty()) {
        state.SkipWithError(service.failure().c_str());
        return;
    }
    if (!g_app->InitInstance()) {
        state.SkipWithError("the start failed");
        return;
    }
    auto* frame = dynamic_cast<CMainFrame*>(g_app->GetMainWnd());
    frame->splash().OnTimer(1);
    frame->show();
    QApplication::processEvents();
    Label* label = LabelManager::GetInstance()->getCurrentLabel();
    label->root->addObject(printtest::textObject(u"SHIP TO", 10, 10, 200, 30, 18).get(), false);
    label->root->addObject(printtest::barcodeObject(4, u"KBX-0001", 10, 60, 200, 60).get(), false);

    for (auto _ : state) {
        // Counted before the command, since the picture may already be there when the command
        // returns.
        const std::size_t before = pictures(o.device.labelFolder);
        Clock::time_point ok;
        // Registered before the command is executed, because the dialog has to be answered while
        // that command is still running. The callback writes to this iteration's ok through a
        // reference.
        frametest::whenModal([&ok](QWidget* dialog) {
            auto* list = dialog->findChild<QComboBox*>(QString::number(CPrintDlg::IDC_PRINTER_LIST));
            if (list)
                list->setCurrentIndex(list->findText(QStringLiteral("Kabrix VQ")));
            // The clock starts after the printer is chosen and right before the click, which
            // leaves the opening of the dialog out of the measure.
            ok = Clock::now();
            dialog->findChild<QPushButton*>(QString::number(CPrintDlg::IDC_OK))->click();
        });
        if (!g_app->router().execute(CKBXView::kPrintLabel)) {
            state.SkipWithError("the print command failed");
            break;
        }
        const auto end = Clock::now() + std::chrono::seconds(10);
        // No Qt events are processed while waiting, so the job must not depend on this thread's
        // event loop once the command has returned. The pause between looks can add about 200
        // microseconds to a result.
        while (pictures(o.device.labelFolder) == before && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (pictures(o.device.labelFolder) == before) {
            state.SkipWithError("no picture arrived");
            break;
        }
        // Manual time is given in seconds: a picture after 0.12 s is reported as 120 ms.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - ok).count());
    }
    g_app->ExitInstance();
}
// The fixed count keeps the library from calling the function repeatedly to find one, so the
// costly setup runs once.
BENCHMARK(PrintOkToPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    CKBXApp app(qtArgc, argv, labelFrameSetup());
    g_app = &app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
