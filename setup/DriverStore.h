#pragma once
// The driver store: a folder under ProgramData holding a copy of each preinstalled package (its setup
// information file and its architecture folder) in FileRepository/<inf name>_<16 hex digits of its bytes'
// hash>, and the system's copies of the packages' setup information files as <Windows>/inf/oemN.inf. A
// file's store path is the stored copy with the same bytes.

#include "SetupInfo.h"

#include "platform/win32/Win32Types.h"

#include <filesystem>
#include <string>
#include <vector>

namespace setup {

// Empty when the package is not stored; the thread's last error is then 0.
std::filesystem::path GetDriverStoreInfPath(const std::filesystem::path& infPath);
// Preinstalls a package; 0 or the result of the store (logged with its text).
DWORD SetDriverStore(const std::filesystem::path& infPath);
DWORD ClrDriverStore(const std::filesystem::path& infPath);
// Removes stored packages of other versions of the record's first model; the stored path of one of the same
// version, or empty.
std::filesystem::path DeleteNonTargetVersionDriverFromDriverStore(const InfInfo* info);
bool DelOemlInfFiles(const std::vector<std::u16string>& models);

// Removes a system copy (a bare oemN.inf name) and its precompiled .pnf.
bool SetupUninstallOEMInf(const std::filesystem::path& bareName);
// The system copies in the order a folder listing gives them (sorted by name).
std::vector<std::filesystem::path> OemInfFiles();
std::filesystem::path DriverStoreFolder();

} // namespace setup
