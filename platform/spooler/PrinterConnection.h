#pragma once
// Printer connections: a printer share "\\server\printer" is the queue "printer" of the IPP print server
// "server" (ipp://server/printers/printer, the way Linux machines share printers; "server" may name its IPP
// port as "host:port", else 631). Opening one asks the server for the queue's attributes; a port named by a
// share sends each document there as a raw job.

#include "platform/spooler/Spooler.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

struct ShareName {
    std::string host;
    int port = 0;
    std::string queue;
};

// True for a well-formed share name ("\\host\queue", host and queue of the characters a host name and a
// CUPS queue name take).
bool parseShareName(std::u16string_view name, ShareName& out);
bool isShareName(std::u16string_view name);
// "ipp://host:port/printers/queue"; empty where libcups cannot be loaded.
std::string shareUri(const ShareName& share);

// The server's queue answers as a printer: ERROR_SUCCESS. ERROR_INVALID_PRINTER_NAME for a name that is no
// share, a server that does not answer or a queue it does not have; ERROR_MOD_NOT_FOUND where libcups cannot
// be loaded (the library's calls are loaded at the first connection).
DWORD openPrinterConnection(std::u16string_view name);

// A raw job to the share's queue, sent as it is written.
DWORD startShareJob(std::u16string_view name, const DocInfo& doc, std::unique_ptr<SpoolerJob>& out);

// Each answer of a print server comes whole within this limit (20 s), else the exchange fails as for a server
// that does not answer. Tests shorten it.
void setShareAnswerLimit(std::chrono::milliseconds limit);

} // namespace platform
#pragma GCC visibility pop
