#include "SetupInfo.h"

#include "SetupHelpers.h"
#include "SetupLog.h"

#include "CommLib/System/SysInfo.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/serial/SerialLine.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/CaseFold.h"
#include "platform/win32/Win32Error.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace setup {
namespace {

using platform::equalsNoCase;
using platform::foldCase;
using platform::startsWithNoCase;

// COM1 to COM32 are looked for at their lines' own devices.
constexpr unsigned kFallbackComPorts = 32;

bool listed(const std::vector<std::u16string>& list, std::u16string_view name) {
    return std::any_of(list.begin(), list.end(),
                       [name](const std::u16string& n) { return equalsNoCase(n, name); });
}

std::mutex folderMutex;
fs::path folderOverride;

// The per-thread search state of the port monitor filter.
thread_local fs::path filterProgramFolder;
thread_local fs::path filterRemembered;

bool fieldFits(const InfLine& line, std::size_t n, std::size_t limit = kMaxInfField) {
    const std::u16string* f = line.field(n);
    return !f || f->size() <= limit;
}

// Four dot-separated numbers of at most two digits each (digits past the second are not read, so the next
// part does not begin with its dot); false when fewer than four are read.
bool readVersion(std::u16string_view text, DWORD& packed) {
    DWORD parts[4] = {};
    std::size_t at = 0;
    for (int p = 0; p < 4; ++p) {
        if (p > 0) {
            if (at >= text.size() || text[at] != u'.')
                return false;
            ++at;
        }
        int digits = 0;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && digits < 2) {
            parts[p] = parts[p] * 10 + DWORD(text[at] - u'0');
            ++at;
            ++digits;
        }
        if (digits == 0)
            return false;
    }
    packed = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
    return true;
}

// The manufacturer test of the file search and CheckDnlInf.
bool makersName(std::u16string_view name) {
    return startsWithNoCase(name, u"Dornel Inc") || name == u"DNL";
}

bool makersFile(const InfFile& file) {
    if (const auto* lines = file.section(u"Manufacturer")) {
        if (lines->empty())
            return false;
        const std::u16string* key = lines->front().field(0);
        return key && makersName(*key);
    }
    if (const auto* version = file.section(u"Version"))
        for (const InfLine& line : *version)
            if (line.hasKey && startsWithNoCase(line.key, u"Provider") && line.field(1) &&
                makersName(*line.field(1)))
                return true;
    return false;
}

bool hasInfSuffix(const fs::path& name) {
    const std::u16string n = platform::utf8ToUtf16(name.filename().string());
    return n.size() >= 4 && equalsNoCase(std::u16string_view(n).substr(n.size() - 4), u".inf");
}

bool excludedFolder(const std::u16string& name) {
    if (name.starts_with(u"."))
        return true;
    for (const char16_t* x : {u"samples", u"amd64", u"i386", u"system32", u"sysWOW64"})
        if (equalsNoCase(name, x))
            return true;
    return false;
}

bool pathStartsWith(const fs::path& path, const fs::path& folder) {
    return startsWithNoCase(PathText(path), PathText(folder));
}

} // namespace

std::u16string PathText(const fs::path& path) {
    return platform::utf8ToUtf16(path.string());
}

std::u16string VersionText(DWORD version) {
    return platform::utf8ToUtf16(
        std::to_string(version >> 24) + "." + std::to_string((version >> 16) & 0xFF) + "." +
        std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF));
}

fs::path SetupProgramFolder() {
    {
        std::lock_guard lock(folderMutex);
        if (!folderOverride.empty())
            return folderOverride;
    }
    return GetModuleFolder();
}

void SetSetupProgramFolder(fs::path folder) {
    std::lock_guard lock(folderMutex);
    folderOverride = std::move(folder);
}

fs::path SystemInfFolder() {
    return platform::knownFolderPath(platform::KnownFolder::Windows) / "inf";
}

std::unique_ptr<SetupInfo> CreateDriverInfoData(const fs::path& path) {
    auto info = std::make_unique<SetupInfo>();
    fs::path file;
    std::error_code ec;
    if (path.empty()) {
        file = GetInfPath({}, 0);
    } else if (fs::exists(path, ec)) {
        SLOG_I(u"Target Inf file [%s]", PathText(path).c_str());
        file = path;
    } else {
        SLOG_E(u"[err] PathFileExists (%s)", PathText(path).c_str());
    }
    if (file.empty()) {
        SLOG_E(u" CreateDriverInfoData [pSourceInfPath=null]");
        return nullptr;
    }
    SLOG_I(u"[%s] Create inf infomation (%s)", PathText(path).c_str(), PathText(file).c_str());
    info->driver = CreateInfInfo(file, 0);
    if (!info->driver)
        return nullptr;
    info->host = CreateHostInfo(&info->driver->models);
    if (!info->host)
        return nullptr;
    const fs::path monitor = GetInfPath("..", 1);
    if (!monitor.empty()) {
        SLOG_I(u"[%s] Create port mon inf infomation (%s)", PathText(path).c_str(),
               PathText(monitor).c_str());
        info->portMonitor = CreateInfInfo(monitor, 1);
    }
    return info;
}

void FreeDriverInfoData(std::unique_ptr<SetupInfo>& info) {
    if (info && !info->tagged()) {
        // A record without its tag is not ours to release.
        (void)info.release();
        return;
    }
    info.reset();
}

std::unique_ptr<InfInfo> CreateInfInfo(const fs::path& path, DWORD kind) {
    auto info = std::make_unique<InfInfo>();
    const bool ok = (kind & 1) ? SetInfInfoKbxPortMon(*info, path) : SetInfInfo(*info, path);
    if (!ok) {
        SLOG_I(u"Delete Inf infomation");
        return nullptr;
    }
    return info;
}

namespace {

void readVersionSection(const InfFile& file, InfInfo& info) {
    const auto* lines = file.section(u"Version");
    if (!lines)
        return;
    for (const InfLine& line : *lines) {
        if (!line.hasKey || !equalsNoCase(line.key, u"DriverVer") || !line.field(2) || !fieldFits(line, 2))
            continue;
        DWORD packed = 0;
        if (readVersion(*line.field(2), packed)) {
            info.version = packed;
            SLOG_I(u"Driver INF Version [%s]", line.field(2)->c_str());
        }
    }
}

} // namespace

bool SetInfInfo(InfInfo& info, const fs::path& path) {
    if (path.empty()) {
        SLOG_E(u"[err] Bad pInfPath parameter");
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    info.path = path;
    InfFile file;
    if (InfFile::open(path, file) != ERROR_SUCCESS) {
        SLOG_E(u"[err] SetupOpenInf [%s]", PathText(path).c_str());
        return false;
    }
    readVersionSection(file, info);

    const auto* models = file.section(u"DNL");
    if (!models) {
        SLOG_E(u"[err] Invalid Inf format. [size:%s]", u"DNL");
        return false;
    }
    for (const InfLine& line : *models) {
        if (!line.hasKey || line.key.empty() || !fieldFits(line, 0) || !fieldFits(line, 1) ||
            !fieldFits(line, 2))
            continue;
        info.models.push_back(line.key);
        info.installSections.push_back(line.field(1) ? *line.field(1) : std::u16string());
        info.usesPrintProcessor.push_back(0);
        info.interfaceMasks.push_back(0xFFFFFFFFu);
        ++info.modelCount;
        if (line.field(2) && !line.field(2)->empty())
            info.modelHardwareIds.push_back(line.key + u"\t" + *line.field(2));
    }
    for (std::size_t i = 0; i < info.models.size(); ++i) {
        const auto* install = file.section(info.installSections[i]);
        if (!install)
            continue;
        for (const InfLine& line : *install) {
            if (!line.hasKey)
                continue;
            if (startsWithNoCase(line.key, u"PrintProcessor"))
                info.usesPrintProcessor[i] = 1;
            if (!startsWithNoCase(line.key, u"AddProperty") || !line.field(1))
                continue;
            const auto* properties = file.section(*line.field(1));
            if (!properties)
                continue;
            for (const InfLine& p : *properties) {
                // A property line has no key: its fields are the category, the id, the type, flags, value.
                std::vector<std::u16string> values;
                if (p.hasKey)
                    values.push_back(p.key);
                values.insert(values.end(), p.fields.begin(), p.fields.end());
                if (values.empty() || !equalsNoCase(values[0], kInterfacePropertyCategory))
                    continue;
                const std::u16string id = values.size() > 1 ? values[1] : std::u16string();
                if (id != u"2") {
                    SLOG_W(u"[warn] Inf error [prop-id:%d]", std::atoi(platform::utf16ToUtf8(id).c_str()));
                    continue;
                }
                DWORD mask = 0;
                const std::u16string words = values.size() > 4 ? values[4] : std::u16string();
                std::size_t start = 0;
                while (start <= words.size()) {
                    std::size_t comma = words.find(u',', start);
                    if (comma == std::u16string::npos)
                        comma = words.size();
                    const std::u16string_view word = std::u16string_view(words).substr(start, comma - start);
                    if (equalsNoCase(word, u"Bluetooth"))
                        mask |= kInterfaceBluetooth;
                    else if (equalsNoCase(word, u"TCP"))
                        mask |= kInterfaceTcp;
                    else if (equalsNoCase(word, u"Serial"))
                        mask |= kInterfaceSerial;
                    else if (equalsNoCase(word, u"Network"))
                        mask |= kInterfaceNetwork;
                    start = comma + 1;
                }
                info.interfaceMasks[i] = mask;
            }
        }
    }
    if (const auto* strings = file.section(u"Strings")) {
        for (const InfLine& line : *strings) {
            if (!line.hasKey || !line.field(1) || !fieldFits(line, 1))
                continue;
            if (startsWithNoCase(line.key, u"LanguageMon") || startsWithNoCase(line.key, u"LANG_MON")) {
                const std::u16string& value = *line.field(1);
                const std::size_t comma = value.find(u',');
                if (comma != std::u16string::npos) {
                    info.monitorDll = value.substr(comma + 1);
                    SLOG_I(u"Get language monitor dll name [%s]", info.monitorDll.c_str());
                }
                info.languageMonitor = value.substr(0, comma);
                SLOG_I(u"Get language monitor name [%s]", info.languageMonitor.c_str());
                break;
            }
        }
        for (const InfLine& line : *strings) {
            if (!line.hasKey || !line.field(1) || !fieldFits(line, 1))
                continue;
            if (startsWithNoCase(line.key, u"PrintProcessor") || startsWithNoCase(line.key, u"PP")) {
                const std::u16string name = line.field(1)->substr(0, line.field(1)->find(u','));
                if (name.empty())
                    continue;
                info.printProcessor = name;
                SLOG_I(u"Get print processor name [%s]", name.c_str());
                break;
            }
        }
    }
    return !info.models.empty();
}

bool SetInfInfoKbxPortMon(InfInfo& info, const fs::path& path) {
    info = InfInfo();
    if (path.empty()) {
        SLOG_E(u"[err] Bad pInfPath parameter");
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    info.path = path;
    InfFile file;
    if (InfFile::open(path, file) != ERROR_SUCCESS) {
        SLOG_E(u"[err] SetupOpenInf [%s]", PathText(path).c_str());
        return false;
    }
    readVersionSection(file, info);
    std::u16string installSection;
    if (const auto* monitors = file.section(u"PortMonitors"))
        for (const InfLine& line : *monitors)
            if (line.hasKey && startsWithNoCase(line.key, u"DNL KBX Port Monitor") && line.field(1) &&
                fieldFits(line, 1, kMaxPortMonitorSection)) {
                installSection = *line.field(1);
                break;
            }
    if (const auto* install = installSection.empty() ? nullptr : file.section(installSection))
        for (const InfLine& line : *install)
            if (line.hasKey && startsWithNoCase(line.key, u"PortMonitorDll") && line.field(1) &&
                fieldFits(line, 1)) {
                info.monitorDll = *line.field(1);
                SLOG_I(u"Get port monitor dll name [%s]", info.monitorDll.c_str());
                break;
            }
    return !info.monitorDll.empty();
}

std::unique_ptr<HostInfo> CreateHostInfo(const std::vector<std::u16string>* models) {
    auto host = std::make_unique<HostInfo>();
    host->is64Bit = Is64BitWindows() ? 1 : 0;
    host->ports = CreateExistPortList();
    if (!models) {
        SLOG_E(u"CreateHostInfo(pModelList = null)");
        return host;
    }
    CreateInstalledPrinterList(*models, host->printers, host->printerDrivers);
    host->drivers = CreateInstalledDriverList(*models);
    return host;
}

std::vector<std::u16string> CreateExistPortList() {
    std::vector<std::u16string> list;
    // The serial ports of the machine, as the device map names them.
    platform::RegistryKey map;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, u"HARDWARE\\DEVICEMAP\\SERIALCOMM",
                                    map) == ERROR_SUCCESS) {
        std::vector<platform::RegistryValue> values;
        map.enumValues(values);
        for (const auto& v : values) {
            std::u16string name;
            if (map.queryString(v.name, name) != ERROR_SUCCESS || name.empty() ||
                !startsWithNoCase(name, u"COM"))
                continue;
            SLOG_I(u"Existing port [%s]", name.c_str());
            list.push_back(name);
        }
    }
    // A COM name the map does not give leads to its line's device (COMn to ttyS(n-1)) when that exists.
    for (unsigned n = 1; n <= kFallbackComPorts; ++n) {
        const std::u16string name = u"COM" + platform::utf8ToUtf16(std::to_string(n));
        if (listed(list, name))
            continue;
        const std::string device = platform::comDevicePath(name);
        struct stat st {};
        if (!device.empty() && ::stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
            SLOG_I(u"Existing port [%s]", name.c_str());
            list.push_back(name);
        }
    }
    std::vector<platform::PortInfo> ports;
    if (platform::spoolerBackend().enumPorts(ports) != ERROR_SUCCESS) {
        SLOG_E(u"EnumPorts API error");
        return list;
    }
    for (const auto& p : ports) {
        // Standard TCP/IP ports are the ones the system's tcpmon.dll monitor serves.
        if (p.monitorName == platform::kStandardTcpIpMonitor ||
            startsWithNoCase(p.monitorName, u"tcpmon.dll") || p.portName.starts_with(u"\\\\") ||
            equalsNoCase(p.portName, u"FILE:")) {
            SLOG_I(u"Existing port [%s]", p.portName.c_str());
            list.push_back(p.portName);
        }
    }
    return list;
}

std::vector<std::u16string> CreateInstalledDriverList(const std::vector<std::u16string>& models) {
    std::vector<std::u16string> list;
    std::vector<platform::DriverInfo> drivers;
    if (platform::enumPrinterDrivers(drivers) != ERROR_SUCCESS) {
        SLOG_E(u"[err] EnumPrinterDrivers");
        return list;
    }
    if (drivers.empty()) {
        SLOG_E(u"There are no installed drivers.");
        return list;
    }
    for (const auto& d : drivers) {
        bool matched = false;
        for (const auto& m : models)
            if (d.name == m) {
                SLOG_I(u"A matching driver was found. [%s]", d.name.c_str());
                list.push_back(d.name);
                matched = true;
                break;
            }
        if (!matched)
            SLOG_I(u"This driver did not match. [%s]", d.name.c_str());
    }
    if (list.empty())
        SLOG_I(u"Matching driver not found.");
    return list;
}

void CreateInstalledPrinterList(const std::vector<std::u16string>& models,
                                std::vector<std::u16string>& printers, std::vector<std::u16string>& drivers) {
    printers.clear();
    drivers.clear();
    std::vector<platform::PrinterInfo> all;
    if (platform::spoolerBackend().enumPrinters(all) != ERROR_SUCCESS) {
        SLOG_E(u"[err] EnumPrinters");
        return;
    }
    if (all.empty()) {
        SLOG_W(u"There are no installed printers.");
        return;
    }
    for (const auto& p : all) {
        for (const auto& m : models) {
            if (p.driverName == m) {
                SLOG_I(u"A matching printer was found. [%s, %s]", p.printerName.c_str(),
                       p.driverName.c_str());
                printers.push_back(p.printerName);
                drivers.push_back(p.driverName);
                break;
            }
            SLOG_I(u"This printer did not match. [%s]", p.printerName.c_str());
        }
    }
    if (printers.empty())
        SLOG_I(u"Matching printer not found.");
}

fs::path GetInfPath(const fs::path& relativeFolder, DWORD flags) {
    const fs::path program = SetupProgramFolder();
    if (program.empty())
        return {};
    fs::path start = program;
    if (!relativeFolder.empty()) {
        start = (program / relativeFolder).lexically_normal();
        if (start.has_filename() == false)
            start = start.parent_path();
        filterProgramFolder = program;
    }
    fs::path found =
        FindFilePath(u"", start, -2, (flags & 1) ? InfFilter(PortMonitorInfFilter) : InfFilter());
    filterProgramFolder.clear();
    std::error_code ec;
    if (!found.empty() && fs::exists(found, ec)) {
        SLOG_I(u"Detect inf file path. [%s]", PathText(found).c_str());
        return found;
    }
    if (!found.empty())
        SLOG_E(u"[err] Detect inf file path. [%s]", PathText(found).c_str());
    return {};
}

fs::path FindFilePath(std::u16string_view prefix, const fs::path& folderIn, int depth,
                      const InfFilter& filter) {
    const fs::path folder = folderIn.empty() ? SetupProgramFolder() : folderIn;
    if (depth >= 3) {
        SLOG_I(u"MAX_FOLDER_LAYER [%s]", PathText(folder).c_str());
        return {};
    }
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    if (ec) {
        SLOG_E(u"[err] FindFirstFile [%s]", PathText(folder).c_str());
        return {};
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    std::vector<fs::directory_entry> matched;
    for (const auto& e : entries) {
        const std::u16string name = PathText(e.path().filename());
        if (hasInfSuffix(e.path()) && startsWithNoCase(name, prefix))
            matched.push_back(e);
    }
    const bool foldersOnly = matched.empty();
    const std::vector<fs::directory_entry>& walk = foldersOnly ? entries : matched;
    for (const auto& e : walk) {
        const std::u16string name = PathText(e.path().filename());
        fs::path candidate;
        if (e.is_directory(ec)) {
            if (excludedFolder(name))
                continue;
            SLOG_I(u"Found subfolder [%s]", PathText(e.path()).c_str());
            candidate = FindFilePath(prefix, e.path(), depth + 1, filter);
        } else if (!foldersOnly && startsWithNoCase(name, prefix)) {
            InfFile file;
            if (InfFile::open(e.path(), file) != ERROR_SUCCESS || !makersFile(file))
                continue;
            SLOG_I(u"Found target inf file path [%s,%s]", PathText(e.path()).c_str(), name.c_str());
            candidate = e.path();
        }
        if (!candidate.empty() && (!filter || filter(candidate)))
            return candidate;
    }
    return {};
}

bool PortMonitorInfFilter(const fs::path& candidate) {
    if (!filterRemembered.empty() && pathStartsWith(candidate, filterRemembered))
        return true;
    if (!filterProgramFolder.empty() && pathStartsWith(candidate, filterProgramFolder))
        return false;
    InfFile file;
    if (InfFile::open(candidate, file) != ERROR_SUCCESS)
        return false;
    if (const auto* monitors = file.section(u"PortMonitors"))
        for (const InfLine& line : *monitors)
            if (line.hasKey && startsWithNoCase(line.key, u"DNL KBX Port Monitor")) {
                if (PathText(candidate).size() <= 260)
                    filterRemembered = candidate;
                return true;
            }
    return false;
}

bool CheckDnlInf(const std::vector<std::u16string>* models, const InfFile& file) {
    if (!makersFile(file))
        return false;
    if (!models || models->empty())
        return true;
    const auto* lines = file.section(u"DNL");
    if (!lines || lines->empty()) {
        SLOG_I(u"Number of model on inf [%d]", 0);
        return false;
    }
    for (auto it = lines->rbegin(); it != lines->rend(); ++it) {
        const std::u16string* key = it->field(0);
        if (!key)
            continue;
        for (const auto& m : *models)
            if (startsWithNoCase(*key, m))
                return true;
    }
    return false;
}

bool bCompInfFileName(const fs::path& fileName, std::u16string_view model) {
    const fs::path path = fileName.has_parent_path() ? fileName : SystemInfFolder() / fileName;
    const std::u16string name = PathText(fileName);
    InfFile file;
    if (InfFile::open(path, file) != ERROR_SUCCESS)
        return false;
    const auto* manufacturer = file.section(u"Manufacturer");
    if (!manufacturer || manufacturer->empty()) {
        SLOG_W(u"CompInfFileName SetupGetLineByIndex [inf:%s]", name.c_str());
        return false;
    }
    const std::u16string* key = manufacturer->front().field(0);
    if (!key) {
        SLOG_W(u"CompInfFileName SetupGetStringField [inf:%s]", name.c_str());
        return false;
    }
    if (key->empty() || key->front() != u'D') {
        SLOG_I(u"CompInfFileName [inf:%s]", name.c_str());
        return false;
    }
    const bool fullStop = equalsNoCase(*key, u"Dornel Inc.");
    if (!fullStop && !equalsNoCase(*key, u"DNL") && !equalsNoCase(*key, u"Dornel Inc")) {
        SLOG_I(u"CompInfFileName [inf:%s,comp:%s]", name.c_str(), key->c_str());
        return false;
    }
    if (fullStop)
        SLOG_I(u"CompInfFileName [inf:%s,comp:%s]", name.c_str(), key->c_str());
    else
        SLOG_I(u"Found target inf file [inf:%s,comp:%s]", name.c_str(), key->c_str());
    const auto* lines = file.section(u"DNL");
    if (!lines || lines->empty()) {
        SLOG_I(u"Number of model on inf [%d]", 0);
        return false;
    }
    for (auto it = lines->rbegin(); it != lines->rend(); ++it)
        if (const std::u16string* k = it->field(0); k && startsWithNoCase(*k, model)) {
            SLOG_I(u"Found target model on inf [%s]", model.data() ? std::u16string(model).c_str() : u"");
            return true;
        }
    return false;
}

} // namespace setup
