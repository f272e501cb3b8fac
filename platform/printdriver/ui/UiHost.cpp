#include "platform/printdriver/ui/UiHost.h"

#include "platform/module/Module.h"
#include "platform/printdriver/ComObject.h"
#include "platform/printdriver/PluginModule.h"
#include "platform/printdriver/ui/UiHostInternal.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// The core's service interface for the UI plug-in. Its driver settings are the public device mode's, which
// the plug-in reads itself, so only the item update is offered.
class DriverUiServices final : public ComObject<IPrintOemDriverUI, IID_IPrintOemDriverUI> {
public:
    HRESULT DrvGetDriverSetting(void*, const char*, void*, DWORD, DWORD*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT DrvUpgradeRegistrySetting(HANDLE, const char*, const char*) override { return E_NOTIMPL; }
    HRESULT DrvUpdateUISetting(void* poemuiobj, void* optItem, DWORD, DWORD) override {
        PropertySheet::State* sheet = uihost::liveSheet(poemuiobj);
        if (!sheet || !optItem)
            return E_INVALIDARG;
        return uihost::updateUiSetting(sheet, optItem);
    }
};

// A device mode larger than this is no device mode of ours.
constexpr DWORD kMaxPrivateSize = 0x10000;

constexpr DWORD DM_ORIENTATION = 0x1;
constexpr DWORD DM_PAPERSIZE = 0x2;
constexpr DWORD DM_PAPERLENGTH = 0x4;
constexpr DWORD DM_PAPERWIDTH = 0x8;
constexpr DWORD DM_COPIES = 0x100;
constexpr DWORD DM_DEFAULTSOURCE = 0x200;
constexpr DWORD DM_FORMNAME = 0x10000;
constexpr WORD kDevModeSpecVersion = 0x0401;

void setFormName(DEVMODEW& dm, std::u16string_view name) {
    std::memset(dm.dmFormName, 0, sizeof dm.dmFormName);
    const std::size_t n = std::min<std::size_t>(name.size(), 31);
    std::copy_n(name.data(), n, dm.dmFormName);
}

std::u16string formName(const DEVMODEW& dm) {
    std::u16string out;
    for (WCHAR c : dm.dmFormName) {
        if (!c)
            break;
        out += c;
    }
    return out;
}

void setForm(DEVMODEW& dm, const UiForm& form) {
    setFormName(dm, form.name);
    dm.dmPaperSize = form.paperSize;
    dm.dmPaperWidth = form.width;
    dm.dmPaperLength = form.length;
}

} // namespace

struct UiHost::Impl : PluginBinding<IPrintOemUI, DriverUiServices> {
    DWORD privateSize = 0;
};

UiHost::UiHost() = default;
UiHost::~UiHost() = default;
UiHost::UiHost(UiHost&&) noexcept = default;
UiHost& UiHost::operator=(UiHost&&) noexcept = default;

std::filesystem::path UiHost::pluginFolder() {
    return pluginModuleFolder();
}

DWORD UiHost::load(std::string_view moduleName, UiHost& out, const std::filesystem::path& folder,
                   HRESULT* hresult) {
    HRESULT localHr = S_OK;
    HRESULT& hr = hresult ? *hresult : localHr; // bindPlugin starts it at S_OK
    out.unload();
    auto impl = std::make_unique<Impl>();
    if (const DWORD error = bindPlugin(*impl, folder, moduleName, CLSID_OEMUI, IID_IPrintOemUI, hr);
        error != ERROR_SUCCESS)
        return error;

    OEMDMPARAM size{};
    size.cbSize = sizeof size;
    hr = impl->plugin->DevMode(OEMDM_SIZE, &size);
    if (FAILED(hr) || size.cbBufSize > kMaxPrivateSize)
        return ERROR_BAD_DRIVER;
    impl->privateSize = size.cbBufSize;
    out.impl_ = std::move(impl);
    return ERROR_SUCCESS;
}

bool UiHost::isLoaded() const {
    return impl_ && impl_->plugin;
}

DWORD UiHost::signature() const {
    return impl_ ? impl_->signature : 0;
}

DWORD UiHost::version() const {
    return impl_ ? impl_->version : 0;
}

IPrintOemUI* UiHost::plugin() const {
    return impl_ ? impl_->plugin : nullptr;
}

DWORD UiHost::privateSize() const {
    return impl_ ? impl_->privateSize : 0;
}

DWORD UiHost::buildDevMode(const UiSheetSetup& setup, std::vector<std::uint8_t>& out) const {
    if (!isLoaded())
        return ERROR_INVALID_HANDLE;
    const DWORD extra = impl_->privateSize;
    std::vector<std::uint8_t> block(kDevModeSize + extra, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(block.data());
    const std::size_t nameChars = std::min<std::size_t>(setup.printerName.size(), 31);
    std::copy_n(setup.printerName.data(), nameChars, dm->dmDeviceName);
    dm->dmSpecVersion = kDevModeSpecVersion;
    dm->dmDriverVersion = WORD(impl_->version);
    dm->dmSize = kDevModeSize;
    dm->dmDriverExtra = WORD(extra);
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                   DM_DEFAULTSOURCE | DM_FORMNAME;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmCopies = 1;
    dm->dmScale = 100;
    if (!setup.forms.empty())
        setForm(*dm, setup.forms.front());

    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = setup.printer;
    param.pPublicDMOut = dm;
    param.pOEMDMOut = extra ? block.data() + kDevModeSize : nullptr;
    param.cbBufSize = extra;
    if (FAILED(impl_->plugin->DevMode(OEMDM_DEFAULT, &param)))
        return ERROR_BAD_DRIVER;

    // Only a block whose public part is ours is merged; anything else opens on the defaults.
    const std::vector<std::uint8_t>& in = setup.devMode;
    DEVMODEW given{};
    if (in.size() >= kDevModeSize) {
        std::memcpy(&given, in.data(), kDevModeSize);
        if (given.dmSize == kDevModeSize && kDevModeSize + std::size_t(given.dmDriverExtra) == in.size()) {
            if (given.dmOrientation == DMORIENT_PORTRAIT || given.dmOrientation == DMORIENT_LANDSCAPE)
                dm->dmOrientation = given.dmOrientation;
            if (given.dmCopies >= 1)
                dm->dmCopies = given.dmCopies;
            dm->dmDefaultSource = given.dmDefaultSource;
            const std::u16string name = formName(given);
            for (const UiForm& form : setup.forms)
                if (form.name == name)
                    setForm(*dm, form);
            if (extra && given.dmDriverExtra == extra) {
                std::vector<std::uint8_t> privateIn(in.begin() + kDevModeSize, in.end());
                param.pPublicDMIn = &given;
                param.pOEMDMIn = privateIn.data();
                if (FAILED(impl_->plugin->DevMode(OEMDM_MERGE, &param)))
                    return ERROR_BAD_DRIVER;
            }
        }
    }
    out = std::move(block);
    return ERROR_SUCCESS;
}

DWORD UiHost::printerEvent(std::u16string_view printerName, INT event, DWORD flags, HRESULT* hresult) {
    if (!isLoaded())
        return ERROR_INVALID_HANDLE;
    std::u16string name(printerName);
    const HRESULT hr = impl_->plugin->PrinterEvent(name.data(), event, flags, 0);
    if (hresult)
        *hresult = hr;
    return FAILED(hr) ? ERROR_BAD_DRIVER : ERROR_SUCCESS;
}

DWORD UiHost::openDocumentSheet(const UiSheetSetup& setup, std::unique_ptr<PropertySheet>& out) {
    return openSheet(true, setup, out);
}

DWORD UiHost::openDeviceSheet(const UiSheetSetup& setup, std::unique_ptr<PropertySheet>& out) {
    return openSheet(false, setup, out);
}

std::string UiHost::moduleNameOf(std::u16string_view configFile) {
    // Windows path text or a Linux path: the file name alone, without its module suffix.
    std::string name;
    for (char16_t c : configFile)
        name += c < 0x80 ? char(c) : '?';
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    const bool shared = name.ends_with(".so");
    for (std::string_view suffix : {".dll", ".DLL", ".so"})
        if (name.size() > suffix.size() && name.ends_with(suffix))
            name.resize(name.size() - suffix.size());
    if (shared && name.starts_with("lib") && name.size() > 3)
        name.erase(0, 3);
    return name;
}

LONG documentProperties(PrinterHandle* printer, std::u16string_view deviceName,
                        std::vector<std::uint8_t>* out, const std::vector<std::uint8_t>* in, DWORD mode) {
    PrinterInfo info;
    DWORD e = printer ? getPrinterInfo(*printer, info) : spoolerBackend().findPrinter(deviceName, info);
    DriverInfo driver;
    if (e == ERROR_SUCCESS)
        e = findPrinterDriver(info.driverName, driver);
    UiHost host;
    if (e == ERROR_SUCCESS) {
        const std::string module = UiHost::moduleNameOf(driver.configFile);
        e = module.empty() ? DWORD(ERROR_MOD_NOT_FOUND) : UiHost::load(module, host);
    }
    if (e != ERROR_SUCCESS) {
        SetLastError(e);
        return -1;
    }
    if ((mode & DM_OUT_BUFFER) == 0)
        return LONG(kDevModeSize + host.privateSize());
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    UiSheetSetup setup;
    setup.printerName = info.printerName;
    setup.driverName = info.driverName;
    setup.printer = printer;
    if ((mode & DM_IN_BUFFER) && in)
        setup.devMode = *in;
    if (const std::filesystem::path description = driverFolderFile(driver.dataFile); !description.empty()) {
        for (const FormInfo& f : readDescriptionForms(description))
            setup.forms.push_back(
                {f.name, SHORT(f.width / 100), SHORT(f.height / 100), SHORT(256 + setup.forms.size())});
        setup.paperSources = readDescriptionPaperSources(description);
    }
    if (const DWORD built = host.buildDevMode(setup, *out); built != ERROR_SUCCESS) {
        SetLastError(built);
        return -1;
    }
    return IDOK;
}

namespace uihost {
IPrintOemUI* hostPlugin(const UiHost::Impl& host) {
    return host.plugin;
}
IPrintOemDriverUI* hostServices(const UiHost::Impl& host) {
    return host.services;
}
} // namespace uihost

void UiHost::unload() {
    impl_.reset();
}

} // namespace platform
