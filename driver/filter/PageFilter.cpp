#include "PageFilter.h"

#include "platform/codepage/CodePage.h"
#include "platform/file/FileIo.h"
#include "platform/printdriver/RendererHost.h"
#include "platform/spooler/BuiltinSpooler.h"

#include <cups/cups.h>
#include <cups/raster.h>
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <QImage>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>

#include <unistd.h>

namespace filter {
namespace {

constexpr std::size_t kMaxInput = std::size_t(256) << 20;
constexpr int kDefaultDpi = 203;
constexpr int kMaxPagePixels = 20000;

bool isRaster(const std::string& data) {
    if (data.size() < 4)
        return false;
    const std::string sync(data.data(), 4);
    return sync == "RaSt" || sync == "tSaR" || sync == "RaS2" || sync == "2SaR" || sync == "RaS3" ||
           sync == "3SaR";
}

bool isPdf(const std::string& data) {
    return data.size() >= 5 && std::memcmp(data.data(), "%PDF-", 5) == 0;
}

// A complete PDF ends with its "%%EOF" marker (some writers add a few bytes after it); a cut file does not.
bool pdfComplete(const std::string& data) {
    const std::size_t from = data.size() > 1024 ? data.size() - 1024 : 0;
    const std::string tail(data.data() + from, data.size() - from);
    return tail.find("%%EOF") != std::string::npos;
}

// The option's value, or fallback.
std::string option(const std::string& options, const char* name, const char* fallback) {
    cups_option_t* parsed = nullptr;
    const int count = cupsParseOptions(options.c_str(), 0, &parsed);
    const char* value = cupsGetOption(name, count, parsed);
    std::string out = value ? value : fallback;
    cupsFreeOptions(count, parsed);
    return out;
}

// Hands a rendered page to the core: one blit per run of rows holding ink, its rectangle the ink's width.
void blitInkRegions(platform::RenderJob& job, const QImage& page) {
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width();
    int y = 0;
    while (y < rgb.height()) {
        auto inkOf = [&](int row, int& left, int& right) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(row));
            left = -1;
            right = -1;
            for (int x = 0; x < width; ++x)
                if ((line[x] & 0xFFFFFFu) != 0xFFFFFFu) {
                    if (left < 0)
                        left = x;
                    right = x;
                }
            return left >= 0;
        };
        int left = 0, right = 0;
        if (!inkOf(y, left, right)) {
            ++y;
            continue;
        }
        const int top = y;
        int l = left, r = right;
        while (y < rgb.height() && inkOf(y, l, r)) {
            left = std::min(left, l);
            right = std::max(right, r);
            ++y;
        }
        const QRect region(left, top, right - left + 1, y - top);
        job.copyBits(rgb.copy(region), region.topLeft());
    }
}

// Whether a PDF job prints in landscape: CUPS's orientation-requested (4 landscape, 3 portrait), else the
// stored device mode's orientation.
bool landscapeJob(const std::string& options, const std::vector<std::uint8_t>& devMode) {
    const std::string requested = option(options, "orientation-requested", "");
    if (requested == "4")
        return true;
    if (requested == "3")
        return false;
    if (devMode.size() < sizeof(DEVMODEW))
        return false;
    DEVMODEW pub{};
    std::memcpy(&pub, devMode.data(), sizeof pub);
    return pub.dmOrientation == DMORIENT_LANDSCAPE;
}

// The page as drawn on the job's surface: to the surface's width, or, when it is turned against the surface,
// whole inside it.
QImage fitted(const QImage& page, QSize surface) {
    if (page.width() == surface.width())
        return page;
    if ((page.width() > page.height()) == (surface.width() > surface.height()))
        return page.scaledToWidth(surface.width());
    return page.scaled(surface, Qt::KeepAspectRatio);
}

struct PageSource {
    virtual ~PageSource() = default;
    // The next page at the device resolution, or a null image at the end; false for bad input.
    virtual bool next(QImage& page, std::string& error) = 0;
};

class PdfPages final : public PageSource {
public:
    PdfPages(std::unique_ptr<poppler::document> doc, int dpi) : doc_(std::move(doc)), dpi_(dpi) {
        renderer_.set_render_hint(poppler::page_renderer::antialiasing, false);
        renderer_.set_render_hint(poppler::page_renderer::text_antialiasing, false);
        renderer_.set_image_format(poppler::image::format_argb32);
    }
    bool next(QImage& page, std::string& error) override {
        page = QImage();
        if (index_ >= doc_->pages())
            return true;
        std::unique_ptr<poppler::page> p(doc_->create_page(index_++));
        if (!p) {
            error = "The PDF document's page " + std::to_string(index_) + " cannot be read";
            return false;
        }
        const poppler::rectf box = p->page_rect(poppler::media_box);
        if (box.width() * dpi_ / 72.0 > kMaxPagePixels || box.height() * dpi_ / 72.0 > kMaxPagePixels) {
            error = "The PDF document's page " + std::to_string(index_) + " is too large for the printer";
            return false;
        }
        const poppler::image image = renderer_.render_page(p.get(), dpi_, dpi_);
        if (!image.is_valid()) {
            error = "The PDF document's page " + std::to_string(index_) + " cannot be rendered";
            return false;
        }
        page = QImage(reinterpret_cast<const uchar*>(image.const_data()), image.width(), image.height(),
                      image.bytes_per_row(), QImage::Format_ARGB32)
                   .copy();
        return true;
    }

private:
    std::unique_ptr<poppler::document> doc_;
    poppler::page_renderer renderer_;
    int dpi_;
    int index_ = 0;
};

class RasterPages final : public PageSource {
public:
    RasterPages(int fd) : raster_(cupsRasterOpen(fd, CUPS_RASTER_READ)) {}
    ~RasterPages() override {
        if (raster_)
            cupsRasterClose(raster_);
    }
    int dpi() const { return dpi_; }
    bool next(QImage& page, std::string& error) override {
        page = QImage();
        cups_page_header2_t h{};
        if (!raster_ || !cupsRasterReadHeader2(raster_, &h)) {
            if (pages_ > 0)
                return true;
            error = "The CUPS raster stream has a bad header";
            return false;
        }
        ++pages_;
        const unsigned bits = h.cupsBitsPerPixel;
        const bool supported = h.cupsColorOrder == CUPS_ORDER_CHUNKED &&
                               ((bits == 1 && h.cupsNumColors == 1) || (bits == 8 && h.cupsNumColors == 1) ||
                                (bits == 24 && h.cupsNumColors == 3));
        if (!supported || h.cupsWidth == 0 || h.cupsHeight == 0 || h.cupsWidth > kMaxPagePixels ||
            h.cupsHeight > kMaxPagePixels || h.cupsBytesPerLine < (h.cupsWidth * bits + 7) / 8 ||
            h.HWResolution[1] == 0) {
            error = "The CUPS raster stream's page " + std::to_string(pages_) +
                    " is not 1-bit, 8-bit grey or 24-bit RGB, or has a bad size";
            return false;
        }
        dpi_ = int(h.HWResolution[1]);
        page = QImage(int(h.cupsWidth), int(h.cupsHeight), QImage::Format_RGB32);
        std::vector<unsigned char> line(h.cupsBytesPerLine);
        // Black is 1 in 1-bit K rasters and 0 in grey ones, as CUPS's colour spaces say.
        const bool blackIsOne = h.cupsColorSpace == CUPS_CSPACE_K;
        for (unsigned y = 0; y < h.cupsHeight; ++y) {
            if (cupsRasterReadPixels(raster_, line.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine) {
                error = "The CUPS raster stream ends inside page " + std::to_string(pages_);
                page = QImage();
                return false;
            }
            auto* out = reinterpret_cast<QRgb*>(page.scanLine(int(y)));
            for (unsigned x = 0; x < h.cupsWidth; ++x) {
                int r, g, b;
                if (bits == 1) {
                    const bool set = (line[x / 8] & (0x80 >> (x % 8))) != 0;
                    r = g = b = set == blackIsOne ? 0 : 255;
                } else if (bits == 8) {
                    r = g = b = blackIsOne ? 255 - line[x] : line[x];
                } else {
                    r = line[3 * x];
                    g = line[3 * x + 1];
                    b = line[3 * x + 2];
                }
                out[x] = qRgb(r, g, b);
            }
        }
        return true;
    }

private:
    cups_raster_t* raster_;
    int dpi_ = kDefaultDpi;
    int pages_ = 0;
};

} // namespace

int runFilter(const FilterRequest& request, std::vector<unsigned char>& output, std::ostream& err) {
    output.clear();
    std::string data;
    if (!platform::readAll(request.inputFd, data, kMaxInput)) {
        err << "ERROR: The job cannot be read\n";
        return 1;
    }

    // The queue's printer in the spooler layer gives the resolution and the stored device mode.
    platform::PrinterInfo printer;
    const std::u16string queue = platform::utf8ToUtf16(request.queue);
    const bool known =
        !queue.empty() && platform::BuiltinSpooler().findPrinter(queue, printer) == ERROR_SUCCESS;
    int dpi = known && printer.resolution > 0 ? int(printer.resolution) : kDefaultDpi;
    // The driver reads the printer's model, names and job through the device context's printer handle.
    platform::PrinterHandle printerHandle;
    if (known)
        platform::openPrinter(queue, printerHandle);

    std::unique_ptr<PageSource> pages;
    int rasterFd = -1;
    if (isPdf(data)) {
        std::unique_ptr<poppler::document> doc;
        if (pdfComplete(data))
            doc.reset(poppler::document::load_from_raw_data(data.data(), int(data.size())));
        if (!doc || doc->is_locked()) {
            err << "ERROR: The PDF document is damaged, cut short or locked\n";
            return 1;
        }
        pages = std::make_unique<PdfPages>(std::move(doc), dpi);
    } else if (isRaster(data)) {
        // The raster reader takes a descriptor: the bytes already read go back through an unnamed file.
        char path[] = "/tmp/kbxvq-filter-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0) {
            err << "ERROR: No temporary file for the raster stream\n";
            return 1;
        }
        ::unlink(path);
        if (::write(fd, data.data(), data.size()) != ssize_t(data.size()) || ::lseek(fd, 0, SEEK_SET) != 0) {
            ::close(fd);
            err << "ERROR: No temporary file for the raster stream\n";
            return 1;
        }
        rasterFd = fd;
        pages = std::make_unique<RasterPages>(fd);
    } else {
        err << "ERROR: The job is neither a PDF document nor a CUPS raster stream\n";
        return 1;
    }
    struct CloseFd {
        int fd;
        ~CloseFd() {
            if (fd >= 0)
                ::close(fd);
        }
    } closeFd{rasterFd};

    platform::RendererHost host;
    HRESULT hr = S_OK;
    if (const DWORD e = platform::RendererHost::load(request.pluginName, host, {}, &hr); e != ERROR_SUCCESS) {
        err << "ERROR: The rendering plug-in " << request.pluginName << " cannot be loaded (error " << e
            << ")\n";
        return 1;
    }

    std::unique_ptr<platform::RenderJob> job;
    bool docStarted = false;
    for (;;) {
        QImage page;
        std::string error;
        if (!pages->next(page, error)) {
            err << "ERROR: " << error << "\n";
            output.clear();
            return 1;
        }
        if (page.isNull())
            break;
        if (!job) {
            platform::RenderJobSetup setup;
            setup.printerName = queue;
            if (printerHandle.isOpen())
                setup.printer = &printerHandle;
            setup.docName = platform::utf8ToUtf16(request.title);
            if (known)
                setup.devMode = printer.devMode;
            auto* raster = dynamic_cast<RasterPages*>(pages.get());
            if (raster)
                dpi = raster->dpi();
            // A landscape job's paper is the page's narrow side wide; the page is drawn upright on the turned
            // surface.
            const bool landscape = !raster && landscapeJob(request.options, setup.devMode);
            const int deviceWidth = landscape ? std::min(page.width(), page.height()) : page.width();
            const int deviceLength = landscape ? std::max(page.width(), page.height()) : page.height();
            setup.page = {dpi, deviceWidth, deviceLength, 0, 0, deviceWidth, deviceLength};
            setup.orientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
            setup.colorCallback = option(request.options, "KbxColorMode", "Monochrome") == "Photo"
                                      ? platform::kColorCallbackColor
                                      : platform::kColorCallbackMonochrome;
            setup.sink = [&](std::span<const std::uint8_t> bytes) {
                output.insert(output.end(), bytes.begin(), bytes.end());
                return DWORD(ERROR_SUCCESS);
            };
            if (const DWORD e = host.startJob(setup, job); e != ERROR_SUCCESS) {
                err << "ERROR: The printer's settings cannot be used (error " << e << ")\n";
                return 1;
            }
        }
        if (!docStarted) {
            if (job->startDoc() != ERROR_SUCCESS) {
                err << "ERROR: The driver refused the document\n";
                output.clear();
                return 1;
            }
            docStarted = true;
        }
        if (job->startPage() != ERROR_SUCCESS) {
            err << "ERROR: The driver refused a page\n";
            output.clear();
            return 1;
        }
        blitInkRegions(*job, fitted(page, QSize(job->getDeviceCaps(platform::HORZRES),
                                                job->getDeviceCaps(platform::VERTRES))));
        if (job->endPage() != ERROR_SUCCESS) {
            err << "ERROR: The driver failed a page\n";
            output.clear();
            return 1;
        }
    }
    if (!job) {
        err << "ERROR: The job has no pages\n";
        return 1;
    }
    if (job->endDoc() != ERROR_SUCCESS) {
        err << "ERROR: The driver failed the end of the document\n";
        output.clear();
        return 1;
    }
    return 0;
}

} // namespace filter
