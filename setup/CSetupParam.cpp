#include "CSetupParam.h"

#include "SetupLog.h"
#include "SetupTexts.h"

#include "platform/codepage/CodePage.h"
#include "platform/serial/SerialDevices.h"
#include "platform/serial/SerialLine.h"
#include "platform/spooler/PrinterConnection.h"
#include "platform/win32/CaseFold.h"

#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace setup {
namespace {

using platform::equalsNoCase;

bool blank(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::u16string_view trimmed(std::u16string_view s) {
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A COM port the machine's lists do not name yet: the serial devices are registered as the SDK service
// registers them (sysfs into the device map), and the port counts when it leads to a device that is there.
bool serialLineFound(std::u16string_view port) {
    if (!platform::startsWithNoCase(port, u"COM"))
        return false;
    if (const DWORD e = platform::registerSerialDevices(); e != ERROR_SUCCESS)
        SLOG_E(u"Register serial devices [err:%d]", int(e));
    const std::string device = platform::comDevicePath(port);
    struct stat st {};
    return !device.empty() && ::stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool containsNoCase(const std::vector<std::u16string>& list, std::u16string_view name) {
    for (const auto& item : list)
        if (equalsNoCase(item, name))
            return true;
    return false;
}

} // namespace

std::u16string CommandLineOf(int argc, const char* const* argv) {
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        const std::u16string arg = platform::utf8ToUtf16(argv[i]);
        if (!line.empty())
            line += u' ';
        if (arg.empty() || arg.find_first_of(u" \t") != std::u16string::npos)
            line += u"\"" + arg + u"\"";
        else
            line += arg;
    }
    return line;
}

void CSetupParam::SetInfFileName(const fs::path* path) {
    if (path)
        infFileName = *path;
    else
        infFileName.clear();
}

void CSetupParam::SetModelName(const std::u16string* name) {
    if (name)
        modelName = *name;
    else
        modelName.reset();
}

bool CSetupParam::SetPortName(const std::u16string* port) {
    bool colon = false;
    if (interfaceType == kInterfaceBluetooth || interfaceType == kInterfaceSerial)
        colon = true;
    else if (interfaceType != kInterfaceTcp && interfaceType != kInterfaceNetwork)
        SETUP_ASSERT_OUT();
    portName.reset();
    if (!port || port->empty()) {
        SLOG_D(u"No port specify. [Update or PnP install]");
        return false;
    }
    std::u16string stored = *port;
    if (colon && stored.find(u':') == std::u16string::npos && stored.size() >= 3 &&
        equalsNoCase(std::u16string_view(stored).substr(0, 3), u"COM"))
        stored += u':';
    portName = std::move(stored);
    return true;
}

bool CSetupParam::IsSpecifiedInterfaceType() const {
    SLOG_D(u"Target interface type. [%d]", int(interfaceType));
    return interfaceType != 0;
}

bool CSetupParam::GetCmdParam(std::u16string_view commandLine) {
    const std::u16string text(trimmed(commandLine));
    std::size_t at = 0;
    enum class Pending { None, Model, Port } pending = Pending::None;
    for (;;) {
        while (at < text.size() && blank(text[at]))
            ++at;
        std::u16string token;
        bool quoted = false;
        if (at < text.size() && text[at] == u'"') {
            const std::size_t close = text.find(u'"', at + 1);
            token =
                text.substr(at + 1, close == std::u16string::npos ? std::u16string::npos : close - at - 1);
            at = close == std::u16string::npos ? text.size() : close + 1;
            quoted = true;
        } else {
            const std::size_t start = at;
            while (at < text.size() && !blank(text[at]))
                ++at;
            token = text.substr(start, at - start);
        }
        if (!quoted) {
            struct Option {
                const char16_t* text;
                DWORD bits;
                Pending pending;
            };
            static const Option options[] = {
                {u"/d", kModeUninstall, Pending::None},
                {u"/r", kModeReinstall | kModeSilent, Pending::None},
                {u"/c", kModeCertificate | kModeSilent, Pending::None},
                {u"/s", kModeSilent, Pending::None},
                {u"/m", kModeModel, Pending::Model},
                {u"/p", kModePort, Pending::Port},
            };
            bool matched = false;
            for (const Option& o : options)
                if (equalsNoCase(token, o.text)) {
                    modeBits |= o.bits;
                    pending = o.pending;
                    matched = true;
                    break;
                }
            if (matched)
                continue;
        }
        if (pending != Pending::None) {
            if (token.empty() || (!quoted && token.starts_with(u"/")))
                return false;
            if (pending == Pending::Model)
                SetModelName(&token);
            else
                SetPortName(&token);
            pending = Pending::None;
            continue;
        }
        // An empty token, quoted ("") or at the end of the text, ends the command line.
        if (token.empty())
            return true;
        if (token.find(u".inf") == std::u16string::npos) {
            SLOG_E(u"[err] Unknown file parameter [%s]!!", token.c_str());
            ShowSetupError(u"Unknown command line parameter [" + token + u"]!!");
            return false;
        }
        const fs::path path = platform::utf16ToUtf8(token);
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            SLOG_E(u"[err] Fails to detect the specified inf file. [%s]!!", token.c_str());
            ShowSetupError(u"Fails to detect the specified inf file. [" + token + u"]!!");
            return false;
        }
        SetInfFileName(&path);
    }
}

bool CSetupParam::CmdParamCheck(DWORD silent, const SetupInfo& info) const {
    const auto show = [silent](const std::u16string& text) {
        if (silent)
            ReportSetupFailure(text);
        else
            ShowSetupError(text);
    };
    if (!infFileName.empty()) {
        const std::u16string path = PathText(infFileName);
        if (path.find(u".inf") == std::u16string::npos) {
            SLOG_E(u"[err] Invalid TargetInfName [%s]", path.c_str());
            show(u"Invalid Inf file name!!\n\n\"" + path + u"\" ");
            return false;
        }
        std::error_code ec;
        if (!fs::exists(infFileName, ec)) {
            SLOG_E(u"[err] Don't detect TargetInfName [%s]", path.c_str());
            return false;
        }
    }
    const bool hasModel = modelName && !modelName->empty();
    if (hasModel) {
        if (!containsNoCase(info.driver->models, *modelName)) {
            const std::u16string text = LoadSetupString(153);
            SLOG_E(u"%s[\"%s\"]", text.c_str(), modelName->c_str());
            show(text + u"\n\n\"" + *modelName + u"\" ");
            return false;
        }
        SLOG_I(u"Input param [TargetModelName:%s]", modelName->c_str());
    }
    if (portName && !portName->empty()) {
        if (!hasModel) {
            const std::u16string text = LoadSetupString(161);
            SLOG_E(u"[err] %s", text.c_str());
            show(text);
            return false;
        }
        // A printer share becomes a printer connection to its server's queue: one the server answers for is
        // a port the install can make.
        const bool share = !containsNoCase(info.host->ports, *portName) && platform::isShareName(*portName) &&
                           platform::openPrinterConnection(*portName) == ERROR_SUCCESS;
        if (!share && !containsNoCase(info.host->ports, *portName) && serialLineFound(*portName))
            info.host->ports.push_back(*portName);
        if (!share && !containsNoCase(info.host->ports, *portName)) {
            const std::u16string text = LoadSetupString(152);
            SLOG_E(u"%s [\"%s\"]", text.c_str(), portName->c_str());
            show(text + u"\n\n\"" + *portName + u"\" ");
            return false;
        }
        SLOG_I(u"Input param [TargetPortName:%s]", portName->c_str());
    }
    return true;
}

} // namespace setup
