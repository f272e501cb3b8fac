#pragma once
// The CUPS back-end: the server's queues are the printers (name, driver name from the queue's make and
// model, offline when the queue is stopped or refuses jobs, resolution from its default when it has one),
// and a RAW job is a CUPS job of format application/vnd.cups-raw, written to the server as it comes. The
// server is the one libcups is set up for (CUPS_SERVER, client.conf). Printer data, ports and the driver
// folder stay with the built-in spooler. Queues of the series are added with their PPD and kbxvq: device URI
// (addQueue); deletePrinter removes a queue. A queue's status carries the status of the spooler-layer port
// its kbxvq: URI names. libcups is loaded at the first request: where it cannot be, each request fails with
// ERROR_MOD_NOT_FOUND (RPC_S_SERVER_UNAVAILABLE where the server does not answer).

#include "BuiltinSpooler.h"

#include <filesystem>
#include <string>

#pragma GCC visibility push(default)

namespace platform {

class CupsSpooler : public BuiltinSpooler {
public:
    static constexpr int kConnectTimeoutMs = 3000;

    // Whether a CUPS server answers.
    static bool serverAnswers();

    DWORD enumPrinters(std::vector<PrinterInfo>& out) override;
    DWORD findPrinter(std::u16string_view name, PrinterInfo& out) override;
    // Stores the queue's device mode in the spooler layer's record of the same name; ERROR_NOT_SUPPORTED
    // without one (a queue itself needs its PPD and device URI: addQueue).
    DWORD setPrinter(const PrinterInfo& printer) override;
    DWORD deletePrinter(std::u16string_view name) override;
    DWORD startJob(const PrinterInfo& printer, const DocInfo& doc, std::unique_ptr<SpoolerJob>& out) override;

    // Adds or replaces a queue: its device URI and PPD (the file is sent to the server, so it need not be in
    // CUPS's model folder), enabled and accepting jobs. ERROR_FILE_NOT_FOUND without the PPD,
    // ERROR_INVALID_PRINTER_NAME for a name CUPS does not take.
    static DWORD addQueue(std::u16string_view name, const std::string& deviceUri,
                          const std::filesystem::path& ppd, std::u16string_view description = {});

    // The kbxvq: device URI of a spooler-layer port: "kbxvq:/COM1", or "kbxvq://host:port" for a standard
    // TCP/IP RAW port.
    static std::string deviceUriOf(const PortInfo& port);

private:
    void addQueuePortStatus(PrinterInfo& queue);
};

} // namespace platform

#pragma GCC visibility pop
