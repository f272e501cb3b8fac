// A small rendering plug-in written from the published interfaces alone, to prove the core's host: it keeps
// the blocks FilterGraphics hands it in a 1-bit image of the paper and writes each page as one raster image
// (GS v 0) and a cut, takes device-font runs as text instead of letting the core draw them, and answers one
// private escape. Every call it receives is logged for the tests (KbxTestPluginLog).

#include "platform/printdriver/OemInterfaces.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Implements a COM rendering plug-in that records its calls and turns a job into bytes a test can
// decode. DllGetClassObject hands out a Factory, which creates the Plugin; the Plugin passes the
// hook table to the core and keeps the core's own functions in a PluginPdev for the hooks to call
// on. StartPage sizes the page image, FilterGraphics adds dots to it, and writePage sends it after
// SendPage, or after the last NextBand when the page is banded. The log is shared by the whole
// module and guarded by a mutex.
constexpr DWORD kSignature = 0x54535450; // "PTST"
constexpr DWORD kVersion = 3;
// Two DWORDs, the signature and one value; DevMode and EnablePDEV copy them as a pair, so the size
// and those arrays have to change together.
constexpr DWORD kPrivateSize = 8;
constexpr DWORD kPrivateDefault = 7;
constexpr ULONG kPrivateEscape = 0x7777;

std::mutex logMutex;
// Returns the bare string without locking, so the caller must hold logMutex. The function-local
// static is built on first use.
std::string& logText() {
    static std::string text;
    return text;
}
void note(const std::string& line) {
    // The mutex is not recursive: calling note() while holding it would deadlock.
    std::lock_guard lock(logMutex);
    logText() += line;
    logText() += '\n';
}

// Live Plugin objects and outstanding LockServer calls; DllCanUnloadNow answers S_OK when both are
// zero.
std::atomic<long> liveObjects{0};
std::atomic<long> locks{0};

// State of one device, created in EnablePDEV, reached through pdevOEM and deleted in DisablePDEV.
struct PluginPdev {
    // The core's functions by their iFunc number. Slots the core's table did not fill stay null.
    PFN core[128] = {};
    // 0 until the colour callback arrives, then its id, 1 or 2; FilterGraphics reads 3 bytes a dot
    // for 2 and 1 bit a dot otherwise.
    DWORD colorMode = 0;
    LONG paperWidth = 0;
    LONG paperHeight = 0;
    std::vector<BYTE> page; // 1 bit per dot, rows of (paperWidth + 7) / 8 bytes
    std::u16string deviceText;
};

PluginPdev* pdevOf(PDEVOBJ pdevobj) {
    return pdevobj ? static_cast<PluginPdev*>(pdevobj->pdevOEM) : nullptr;
}
PDEVOBJ devobjOf(SURFOBJ* pso) {
    // The surface's dhpdev carries the PDEVOBJ, which is how a hook that receives nothing but a
    // surface finds its device.
    return static_cast<PDEVOBJ>(pso->dhpdev);
}
// Fetches the core's version of a hooked function. The cast is unchecked, so F and index must name
// the same function, and the surface must belong to a device that went through EnablePDEV.
template <class F> F core(SURFOBJ* pso, ULONG index) {
    return reinterpret_cast<F>(pdevOf(devobjOf(pso))->core[index]);
}

// Asks the core for one of its standard variables. -1 stands for a failed query, and
// FilterGraphics turns such a width or height away by its test for values of 0 or less.
LONG variable(PDEVOBJ pdevobj, DWORD index) {
    LONG value = -1;
    DWORD needed = 0;
    if (!pdevobj->pDrvProcs->DrvGetStandardVariable(pdevobj, index, &value, sizeof value, &needed))
        return -1;
    return value;
}

void write(PDEVOBJ pdevobj, const std::vector<BYTE>& bytes) {
    // The interface takes a non-const pointer, hence the cast. The result is not looked at here; a
    // failing output shows up in what the job's endPage returns.
    pdevobj->pDrvProcs->DrvWriteSpoolBuf(pdevobj, const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
}

void writePage(PDEVOBJ pdevobj) {
    PluginPdev* p = pdevOf(pdevobj);
    const LONG stride = (p->paperWidth + 7) / 8;
    // The raster header: command bytes, then row bytes and row count, low byte first. For 384 x
    // 320 dots the row is 48 bytes, so 30 00, and 320 is 0x140, so 40 01; 15360 bytes of image
    // follow.
    std::vector<BYTE> out = {0x1D,
                             0x76,
                             0x30,
                             0x00,
                             BYTE(stride),
                             BYTE(stride >> 8),
                             BYTE(p->paperHeight),
                             BYTE(p->paperHeight >> 8)};
    out.insert(out.end(), p->page.begin(), p->page.end());
    for (char16_t c : p->deviceText) // device text goes out after the page, as plain bytes
        out.push_back(BYTE(c));
    // The cut comes last, after image and device text, and everything leaves in one write, so a
    // page makes one call to the spooler.
    out.insert(out.end(), {0x1D, 0x56, 0x42, 0x00});
    write(pdevobj, out);
    note("page written");
    std::fill(p->page.begin(), p->page.end(), BYTE(0));
    // hookStartPage makes a new page image but does not touch the text, so without this line the
    // same text would go out again with the next page.
    p->deviceText.clear();
}

BOOL hookStartDoc(SURFOBJ* pso, WCHAR* name, DWORD jobId) {
    std::string doc;
    // Characters are narrowed to one byte, which keeps ASCII names readable in the log. A null
    // name gives an empty one.
    for (WCHAR* c = name; c && *c; ++c)
        doc += char(*c);
    note("StartDoc " + doc + " " + std::to_string(jobId));
    return core<PFN_DrvStartDoc>(pso, INDEX_DrvStartDoc)(pso, name, jobId);
}

BOOL hookStartPage(SURFOBJ* pso) {
    PDEVOBJ devobj = devobjOf(pso);
    PluginPdev* p = pdevOf(devobj);
    // The paper size is read anew for each page, and the image is made blank before the core
    // starts the page. Rounding up to whole bytes keeps a last partial byte of a row: 385 dots
    // would need 49 bytes.
    p->paperWidth = variable(devobj, SVI_PHYSPAPERWIDTH);
    p->paperHeight = variable(devobj, SVI_PHYSPAPERLENGTH);
    p->page.assign(std::size_t((p->paperWidth + 7) / 8) * std::size_t(p->paperHeight), 0);
    note("StartPage");
    return core<PFN_DrvStartPage>(pso, INDEX_DrvStartPage)(pso);
}

BOOL hookSendPage(SURFOBJ* pso) {
    // The core goes first: the page's blocks must have reached FilterGraphics before the image is
    // written, or an empty page would go out.
    const BOOL ok = core<PFN_DrvSendPage>(pso, INDEX_DrvSendPage)(pso);
    writePage(devobjOf(pso));
    return ok;
}

BOOL hookStartBanding(SURFOBJ* pso, POINTL* ptl) {
    // The core fills in *ptl, so the log line can be written only after its call. The surface
    // height logged is the number of rows in a band.
    const BOOL ok = core<PFN_DrvStartBanding>(pso, INDEX_DrvStartBanding)(pso, ptl);
    note("StartBanding " + std::to_string(ptl->y) + " rows " + std::to_string(pso->sizlBitmap.cy));
    return ok;
}

BOOL hookNextBand(SURFOBJ* pso, POINTL* ptl) {
    // The core finishes the current band and puts the next one's origin into *ptl, so the test
    // below must follow this call.
    const BOOL ok = core<PFN_DrvNextBand>(pso, INDEX_DrvNextBand)(pso, ptl);
    note("NextBand " + std::to_string(ptl->x) + "," + std::to_string(ptl->y));
    // -1,-1 means that no band is left. The bands before it have added their dots to the same
    // image, so the page is written once, here, and not per band.
    if (ptl->x == -1 && ptl->y == -1)
        writePage(devobjOf(pso));
    return ok;
}

BOOL hookEndDoc(SURFOBJ* pso, FLONG flags) {
    note("EndDoc");
    return core<PFN_DrvEndDoc>(pso, INDEX_DrvEndDoc)(pso, flags);
}

BOOL hookCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* rclDst, POINTL* ptlSrc) {
    note("CopyBits " + std::to_string(pco->rclBounds.top) + ".." + std::to_string(pco->rclBounds.bottom));
    return core<PFN_DrvCopyBits>(dst, INDEX_DrvCopyBits)(dst, src, pco, pxlo, rclDst, ptlSrc);
}

BOOL hookTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
                 BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix) {
    // Face 0 is a font the core draws. For a device font the hook keeps the text for writePage and
    // returns TRUE without calling the core, so the run leaves no dots in the image.
    if (pfo->iFace != 0) {
        // Built from pointer and glyph count, so it does not depend on a terminating zero; one
        // character per glyph is assumed.
        std::u16string text(pstro->pwszOrg, pstro->cGlyphs);
        std::string plain(text.begin(), text.end());
        note("DeviceText " + std::to_string(pfo->iFace) + " " + plain + " at " + std::to_string(origin->x) +
             "," + std::to_string(origin->y) + " cell " + std::to_string(pstro->ulCharInc));
        pdevOf(devobjOf(pso))->deviceText += text;
        return TRUE;
    }
    return core<PFN_DrvTextOut>(pso, INDEX_DrvTextOut)(pso, pstro, pfo, pco, extra, opaque, fore, opaqueBrush,
                                                       origin, mix);
}

ULONG hookEscape(SURFOBJ* pso, ULONG esc, ULONG cjIn, void* in, ULONG cjOut, void* out) {
    // A support query carries the escape number in its input. A number other than the private one
    // falls through, so the core answers for its own escapes.
    if (esc == QUERYESCSUPPORT && cjIn >= 4) {
        DWORD queried = 0;
        // Copied with memcpy because the input is a plain byte buffer that need not be aligned for
        // a DWORD.
        std::memcpy(&queried, in, 4);
        if (queried == kPrivateEscape)
            return 1;
    }
    // Exactly 4 output bytes are required; with another size, or no buffer, the call goes on to
    // the core.
    if (esc == kPrivateEscape && out && cjOut == 4) {
        const DWORD answer = 0x600D;
        std::memcpy(out, &answer, 4);
        return 1;
    }
    return core<PFN_DrvEscape>(pso, INDEX_DrvEscape)(pso, esc, cjIn, in, cjOut, out);
}

// EnableDriver hands out a pointer to this table, so it has static storage. The casts erase the
// signatures: the index alone tells the core how to call an entry, so each pair must match.
DRVFN hooks[] = {
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&hookStartDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(&hookStartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(&hookSendPage)},
    {INDEX_DrvStartBanding, reinterpret_cast<PFN>(&hookStartBanding)},
    {INDEX_DrvNextBand, reinterpret_cast<PFN>(&hookNextBand)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&hookEndDoc)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(&hookCopyBits)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(&hookTextOut)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(&hookEscape)},
};

class Plugin final : public IPrintOemUni2 {
public:
    Plugin() { ++liveObjects; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IPrintOemUni2) {
            *ppv = static_cast<IPrintOemUni2*>(this);
            // A successful query gives the caller a reference of its own, to be matched by a
            // Release.
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override {
        // The new count is kept in a local because the object, count_ included, is gone after the
        // delete.
        const ULONG left = --count_;
        if (left == 0) {
            note("Release");
            // Covers a plug-in released without DisableDriver, which otherwise has already given
            // the driver interface back and cleared the pointer.
            if (driver_)
                driver_->Release();
            --liveObjects;
            delete this;
        }
        return left;
    }

    HRESULT GetInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed) override {
        note("GetInfo " + std::to_string(mode));
        // Two questions are answered, signature and version, both as one DWORD. The needed size is
        // set before the buffer is checked, so a call without a buffer fails but still learns that
        // 4 bytes are wanted.
        if (!needed || (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION))
            return E_FAIL;
        *needed = 4;
        if (!buffer || size < 4)
            return E_FAIL;
        const DWORD value = mode == OEMGI_GETSIGNATURE ? kSignature : kVersion;
        std::memcpy(buffer, &value, 4);
        return S_OK;
    }
    HRESULT DevMode(DWORD mode, OEMDMPARAM* param) override {
        note("DevMode " + std::to_string(mode));
        if (!param)
            return E_FAIL;
        // Size, default and merge are separate calls: the first tells how many private bytes to
        // reserve, the second fills them, the third combines them with what the job brought.
        if (mode == OEMDM_SIZE) {
            param->cbBufSize = kPrivateSize;
            return S_OK;
        }
        if (mode == OEMDM_DEFAULT) {
            const DWORD values[2] = {kSignature, kPrivateDefault};
            std::memcpy(param->pOEMDMOut, values, sizeof values);
            return S_OK;
        }
        // The merge takes an incoming part of its own with a value up to 100, and turns a job whose form is
        // wider than long to landscape.
        if (mode == OEMDM_MERGE && param->pOEMDMIn && param->pOEMDMOut && param->pPublicDMIn &&
            param->pPublicDMOut) {
            DWORD in[2] = {};
            std::memcpy(in, param->pOEMDMIn, sizeof in);
            // When the test fails the output keeps what it held, in the host tests the default: an
            // incoming 42 is taken over, 142 leaves 7.
            if (in[0] == kSignature && in[1] <= 100)
                std::memcpy(param->pOEMDMOut, in, sizeof in);
            const DEVMODEW& pub = *param->pPublicDMIn;
            std::string form;
            for (const WCHAR* c = pub.dmFormName; *c && c < pub.dmFormName + 32; ++c)
                form += char(*c);
            note("DevMode 4 form \"" + form + "\" " + std::to_string(pub.dmPaperSize) + " " +
                 std::to_string(pub.dmPaperWidth) + "x" + std::to_string(pub.dmPaperLength));
            // Only the outgoing public part is changed. A form of 580 x 400 becomes landscape;
            // equal sides, and a size of 0 x 0, leave the orientation as it was.
            if (pub.dmPaperWidth > pub.dmPaperLength)
                param->pPublicDMOut->dmOrientation = DMORIENT_LANDSCAPE;
            return S_OK;
        }
        return E_FAIL;
    }
    HRESULT EnableDriver(DWORD version, DWORD, DRVENABLEDATA* ded) override {
        note("EnableDriver " + std::to_string(version));
        // The answer names the interface version and lends out the hook table with its entry
        // count; the table remains the plug-in's.
        ded->iDriverVersion = PRINTER_OEMINTF_VERSION;
        ded->c = sizeof hooks / sizeof hooks[0];
        ded->pdrvfn = hooks;
        return S_OK;
    }
    HRESULT DisableDriver() override {
        note("DisableDriver");
        if (driver_) {
            driver_->Release();
            // Cleared so that the final Release does not give the same reference back twice, and
            // so that a later PublishDriverInterface can store a new one.
            driver_ = nullptr;
        }
        return S_OK;
    }
    HRESULT EnablePDEV(PDEVOBJ pdevobj, WCHAR* printerName, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*,
                       DRVENABLEDATA* ded, void** devOem) override {
        std::string printer;
        for (WCHAR* c = printerName; c && *c; ++c)
            printer += char(*c);
        DWORD values[2] = {};
        // The private part as it stands after default and merge; its second DWORD is the value the
        // tests look for in the log.
        std::memcpy(values, pdevobj->pOEMDM, sizeof values);
        note("EnablePDEV " + printer + " private " + std::to_string(values[1]) + " hooks " +
             std::to_string(ded->c));
        // Here ded is the core's own table, not the plug-in's. Its functions are stored by number
        // so that core<>() can find them; numbers of 128 and above would not fit the array and are
        // passed over.
        auto* p = new PluginPdev();
        for (ULONG i = 0; i < ded->c; ++i)
            if (ded->pdrvfn[i].iFunc < 128)
                p->core[ded->pdrvfn[i].iFunc] = ded->pdrvfn[i].pfn;
        *devOem = p;
        return S_OK;
    }
    HRESULT DisablePDEV(PDEVOBJ pdevobj) override {
        note("DisablePDEV");
        // Frees what EnablePDEV allocated. Deleting a null pointer does nothing, so a device
        // without plug-in data passes too.
        delete pdevOf(pdevobj);
        return S_OK;
    }
    HRESULT ResetPDEV(PDEVOBJ, PDEVOBJ) override { return S_OK; }
    HRESULT PublishDriverInterface(IUnknown* driver) override {
        note("PublishDriverInterface");
        // A second publication is accepted but ignored; overwriting the pointer would lose the
        // reference already held.
        if (driver_)
            return S_OK;
        void* found = nullptr;
        // The query itself takes the reference that driver_ then owns until DisableDriver or the
        // last Release.
        if (!driver || FAILED(driver->QueryInterface(IID_IPrintOemDriverUni, &found)))
            return E_FAIL;
        driver_ = static_cast<IPrintOemDriverUni*>(found);
        return S_OK;
    }
    HRESULT GetImplementedMethod(const char* name) override {
        const std::string method = name;
        const bool yes = method == "GetInfo" || method == "CommandCallback" || method == "FilterGraphics" ||
                         method == "MemoryUsage";
        // S_FALSE is a success code in COM, so a caller has to compare with S_OK; SUCCEEDED would
        // take both answers for a yes.
        return yes ? S_OK : S_FALSE;
    }
    HRESULT DriverDMS(void*, void*, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT CommandCallback(PDEVOBJ pdevobj, DWORD id, DWORD, DWORD*, INT* result) override {
        note("CommandCallback " + std::to_string(id));
        *result = 0;
        // The ids 1 and 2 choose the block format FilterGraphics expects, so the callback must
        // arrive before the page's first block. Other ids are logged and change nothing.
        if (id == 1 || id == 2)
            pdevOf(pdevobj)->colorMode = id;
        return S_OK;
    }
    HRESULT ImageProcessing(PDEVOBJ, BYTE*, BITMAPINFOHEADER*, BYTE*, DWORD, IPPARAMS*, BYTE**) override {
        return E_NOTIMPL;
    }
    // Takes one block of finished rows and adds its black dots to the page image. Size and
    // position are not arguments but standard variables that the core sets for the current block,
    // with the position counted from the paper's corner.
    HRESULT FilterGraphics(PDEVOBJ pdevobj, BYTE* buffer, DWORD length) override {
        PluginPdev* p = pdevOf(pdevobj);
        const LONG w = variable(pdevobj, SVI_WIDTHINBYTES);
        const LONG h = variable(pdevobj, SVI_HEIGHTINPIXELS);
        const LONG x = variable(pdevobj, SVI_DESTX);
        const LONG y = variable(pdevobj, SVI_DESTY);
        note("FilterGraphics " + std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) +
             "," + std::to_string(y) + " len " + std::to_string(length));
        // The variables must describe the buffer exactly, 46 x 10 = 460 bytes for instance. A
        // block that does not fit is dropped before a byte is read, though its log line is already
        // there.
        if (w <= 0 || h <= 0 || DWORD(w * h) != length)
            return S_OK;
        const LONG stride = (p->paperWidth + 7) / 8;
        const bool color = p->colorMode == 2;
        // The width is in bytes: 1104 / 3 and 46 x 8 both come to 368 dots.
        const LONG pixels = color ? w / 3 : w * 8;
        for (LONG row = 0; row < h; ++row) {
            // Rows and dots outside the paper are skipped one by one, so a block that hangs over
            // an edge prints the part that is on it.
            const LONG py = y + row;
            if (py < 0 || py >= p->paperHeight)
                continue;
            for (LONG col = 0; col < pixels; ++col) {
                const LONG px = x + col;
                if (px < 0 || px >= p->paperWidth)
                    continue;
                const BYTE* line = buffer + std::size_t(row) * std::size_t(w);
                // Colour dots count as black when their channels sum to less than 384, about half
                // of 3 x 255: a grey of 200 sums to 600 and stays white. In 1-bit rows the
                // leftmost dot is the highest bit.
                const bool black = color ? (line[3 * col] + line[3 * col + 1] + line[3 * col + 2]) < 384
                                         : (line[col / 8] & (0x80 >> (col % 8))) != 0;
                // Dots are only ever added, so blocks and bands build up one image. With x = 8,
                // column 24 is paper dot 32, the top bit of byte 4 in its row.
                if (black)
                    p->page[std::size_t(py) * std::size_t(stride) + std::size_t(px / 8)] |=
                        BYTE(0x80 >> (px % 8));
            }
        }
        return S_OK;
    }
    HRESULT Compression(PDEVOBJ, BYTE*, BYTE*, DWORD, DWORD, INT*) override { return E_NOTIMPL; }
    HRESULT HalftonePattern(PDEVOBJ, BYTE*, DWORD, DWORD, DWORD, DWORD, BYTE*, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT MemoryUsage(PDEVOBJ, OEMMEMORYUSAGE* usage) override {
        note("MemoryUsage");
        usage->dwFixedMemoryUsage = 0;
        usage->dwPercentMemoryUsage = 50;
        // 2 MiB as the largest band; the host test expects this to hold the whole label, 296 rows
        // of 1472 bytes.
        usage->dwMaxBandSize = 0x200000;
        return S_OK;
    }
    HRESULT TTYGetInfo(PDEVOBJ, DWORD, void*, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT DownloadFontHeader(PDEVOBJ, UNIFONTOBJ*, DWORD*) override { return E_NOTIMPL; }
    HRESULT DownloadCharGlyph(PDEVOBJ, UNIFONTOBJ*, HGLYPH, DWORD*, DWORD*) override { return E_NOTIMPL; }
    HRESULT TTDownloadMethod(PDEVOBJ, UNIFONTOBJ*, DWORD*) override { return E_NOTIMPL; }
    HRESULT OutputCharStr(PDEVOBJ, UNIFONTOBJ*, DWORD, DWORD, void*) override { return E_NOTIMPL; }
    HRESULT SendFontCmd(PDEVOBJ, UNIFONTOBJ*, FINVOCATION*) override { return E_NOTIMPL; }
    HRESULT TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                            POINTL*, MIX) override {
        return E_NOTIMPL;
    }
    HRESULT WritePrinter(PDEVOBJ, void*, DWORD, DWORD*) override { return E_NOTIMPL; }

private:
    // Private, so that the object can be destroyed by Release alone and cannot live on the stack.
    ~Plugin() = default;
    // Starts at 1, the creator's own reference, which CreateInstance gives back once the caller
    // has its interface.
    std::atomic<ULONG> count_{1};
    IPrintOemDriverUni* driver_ = nullptr;
};

class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override {
        const ULONG left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        note("CreateInstance");
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* plugin = new Plugin();
        // After a successful query the count is 2 and the Release below leaves the caller's one.
        // After a failed query that Release drops it to zero, so the plug-in is deleted and
        // nothing leaks.
        const HRESULT hr = plugin->QueryInterface(riid, ppv);
        plugin->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        // Not tied to this factory: the counter is the module's, so a lock holds the module even
        // after the factory is gone.
        lock ? ++locks : --locks;
        return S_OK;
    }

private:
    ~Factory() = default;
    std::atomic<ULONG> count_{1};
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** ppv) {
    // The out pointer is checked and cleared before anything else, so a refused class id leaves
    // the caller with null and not with an old value.
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    note("DllGetClassObject");
    if (!(clsid == CLSID_OEMRENDER))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new Factory();
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    // Same pattern as in CreateInstance: the creator's reference goes, and a factory whose query
    // failed is deleted by it.
    factory->Release();
    return hr;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return liveObjects == 0 && locks == 0 ? S_OK : S_FALSE;
}

// The calls the plug-in received since the last reset, one a line.
extern "C" __attribute__((visibility("default"))) const char* KbxTestPluginLog() {
    std::lock_guard lock(logMutex);
    static std::string copy;
    // The copy is made under the lock, so later calls into the plug-in cannot move the returned
    // text. It stays valid until this function is called again, so callers must take their own
    // copy first.
    copy = logText();
    return copy.c_str();
}

extern "C" __attribute__((visibility("default"))) void KbxTestPluginResetLog() {
    std::lock_guard lock(logMutex);
    logText().clear();
}
