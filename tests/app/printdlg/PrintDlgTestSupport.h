#pragma once
// Helpers of the print dialog and printer binding tests: the test's printer API library and its control
// calls, a spooler back-end with a given printer list, and a private root.

#include "FakeVqApi.h"
#include "TempRoot.h"
#include "platform/module/Module.h"
#include "platform/spooler/Spooler.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace printdlgtest {

namespace fs = std::filesystem;

// The folders holding the test's printer API library: complete, and without its GetStatus entry point.
fs::path fakeLibraryFolder();
fs::path fakeLibraryWithoutStatusFolder();

// The control calls of the test's library, bound in the loaded module of the folder (which stays loaded
// while this object lives, so that the state survives the binding under test).
class FakeVqApi {
public:
    explicit FakeVqApi(const fs::path& folder = fakeLibraryFolder());

    bool loaded() const { return module_.isLoaded(); }
    void reset() const { reset_(); }
    void setPrinter(const std::u16string& name, int status) const { setPrinter_(name.c_str(), status); }
    void setSwitches(const std::array<std::uint8_t, 40>& s) const { setSwitches_(s.data()); }
    std::array<std::uint8_t, 40> switches() const;
    void scriptChunk(const std::vector<std::uint8_t>& bytes, std::uint32_t delayMs = 0) const {
        scriptChunk_(bytes.data(), static_cast<std::uint32_t>(bytes.size()), delayMs);
    }
    void setWaitHook(FakeVqWaitHook hook) const { setWaitHook_(hook); }

    struct Call {
        FakeVqCall record;
        std::vector<std::uint8_t> written;
    };
    std::vector<Call> calls() const;
    int opens() const { return opens_(); }
    int closes() const { return closes_(); }

private:
    platform::Module module_;
    FakeVqApi_ResetProc reset_ = nullptr;
    FakeVqApi_SetPrinterProc setPrinter_ = nullptr;
    FakeVqApi_SetSwitchesProc setSwitches_ = nullptr;
    FakeVqApi_GetSwitchesProc getSwitches_ = nullptr;
    FakeVqApi_ScriptChunkProc scriptChunk_ = nullptr;
    FakeVqApi_SetWaitHookProc setWaitHook_ = nullptr;
    FakeVqApi_CallCountProc callCount_ = nullptr;
    FakeVqApi_GetCallProc getCall_ = nullptr;
    FakeVqApi_CountProc opens_ = nullptr;
    FakeVqApi_CountProc closes_ = nullptr;
};

// The answer a printer gives for its switches: 0E, two bytes per switch (E0 | low nibble, E0 | high nibble),
// 00.
std::vector<std::uint8_t> switchAnswer(const std::array<std::uint8_t, 40>& switches);

// A spooler back-end that lists the given printers (or fails to), and nothing else.
class ListSpooler : public platform::SpoolerBackend {
public:
    std::vector<platform::PrinterInfo> printers;
    DWORD enumResult = ERROR_SUCCESS;

    DWORD enumPrinters(std::vector<platform::PrinterInfo>& out) override;
    DWORD findPrinter(std::u16string_view name, platform::PrinterInfo& out) override;
    DWORD setPrinter(const platform::PrinterInfo&) override { return ERROR_NOT_SUPPORTED; }
    DWORD deletePrinter(std::u16string_view) override { return ERROR_NOT_SUPPORTED; }
    DWORD enumPorts(std::vector<platform::PortInfo>&) override { return ERROR_NOT_SUPPORTED; }
    DWORD findPort(std::u16string_view, platform::PortInfo&) override { return ERROR_NOT_SUPPORTED; }
    DWORD setPort(const platform::PortInfo&) override { return ERROR_NOT_SUPPORTED; }
    DWORD deletePort(std::u16string_view) override { return ERROR_NOT_SUPPORTED; }
    DWORD printerDriverDirectory(std::u16string&) override { return ERROR_NOT_SUPPORTED; }
    DWORD getPrinterData(std::u16string_view, std::u16string_view, DWORD&,
                         std::vector<std::uint8_t>&) override {
        return ERROR_NOT_SUPPORTED;
    }
    DWORD setPrinterData(std::u16string_view, std::u16string_view, DWORD,
                         std::span<const std::uint8_t>) override {
        return ERROR_NOT_SUPPORTED;
    }
};

platform::PrinterInfo printer(const std::u16string& name, const std::u16string& driver, bool offline = false);

// Installs a ListSpooler with these printers for the test's lifetime (the built-in back-end afterwards).
class InstalledPrinters {
public:
    explicit InstalledPrinters(std::vector<platform::PrinterInfo> printers, DWORD enumResult = ERROR_SUCCESS);
    ~InstalledPrinters();
    InstalledPrinters(const InstalledPrinters&) = delete;
    InstalledPrinters& operator=(const InstalledPrinters&) = delete;
};

// Driver names of the printer-model table.
inline const std::u16string kOlder376 = u"Kabrix Printer 376";
inline const std::u16string kOlder816 = u"Kabrix Printer 816";
inline const std::u16string kOlder896 = u"Kabrix Printer 896";
inline const std::u16string kCurrent = u"DNL KBX576VQ";
inline const std::u16string kNotLabel = u"Generic / Text Only";

} // namespace printdlgtest
