#pragma once
// Helpers the setup program's steps share: the print spooler's service (CUPS's unit where CUPS serves the
// printers; the built-in spooler, and any spooler under a test root, always runs and is never stopped),
// running another program and waiting for it, the standard TCP/IP port of a network printer, and the
// program's own folder.

#include "platform/win32/Win32Types.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// Whether text begins with prefix, compared without case as Windows compares names.
bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix);

// Whether CUPS serves the printers (KBX_SPOOLER is "cups").
bool UsesCups();

namespace Spooler {
// Start (true) or stop a service and wait up to 5 s for its state; queryOnly only tells whether it is in
// that state already. A missing service is a silent false.
bool ControlService(bool start, std::u16string_view name, bool queryOnly);
} // namespace Spooler

bool SetSpoolerState(bool start);

namespace Printer {
// Starts a service (the flag is not read); true when it runs.
bool ControlService(bool flag, std::u16string_view name);
} // namespace Printer

// Starts the spooler and waits (about 5 s at most) until it answers.
bool ControlSpooler(bool flag);

// Runs a program with its parameters (split as a Windows command line is) and waits for it. True when it
// ended with exit code 0; another exit code becomes the thread's last error.
bool ShellExec(const std::filesystem::path& file, std::u16string_view parameters);
// The arguments of a Windows command line's parameter text.
std::vector<std::string> SplitCommandLine(std::u16string_view parameters);

// A standard TCP/IP RAW port on 9100 for the printer's address; true once the port was made.
bool CreateTcpRawPort(std::u16string_view hostAddress, std::u16string_view portName,
                      std::u16string_view unused = {});

// The folder of the running program (empty when it cannot be read).
std::filesystem::path GetModuleFolder();

// The suite's printer tool, beside the setup program or among the installed programs.
std::filesystem::path PrinterToolPath();

} // namespace setup
