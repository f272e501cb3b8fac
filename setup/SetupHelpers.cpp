#include "SetupHelpers.h"

#include "SetupInfo.h"
#include "SetupLog.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/process/Process.h"
#include "platform/spooler/CupsSpooler.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/CaseFold.h"
#include "platform/win32/Win32Error.h"

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace setup {
namespace {

using platform::equalsNoCase;

constexpr DWORD kServiceLimitMs = 5000;

// The spooler's unit where one can be controlled: CUPS's on a machine (never under a test root, whose
// spooler is the test's own).
bool spoolerIsUnit() {
    return UsesCups() && platform::kbxRoot().empty();
}

// systemctl for one unit; its exit code.
int systemctl(const char* verb, const char* unit) {
    platform::ProcessStart how;
    how.program = "systemctl";
    how.arguments = {verb, "--quiet", unit};
    how.output = platform::StandardStream::null();
    how.error = platform::StandardStream::null();
    platform::Process p;
    if (platform::Process::start(how, p) != ERROR_SUCCESS)
        return -1;
    if (p.wait(kServiceLimitMs) != WAIT_OBJECT_0) {
        p.kill();
        return -1;
    }
    const auto status = p.exitStatus();
    return status && status->signal == 0 ? status->code : -1;
}

bool spoolerAnswers() {
    if (!UsesCups())
        return true;
    return platform::CupsSpooler::serverAnswers();
}

} // namespace

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool UsesCups() {
    const char* v = std::getenv("KBX_SPOOLER");
    return v && std::string_view(v) == "cups";
}

namespace Spooler {

bool ControlService(bool start, std::u16string_view name, bool queryOnly) {
    if (!equalsNoCase(name, u"Spooler")) {
        // The LPD print service and any other Windows service: none exists here.
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return false;
    }
    if (!spoolerIsUnit()) {
        // Running, and never stopped: its files are replaced by rename, so nothing needs it stopped.
        if (start)
            SLOG_I(u"SeviceControl running [%s]", std::u16string(name).c_str());
        else
            SLOG_I(u"SeviceControl not stop [%s]", std::u16string(name).c_str());
        return start;
    }
    const bool running = systemctl("is-active", "cups.service") == 0;
    if (start && running) {
        SLOG_I(u"SeviceControl running [%s]", std::u16string(name).c_str());
        return true;
    }
    if (!start) {
        // CUPS is never stopped: its files are replaced by rename.
        SLOG_I(u"SeviceControl not stop [%s]", std::u16string(name).c_str());
        return false;
    }
    if (queryOnly) {
        SLOG_I(u"SeviceControl not running [%s]", std::u16string(name).c_str());
        return false;
    }
    if (systemctl("start", "cups.service") != 0) {
        SLOG_E(u"[err] SeviceControl StartService");
        return false;
    }
    SLOG_I(u"SeviceControl StartService");
    return systemctl("is-active", "cups.service") == 0;
}

} // namespace Spooler

bool SetSpoolerState(bool start) {
    if (Spooler::ControlService(start, u"Spooler", true))
        return true;
    if (!start) {
        Spooler::ControlService(false, u"Lpdsvc", false);
        return Spooler::ControlService(false, u"Spooler", false);
    }
    const bool started = Spooler::ControlService(true, u"Spooler", false);
    std::u16string folder;
    platform::getPrinterDriverDirectory(folder);
    return started;
}

namespace Printer {

bool ControlService(bool, std::u16string_view name) {
    if (!equalsNoCase(name, u"Spooler")) {
        SLOG_E(u"OpenService [err:%d, name:%s]", int(ERROR_SERVICE_DOES_NOT_EXIST),
               std::u16string(name).c_str());
        return false;
    }
    if (!spoolerIsUnit() || systemctl("is-active", "cups.service") == 0) {
        SLOG_D(u"Service is already running. [name:%s]", std::u16string(name).c_str());
        return true;
    }
    if (systemctl("start", "cups.service") != 0) {
        SLOG_E(u"StartService (system error:%d)", int(ERROR_SERVICE_REQUEST_TIMEOUT));
        return false;
    }
    SLOG_D(u"Request to start service.");
    return systemctl("is-active", "cups.service") == 0;
}

} // namespace Printer

bool ControlSpooler(bool) {
    const bool result = Printer::ControlService(false, u"Spooler");
    const auto start = std::chrono::steady_clock::now();
    while (!spoolerAnswers()) {
        SLOG_D(u"Spooler access:%d", int(platform::RPC_S_SERVER_UNAVAILABLE));
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kServiceLimitMs)) {
            SLOG_E(u"Spooler service is invalid!!");
            return result;
        }
        Printer::ControlService(false, u"Spooler");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return true;
}

std::vector<std::string> SplitCommandLine(std::u16string_view text) {
    // The Windows rules: blanks separate, quotes group, 2n backslashes before a quote are n backslashes.
    std::vector<std::string> out;
    std::u16string current;
    bool inArgument = false, quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\') {
            std::size_t n = 0;
            while (i < text.size() && text[i] == u'\\') {
                ++n;
                ++i;
            }
            if (i < text.size() && text[i] == u'"') {
                current.append(n / 2, u'\\');
                if (n % 2) {
                    current += u'"';
                } else {
                    quoted = !quoted;
                }
            } else {
                current.append(n, u'\\');
                --i;
            }
            inArgument = true;
            continue;
        }
        if (c == u'"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == u' ' || c == u'\t') && !quoted) {
            if (inArgument)
                out.push_back(platform::utf16ToUtf8(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        out.push_back(platform::utf16ToUtf8(current));
    return out;
}

bool ShellExec(const fs::path& file, std::u16string_view parameters) {
    platform::ProcessStart how;
    how.program = file;
    how.searchPath = !file.has_parent_path();
    how.arguments = SplitCommandLine(parameters);
    how.input = platform::StandardStream::null();
    platform::Process process;
    if (const DWORD e = platform::Process::start(how, process); e != ERROR_SUCCESS) {
        SLOG_I(u"ShellExecuteEx [%s][%s][%s]", PathText(file).c_str(), u"",
               std::u16string(parameters).c_str());
        SetLastError(e);
        return false;
    }
    process.wait(INFINITE);
    const DWORD code = process.exitCode();
    if (code == 0) {
        SLOG_I(u"Process is done.");
        return true;
    }
    SetLastError(code);
    SLOG_E(u"ShellExecuteEx error [%d]", int(code));
    return false;
}

bool CreateTcpRawPort(std::u16string_view hostAddress, std::u16string_view portName, std::u16string_view) {
    platform::PortInfo port;
    port.portName = std::u16string(portName);
    port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    port.protocol = platform::PROTOCOL_RAWTCP_TYPE;
    port.hostAddress = std::u16string(hostAddress);
    port.portNumber = 9100;
    if (port.portName.empty() || port.hostAddress.empty())
        return false;
    // As the system's script, an existing port is no failure of the call.
    platform::PortInfo existing;
    if (platform::spoolerBackend().findPort(port.portName, existing) == ERROR_SUCCESS)
        return true;
    return platform::spoolerBackend().setPort(port) == ERROR_SUCCESS;
}

fs::path GetModuleFolder() {
    return platform::executableFolder();
}

fs::path PrinterToolPath() {
    const fs::path program = SetupProgramFolder();
    std::error_code ec;
    for (const fs::path& candidate :
         {program / "kbxprinter", program / ".." / ".." / ".." / "bin" / "kbxprinter"})
        if (::access(candidate.c_str(), X_OK) == 0)
            return fs::weakly_canonical(candidate, ec);
    return "kbxprinter";
}

} // namespace setup
