#pragma once
// The CUPS back-end: the server's queues are the printers (name, driver name from the queue's make and
// model, offline when the queue is stopped or refuses jobs, resolution from its default when it has one),
// and a RAW job is a CUPS job of format application/vnd.cups-raw, written to the server as it comes. The
// server is the one libcups is set up for (CUPS_SERVER, client.conf). Printer data, ports and the driver
// folder stay with the built-in spooler; queues are added and removed with CUPS's own tools.

#include "BuiltinSpooler.h"

#pragma GCC visibility push(default)

namespace platform {

class CupsSpooler : public BuiltinSpooler {
public:
    static constexpr int kConnectTimeoutMs = 3000;

    // Whether a CUPS server answers.
    static bool serverAnswers();

    DWORD enumPrinters(std::vector<PrinterInfo>& out) override;
    DWORD findPrinter(std::u16string_view name, PrinterInfo& out) override;
    DWORD setPrinter(const PrinterInfo& printer) override;
    DWORD deletePrinter(std::u16string_view name) override;
    DWORD startJob(const PrinterInfo& printer, const DocInfo& doc, std::unique_ptr<SpoolerJob>& out) override;
};

} // namespace platform

#pragma GCC visibility pop
