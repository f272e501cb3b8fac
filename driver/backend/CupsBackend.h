#pragma once
// The CUPS back-end of the series' queues: the device URI names a port of the spooler layer ("kbxvq:/COM1",
// "kbxvq:/USB001", "kbxvq://host:9100"; a network URI's port is made on its first job), and the job goes
// there through the language monitor of the queue's driver, as the built-in spooler sends it. The queue's
// printer is the spooler-layer printer of its name, or, for a queue made by CUPS's own tools, the driver its
// PPD names. Errors are told on stderr in CUPS's "ERROR: " form and end the job with CUPS's back-end codes.

#include "platform/spooler/CupsQueue.h"
#include "platform/spooler/Spooler.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace backend {

inline constexpr int CUPS_BACKEND_OK = 0;
inline constexpr int CUPS_BACKEND_FAILED = 1;
inline constexpr int CUPS_BACKEND_STOP = 4;
inline constexpr int CUPS_BACKEND_CANCEL = 5;
inline constexpr int CUPS_BACKEND_RETRY = 6;

// CUPS's raw type: such a job is RAW for the language monitor; the filter's output is a rendered job.
inline constexpr std::string_view kCupsRawType = "application/vnd.cups-raw";
inline constexpr std::u16string_view kRenderedDatatype = u"NT EMF 1.008";

using DeviceUri = platform::KbxvqUri;

// The longest host a network URI may name, a DNS name's.
inline constexpr std::size_t kMostHostChars = platform::kMostUriHostChars;

// False for text that is not one of the three forms.
bool parseDeviceUri(std::string_view uri, DeviceUri& out);

// The spooler-layer port a URI names: the port of that name, or the standard TCP/IP RAW port of that host and
// TCP port. ERROR_UNKNOWN_PORT when there is none.
DWORD findUriPort(const DeviceUri& uri, platform::PortInfo& out);

// The port a URI needs, made on first use where none is recorded: a standard TCP/IP RAW port for a network
// URI ("IP_<host>"), a serial port for COMn. Run as root (CUPS runs the back-end so, installed 0744) the
// port is recorded in the machine's spooler records, which only root writes and which the SDK service reads;
// run as any other user (CUPS's lp) it is a port of this process alone, built from the URI for this job,
// so that no user's record can lead another's jobs elsewhere. ERROR_UNKNOWN_PORT for a USB port that is
// not recorded (setup records those).
DWORD uriPort(const DeviceUri& uri, platform::PortInfo& out, bool& made);

struct JobRequest {
    std::string deviceUri;
    std::string queue; // the CUPS queue (PRINTER)
    std::string user;  // the job's user (argv[2]): a capture of the job is that user's file
    std::string title;
    std::string contentType; // CONTENT_TYPE
    std::string ppd;         // PPD: the queue's PPD, whose NickName names the driver
    int copies = 1;          // applies to a job read from a file
    int inputFd = 0;
    bool fromFile = false;
};

// What CUPS is to do after a job that ended with a Win32 error: retry the job later when the printer was
// only unreachable or busy and nothing of the job went out yet, stop the queue when its set-up cannot work
// (no port, no driver module), otherwise fail the job (the queue's error policy decides).
int exitCodeFor(DWORD error, bool anythingSent);

// Sends one job; the result is a CUPS_BACKEND_* code. cancelled is set by SIGTERM: the job's record is
// marked deleted at once, so that a language monitor waiting for the printer cancels its write, and the job
// ends as cancelled.
int runJob(const JobRequest& request, std::ostream& err, const volatile int* cancelled = nullptr);

} // namespace backend
