/*
 * Turns one command line into calls on the spooler layer and gives back an exit status. run()
 * parses the arguments into a Command and hands it to the handler for that command's name.
 * Handlers end through fail() with status 1 or usage() with status 2, and print results on out.
 * Printer records go through printers(), which picks CUPS or the built-in spooler, while ports use
 * builtin() and drivers the platform functions whatever was picked. add-printer looks up the
 * driver and the port before it makes a printer, so these come first, and openSheet() needs a
 * printer whose driver names a UI module.
 */
#include "PrinterTool.h"

#include "platform/codepage/CodePage.h"
#include "platform/module/Module.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/CupsQueue.h"
#include "platform/spooler/CupsSpooler.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/CaseFold.h"
#include "platform/win32/Win32Error.h"

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

namespace kbxprinter {

// The header's extern declaration, included above, gives this constant external linkage; a const
// at namespace scope would otherwise be private to its source file.
const char kUsage[] =
    "usage: kbxprinter [--cups | --builtin] COMMAND [ARGUMENTS]\n"
    "       kbxprinter --help | --version\n"
    "\n"
    "Printers, drivers and ports of the spooler: the built-in spooler, or CUPS queues with --cups (also "
    "when\n"
    "KBX_SPOOLER is \"cups\"). Ports and drivers are always the spooler layer's own records.\n"
    "Commands:\n"
    "  list printers|drivers|ports\n"
    "  add-port NAME (--tcp HOST[:PORT] | --device PATH | --file PATH) [--lpr QUEUE]\n"
    "  remove-port NAME\n"
    "  add-driver NAME [--monitor MODULE] [--ui MODULE] [--data DESCRIPTION]\n"
    "  remove-driver NAME\n"
    "  add-printer NAME --driver DRIVER --port PORT [--ppd FILE] [--comment TEXT]\n"
    "  remove-printer NAME\n"
    "  preferences NAME        opens the printer's printing preferences (the user's own settings)\n"
    "  properties NAME         opens the printer's properties (its defaults for every user)\n"
    "Examples:\n"
    "  kbxprinter add-port IP_192.0.2.10 --tcp 192.0.2.10:9100\n"
    "  kbxprinter add-driver \"DNL KBX576VQ\" --monitor KbxVqLm --ui KbxVqUi --data KbxVq.gpd\n"
    "  kbxprinter add-printer \"Label Printer\" --driver \"DNL KBX576VQ\" --port IP_192.0.2.10\n"
    "  kbxprinter --cups add-printer Labels --driver \"DNL KBX576VQ\" --port COM1\n"
    "  kbxprinter list printers\n"
    "  kbxprinter preferences \"Label Printer\"\n"
    "Exit status 0 on success, 1 when the spooler refuses (the reason on standard error), 2 for a usage "
    "error.\n";

namespace {

using platform::utf16ToUtf8;
using platform::utf8ToUtf16;

// One parsed command line. Options are keyed with their leading dashes, as option() looks them up,
// and the map holds one value per key, so "--port A --port B" leaves B.
struct Command {
    std::string name;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool cups = false;
};

// Options that take a value; anything else starting with "--" is unknown.
const char* const kValueOptions[] = {"--tcp",  "--device", "--file", "--lpr", "--monitor", "--ui",
                                     "--data", "--driver", "--port", "--ppd", "--comment"};

// Compares the whole argument, so "--tcp=HOST" does not match "--tcp" and parse() refuses it as
// unknown.
bool takesValue(std::string_view option) {
    for (const char* o : kValueOptions)
        if (option == o)
            return true;
    return false;
}

// Walks the arguments once; switches and options may stand before or after the command. "--cups
// add-printer Labels --port COM1" gives the name add-printer, the positional Labels, the option
// --port with COM1, and cups set. On an error it writes the reason and returns nullopt, and run()
// adds the usage text.
std::optional<Command> parse(const std::vector<std::string>& args, std::ostream& err) {
    Command c;
    const char* env = std::getenv("KBX_SPOOLER");
    // The environment sets the starting choice before the loop, so a --cups or --builtin on the
    // command line overrides it, and the last of several switches wins.
    c.cups = env && std::string_view(env) == "cups";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--cups" || a == "--builtin") {
            c.cups = a == "--cups";
        } else if (a.starts_with("--")) {
            if (!takesValue(a)) {
                err << "kbxprinter: unknown option " << a << "\n";
                return std::nullopt;
            }
            if (i + 1 >= args.size()) {
                err << "kbxprinter: " << a << " needs a value\n";
                return std::nullopt;
            }
            // Steps over the value so that the loop does not read it as an argument of its own.
            // The value is taken whatever it looks like: "--comment --cups" stores "--cups" as the
            // comment and leaves the spooler choice alone.
            c.options[a] = args[++i];
        } else if (c.name.empty()) {
            c.name = a;
        } else {
            c.positional.push_back(a);
        }
    }
    if (c.name.empty()) {
        err << "kbxprinter: no command\n";
        return std::nullopt;
    }
    return c;
}

// An absent option and one given an empty value both come back as an empty string, so the handlers
// treat them alike.
std::string option(const Command& c, const char* name) {
    const auto it = c.options.find(name);
    return it == c.options.end() ? std::string() : it->second;
}

// Codes without a case here read "failed"; fail() prints the number after the text, so the cause
// can still be told apart.
const char* errorText(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return "not found";
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_INVALID_PRINTER_NAME:
        return "no such printer, or a name the spooler does not take";
    case ERROR_UNKNOWN_PORT:
        return "no such port";
    case ERROR_UNKNOWN_PRINTER_DRIVER:
        return "no such driver";
    case ERROR_MOD_NOT_FOUND:
        return "module not found";
    case ERROR_BAD_DRIVER:
        return "the driver refused";
    case ERROR_NOT_SUPPORTED:
        return "not supported";
    case platform::RPC_S_SERVER_UNAVAILABLE:
        return "the print server does not answer";
    default:
        return "failed";
    }
}

// Returns the exit status so that a handler can report and leave in one statement.
int fail(std::ostream& err, const std::string& what, DWORD error) {
    err << "kbxprinter: " << what << ": " << errorText(error) << " (error " << error << ")\n";
    return 1;
}

int usage(std::ostream& err, const std::string& what) {
    err << "kbxprinter: " << what << "\n" << kUsage;
    return 2;
}

// Built on first use and kept until the process ends, so the handlers share one instance and may
// hold the reference freely.
platform::SpoolerBackend& builtin() {
    static platform::BuiltinSpooler spooler;
    return spooler;
}

// Chooses the backend for printer records from the parsed switch. The CUPS object is constructed
// on the first call even when the built-in spooler is picked, because the static stands ahead of
// the choice.
platform::SpoolerBackend& printers(const Command& c) {
    static platform::CupsSpooler cups;
    return c.cups ? static_cast<platform::SpoolerBackend&>(cups) : builtin();
}

// Prints one record per line with tab-separated columns; a bare "list" means printers. The --cups
// switch changes the printer list alone.
int list(const Command& c, std::ostream& out, std::ostream& err) {
    const std::string what = c.positional.empty() ? "printers" : c.positional[0];
    if (what == "printers") {
        std::vector<platform::PrinterInfo> all;
        if (const DWORD e = printers(c).enumPrinters(all); e != ERROR_SUCCESS)
            return fail(err, "cannot list printers", e);
        for (const auto& p : all)
            out << utf16ToUtf8(p.printerName) << "\t" << utf16ToUtf8(p.driverName) << "\t"
                << utf16ToUtf8(p.portName) << (p.offline() ? "\toffline" : "") << "\n";
        return 0;
    }
    if (what == "drivers") {
        std::vector<platform::DriverInfo> all;
        if (const DWORD e = platform::enumPrinterDrivers(all); e != ERROR_SUCCESS)
            return fail(err, "cannot list drivers", e);
        for (const auto& d : all)
            out << utf16ToUtf8(d.name) << "\t" << utf16ToUtf8(d.monitorName) << "\t"
                << utf16ToUtf8(d.configFile) << "\n";
        return 0;
    }
    if (what == "ports") {
        std::vector<platform::PortInfo> all;
        if (const DWORD e = builtin().enumPorts(all); e != ERROR_SUCCESS)
            return fail(err, "cannot list ports", e);
        for (const auto& p : all) {
            out << utf16ToUtf8(p.portName) << "\t" << utf16ToUtf8(p.monitorName);
            // The third column depends on the kind of port: "HOST:PORT" for a TCP/IP port, the
            // device for another port that has one, and no column at all otherwise.
            if (p.monitorName == platform::kStandardTcpIpMonitor)
                out << "\t" << utf16ToUtf8(p.hostAddress) << ":" << p.portNumber;
            else if (!p.device.empty())
                out << "\t" << utf16ToUtf8(p.device);
            out << "\n";
        }
        return 0;
    }
    return usage(err, "list what? (printers, drivers or ports)");
}

// Builds a port record from the options, checking them before setPort() is called, so a usage
// error stores nothing.
int addPort(const Command& c, std::ostream& err) {
    if (c.positional.size() != 1)
        return usage(err, "add-port takes one port name");
    platform::PortInfo port;
    port.portName = utf8ToUtf16(c.positional[0]);
    const std::string tcp = option(c, "--tcp"), device = option(c, "--device"), file = option(c, "--file");
    // Counts the targets that were given; none and more than one are both refused, which lets the
    // code below assume exactly one is non-empty.
    if (int(!tcp.empty()) + int(!device.empty()) + int(!file.empty()) != 1)
        return usage(err, "add-port needs one of --tcp, --device and --file");
    if (!tcp.empty()) {
        port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
        std::string host = tcp;
        if (const auto colon = tcp.rfind(':'); colon != std::string::npos) {
            host = tcp.substr(0, colon);
            char* end = nullptr;
            const long number = std::strtol(tcp.c_str() + colon + 1, &end, 10);
            // Text after the digits leaves *end non-zero, as in "host:91x". A bare "host:" parses
            // as 0 and fails the lower bound, and a number too large for long is clamped by strtol
            // and fails the upper one.
            if (*end || number < 1 || number > 65535)
                return usage(err, "bad TCP port in --tcp " + tcp);
            port.portNumber = DWORD(number);
        }
        // Catches input such as ":9100", where the number is good but nothing stands before the
        // colon.
        if (host.empty())
            return usage(err, "--tcp needs a host");
        port.hostAddress = utf8ToUtf16(host);
        // The queue switches the port to the LPR protocol. It is read in the TCP branch alone, so
        // --lpr has no effect beside --device or --file.
        if (const std::string queue = option(c, "--lpr"); !queue.empty()) {
            port.protocol = platform::PROTOCOL_LPR_TYPE;
            port.queue = utf8ToUtf16(queue);
        }
    } else {
        port.monitorName = std::u16string(platform::kLocalPortMonitor);
        // Both options end up in the same field; the count above ensures that one of them is set
        // and the other empty.
        port.device = utf8ToUtf16(device.empty() ? file : device);
    }
    if (const DWORD e = builtin().setPort(port); e != ERROR_SUCCESS)
        return fail(err, "cannot add port " + c.positional[0], e);
    return 0;
}

// Records a driver. Options left out are stored as empty names, and a driver without --ui is later
// skipped by initializePrinter() and refused by openSheet(). The record is written before the
// settings folder is made, so a failure in the second step returns 1 with the driver already
// recorded.
int addDriver(const Command& c, std::ostream& err) {
    if (c.positional.size() != 1)
        return usage(err, "add-driver takes one driver name");
    platform::DriverInfo driver;
    driver.name = utf8ToUtf16(c.positional[0]);
    driver.monitorName = utf8ToUtf16(option(c, "--monitor"));
    driver.configFile = utf8ToUtf16(option(c, "--ui"));
    driver.dataFile = utf8ToUtf16(option(c, "--data"));
    if (const DWORD e = platform::addPrinterDriver(driver); e != ERROR_SUCCESS)
        return fail(err, "cannot add driver " + c.positional[0], e);
    // Whoever installs the driver may make the folder every user's preferences are kept in.
    if (const DWORD e = platform::createSharedUserKeysFolder(); e != ERROR_SUCCESS)
        return fail(err, "cannot make the folder of the users' settings", e);
    return 0;
}

// Tells the driver's UI plug-in of a new printer; a driver without one is told nothing.
void initializePrinter(const platform::DriverInfo& driver, std::u16string_view printer, std::ostream& err) {
    // Everything that goes wrong from here on is a warning and not a status, because the printer
    // already exists by the time this runs; add-printer still returns 0.
    const std::string module = uiModuleName(driver.configFile);
    if (module.empty())
        return;
    platform::UiHost host;
    if (const DWORD e = platform::UiHost::load(module, host); e != ERROR_SUCCESS) {
        err << "kbxprinter: warning: the printer was added, but its UI module " << module
            << " could not be loaded: " << errorText(e) << "\n";
        return;
    }
    if (host.printerEvent(printer, PRINTER_EVENT_INITIALIZE, 0) != ERROR_SUCCESS)
        err << "kbxprinter: warning: the UI module " << module << " failed the printer's initialisation\n";
}

// Resolves the driver, then the port, and creates the printer last, so a wrong name is reported
// before a printer or queue is made. The stored driver and port names come from the records found,
// not from the text typed.
int addPrinter(const Command& c, std::ostream& err) {
    if (c.positional.size() != 1)
        return usage(err, "add-printer takes one printer name");
    const std::string driverName = option(c, "--driver"), portName = option(c, "--port");
    if (driverName.empty() || portName.empty())
        return usage(err, "add-printer needs --driver and --port");
    platform::DriverInfo driver;
    if (const DWORD e = platform::findPrinterDriver(utf8ToUtf16(driverName), driver); e != ERROR_SUCCESS) {
        // A CUPS queue needs no driver record: the install delivers the driver as the model's PPD, and a
        // queue of it prints as one CUPS's own tools make (the suite's record of the driver).
        std::filesystem::path ppd;
        // Without --cups the path stays empty, so the test below reports the lookup error e of the
        // missing driver. With it, --ppd goes before the search by driver name.
        if (c.cups)
            ppd = option(c, "--ppd").empty() ? findPpd(utf8ToUtf16(driverName))
                                             : std::filesystem::path(option(c, "--ppd"));
        // The PPD must name the very driver that was asked for, letter case aside; otherwise a
        // --ppd of another model would be taken for it. The record is then made from the PPD's own
        // spelling.
        if (ppd.empty() || !platform::equalsNoCase(platform::ppdDriverName(ppd), utf8ToUtf16(driverName)))
            return fail(err, "no driver " + driverName, e);
        driver = platform::suiteDriverRecord(platform::ppdDriverName(ppd));
    }
    platform::PortInfo port;
    if (const DWORD e = builtin().findPort(utf8ToUtf16(portName), port); e != ERROR_SUCCESS)
        return fail(err, "no port " + portName, e);

    platform::PrinterInfo printer;
    printer.printerName = utf8ToUtf16(c.positional[0]);
    printer.driverName = driver.name;
    printer.portName = port.portName;
    printer.comment = utf8ToUtf16(option(c, "--comment"));
    if (c.cups) {
        // A queue is made from a PPD even when the driver has a record, so the file is looked up
        // here for both cases. A missing one is an ordinary failure with status 1, not a usage
        // error.
        std::filesystem::path ppd = option(c, "--ppd");
        if (ppd.empty())
            ppd = findPpd(driver.name);
        if (ppd.empty())
            return fail(err, "no PPD for driver " + driverName + " (give one with --ppd)",
                        ERROR_FILE_NOT_FOUND);
        // addQueue() is given a device URI worked out from the port record, not the port's name,
        // which is why the port must exist in the built-in spooler even for a CUPS queue.
        const std::string uri = platform::CupsSpooler::deviceUriOf(port);
        if (const DWORD e = platform::CupsSpooler::addQueue(printer.printerName, uri, ppd, printer.comment);
            e != ERROR_SUCCESS)
            return fail(err, "cannot add queue " + c.positional[0], e);
    } else if (const DWORD e = builtin().setPrinter(printer); e != ERROR_SUCCESS) {
        return fail(err, "cannot add printer " + c.positional[0], e);
    }
    // Reached after either branch has succeeded, so the UI module is told of a printer that
    // exists.
    initializePrinter(driver, printer.printerName, err);
    return 0;
}

// Serves the three remove commands. run() calls it for no other name, so the last branch can take
// remove-port for granted. The --cups switch matters for remove-printer alone.
int removeNamed(const Command& c, std::ostream& err) {
    if (c.positional.size() != 1)
        return usage(err, c.name + " takes one name");
    const std::u16string name = utf8ToUtf16(c.positional[0]);
    DWORD e = ERROR_SUCCESS;
    if (c.name == "remove-printer")
        e = printers(c).deletePrinter(name);
    else if (c.name == "remove-driver")
        e = platform::deletePrinterDriver(name);
    else
        e = builtin().deletePort(name);
    // The first six letters of the command are "remove", so the message reads "cannot remove" and
    // the name given.
    if (e != ERROR_SUCCESS)
        return fail(err, "cannot " + c.name.substr(0, 6) + " " + c.positional[0], e);
    return 0;
}

// The sheets run on a widget application; one is made when the caller has none.
int withApplication(const std::function<int()>& body) {
    // An application that already exists is used as it is and stays alive afterwards; one made
    // below lasts until body returns, so widgets created in body must be gone by then.
    if (QApplication::instance())
        return body();
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both have
    // static storage.
    static int argc = 1;
    static char name[] = "kbxprinter";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    return body();
}

// Opens the sheet of one printer and stores what the user applied. "preferences" and "properties"
// share the path; document picks the starting settings, the sheet, the flags and the place of
// storage. Closing without applying prints "unchanged" and is a success.
int openSheet(const Command& c, std::ostream& out, std::ostream& err) {
    if (c.positional.size() != 1)
        return usage(err, c.name + " takes one printer name");
    const bool document = c.name == "preferences";
    platform::PrinterInfo printer;
    if (const DWORD e = printers(c).findPrinter(utf8ToUtf16(c.positional[0]), printer); e != ERROR_SUCCESS)
        return fail(err, "no printer " + c.positional[0], e);
    // A queue made by CUPS's own tools has no printer of its name in the spooler layer: its PPD names the
    // driver and so the model, as for the filter, and the sheet's printer is that one of this process.
    std::filesystem::path queuePpd;
    // Holds a reference to queuePpd, which is still empty here and may be filled below, so the
    // copied PPD is deleted on each return path. It must be declared after queuePpd, as locals are
    // destroyed in reverse order. The error_code overload keeps a failed removal from throwing in
    // the destructor.
    struct RemovePpd {
        std::filesystem::path& file;
        ~RemovePpd() {
            std::error_code ec;
            if (!file.empty())
                std::filesystem::remove(file, ec);
        }
    } removePpd{queuePpd};
    platform::PrinterInfo own;
    if (c.cups && builtin().findPrinter(printer.printerName, own) != ERROR_SUCCESS) {
        queuePpd = platform::cupsQueuePpdCopy(printer.printerName);
        platform::PrinterInfo queuePrinter;
        bool recorded = false;
        // If there is no PPD copy or it cannot be resolved, the driver name that findPrinter()
        // gave stays in place and the lookup below decides.
        if (!queuePpd.empty() && platform::cupsQueuePrinter(printer.printerName, queuePpd, printer.portName,
                                                            queuePrinter, recorded) == ERROR_SUCCESS)
            printer.driverName = queuePrinter.driverName;
    }
    platform::DriverInfo driver;
    if (const DWORD e = platform::findPrinterDriver(printer.driverName, driver); e != ERROR_SUCCESS)
        return fail(err, "no driver " + utf16ToUtf8(printer.driverName), e);
    const std::string module = uiModuleName(driver.configFile);
    if (module.empty())
        return fail(err, "the driver " + utf16ToUtf8(driver.name) + " has no UI module", ERROR_NOT_SUPPORTED);

    // The lambda captures by reference, which holds because withApplication() runs it before
    // openSheet() returns. Inside it the declaration order matters: host and handle come before
    // sheet, so on every way out the sheet is destroyed before the module host and the handle it
    // was set up with.
    return withApplication([&]() -> int {
        platform::UiHost host;
        if (const DWORD e = platform::UiHost::load(module, host); e != ERROR_SUCCESS)
            return fail(err, "cannot load the UI module " + module, e);
        platform::PrinterHandle handle;
        // A failed open does not end the command; setup.printer is then null and the sheet is
        // still asked for.
        platform::openPrinter(printer.printerName, handle);
        platform::UiSheetSetup setup;
        setup.printerName = printer.printerName;
        setup.driverName = printer.driverName;
        setup.portName = printer.portName;
        setup.printer = handle.isOpen() ? &handle : nullptr;
        // The preferences are the user's own settings, over the printer's; the properties are the printer's.
        setup.devMode = document ? platform::jobDevMode(printer) : printer.devMode;
        // The PPD is chosen in order: the one given with --ppd, the copy taken from the queue,
        // then the search by driver name. With none of them the list of forms is left unset.
        std::filesystem::path ppd = option(c, "--ppd");
        if (ppd.empty())
            ppd = queuePpd.empty() ? findPpd(printer.driverName) : queuePpd;
        if (!ppd.empty())
            setup.forms = formsOfPpd(ppd);
        if (const auto description = platform::driverFolderFile(driver.dataFile); !description.empty())
            setup.paperSources = platform::readDescriptionPaperSources(description);
        // A CUPS queue keeps its device mode in the spooler layer's record of the same name; one without such
        // a record keeps none: its properties show the settings and change nothing.
        const bool stored =
            document || !c.cups || builtin().findPrinter(printer.printerName, own) == ERROR_SUCCESS;
        // "properties" of a CUPS queue without a record gets DM_NOPERMISSION. "preferences" counts
        // as stored in either spooler, because its result goes to the user's own settings, so it
        // carries DM_USER_DEFAULT alone.
        setup.flags = (document ? DM_USER_DEFAULT : 0) | (stored ? 0 : DM_NOPERMISSION);
        std::unique_ptr<platform::PropertySheet> sheet;
        const DWORD opened =
            document ? host.openDocumentSheet(setup, sheet) : host.openDeviceSheet(setup, sheet);
        if (opened != ERROR_SUCCESS)
            return fail(err, "the UI module refused the sheet", opened);
        sheet->exec();
        if (!sheet->applied()) {
            out << "unchanged\n";
            return 0;
        }
        // The preferences' result is the user's device mode of the printer, the properties' the printer's.
        const std::vector<std::uint8_t> result = sheet->result();
        // The result is already held in a local, so the sheet can be destroyed before anything is
        // stored.
        sheet.reset();
        printer.devMode = result;
        // The preferences store just the device mode under the printer's name. The properties
        // write the whole PrinterInfo back through the chosen spooler, with the new device mode in
        // it.
        if (const DWORD e = document ? platform::setUserDevMode(printer.printerName, result)
                                     : printers(c).setPrinter(printer);
            e != ERROR_SUCCESS)
            return fail(err, "cannot store the settings of " + c.positional[0], e);
        out << "saved\n";
        return 0;
    });
}

} // namespace

std::string uiModuleName(std::u16string_view configFile) {
    return platform::UiHost::moduleNameOf(configFile);
}

std::vector<platform::UiForm> formsOfPpd(const std::filesystem::path& ppd) {
    // Reads the PPD line by line. An entry "*PageSize w288h432/4x6 in:" whose code holds
    // "/PageSize[288 432]" gives the name "4x6 in", the width 288 * 254 / 72 = 1016 and the length
    // 432 * 254 / 72 = 1524. A file that cannot be opened gives an empty list.
    std::vector<platform::UiForm> out;
    std::ifstream in(ppd);
    // The trailing blank matters: it keeps out longer keywords that merely begin with "*PageSize",
    // while "*DefaultPageSize" fails at the start of the line.
    constexpr std::string_view kKey = "*PageSize ";
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(kKey))
            continue;
        // The first slash must come before the first colon. In an entry without a display text,
        // such as "*PageSize A4:", the first slash belongs to the code after the colon, and the
        // entry is skipped.
        const auto slash = line.find('/'), colon = line.find(':');
        const auto size = line.find("/PageSize[");
        if (slash == std::string::npos || colon == std::string::npos || slash > colon ||
            size == std::string::npos)
            continue;
        double w = 0, h = 0;
        // "/PageSize[" is ten characters long, so the scan starts right behind the bracket. Both
        // numbers must be there and be positive.
        if (std::sscanf(line.c_str() + size + 10, "%lf %lf", &w, &h) != 2 || w <= 0 || h <= 0)
            continue;
        platform::UiForm form;
        form.name = utf8ToUtf16(line.substr(slash + 1, colon - slash - 1));
        form.width = SHORT(std::lround(w * 254.0 / 72.0));
        form.length = SHORT(std::lround(h * 254.0 / 72.0));
        // Counts the forms kept so far, so a skipped line uses up no id: the third form kept gets
        // 258.
        form.paperSize = SHORT(256 + out.size());
        out.push_back(std::move(form));
    }
    return out;
}

// Looks for a file named after the last word of the driver name: "DNL KBX576VQ" becomes
// KBX576VQ.ppd. A name without a blank is used whole.
std::filesystem::path findPpd(std::u16string_view driverName) {
    std::string name = utf16ToUtf8(driverName);
    if (const auto space = name.rfind(' '); space != std::string::npos)
        name = name.substr(space + 1);
    // An empty name, or one that ends in a blank, would otherwise search for a file called just
    // ".ppd".
    if (name.empty())
        return {};
    const std::filesystem::path bin = platform::programFolder();
    // The order is the precedence: the ppd folder beside the program's own folder hides a file of
    // the same name in the CUPS model folder.
    for (const std::filesystem::path& folder :
         {bin.parent_path() / "ppd", std::filesystem::path(KBX_CUPS_MODEL_FOLDER)}) {
        // With an error_code a missing or unreadable folder counts as "no such file" and the
        // search goes on instead of throwing.
        std::error_code ec;
        const std::filesystem::path file = folder / (name + ".ppd");
        if (std::filesystem::is_regular_file(file, ec))
            return file;
    }
    return {};
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Help and version are recognised when they stand alone. In "--help list" the parser sees an
    // unknown option, and the result is a usage error with status 2.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "kbxprinter " << KBX_PROJECT_VERSION << "\n";
        return 0;
    }
    // parse() has already written the exact reason, so the line added here only leads into the
    // usage text.
    const std::optional<Command> c = parse(args, err);
    if (!c)
        return usage(err, "see the usage");
    if (c->name == "list")
        return list(*c, out, err);
    if (c->name == "add-port")
        return addPort(*c, err);
    if (c->name == "add-driver")
        return addDriver(*c, err);
    if (c->name == "add-printer")
        return addPrinter(*c, err);
    if (c->name == "remove-printer" || c->name == "remove-driver" || c->name == "remove-port")
        return removeNamed(*c, err);
    if (c->name == "preferences" || c->name == "properties")
        return openSheet(*c, out, err);
    return usage(err, "unknown command " + c->name);
}

} // namespace kbxprinter
