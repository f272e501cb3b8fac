/*
 * Connects the tests to a loadable printer library and to a made-up list of installed printers.
 * The control object loads the library from a folder, looks up its control functions by name and
 * resets its state, after which its methods pass straight through to the module. The spooler half
 * works by replacement: a list is handed to the platform as its back-end and taken out again when
 * the owning object dies. Both halves act on process-wide state, so their objects must live as
 * long as the code under test uses them.
 */
#include "PrintDlgTestSupport.h"

#include <utility>

#ifndef KBX_FAKE_VQAPI_DIR
#error "KBX_FAKE_VQAPI_DIR names the folder of the test's printer API libraries"
#endif

namespace printdlgtest {

fs::path fakeLibraryFolder() {
    return fs::path(KBX_FAKE_VQAPI_DIR) / "complete";
}

fs::path fakeLibraryWithoutStatusFolder() {
    return fs::path(KBX_FAKE_VQAPI_DIR) / "no-getstatus";
}

FakeVqApi::FakeVqApi(const fs::path& folder)
    : module_(platform::Module::load(folder / platform::moduleFileName("KbxVqApi"))) {
    // The pointers lead into module_ and are valid only while it stays loaded. Apart from the
    // reset here they are called without a null test, so callers check loaded() first.
    reset_ = module_.function<FakeVqApi_ResetProc>("FakeVqApi_Reset");
    setPrinter_ = module_.function<FakeVqApi_SetPrinterProc>("FakeVqApi_SetPrinter");
    setSwitches_ = module_.function<FakeVqApi_SetSwitchesProc>("FakeVqApi_SetSwitches");
    getSwitches_ = module_.function<FakeVqApi_GetSwitchesProc>("FakeVqApi_GetSwitches");
    scriptChunk_ = module_.function<FakeVqApi_ScriptChunkProc>("FakeVqApi_ScriptChunk");
    setWaitHook_ = module_.function<FakeVqApi_SetWaitHookProc>("FakeVqApi_SetWaitHook");
    callCount_ = module_.function<FakeVqApi_CallCountProc>("FakeVqApi_CallCount");
    getCall_ = module_.function<FakeVqApi_GetCallProc>("FakeVqApi_GetCall");
    opens_ = module_.function<FakeVqApi_CountProc>("FakeVqApi_OpenCount");
    closes_ = module_.function<FakeVqApi_CountProc>("FakeVqApi_CloseCount");
    // Skipped when the load failed. Otherwise each new object clears switches, scripts and
    // counters left in the module.
    if (reset_)
        reset_();
}

std::array<std::uint8_t, 40> FakeVqApi::switches() const {
    std::array<std::uint8_t, 40> out{};
    getSwitches_(out.data());
    return out;
}

std::vector<FakeVqApi::Call> FakeVqApi::calls() const {
    std::vector<Call> out;
    const int n = callCount_();
    for (int i = 0; i < n; ++i) {
        Call c{};
        // Asked twice: the first call, with no buffer, only yields the size, and the second
        // fetches the bytes. A result of -1 becomes an empty vector.
        const int size = getCall_(i, &c.record, nullptr, 0);
        c.written.resize(static_cast<std::size_t>(std::max(size, 0)));
        getCall_(i, &c.record, c.written.data(), static_cast<std::uint32_t>(c.written.size()));
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<std::uint8_t> switchAnswer(const std::array<std::uint8_t, 40>& switches) {
    // The answer comes to 82 bytes: start byte, 40 pairs, end byte. A switch value of 0x23 is sent
    // as E3 E2, low half first.
    std::vector<std::uint8_t> out{0x0E};
    for (std::uint8_t v : switches) {
        out.push_back(static_cast<std::uint8_t>(0xE0 | (v & 0x0F)));
        out.push_back(static_cast<std::uint8_t>(0xE0 | (v >> 4)));
    }
    out.push_back(0x00);
    return out;
}

DWORD ListSpooler::enumPrinters(std::vector<platform::PrinterInfo>& out) {
    if (enumResult != ERROR_SUCCESS)
        return enumResult;
    out = printers;
    return ERROR_SUCCESS;
}

DWORD ListSpooler::findPrinter(std::u16string_view name, platform::PrinterInfo& out) {
    // Exact match, first one wins. A failing enumResult has no effect here.
    for (const auto& p : printers) {
        if (p.printerName == name) {
            out = p;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_INVALID_PRINTER_NAME;
}

platform::PrinterInfo printer(const std::u16string& name, const std::u16string& driver, bool offline) {
    platform::PrinterInfo p;
    p.printerName = name;
    p.driverName = driver;
    if (offline)
        p.attributes |= platform::PRINTER_ATTRIBUTE_WORK_OFFLINE;
    return p;
}

InstalledPrinters::InstalledPrinters(std::vector<platform::PrinterInfo> printers, DWORD enumResult) {
    auto spooler = std::make_unique<ListSpooler>();
    spooler->printers = std::move(printers);
    spooler->enumResult = enumResult;
    platform::setSpoolerBackend(std::move(spooler));
}

InstalledPrinters::~InstalledPrinters() {
    // Returns to the built-in back-end, not to an earlier list, so two of these objects must not
    // overlap.
    platform::setSpoolerBackend(nullptr);
}

} // namespace printdlgtest
