#pragma once
// CKbxVqApiDll: the printer API library bound at run time, only while it is needed. It is loaded by absolute
// path from the program's library folder (never through a search path) and its four entry points are bound
// by name; a missing library or entry point leaves the pointer null, and the printer counts as not connected.

#include "platform/module/Module.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

using OpenMonPrinterWProc = int (*)(int type, const char16_t* printerName);
using CloseMonPrinterProc = int (*)(int handle);
using DirectIOExProc = int (*)(int handle, std::uint32_t writeLength, const void* writeData,
                               std::uint32_t* readLength, void* readBuffer, std::uint32_t timeoutMs, int flag,
                               std::uint8_t option);
using GetStatusProc = int (*)(int handle, int* status);

// OpenMonPrinterW's type for a printer whose model is read from its driver name.
inline constexpr int kOpenMonPrinterByDriverName = 2;
// GetStatus's word for a printer that reported no status.
inline constexpr std::uint32_t kPrinterStatusNone = 0x80000000u;

class CKbxVqApiDll {
public:
    // Loads the library from the program's library folder.
    CKbxVqApiDll();
    // Loads the library from the given folder; a relative or empty folder loads nothing.
    explicit CKbxVqApiDll(std::filesystem::path folder);
    virtual ~CKbxVqApiDll();
    CKbxVqApiDll(const CKbxVqApiDll&) = delete;
    CKbxVqApiDll& operator=(const CKbxVqApiDll&) = delete;

    platform::Module library;
    OpenMonPrinterWProc OpenMonPrinterW = nullptr;
    CloseMonPrinterProc CloseMonPrinter = nullptr;
    DirectIOExProc DirectIOEx = nullptr;
    GetStatusProc GetStatus = nullptr;
    std::string libraryName = "KbxVqApi";
    std::filesystem::path libraryFolder;
    int printerHandle = 0;
    int printerOpen = 0;

    // Opens the printer by name (type 2); a non-zero result is kept as the handle, to be closed with the
    // binding. 0 when the entry point is missing.
    int OpenPrinter(std::u16string_view printerName);
    // The printer answers: it opens, and its status call succeeds with a status word other than 0 and
    // "no status". The printer API does not reach a printer another computer shares; such a printer (a
    // share name, or a printer on a share's port) answers when the server's queue does.
    bool IsPrinterReachable(std::u16string_view printerName);
};

// Where the program finds the printer API library: the folder of the suite's libraries when it is there (the
// build tree), else the public library folder of the installed tree. Always absolute (empty when unknown).
std::filesystem::path printerApiLibraryFolder();
