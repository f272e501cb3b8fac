#include "CKbxVqApiDll.h"

#include "platform/paths/InstalledFolders.h"
#include "platform/spooler/PrinterConnection.h"
#include "platform/spooler/Spooler.h"

#include <system_error>
#include <utility>

#ifndef KBX_PUBLIC_LIB_FROM_PRIVATE
#define KBX_PUBLIC_LIB_FROM_PRIVATE ".."
#endif

namespace fs = std::filesystem;

namespace {

// The share a printer prints to: its own name when it is one, else its port's when that is one; empty for
// a printer of this machine.
std::u16string shareOf(std::u16string_view printerName) {
    if (platform::isShareName(printerName))
        return std::u16string(printerName);
    platform::PrinterHandle printer;
    if (platform::openPrinter(printerName, printer) != ERROR_SUCCESS)
        return {};
    platform::PrinterInfo info;
    const DWORD read = platform::getPrinterInfo(printer, info);
    platform::closePrinter(printer);
    return read == ERROR_SUCCESS && platform::isShareName(info.portName) ? info.portName : std::u16string();
}

} // namespace

std::filesystem::path printerApiLibraryFolder() {
    const fs::path suite = platform::suiteLibraryFolder();
    if (suite.empty() || !suite.is_absolute())
        return {};
    std::error_code ec;
    if (fs::is_regular_file(suite / platform::moduleFileName("KbxVqApi"), ec))
        return suite;
    fs::path installed = (suite / KBX_PUBLIC_LIB_FROM_PRIVATE).lexically_normal();
    return installed.has_filename() ? installed : installed.parent_path();
}

CKbxVqApiDll::CKbxVqApiDll() : CKbxVqApiDll(printerApiLibraryFolder()) {}

CKbxVqApiDll::CKbxVqApiDll(std::filesystem::path folder) : libraryFolder(std::move(folder)) {
    // Module::load refuses a relative path, so no search path can pick the file.
    if (libraryFolder.empty() || !libraryFolder.is_absolute())
        return;
    library = platform::Module::load(libraryFolder / platform::moduleFileName(libraryName));
    if (!library)
        return;
    OpenMonPrinterW = library.function<OpenMonPrinterWProc>("OpenMonPrinterW");
    CloseMonPrinter = library.function<CloseMonPrinterProc>("CloseMonPrinter");
    DirectIOEx = library.function<DirectIOExProc>("DirectIOEx");
    GetStatus = library.function<GetStatusProc>("GetStatus");
}

CKbxVqApiDll::~CKbxVqApiDll() {
    if (printerOpen && CloseMonPrinter)
        CloseMonPrinter(printerHandle);
    printerOpen = 0;
    library.unload();
}

int CKbxVqApiDll::OpenPrinter(std::u16string_view printerName) {
    if (!OpenMonPrinterW)
        return 0;
    if (printerOpen && CloseMonPrinter)
        CloseMonPrinter(printerHandle);
    printerOpen = 0;
    const std::u16string name(printerName);
    const int handle = OpenMonPrinterW(kOpenMonPrinterByDriverName, name.c_str());
    // A negative error is kept as well: the status call then fails on it, and closing it is harmless.
    if (handle != 0) {
        printerHandle = handle;
        printerOpen = 1;
    }
    return handle;
}

bool CKbxVqApiDll::IsPrinterReachable(std::u16string_view printerName) {
    if (const std::u16string share = shareOf(printerName); !share.empty())
        return platform::openPrinterConnection(share) == ERROR_SUCCESS;
    if (OpenPrinter(printerName) == 0 || !GetStatus)
        return false;
    int status = 0;
    if (GetStatus(printerHandle, &status) < 0)
        return false;
    return status != 0 && static_cast<std::uint32_t>(status) != kPrinterStatusNone;
}
