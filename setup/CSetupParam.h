#pragma once
// The setup program's command line: the mode bits of its options, the setup information path, the model
// and the port, and the interface kind the wizard chose.

#include "SetupInfo.h"

#include "platform/win32/Win32Types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

inline constexpr DWORD kModeUninstall = 0x02;
inline constexpr DWORD kModeReinstall = 0x04;
inline constexpr DWORD kModeCertificate = 0x08;
inline constexpr DWORD kModeSilent = 0x10;
inline constexpr DWORD kModeModel = 0x20;
inline constexpr DWORD kModePort = 0x40;
// Any of these selects a silent run.
inline constexpr DWORD kSilentRunBits = 0x78;

class CSetupParam {
public:
    DWORD modeBits = 0;
    std::filesystem::path infFileName;
    std::optional<std::u16string> modelName;
    std::optional<std::u16string> portName;
    DWORD interfaceType = 0;

    // The text after the program's name. False when it was not understood (its message shown, when any).
    bool GetCmdParam(std::u16string_view commandLine);
    // True when path, model and port fit the setup information and the machine; messages unless silent.
    bool CmdParamCheck(DWORD silent, const SetupInfo& info) const;

    void SetInfFileName(const std::filesystem::path* path);
    void SetModelName(const std::u16string* name);
    bool SetPortName(const std::u16string* port);
    bool IsSpecifiedInterfaceType() const;
};

// A command line's text from program arguments: arguments with blanks (or empty ones) in double quotes.
std::u16string CommandLineOf(int argc, const char* const* argv);

} // namespace setup
