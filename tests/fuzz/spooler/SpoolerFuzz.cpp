// libFuzzer target over the built-in spooler's files: the input is Printers.ini, then (after a line "%%")
// Ports.ini, as another process or an editor left them. Checked besides the sanitizers' own findings:
// - a file read, written and read again gives the text it gave the first time;
// - every printer and port listed is found by its name;
// - a printer or port written back as it was read reads back the same.

#include "FuzzSupport.h"

#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/SectionFile.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

using kbxfuzz::Bytes;
using kbxfuzz::require;

// Both line ends belong to the separator, so neither part keeps them: "A\n%%\nB" gives "A" and
// "B". An input without it is all Printers.ini, with an empty Ports.ini.
constexpr std::string_view kSeparator = "\n%%\n";

// Compares the text of the first load with that of the second, not with the raw input, so a file
// may be rewritten in another form once but must then stay stable. A file the reader refuses ends
// the check without a failure.
void checkFixpoint(const fs::path& file) {
    SectionFile first;
    if (SectionFile::load(file, first) != ERROR_SUCCESS)
        return;
    const std::string text = first.text();
    // The copy lies beside its source, and the calls for both files use the same name; writeFile
    // truncates, so nothing of the earlier copy remains.
    const fs::path copy = file.parent_path() / "copy.ini";
    kbxfuzz::writeFile(copy, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    SectionFile second;
    require(SectionFile::load(copy, second) == ERROR_SUCCESS, "a written section file does not read");
    require(second.text() == text, "a written section file reads as another");
}

// One check serves printers and ports: the caller passes the spooler calls as lambdas and the name
// field as a member pointer. The lookups over the whole list finish before the first write, so
// they test the files as the input gave them.
template <class Info, class Enum, class Find, class Set>
void checkEntries(Enum enumerate, Find find, Set set, std::u16string Info::*name) {
    std::vector<Info> listed;
    if (enumerate(listed) != ERROR_SUCCESS)
        return;
    for (const Info& info : listed) {
        // An entry with an empty name may be listed, but finding it by that name is not demanded.
        if ((info.*name).empty())
            continue;
        Info found;
        require(find(info.*name, found) == ERROR_SUCCESS, "a listed entry is not found by its name");
    }
    // However many entries are listed, at most four are written back, which bounds the writes for
    // one input.
    for (std::size_t i = 0; i < listed.size() && i < 4; ++i) {
        Info found;
        // The entry that find returns is written, not the listed one, since two entries may share
        // a name. A name that is not found, or an entry that set refuses, is passed over; empty
        // names are not filtered out here.
        if (find(listed[i].*name, found) != ERROR_SUCCESS || set(found) != ERROR_SUCCESS)
            continue;
        Info again;
        require(find(found.*name, again) == ERROR_SUCCESS, "a written entry is not found");
        require(again == found, "a written entry reads back as another");
    }
}

void writeSeeds(const fs::path& folder) {
    BuiltinSpooler spooler;
    PrinterInfo printer;
    printer.printerName = u"DNL KBX576VQ";
    printer.driverName = u"DNL KBX576VQ";
    printer.portName = u"IP_192.168.0.20";
    printer.comment = u"Front desk = caf\u00e9";
    printer.devMode = {0x34, 0x07, 0, 0, 'U', 'L', 'N', 'D'};
    require(spooler.setPrinter(printer) == ERROR_SUCCESS, "no seed printer");
    // The same object is reused, so the second printer keeps the driver, port and comment of the
    // first and differs in name, attributes and its empty device mode.
    printer.printerName = u"Second";
    printer.attributes = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_LOCAL;
    printer.devMode.clear();
    require(spooler.setPrinter(printer) == ERROR_SUCCESS, "no seed printer");
    PortInfo port;
    port.portName = u"IP_192.168.0.20";
    port.monitorName = std::u16string(kStandardTcpIpMonitor);
    port.hostAddress = u"192.168.0.20";
    port.queue = u"lp";
    require(spooler.setPort(port) == ERROR_SUCCESS, "no seed port");
    port.portName = u"COM1:";
    port.monitorName = std::u16string(kLocalPortMonitor);
    port.configuration = u"9600,n,8,1,x";
    require(spooler.setPort(port) == ERROR_SUCCESS, "no seed port");
    // The order must match the split in LLVMFuzzerTestOneInput: printers, separator, ports.
    Bytes both = kbxfuzz::readFile(BuiltinSpooler::defaultFolder() / "Printers.ini");
    both.insert(both.end(), kSeparator.begin(), kSeparator.end());
    const Bytes ports = kbxfuzz::readFile(BuiltinSpooler::defaultFolder() / "Ports.ini");
    both.insert(both.end(), ports.begin(), ports.end());
    kbxfuzz::writeSeed(folder, "printers-and-ports", both);
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [printers, ports] = kbxfuzz::splitAt(data, size, kSeparator);
    const fs::path folder = BuiltinSpooler::defaultFolder();
    // Both files are replaced for each input, even by an empty part, so entries written back
    // during the previous input do not carry over.
    kbxfuzz::writeFile(folder / "Printers.ini", printers);
    kbxfuzz::writeFile(folder / "Ports.ini", ports);
    // These checks run before checkEntries, whose set calls may rewrite the files.
    checkFixpoint(folder / "Printers.ini");
    checkFixpoint(folder / "Ports.ini");
    BuiltinSpooler spooler;
    checkEntries<PrinterInfo>([&](auto& out) { return spooler.enumPrinters(out); },
                              [&](auto name, auto& out) { return spooler.findPrinter(name, out); },
                              [&](const auto& p) { return spooler.setPrinter(p); },
                              &PrinterInfo::printerName);
    checkEntries<PortInfo>([&](auto& out) { return spooler.enumPorts(out); },
                           [&](auto name, auto& out) { return spooler.findPort(name, out); },
                           [&](const auto& p) { return spooler.setPort(p); }, &PortInfo::portName);
    return 0;
}
