#pragma once
// What a run of the setup program knows: the driver's setup information (models, their install sections,
// hardware ids and interfaces, the language monitor), the port monitor's, and the machine's state (existing
// ports, printers and drivers of the models). Also the search for the maker's setup information files in
// the package folders and the test that a file is the maker's.

#include "InfFile.h"

#include "platform/win32/Win32Types.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// Interface kinds, one bit each.
inline constexpr DWORD kInterfaceBluetooth = 1;
inline constexpr DWORD kInterfaceTcp = 2;
inline constexpr DWORD kInterfaceSerial = 4;
inline constexpr DWORD kInterfaceNetwork = 8;

// The category of the interface property of a model.
inline constexpr char16_t kInterfacePropertyCategory[] = u"{A83CE721-9F11-4b4e-B97C-E2C5B13BE324}";
// Setup information fields longer than this cannot be read; their lines are passed over.
inline constexpr std::size_t kMaxInfField = 127;
inline constexpr std::size_t kMaxPortMonitorSection = 255;

struct InfInfo {
    std::filesystem::path path;
    DWORD version = 0; // one byte per DriverVer part, the first in the most significant byte
    std::vector<std::u16string> models;
    std::vector<DWORD> usesPrintProcessor;       // per model
    std::vector<DWORD> interfaceMasks;           // per model; 0xFFFFFFFF when the model declares none
    std::vector<std::u16string> installSections; // per model
    DWORD modelCount = 0;
    std::vector<std::u16string> modelHardwareIds; // "model\thardware id" for each model that has one
    std::u16string languageMonitor;
    std::u16string monitorDll; // the port monitor file: the port monitor's module
    std::u16string printProcessor;
};

struct HostInfo {
    DWORD is64Bit = 0;
    std::vector<std::u16string> ports;
    std::vector<std::u16string> printers;
    std::vector<std::u16string> printerDrivers; // the driver of each printer, in the same order
    std::vector<std::u16string> drivers;
};

struct SetupInfo {
    static constexpr std::array<char, 4> kTag = {'S', 'P', 'S', '_'};
    std::array<char, 4> tag = kTag;
    std::unique_ptr<InfInfo> driver;
    std::unique_ptr<InfInfo> portMonitor; // null when no port monitor package was found
    std::unique_ptr<HostInfo> host;

    bool tagged() const { return tag == kTag; }
    // Rewrites the spooler's recorded version of each installed driver that differs from the package's;
    // true when any was written.
    bool RenewDrvVersion() const;
};

// The version text "a.b.c.d" of a packed version.
std::u16string VersionText(DWORD version);

// Builds the record from a setup information path (empty: the program folder is searched). Null when the
// file is missing or not a driver's setup information.
std::unique_ptr<SetupInfo> CreateDriverInfoData(const std::filesystem::path& path);
void FreeDriverInfoData(std::unique_ptr<SetupInfo>& info);

// kind bit 0: a port monitor file.
std::unique_ptr<InfInfo> CreateInfInfo(const std::filesystem::path& path, DWORD kind);
bool SetInfInfo(InfInfo& info, const std::filesystem::path& path);
bool SetInfInfoKbxPortMon(InfInfo& info, const std::filesystem::path& path);

std::unique_ptr<HostInfo> CreateHostInfo(const std::vector<std::u16string>* models);
std::vector<std::u16string> CreateExistPortList();
std::vector<std::u16string> CreateInstalledDriverList(const std::vector<std::u16string>& models);
void CreateInstalledPrinterList(const std::vector<std::u16string>& models,
                                std::vector<std::u16string>& printers, std::vector<std::u16string>& drivers);

using InfFilter = std::function<bool(const std::filesystem::path&)>;
// flags bit 0: only a port monitor's file outside the program folder.
std::filesystem::path GetInfPath(const std::filesystem::path& relativeFolder, DWORD flags);
std::filesystem::path FindFilePath(std::u16string_view prefix, const std::filesystem::path& folder, int depth,
                                   const InfFilter& filter);
bool PortMonitorInfFilter(const std::filesystem::path& candidate);

// The maker's file (and, with models, one that lists one of them).
bool CheckDnlInf(const std::vector<std::u16string>* models, const InfFile& file);
// fileName may be a bare name of a file in the system's INF folder.
bool bCompInfFileName(const std::filesystem::path& fileName, std::u16string_view model);

// The folder of the running program (the package is searched from there); tests move it.
std::filesystem::path SetupProgramFolder();
void SetSetupProgramFolder(std::filesystem::path folder);
// The system's INF folder (<Windows>/inf).
std::filesystem::path SystemInfFolder();

// A path as log text.
std::u16string PathText(const std::filesystem::path& path);

} // namespace setup
