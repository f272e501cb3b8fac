// One 72 x 100 mm page at 203 dpi (576 x 800 dots) through the plug-in's page road, blocks in and commands
// out: the core's dump of the page as blocks of inked rows into FilterGraphics' page image, then the page
// writer's raster groups and feeds. Beside it the print engine's current-series encoder on the same images;
// the goal is at most that time plus 20 per cent.

#include "DNLQHProcessBitmap.h"
#include "TextSamples.h"

#include "CommLib/ModelDefinition.h"
#include "CommLib/OEMDevmode.h"
#include "driver/oemuni/CCommand.h"
#include "driver/oemuni/CImageData.h"
#include "driver/oemuni/COemPDEV.h"
#include "driver/oemuni/COutputRaw.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// At one bit a dot, 576 dots take 72 bytes a row.
constexpr int kWidth = 576, kHeight = 800, kLabels = 16;

// Each kind is rendered on its first request and kept for the life of the process, so both
// benchmarks work on the same 16 images (seeds 11 to 26). The kind indexes a two-element array and
// must be 0 or 1.
const std::vector<kbxfixture::PackedImage>& labels(int kind) {
    static std::vector<kbxfixture::PackedImage> made[2];
    if (made[kind].empty())
        for (int i = 0; i < kLabels; ++i)
            made[kind].push_back(kbxbench::renderTextSample(kind == 0 ? kbxbench::TextSample::AddressLabel
                                                                      : kbxbench::TextSample::DenseText,
                                                            kWidth, kHeight, 11 + unsigned(i)));
    return made[kind];
}

// The core's side: the block's size and place, and the spool buffer the commands go to.
struct Device {
    // devobj holds plain pointers to the members after it, and current() points at the whole
    // object, so a Device must stay where it was built: a copy would still refer to the first one.
    DEVOBJ devobj{};
    DEVMODEW pub{};
    std::vector<BYTE> priv = std::vector<BYTE>(kOEMDevmodeSize);
    DRVPROCS procs{};
    oemuni::COemPDEV pdev;
    std::vector<BYTE> out;
    // What variable() answers for the block in hand; page() sets them anew for each block.
    LONG blockBytes = 0, blockRows = 0, blockY = 0;

    // The two callbacks are plain functions, so they find their Device through this one static
    // pointer. The Device built last receives the calls, so use one at a time.
    static Device*& current() {
        static Device* d = nullptr;
        return d;
    }
    static DWORD spool(PDEVOBJ, void* buffer, DWORD size) {
        auto* b = static_cast<const BYTE*>(buffer);
        current()->out.insert(current()->out.end(), b, b + size);
        return size;
    }
    // An index other than these three is answered with 0. Exactly four bytes are written whatever
    // size is passed, so the buffer must hold a LONG.
    static BOOL variable(PDEVOBJ, DWORD index, void* buffer, DWORD, DWORD*) {
        const Device& d = *current();
        const LONG v = index == SVI_WIDTHINBYTES     ? d.blockBytes
                       : index == SVI_HEIGHTINPIXELS ? d.blockRows
                       : index == SVI_DESTY          ? d.blockY
                                                     : 0;
        std::memcpy(buffer, &v, 4);
        return TRUE;
    }

    // The private devmode and devobj's pointers are filled in before CreateWorkingObjects receives
    // them; the page size and output mode are set on the result afterwards.
    Device() {
        current() = this;
        OEMDevmode dm;
        SetDefaultOEMDevmode(dm, *FindModelDefinition(u"DNL KBX576VQ"));
        dm.printableWidth = kWidth / 8; // the whole label across
        dm.write(std::span<BYTE, kOEMDevmodeSize>(priv.data(), kOEMDevmodeSize));
        pub.dmOrientation = DMORIENT_PORTRAIT;
        procs.DrvWriteSpoolBuf = &spool;
        procs.DrvGetStandardVariable = &variable;
        devobj.pPublicDM = &pub;
        devobj.pOEMDM = priv.data();
        devobj.pDrvProcs = &procs;
        devobj.pdevOEM = &pdev;
        pdev.CreateWorkingObjects(&devobj, u"bench");
        // These are in dots, 576 by 800, unlike the 72 written to the devmode. Scaled and unscaled
        // sizes are equal, so the page is not scaled.
        pdev.printableWidth = pdev.scaledPrintableWidth = kWidth;
        pdev.printableLength = pdev.scaledPrintableLength = kHeight;
        pdev.m_pOutputRaw->outputMode = 1;
    }

    // One page: the blocks of inked rows (first row, rows), then the page's commands.
    void page(const kbxfixture::PackedImage& img, const std::vector<std::pair<int, int>>& blocks) {
        // Clearing keeps the capacity, so once the buffer has grown to the largest page, later
        // pages append without allocating.
        out.clear();
        oemuni::COutputRaw& raw = *pdev.m_pOutputRaw;
        raw.GetPageImage(0);
        blockBytes = img.stride;
        // SavePageImage gets only the bits and their length, so the block's rows and place must be
        // set before the call. With a stride of 72, block (100, 24) starts at byte 7200 and is
        // 1728 bytes long.
        for (const auto& [y, rows] : blocks) {
            blockRows = rows;
            blockY = y;
            raw.SavePageImage(img.bits.data() + std::size_t(y) * std::size_t(img.stride),
                              DWORD(img.stride * rows));
        }
        raw.OutputImagePage(raw.image(0));
        // Freed within the page, so the next one starts afresh and the cost of release is part of
        // the measured time.
        raw.FreePageImages();
        pdev.m_pImageData->FreeImageDataBuff();
    }
};

// The runs of inked rows the core dumps as blocks.
std::vector<std::pair<int, int>> blocksOf(const kbxfixture::PackedImage& img) {
    // The blocks come out in ascending order, with at least one blank row between neighbours. In
    // an image of 8 rows with ink in rows 3 to 5 and 7, the result is (3, 3) and (7, 1); a blank
    // image gives an empty list.
    std::vector<std::pair<int, int>> blocks;
    const auto inked = [&](int row) {
        const std::uint8_t* r = img.bits.data() + std::size_t(row) * std::size_t(img.stride);
        for (int i = 0; i < img.stride; ++i)
            if (r[i])
                return true;
        return false;
    };
    for (int y = 0; y < img.height;) {
        if (!inked(y)) {
            ++y;
            continue;
        }
        int end = y;
        // The bound is tested first, so no row past the last is read. Row y is known to be inked,
        // so end moves on by at least one and the outer loop advances.
        while (end < img.height && inked(end))
            ++end;
        blocks.emplace_back(y, end - y);
        y = end;
    }
    return blocks;
}

void BM_PluginPageOutput(benchmark::State& state) {
    const auto& all = labels(int(state.range(0)));
    Device device;
    // Worked out before the timed loop, so the search for inked rows does not count towards the
    // page's time.
    std::vector<std::vector<std::pair<int, int>>> blocks;
    for (const auto& img : all)
        blocks.push_back(blocksOf(img));
    std::size_t next = 0, bytes = 0;
    for (auto _ : state) {
        device.page(all[next], blocks[next]);
        next = (next + 1) % all.size();
        bytes += device.out.size();
        benchmark::DoNotOptimize(device.out.data());
    }
    state.SetLabel(state.range(0) == 0 ? "address label" : "8-point text");
    state.counters["job_bytes"] = state.iterations() ? double(bytes) / double(state.iterations()) : 0;
}

void BM_CurrentSeriesEncode(benchmark::State& state) {
    const auto& all = labels(int(state.range(0)));
    PrintSettingRecord settings;
    settings.density = 100;
    settings.totalJobs = 1;
    std::size_t next = 0, bytes = 0;
    for (auto _ : state) {
        const auto& img = all[next];
        next = (next + 1) % all.size();
        const RasterImage raster{img.width, img.height, img.stride, img.bits.data()};
        // A new vector for each label, so its allocation is timed, whereas Device keeps its output
        // buffer from page to page.
        std::vector<std::uint8_t> job;
        if (DNLQHProcessBitmap::Encode(0, settings, raster, job) != RasterResult::Ok) {
            state.SkipWithError("encoding failed");
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            break;
        }
        bytes += job.size();
        benchmark::DoNotOptimize(job.data());
    }
    state.SetLabel(state.range(0) == 0 ? "address label" : "8-point text");
    state.counters["job_bytes"] = state.iterations() ? double(bytes) / double(state.iterations()) : 0;
}

BENCHMARK(BM_PluginPageOutput)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurrentSeriesEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before QGuiApplication, which picks its platform plug-in when constructed. It
    // replaces a value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
