#pragma once
// Writes of the machine's registry values (HKLM) by programs that run as the user (the log settings, the
// design application's support switch): directly when this process may write the machine hive (root, or a
// test root the user owns), else through the registry tool run elevated by pkexec, which asks for an
// administrator's password. Reads need no elevation.

#include "platform/win32/Win32Error.h"

#include <filesystem>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

// True when this process may write the machine hive itself.
bool canWriteMachineRegistry();

// Sets a REG_DWORD under HKLM\subKey, creating the key. ERROR_ACCESS_DENIED when elevation is needed but
// pkexec is missing or the administrator refused it (*why says which, when given).
DWORD setMachineDword(std::u16string_view subKey, std::u16string_view name, DWORD value,
                      std::string* why = nullptr);

// The elevation program and the registry tool it runs; tests point them elsewhere (empty: the defaults,
// pkexec from PATH and kbxreg beside the running program).
void setMachineRegistryTools(std::filesystem::path elevator, std::filesystem::path registryTool);

} // namespace platform
#pragma GCC visibility pop
