/*
 * Binds a rendering plug-in, enables its driver and sets up the device context that a print job
 * runs on. Loading comes first: it gathers the optional methods the plug-in implements and the
 * hooks it offers, and starting a job relies on both. Each job then gets its own device mode,
 * service table, band bitmap and hook table, all held in one state object. The plug-in's device
 * object points back to that state through hEngine, which is how the service functions here find
 * the job when the plug-in calls them.
 */
#include "platform/printdriver/RendererHost.h"

#include "platform/module/Module.h"
#include "platform/printdriver/ComObject.h"
#include "platform/printdriver/PluginModule.h"
#include "platform/printdriver/RenderJobState.h"

#include <atomic>
#include <cstring>

namespace platform {
namespace {

// Answers the plug-in's QueryInterface for the core's service interface. The Parts' plug-ins hold it without
// calling it, so its operations are not offered.
class DriverServices final : public ComObject<IPrintOemDriverUni, IID_IPrintOemDriverUni> {
public:
    // Refusing here costs a job nothing: its spool writes and variable queries go through the
    // DRVPROCS table that startJob puts into the device object.
    HRESULT DrvGetDriverSetting(void*, const char*, void*, DWORD, DWORD*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT DrvWriteSpoolBuf(PDEVOBJ, void*, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT DrvXMoveTo(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
    HRESULT DrvYMoveTo(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
    HRESULT DrvGetStandardVariable(PDEVOBJ, DWORD, void*, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT DrvGetGPDData(PDEVOBJ, DWORD, void*, void*, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT DrvUniTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                          POINTL*, MIX) override {
        return E_NOTIMPL;
    }
    HRESULT DrvWriteAbortBuf(PDEVOBJ, void*, DWORD, DWORD) override { return E_NOTIMPL; }
};

// The optional methods the core asks about; it calls only those the plug-in names.
constexpr const char* kOptionalMethods[] = {"GetInfo",         "CommandCallback", "FilterGraphics",
                                            "MemoryUsage",     "ImageProcessing", "Compression",
                                            "HalftonePattern", "TTYGetInfo",      "WritePrinter"};

// In bytes. It stands when the plug-in has no MemoryUsage or leaves the field as it was given.
constexpr DWORD kDefaultMaxBand = 0x200000;

} // namespace

// The hook entries are copies, but their function pointers lead into the plug-in's module, so they
// are good only while the binding lasts.
struct RendererHost::Impl : PluginBinding<IPrintOemUni2, DriverServices> {
    std::vector<std::string> implemented;
    std::vector<DRVFN> pluginHooks;
    bool driverEnabled = false;

    // The driver is disabled before the binding lets the plug-in go.
    ~Impl() {
        // The flag is set only after EnableDriver succeeded, so a load that failed earlier
        // releases the plug-in without a DisableDriver call.
        if (plugin && driverEnabled)
            plugin->DisableDriver();
    }
};

// These are defaulted here rather than in the header because unique_ptr needs the complete Impl to
// destroy it. Assigning over a loaded host destroys its old Impl, which disables that driver.
RendererHost::RendererHost() = default;
RendererHost::~RendererHost() = default;
RendererHost::RendererHost(RendererHost&&) noexcept = default;
RendererHost& RendererHost::operator=(RendererHost&&) noexcept = default;

std::filesystem::path RendererHost::pluginFolder() {
    return pluginModuleFolder();
}

// The old plug-in goes before the new one is tried, so a failed load leaves out empty. The new
// Impl reaches out only at the end; any earlier return destroys it and undoes the steps done so
// far.
DWORD RendererHost::load(std::string_view moduleName, RendererHost& out, const std::filesystem::path& folder,
                         HRESULT* hresult) {
    HRESULT localHr = S_OK;
    HRESULT& hr = hresult ? *hresult : localHr; // bindPlugin starts it at S_OK
    out.unload();
    auto impl = std::make_unique<Impl>();
    if (const DWORD error = bindPlugin(*impl, folder, moduleName, CLSID_OEMRENDER, IID_IPrintOemUni2, hr);
        error != ERROR_SUCCESS)
        return error;

    // Only S_OK counts as yes. Another success code such as S_FALSE means the method is not
    // implemented, so SUCCEEDED would be the wrong test.
    for (const char* method : kOptionalMethods)
        if (impl->plugin->GetImplementedMethod(method) == S_OK)
            impl->implemented.emplace_back(method);

    DRVENABLEDATA ded{};
    hr = impl->plugin->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof ded, &ded);
    if (FAILED(hr))
        return ERROR_BAD_DRIVER;
    // Set before the table is checked, so that the return just below still disables the driver. In
    // that case hr keeps EnableDriver's success code although the load fails.
    impl->driverEnabled = true;
    if (ded.c > 0 && !ded.pdrvfn)
        return ERROR_BAD_DRIVER;
    for (ULONG i = 0; i < ded.c; ++i) {
        const DRVFN& fn = ded.pdrvfn[i];
        // Only the hookable indexes are installed; a plug-in cannot replace anything else of the core.
        bool hookable = false;
        for (ULONG index : kHookableIndexes)
            hookable = hookable || index == fn.iFunc;
        // An entry without a function is dropped, which leaves the core's own function in that
        // slot when a job starts.
        if (hookable && fn.pfn)
            impl->pluginHooks.push_back(fn);
    }
    out.impl_ = std::move(impl);
    return ERROR_SUCCESS;
}

bool RendererHost::isLoaded() const {
    return impl_ && impl_->plugin;
}

DWORD RendererHost::signature() const {
    return impl_ ? impl_->signature : 0;
}

DWORD RendererHost::version() const {
    return impl_ ? impl_->version : 0;
}

// Knows only the names in kOptionalMethods, compared exactly; any other name gives false even if
// the plug-in has such a method.
bool RendererHost::implements(std::string_view method) const {
    if (!impl_)
        return false;
    for (const std::string& m : impl_->implemented)
        if (m == method)
            return true;
    return false;
}

IPrintOemUni2* RendererHost::plugin() const {
    return impl_ ? impl_->plugin : nullptr;
}

void RendererHost::unload() {
    impl_.reset();
}

namespace {

// Fills the device context's device mode as the spooler makes a job's: the plug-in's defaults, the given
// public part with the job's own choices over it, and the given private part merged in by the plug-in (its
// merge validates it) when it has the plug-in's size; another driver's private part leaves the defaults.
DWORD buildDevMode(RenderJob::State& job, IPrintOemUni2* plugin, bool pluginDevMode) {
    // The checks come before anything is allocated or filled in. A plug-in that fails the size
    // query counts as having no private part, and pOEMDM is then null.
    const std::vector<std::uint8_t>& given = job.setup.devMode;
    DWORD privateSize = 0;
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = job.setup.printer;
    if (pluginDevMode && SUCCEEDED(plugin->DevMode(OEMDM_SIZE, &param)))
        privateSize = param.cbBufSize;
    if (privateSize > 0x100000)
        return ERROR_BAD_DRIVER;

    bool mergeGiven = false;
    if (given.size() >= kDevModeSize) {
        // The sizes are read byte by byte in little-endian order, from the offsets of dmSize and
        // dmDriverExtra. With 220 public bytes and a dmDriverExtra of 100, exactly 320 bytes are
        // accepted. The last 100 are merged only if the plug-in also reports 100; if it reports
        // 120, they are ignored without an error.
        const WORD dmSize = WORD(given[68] | (given[69] << 8));
        const WORD dmDriverExtra = WORD(given[70] | (given[71] << 8));
        if (dmSize != kDevModeSize || given.size() != std::size_t(kDevModeSize) + dmDriverExtra)
            return ERROR_INVALID_DATA;
        mergeGiven = privateSize > 0 && dmDriverExtra == privateSize;
    } else if (!given.empty()) {
        return ERROR_INVALID_DATA;
    }

    job.devModeSize = kDevModeSize + privateSize;
    // make_unique zeroes the bytes, so public fields not set below stay 0 when no device mode was
    // given.
    job.devModeBytes = std::make_unique<std::byte[]>(job.devModeSize);
    auto* pub = reinterpret_cast<DEVMODEW*>(job.devModeBytes.get());
    if (given.size() >= kDevModeSize) {
        std::memcpy(job.devModeBytes.get(), given.data(), kDevModeSize);
    } else {
        pub->dmSpecVersion = 0x0401;
        pub->dmOrientation = DMORIENT_PORTRAIT;
        pub->dmCopies = 1;
        pub->dmScale = 100;
        pub->dmPrintQuality = SHORT(job.setup.page.dpi);
        pub->dmYResolution = SHORT(job.setup.page.dpi);
    }
    // Written again after the copy, because the given dmDriverExtra may describe a private part of
    // another size than the one allocated here.
    pub->dmSize = kDevModeSize;
    pub->dmDriverExtra = WORD(privateSize);
    const RenderJobSetup& s = job.setup;
    if (s.orientation == DMORIENT_PORTRAIT || s.orientation == DMORIENT_LANDSCAPE) {
        pub->dmOrientation = s.orientation;
        pub->dmFields |= DM_ORIENTATION;
    }
    if (!s.form.name.empty()) {
        // Clearing first removes the tail of a longer old name, and copying at most one character
        // less than the array holds keeps the terminator.
        std::fill(std::begin(pub->dmFormName), std::end(pub->dmFormName), char16_t(0));
        std::copy_n(s.form.name.begin(),
                    std::min<std::size_t>(s.form.name.size(), std::size(pub->dmFormName) - 1),
                    pub->dmFormName);
        pub->dmPaperSize = s.form.paperSize;
        pub->dmPaperWidth = s.form.width;
        pub->dmPaperLength = s.form.length;
        pub->dmFields |= DM_FORMNAME | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    }
    if (privateSize > 0) {
        std::byte* privatePart = job.devModeBytes.get() + kDevModeSize;
        // The plug-in reads this copy while it writes to pub, so its output cannot change the
        // input it is still reading.
        DEVMODEW jobPublic = *pub;
        param = {};
        param.cbSize = sizeof param;
        param.hPrinter = job.setup.printer;
        param.pPublicDMIn = &jobPublic;
        param.pPublicDMOut = pub;
        param.pOEMDMOut = privatePart;
        param.cbBufSize = privateSize;
        if (FAILED(plugin->DevMode(OEMDM_DEFAULT, &param)))
            return ERROR_BAD_DRIVER;
        // The merge runs second and reuses param, so the private part already holds the defaults
        // when the given bytes are merged over them.
        if (mergeGiven) {
            std::vector<std::uint8_t> givenPrivate(given.begin() + kDevModeSize, given.end());
            param.pOEMDMIn = givenPrivate.data();
            if (FAILED(plugin->DevMode(OEMDM_MERGE, &param)))
                return ERROR_BAD_DRIVER;
        }
    }
    job.devobj.pPublicDM = pub;
    job.devobj.pOEMDM = privateSize > 0 ? job.devModeBytes.get() + kDevModeSize : nullptr;
    return ERROR_SUCCESS;
}

// Returns the bytes taken, or 0 on failure. The first sink failure stays in sinkError and makes
// later writes return 0 without calling the sink again, so the output has no gap followed by more
// data.
DWORD writeSpoolBuf(PDEVOBJ pdevobj, void* buffer, DWORD size) {
    if (!pdevobj || !pdevobj->hEngine || (!buffer && size))
        return 0;
    auto* job = static_cast<RenderJob::State*>(pdevobj->hEngine);
    if (job->sinkError != ERROR_SUCCESS)
        return 0;
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(buffer), size);
    if (job->setup.sink) {
        job->sinkError = job->setup.sink(bytes);
        if (job->sinkError != ERROR_SUCCESS)
            return 0;
    } else {
        job->output.insert(job->output.end(), bytes.begin(), bytes.end());
    }
    return size;
}

// The block values are those last stored in the job: 100 bytes per row and 24 rows give 2400 for
// SVI_NUMDATABYTES. An unknown index returns FALSE and leaves needed untouched.
BOOL getStandardVariable(PDEVOBJ pdevobj, DWORD index, void* buffer, DWORD size, DWORD* needed) {
    if (!pdevobj || !pdevobj->hEngine)
        return FALSE;
    const auto* job = static_cast<const RenderJob::State*>(pdevobj->hEngine);
    const PageGeometry& g = job->setup.page;
    LONG value = 0;
    switch (index) {
    case SVI_NUMDATABYTES:
        value = LONG(job->blockWidthBytes * job->blockRows);
        break;
    case SVI_WIDTHINBYTES:
        value = LONG(job->blockWidthBytes);
        break;
    case SVI_HEIGHTINPIXELS:
        value = LONG(job->blockRows);
        break;
    case SVI_COPIES:
        value = job->devobj.pPublicDM ? job->devobj.pPublicDM->dmCopies : 1;
        break;
    case SVI_DESTX:
        value = job->blockDestX;
        break;
    case SVI_DESTY:
        value = job->blockDestY;
        break;
    case SVI_PHYSPAPERLENGTH:
        value = g.paperHeight;
        break;
    case SVI_PHYSPAPERWIDTH:
        value = g.paperWidth;
        break;
    case SVI_TEXTXRES:
    case SVI_TEXTYRES:
    case SVI_GRAPHICSXRES:
    case SVI_GRAPHICSYRES:
        value = g.dpi;
        break;
    case SVI_PAGENUMBER:
        value = LONG(job->pageNumber);
        break;
    default:
        return FALSE;
    }
    // Set before the buffer is checked, so a call with a null or short buffer returns FALSE but
    // still learns the size.
    if (needed)
        *needed = sizeof value;
    if (!buffer || size < sizeof value)
        return FALSE;
    std::memcpy(buffer, &value, sizeof value);
    return TRUE;
}

INT moveUnsupported(PDEVOBJ, INT, DWORD) {
    return -1;
}
BOOL driverSettingUnsupported(void*, const char*, void*, DWORD, DWORD*, DWORD*) {
    return FALSE;
}
BOOL gpdDataUnsupported(PDEVOBJ, DWORD, void*, void*, DWORD, DWORD*) {
    return FALSE;
}
BOOL uniTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix) {
    // Goes straight to the core's function, not through the job's hook table, so a plug-in calling
    // this from its own DrvTextOut hook does not re-enter that hook.
    return reinterpret_cast<PFN_DrvTextOut>(coreFunction(INDEX_DrvTextOut))(
        pso, pstro, pfo, pco, extra, opaque, fore, opaqueBrush, origin, mix);
}
DWORD writeAbortBuf(PDEVOBJ pdevobj, void* buffer, DWORD size, DWORD) {
    return writeSpoolBuf(pdevobj, buffer, size);
}

} // namespace

DWORD RendererHost::startJob(const RenderJobSetup& setup, std::unique_ptr<RenderJob>& out) {
    out.reset();
    if (!isLoaded())
        return ERROR_INVALID_HANDLE;
    const PageGeometry& g = setup.page;
    // The positive sizes matter below: the width is part of a divisor, and the height is the upper
    // limit of the band's rows.
    if (g.dpi <= 0 || g.printableWidth <= 0 || g.printableHeight <= 0 || g.printableWidth > 20000 ||
        g.printableHeight > 200000 || g.offsetX < 0 || g.offsetY < 0)
        return ERROR_INVALID_PARAMETER;

    auto state = std::make_unique<RenderJob::State>();
    RenderJob::State& job = *state;
    job.setup = setup;
    job.plugin = impl_->plugin;
    job.filterGraphics = implements("FilterGraphics");
    job.commandCallback = implements("CommandCallback");

    job.procs.DrvWriteSpoolBuf = &writeSpoolBuf;
    job.procs.DrvXMoveTo = &moveUnsupported;
    job.procs.DrvYMoveTo = &moveUnsupported;
    job.procs.DrvGetDriverSetting = &driverSettingUnsupported;
    job.procs.DrvGetStandardVariable = &getStandardVariable;
    job.procs.DrvGetGPDData = &gpdDataUnsupported;
    job.procs.DrvUniTextOut = &uniTextOut;
    job.procs.DrvWriteAbortBuf = &writeAbortBuf;
    job.devobj.dwSize = sizeof(DEVOBJ);
    job.devobj.hEngine = &job;
    job.devobj.hPrinter = setup.printer;
    job.devobj.pDrvProcs = &job.procs;

    // Must precede the band and orientation steps: MemoryUsage receives the device object with its
    // device modes in place, and the orientation is read from the finished public part.
    if (const DWORD e = buildDevMode(job, impl_->plugin, true); e != ERROR_SUCCESS)
        return e;

    // Bands: the plug-in's largest band in 32-bit rows, or the setup's.
    LONG bandRows = setup.bandRows;
    if (bandRows <= 0) {
        OEMMEMORYUSAGE usage{0, 0, kDefaultMaxBand};
        if (implements("MemoryUsage"))
            impl_->plugin->MemoryUsage(&job.devobj, &usage);
        const std::uint64_t rowBytes = std::uint64_t(g.printableWidth) * 4;
        // With a printable width of 800, a row takes 3200 bytes and the default band of 2097152
        // bytes holds 655 rows; a page of 600 rows gets 600. The lower limit of 1 keeps a band
        // smaller than one row from giving none.
        bandRows = LONG(std::min<std::uint64_t>(std::max<std::uint64_t>(usage.dwMaxBandSize / rowBytes, 1),
                                                std::uint64_t(g.printableHeight)));
    }
    job.bandRows = std::min(bandRows, g.printableHeight);
    // Taken from the device mode rather than the setup, so an orientation the plug-in changed
    // while filling it in counts.
    job.landscape = job.devobj.pPublicDM->dmOrientation == DMORIENT_LANDSCAPE;
    // In landscape the band's rows become the image's width: 655 rows on a printable width of 800
    // make an image 655 wide and 800 high.
    job.device.image = job.landscape ? QImage(job.bandRows, g.printableWidth, QImage::Format_RGB32)
                                     : QImage(g.printableWidth, job.bandRows, QImage::Format_RGB32);
    if (job.device.image.isNull())
        return ERROR_NOT_ENOUGH_MEMORY;
    job.device.image.fill(0xFFFFFFFFu);
    bindSurface(job.device, &job.devobj);
    job.device.so.iType = STYPE_BITMAP;

    // Each slot starts with the core's function and the plug-in's hooks then replace some of them;
    // if the plug-in lists an index twice, the later entry wins. coreHookList keeps the core's
    // functions, so EnablePDEV can hand the plug-in what its hooks replaced.
    for (ULONG index : kHookableIndexes) {
        job.hooks[index] = coreFunction(index);
        job.coreHookList.push_back({index, coreFunction(index)});
    }
    for (const DRVFN& fn : impl_->pluginHooks)
        job.hooks[fn.iFunc] = fn.pfn;

    DRVENABLEDATA coreHooks{PRINTER_OEMINTF_VERSION, ULONG(job.coreHookList.size()), job.coreHookList.data()};
    // The setup is const, so this copy provides the writable buffer passed to EnablePDEV.
    std::u16string printerName = setup.printerName;
    void* devOem = nullptr;
    const HRESULT hr = impl_->plugin->EnablePDEV(&job.devobj, printerName.data(), 0, nullptr, 0, nullptr, 0,
                                                 nullptr, &coreHooks, &devOem);
    if (FAILED(hr))
        return ERROR_BAD_DRIVER;
    job.devobj.pdevOEM = devOem;
    job.pdevEnabled = true;
    // Registered only once nothing can refuse the job any more, so a failed start leaves no
    // pointer to a destroyed state. The address stays valid because moving the unique_ptr does not
    // move the state.
    registerInfoJob(&job);
    out.reset(new RenderJob(std::move(state)));
    return ERROR_SUCCESS;
}

} // namespace platform
