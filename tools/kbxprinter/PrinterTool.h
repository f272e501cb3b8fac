#pragma once
// kbxprinter: printers, drivers and ports of the spooler layer from the command line (the built-in spooler,
// or CUPS queues through libcups), and a printer's printing preferences or properties sheet through the
// driver's UI plug-in.

#include "platform/printdriver/ui/UiHost.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace kbxprinter {

extern const char kUsage[];

// Runs one command line (the arguments after the program's name); the exit status: 0 done, 1 failed (the
// reason on err), 2 a usage error.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The UI plug-in module a driver names in its configuration file ("KbxVqUi", "KbxVqUi.dll",
// "libKbxVqUi.so" all name KbxVqUi); empty when it names none.
std::string uiModuleName(std::u16string_view configFile);

// The forms of a PPD's PageSize entries: the text after the slash as the name, the size from the
// PageSize operand (points) in tenths of a millimetre, paper ids from 256 in the PPD's order.
std::vector<platform::UiForm> formsOfPpd(const std::filesystem::path& ppd);

// The PPD of a driver ("DNL KBX576VQ": KBX576VQ.ppd) in the build tree's ppd/ folder or CUPS's model folder;
// empty when there is none.
std::filesystem::path findPpd(std::u16string_view driverName);

} // namespace kbxprinter
