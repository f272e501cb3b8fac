#pragma once
// The printer driver's rendering core: loads a rendering plug-in module by name from the driver folder,
// plays the core's side of the plug-in's life (class object, GetInfo, PublishDriverInterface,
// GetImplementedMethod, EnableDriver ... DisableDriver, Release) and runs documents on device contexts: the
// plug-in's hooks sit in front of the core's own drawing calls, which paint with QPainter into the band
// bitmap; each band is handed to FilterGraphics as blocks of non-white rows, and the bytes the plug-in writes
// with DrvWriteSpoolBuf are the job's output.
//
// A page's drawing calls are recorded and replayed once per band, each clipped to the band and given in band
// coordinates; a page that fits the plug-in's largest band is drawn unbanded and ended by DrvSendPage.

#include "platform/printdriver/OemInterfaces.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32PrintErrors.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

class PrinterHandle;

// The page of a job in device pixels (device orientation, the paper's top-left at 0,0).
struct PageGeometry {
    LONG dpi = 203;
    LONG paperWidth = 0;
    LONG paperHeight = 0;
    LONG offsetX = 0; // the printable area's top-left on the paper
    LONG offsetY = 0;
    LONG printableWidth = 0;
    LONG printableHeight = 0;
};

// GetDeviceCaps indexes a device context answers.
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

// The colour option's command callback ids, sent to the plug-in at the start of a document.
inline constexpr DWORD kColorCallbackMonochrome = 1;
inline constexpr DWORD kColorCallbackColor = 2;

struct RenderJobSetup {
    std::u16string printerName;
    std::u16string docName;
    DWORD jobId = 0;
    PrinterHandle* printer = nullptr; // the device object's printer handle
    // The job's device mode: the 220 public bytes, then dmDriverExtra bytes of the plug-in's private part.
    // Empty, or a private part of another size than the plug-in's: the plug-in's defaults are used.
    std::vector<std::uint8_t> devMode;
    PageGeometry page;
    // DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE: the job's orientation over the device mode's; 0 keeps it.
    SHORT orientation = 0;
    // The job's form over the device mode's (dmFormName, dmPaperSize, dmPaperWidth/Length in tenths of a
    // millimetre); an empty name keeps the device mode's.
    struct Form {
        std::u16string name;
        SHORT paperSize = 0;
        SHORT width = 0;
        SHORT length = 0;
    } form;
    // The colour option's callback id (kColorCallbackMonochrome: 1-bit blocks; kColorCallbackColor: 24-bit
    // RGB blocks); 0 sends none and dumps 1-bit blocks.
    DWORD colorCallback = kColorCallbackMonochrome;
    // Rows per band; 0: from the plug-in's largest band (MemoryUsage), 32-bit rows.
    LONG bandRows = 0;
    // Where DrvWriteSpoolBuf's bytes go; empty: kept in the job (RenderJob::output). A failure stops the
    // writes of the job and is the result of its document.
    std::function<DWORD(std::span<const std::uint8_t>)> sink;
};

// One run of text on a page: drawn by the core with its font, or taken by the plug-in as device-font text.
struct TextRun {
    std::u16string text;
    QString family;     // the font the core draws the run with
    LONG pixelSize = 0; // the em height in device pixels
    ULONG face = 0;     // the device face number, 0 for none
    LONG cellWidth = 0; // device faces: the advance of every character
    QPoint origin;      // the baseline's left end, in page pixels
    QRect box;          // the run's background box, in page pixels
    COLORREF color = 0;
};

class RenderJob;

class RendererHost {
public:
    RendererHost();
    ~RendererHost();
    RendererHost(RendererHost&&) noexcept;
    RendererHost& operator=(RendererHost&&) noexcept;

    // The folder the rendering plug-ins are loaded from: the driver folder's 3/.
    static std::filesystem::path pluginFolder();

    // Loads the plug-in module named moduleName ("KbxVqUni": libKbxVqUni.so) from folder (empty:
    // pluginFolder()) and enables its driver. ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND (no
    // DllGetClassObject), or ERROR_BAD_DRIVER when the plug-in refuses a step (its result is in *hresult).
    static DWORD load(std::string_view moduleName, RendererHost& out,
                      const std::filesystem::path& folder = {}, HRESULT* hresult = nullptr);

    bool isLoaded() const;
    DWORD signature() const;
    DWORD version() const;
    // Whether GetImplementedMethod named the optional method.
    bool implements(std::string_view method) const;
    IPrintOemUni2* plugin() const;

    // A device context for a job (EnablePDEV). The job must end before the host does.
    DWORD startJob(const RenderJobSetup& setup, std::unique_ptr<RenderJob>& out);

    // Disables the driver and releases the plug-in and its module (the destructor does the same).
    void unload();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

class RenderJob {
public:
    ~RenderJob(); // DisablePDEV
    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;

    // Documents and pages through the hooks. Results: ERROR_SUCCESS, or ERROR_GEN_FAILURE when a hook
    // answered FALSE, or the sink's failure.
    DWORD startDoc();
    DWORD startPage();
    DWORD endPage();
    DWORD endDoc();

    // Drawing calls of the current page (page pixels), replayed through the hooks when the page ends.
    void copyBits(const QImage& image, QPoint at);
    void fillRect(const QRect& rect, COLORREF color);
    void textOut(const TextRun& run);
    // Device-font runs of the ended pages that the plug-in did not take as printer text, so that the core
    // drew them with their font (each run once, however many bands it crossed).
    DWORD deviceRunsDrawnByCore() const;

    // The device context's escape (the hook's answer).
    ULONG escape(ULONG code, std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

    int getDeviceCaps(int index) const;
    LONG bandRows() const;
    DEVOBJ* deviceObject();
    // The public device mode followed by the private part, as the device context holds it.
    std::span<const std::uint8_t> devMode() const;
    // DrvWriteSpoolBuf's bytes so far when the setup named no sink.
    const std::vector<std::uint8_t>& output() const;

    struct State;

private:
    friend class RendererHost;
    explicit RenderJob(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace platform
#pragma GCC visibility pop
