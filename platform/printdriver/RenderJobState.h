#pragma once
// The core's state of one device context, shared by the job and the core's own drawing calls.

#include "platform/printdriver/RendererHost.h"

#include <QImage>

#include <array>
#include <cstddef>
#include <memory>
#include <set>
#include <variant>
#include <vector>

namespace platform {

// An engine surface: the record a plug-in sees and the image the core paints.
struct EngineSurface {
    SURFOBJ so{};
    QImage image;
    bool topDown = true;
};

// Binds a surface record to its image (the rows the record names are the image's).
void bindSurface(EngineSurface& surface, DHPDEV dhpdev);

// The core's own implementation of every hookable index (what a plug-in's hook calls on).
PFN coreFunction(ULONG index);

struct RecordedCopy {
    QImage image;
    QPoint at;
};
struct RecordedFill {
    QRect rect;
    COLORREF color;
};
using RecordedCall = std::variant<RecordedCopy, RecordedFill, TextRun>;

struct RenderJob::State {
    RenderJobSetup setup;
    IPrintOemUni2* plugin = nullptr; // held by the host
    bool filterGraphics = false;
    bool commandCallback = false;

    // The device context's device mode: public part then private part, one allocation.
    std::unique_ptr<std::byte[]> devModeBytes;
    std::size_t devModeSize = 0;

    DRVPROCS procs{};
    DEVOBJ devobj{};
    std::array<PFN, 128> hooks{}; // by index: the plug-in's hook, else the core's function
    std::vector<DRVFN> coreHookList;
    bool pdevEnabled = false;

    // Landscape pages are drawn in page orientation (the device's width is the page's height) and turned
    // into device rows at the dump.
    bool landscape = false;
    EngineSurface device; // the band (or page) bitmap, 32-bit RGB, white = all ones
    LONG bandRows = 0;    // device rows per band: page columns in landscape
    POINTL coreBandOrigin{};

    std::vector<RecordedCall> page;
    DWORD pageNumber = 0;
    // Device-font runs of the page that reached the core's own drawing (the plug-in passed them on), and of
    // the job's pages before it.
    std::set<const TextRun*> deviceRunsOfPage;
    DWORD deviceRunsDrawn = 0;

    // The block being handed to FilterGraphics.
    DWORD blockWidthBytes = 0;
    DWORD blockRows = 0;
    LONG blockDestX = 0;
    LONG blockDestY = 0;

    std::vector<std::uint8_t> output;
    DWORD sinkError = ERROR_SUCCESS;

    template <class F> F hook(ULONG index) const { return reinterpret_cast<F>(hooks[index]); }
    bool colorBlocks() const { return setup.colorCallback == kColorCallbackColor; }
    // Where the band at origin starts along the device's rows, and the next band's origin.
    LONG bandStart(POINTL origin) const { return landscape ? origin.x : origin.y; }
    POINTL bandOrigin(LONG start) const { return landscape ? POINTL{start, 0} : POINTL{0, start}; }
    // Hands the first `rows` device rows of the band bitmap, which start at device row `originY` of the
    // printable area, to FilterGraphics.
    void dumpBand(LONG originY, LONG rows);
};

// GetDeviceCaps of a page, in device orientation or turned for landscape.
int deviceCaps(const PageGeometry& page, bool landscape, int index);
// Live jobs whose printers' information contexts answer from their pages.
void registerInfoJob(const RenderJob::State* job);
void unregisterInfoJob(const RenderJob::State* job);

// The job of a surface's device object (null for a surface of no device context).
RenderJob::State* jobOfSurface(const SURFOBJ* pso);

} // namespace platform
