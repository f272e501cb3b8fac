// Information contexts of the driver's printers (CreateDCW on a printer of a live job): they answer
// GetDeviceCaps with the job's page, turned when the device mode asks for landscape. A plug-in reads its
// page geometry from one; there is no drawing on them.

#include "platform/printdriver/RenderJobState.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct InfoContext {
    PageGeometry page;
    bool landscape = false;
};

std::mutex jobsMutex;
std::vector<const RenderJob::State*>& liveJobs() {
    static std::vector<const RenderJob::State*> jobs;
    return jobs;
}

} // namespace

int deviceCaps(const PageGeometry& g, bool landscape, int index) {
    const auto mm = [&](LONG pixels) { return int(std::int64_t(pixels) * 254 / (std::int64_t(g.dpi) * 10)); };
    const LONG width = landscape ? g.printableHeight : g.printableWidth;
    const LONG height = landscape ? g.printableWidth : g.printableHeight;
    switch (index) {
    case HORZSIZE:
        return mm(width);
    case VERTSIZE:
        return mm(height);
    case HORZRES:
        return width;
    case VERTRES:
        return height;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return g.dpi;
    case PHYSICALWIDTH:
        return landscape ? g.paperHeight : g.paperWidth;
    case PHYSICALHEIGHT:
        return landscape ? g.paperWidth : g.paperHeight;
    case PHYSICALOFFSETX:
        return landscape ? g.offsetY : g.offsetX;
    case PHYSICALOFFSETY:
        return landscape ? std::max<LONG>(0, g.paperWidth - g.offsetX - g.printableWidth) : g.offsetY;
    default:
        return 0;
    }
}

void registerInfoJob(const RenderJob::State* job) {
    std::lock_guard lock(jobsMutex);
    liveJobs().push_back(job);
}

void unregisterInfoJob(const RenderJob::State* job) {
    std::lock_guard lock(jobsMutex);
    auto& jobs = liveJobs();
    jobs.erase(std::remove(jobs.begin(), jobs.end(), job), jobs.end());
}

} // namespace platform

extern "C" {

HDC CreateDCW(const WCHAR*, const WCHAR* device, const WCHAR*, const DEVMODEW* devMode) {
    if (!device)
        return nullptr;
    const std::u16string name(reinterpret_cast<const char16_t*>(device));
    std::lock_guard lock(platform::jobsMutex);
    const auto& jobs = platform::liveJobs();
    // The newest job of that printer: its page is the one the device mode describes.
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) {
        if ((*it)->setup.printerName != name)
            continue;
        auto* dc = new platform::InfoContext{(*it)->setup.page,
                                             devMode && devMode->dmOrientation == DMORIENT_LANDSCAPE};
        return dc;
    }
    return nullptr;
}

int GetDeviceCaps(HDC dc, int index) {
    if (!dc)
        return 0;
    const auto* info = static_cast<const platform::InfoContext*>(dc);
    return platform::deviceCaps(info->page, info->landscape, index);
}

BOOL DeleteDC(HDC dc) {
    if (!dc)
        return FALSE;
    delete static_cast<platform::InfoContext*>(dc);
    return TRUE;
}
}
