// kbxvq-filter: the CUPS filter of the series' queues (see PageFilter.h).

#include "PageFilter.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr const char* kUsage =
    "Usage: kbxvq-filter job-id user title copies options [file]\n"
    "       kbxvq-filter --help | --version\n"
    "Turns a PDF document or a CUPS raster stream into the printer's command stream on standard output,\n"
    "through the printer driver; PRINTER names the queue whose settings apply.\n"
    "Examples:\n"
    "  PRINTER=Label kbxvq-filter 1 me title 1 '' label.pdf > label.prn\n"
    "  PRINTER=Label kbxvq-filter 1 me title 1 'KbxColorMode=Photo' < page.ras > page.prn\n";

// The heap's next megabytes in huge pages where the system offers them on request: a page's bitmaps, made
// at the start of a job, are then faulted in 2 MiB at a time instead of 4 KiB (hundreds of faults a
// bitmap, each costing more than the drawing of its page). A block taken from the heap's top and given back
// at once marks the place; the allocations after it take its memory, which the trim threshold keeps in the
// heap. The part before its first huge page is held by a block of its own, so that small allocations do not
// fault it in page by page.
void hugeHeap() {
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    constexpr std::size_t kSize = std::size_t(30) << 20; // under the threshold above: from the heap
    void* block = std::malloc(kSize);
    if (!block)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t from = (start + kHuge - 1) & ~(kHuge - 1), to = (start + kSize) & ~(kHuge - 1);
    std::free(block);
    if (to <= from || ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0)
        return;
    static void* const head = from - start > 64 ? std::malloc(from - start - 64) : nullptr;
    (void)head;
}

} // namespace

int main(int argc, char** argv) {
    // A page's pictures (poppler's bitmap and its copy, the page, the core's band) are megabytes each, made
    // and freed in turn. Kept in the heap, a freed one is reused by the next, where memory handed back to the
    // system would be faulted in and zeroed afresh page by page.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    hugeHeap();
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "kbxvq-filter " << KBX_PROJECT_VERSION << "\n";
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::cout << kUsage;
        return 0;
    }
    if (argc != 6 && argc != 7) {
        std::cerr << "ERROR: " << kUsage;
        return 1;
    }
    filter::FilterRequest request;
    const char* queue = std::getenv("PRINTER");
    request.queue = queue ? queue : "";
    request.user = argv[2];
    request.title = argv[3];
    request.options = argv[5];
    // CUPS's copies; a count it would never send is one copy.
    if (const long copies = std::strtol(argv[4], nullptr, 10); copies >= 1 && copies <= 9999)
        request.copies = int(copies);
    if (const char* ppd = std::getenv("PPD"))
        request.ppd = ppd;
    // Tests name another plug-in of the driver folder; it is loaded from there like the driver's own.
    if (const char* plugin = std::getenv("KBX_RENDER_PLUGIN"); plugin && *plugin)
        request.pluginName = plugin;
    if (argc == 7) {
        request.inputFd = ::open(argv[6], O_RDONLY | O_CLOEXEC);
        if (request.inputFd < 0) {
            std::cerr << "ERROR: The job file \"" << argv[6] << "\" cannot be opened\n";
            return 1;
        }
    }
    std::vector<unsigned char> output;
    const int result = filter::runFilter(request, output, std::cerr);
    if (result == 0 && !output.empty()) {
        std::cout.write(reinterpret_cast<const char*>(output.data()), std::streamsize(output.size()));
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "ERROR: The command stream cannot be written\n";
            return 1;
        }
    }
    return result;
}
