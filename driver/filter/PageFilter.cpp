#include "PageFilter.h"

#include "CupsOptions.h"
#include "DeviceFontText.h"
#include "PageRaster.h"
#include "pdftext/HideDeviceText.h"

#include "platform/barcode/PrinterBarcodeData.h"
#include "platform/codepage/CodePage.h"
#include "platform/file/FileIo.h"
#include "platform/module/SystemLibrary.h"
#include "platform/printdriver/DeviceOptions.h"
#include "platform/printdriver/EngineObjects.h"
#include "platform/printdriver/RendererHost.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/CupsQueue.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/PrintArea.h"
#include "platform/spooler/Spooler.h"

#include <cups/raster.h>
#include <poppler-document.h>
#include <poppler-page.h>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include <pwd.h>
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
    return cupsOptionValue(options, name).value_or(fallback);
}

// CUPS's raster reader, from libcups loaded for a raster job alone (a PDF job needs nothing of it).
#define KBX_FILTER_RASTER_CALLS(X)                                                                           \
    X(cupsRasterOpen) X(cupsRasterClose) X(cupsRasterReadHeader2) X(cupsRasterReadPixels)
struct RasterCalls {
    KBX_FILTER_RASTER_CALLS(KBX_SYSTEM_CALL_POINTER)
};
const RasterCalls* rasterCalls() {
    static RasterCalls c;
    static platform::SystemLibrary library(KBX_CUPS_SONAME);
    return library.load(
               [](platform::SystemLibrary& l) { return true KBX_FILTER_RASTER_CALLS(KBX_SYSTEM_CALL_BIND); })
               ? &c
               : nullptr;
}

// Where a row of RGB pixels holds ink (any pixel not white): its first and last such pixel; false for a
// blank row. Read from both ends, so a row is read once at most.
bool rowInk(const QRgb* line, int width, int& left, int& right) {
    int l = 0;
    while (l < width && (line[l] & 0xFFFFFFu) == 0xFFFFFFu)
        ++l;
    if (l == width)
        return false;
    int r = width - 1;
    while ((line[r] & 0xFFFFFFu) == 0xFFFFFFu)
        --r;
    left = l;
    right = r;
    return true;
}

// Hands a rendered page to the core: one blit per run of rows holding ink, its rectangle the ink's width.
// The page's pixel (0, 0) lies at `at` on the printable area of `area` dots, which is white where the page
// does not cover it; the blits name the page's own pixels (no copy: the page outlives the job's page end).
// The result is the number of blits.
std::size_t blitInkRegions(platform::RenderJob& job, const QImage& page, QPoint at, QSize area) {
    const QImage rgb =
        page.format() == QImage::Format_RGB32 ? page : page.convertToFormat(QImage::Format_RGB32);
    const QRect visible = QRect(at, rgb.size()) & QRect(QPoint(0, 0), area);
    if (visible.isEmpty())
        return 0;
    const uchar* bits = rgb.constBits();
    const qsizetype stride = rgb.bytesPerLine();
    const auto line = [&](int y) {
        return reinterpret_cast<const QRgb*>(bits + (y - at.y()) * stride) + (visible.left() - at.x());
    };
    std::size_t blits = 0;
    int y = visible.top();
    while (y <= visible.bottom()) {
        int left = 0, right = 0;
        if (!rowInk(line(y), visible.width(), left, right)) {
            ++y;
            continue;
        }
        const int top = y++;
        for (int l = 0, r = 0; y <= visible.bottom() && rowInk(line(y), visible.width(), l, r); ++y) {
            left = std::min(left, l);
            right = std::max(right, r);
        }
        const QRect region(visible.left() + left, top, right - left + 1, y - top);
        const QImage ink(bits + (top - at.y()) * stride + (region.left() - at.x()) * 4, region.width(),
                         region.height(), stride, QImage::Format_RGB32);
        job.copyBits(ink, region.topLeft());
        ++blits;
    }
    return blits;
}

// How a PDF job lies on the paper. CUPS's orientation-requested: 3 portrait, 4 landscape, 5 reverse
// landscape, 6 reverse portrait (the reverse ones a half turn further). Without it, the stored device mode's
// landscape, else the first page's own: landscape when its /Rotate turns it a quarter, or when it is wider
// than tall and wider than the paper (a label wider than long that fits the paper stays as it is).
struct Orientation {
    bool landscape = false;
    bool reversed = false;
};

Orientation jobOrientation(const std::string& options, const std::vector<std::uint8_t>& devMode,
                           const QImage& firstPage, bool quarterTurned, int paperWidth) {
    const std::string requested = option(options, "orientation-requested", "");
    if (requested == "3" || requested == "4" || requested == "5" || requested == "6")
        return {requested == "4" || requested == "5", requested == "5" || requested == "6"};
    if (devMode.size() >= sizeof(DEVMODEW)) {
        DEVMODEW pub{};
        std::memcpy(&pub, devMode.data(), sizeof pub);
        if (pub.dmOrientation == DMORIENT_LANDSCAPE)
            return {true, false};
    }
    const bool wide =
        firstPage.width() > firstPage.height() && paperWidth > 0 && firstPage.width() > paperWidth;
    return {quarterTurned || wide, false};
}

// The paper's width in dots: the job's form, else the device mode's, else the description's first form (the
// default stock, which the plug-in's default device mode names); 0 when unknown. Not the widest form: the
// description also lists the office sizes the printer reduces to its roll.
int paperWidthDots(const platform::RenderJobSetup::Form& form, const std::vector<std::uint8_t>& devMode,
                   const std::vector<platform::FormInfo>& forms, int dpi) {
    if (form.width > 0)
        return int(std::lround(form.width * dpi / 254.0));
    if (devMode.size() >= sizeof(DEVMODEW)) {
        DEVMODEW dm;
        std::memcpy(&dm, devMode.data(), sizeof dm);
        if (dm.dmPaperWidth > 0)
            return int(std::lround(dm.dmPaperWidth * dpi / 254.0));
    }
    return forms.empty() ? 0 : int(std::lround(forms.front().width * dpi / 25400.0));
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

// The job's PageSize as a form of the printer's description. The series' PPDs name the form "W x L mm" as
// WxLmm, or LxWmmRotated for a label wider than long, and a label stock by its PPD size name;
// A4 and Letter keep their own paper numbers. An unknown size keeps the device mode's form.
platform::RenderJobSetup::Form jobForm(const std::string& keyword,
                                       const std::vector<platform::FormInfo>& forms) {
    if (keyword == "A4" || keyword == "A4.Fullbleed")
        return {u"A4", DMPAPER_A4, 2100, 2970};
    if (keyword == "Letter" || keyword == "Letter.Fullbleed")
        return {u"Letter", DMPAPER_LETTER, 2159, 2794};
    unsigned first = 0, second = 0;
    char tail[16] = {};
    int used = 0;
    // A preset's roll, WxLmm.PrintP: the form of that size printed P mm wide.
    unsigned printable = 0;
    if (std::sscanf(keyword.c_str(), "%3ux%4umm.Print%3u%n", &first, &second, &printable, &used) == 3 &&
        std::size_t(used) == keyword.size()) {
        for (std::size_t i = 0; i < forms.size() && i < 0x7F00; ++i) {
            const platform::FormInfo& f = forms[i];
            if (f.width == std::int32_t(first * 1000) && f.height == std::int32_t(second * 1000) &&
                f.right - f.left == std::int32_t(printable * 1000))
                return {f.name, SHORT(DMPAPER_USER + i), SHORT(f.width / 100), SHORT(f.height / 100)};
        }
    }
    used = 0;
    if (std::sscanf(keyword.c_str(), "%3ux%3umm%n%15s", &first, &second, &used, tail) >= 2 && used != 0 &&
        (!*tail || std::string_view(tail) == "Rotated")) {
        const bool rotated = *tail != 0;
        const std::string name = std::to_string(rotated ? second : first) + " x " +
                                 std::to_string(rotated ? first : second) + " mm";
        for (std::size_t i = 0; i < forms.size() && i < 0x7F00; ++i)
            if (forms[i].name == platform::utf8ToUtf16(name))
                return {forms[i].name, SHORT(DMPAPER_USER + i), SHORT(forms[i].width / 100),
                        SHORT(forms[i].height / 100)};
    }
    // A label stock, by the size name its PPD gives it. Looked for last: a stock's name takes CUPS's table of
    // sizes (libcups, which a job of a form of the kinds above then never loads), and it is never one of
    // the names above (a stock of a size of its own ends with its code; the PPD names each size once).
    for (std::size_t i = 0; i < forms.size() && i < 0x7F00 && !keyword.empty(); ++i)
        if (platform::ppdSizeNameOfStock(forms[i]) == keyword)
            return {forms[i].name, SHORT(DMPAPER_USER + i), SHORT(forms[i].width / 100),
                    SHORT(forms[i].height / 100)};
    return {};
}

// The form of the description the job prints on: the job's (its PageSize, or the PPD's default), else the
// stored device mode's; null when neither names one, and the paper is then the page's own size.
const platform::FormInfo* paperForm(const platform::RenderJobSetup::Form& form,
                                    const std::vector<std::uint8_t>& devMode,
                                    const std::vector<platform::FormInfo>& forms) {
    std::u16string name = form.name;
    if (name.empty() && devMode.size() >= sizeof(DEVMODEW)) {
        DEVMODEW dm;
        std::memcpy(&dm, devMode.data(), sizeof dm);
        name.assign(dm.dmFormName, std::find(std::begin(dm.dmFormName), std::end(dm.dmFormName), u'\0'));
    }
    for (const platform::FormInfo& f : forms)
        if (f.name == name)
            return &f;
    return nullptr;
}

// Longer than this, a form is a roll: the paper is cut where the page ends.
constexpr std::int32_t kRollLength = 1000000; // thousandths of a millimetre

// The paper and its printable area (device orientation) for a page of deviceWidth x deviceLength dots: the
// form's, its length the page's as drawn on a roll.
platform::PageGeometry formGeometry(const platform::FormInfo& f, int dpi, int deviceWidth, int deviceLength) {
    const auto dots = [dpi](std::int32_t um) { return LONG(std::lround(double(um) * dpi / 25400.0)); };
    platform::PageGeometry g;
    g.dpi = dpi;
    g.paperWidth = dots(f.width);
    g.paperHeight = dots(f.height);
    g.offsetX = std::max<LONG>(0, dots(f.left));
    g.offsetY = std::max<LONG>(0, dots(f.top));
    g.printableWidth = std::clamp<LONG>(dots(f.right) - g.offsetX, 1, g.paperWidth);
    g.printableHeight = std::clamp<LONG>(dots(f.bottom) - g.offsetY, 1, g.paperHeight);
    if (f.height > kRollLength && deviceWidth > 0) {
        LONG length = deviceLength; // a page of the paper's width
        if (std::abs(deviceWidth - g.printableWidth) <= 2)
            length = g.offsetY + deviceLength;
        else if (std::abs(deviceWidth - g.paperWidth) > 2)
            length = g.offsetY + LONG(std::lround(double(deviceLength) * g.printableWidth / deviceWidth));
        g.paperHeight = std::max<LONG>(1, length);
        g.printableHeight = std::max<LONG>(1, g.paperHeight - g.offsetY);
    }
    return g;
}

// The page on the job's printable area (page orientation), and where page pixels land on it: a page as wide
// as the paper is the paper, its printable area taken dot for dot (and cut where a label ends); a page of a
// landscape job turned against the area is drawn whole inside it; any other page lies on the area from its
// top-left as it is. The print area's factor (a reduction, fit width or scale) then draws it smaller from the
// area's top-left, as the plug-in cuts its page image to the scaled area.
struct PlacedPage {
    QImage image; // the page itself where it is only moved, else the whole area drawn
    QPoint at;    // where the image's top-left lies on the area
    QSize area;
};

PlacedPage onPrintableArea(const QImage& page, const platform::RenderJob& job, bool landscape, double factor,
                           bool reversed, QTransform& where) {
    const int width = job.getDeviceCaps(platform::HORZRES), height = job.getDeviceCaps(platform::VERTRES);
    const int paperWidth = job.getDeviceCaps(platform::PHYSICALWIDTH);
    const QSize area(width, height);
    where = QTransform();
    if (std::abs(page.width() - paperWidth) <= 2)
        where.translate(-job.getDeviceCaps(platform::PHYSICALOFFSETX),
                        -job.getDeviceCaps(platform::PHYSICALOFFSETY));
    else if (landscape && (page.width() > page.height()) != (width > height) &&
             page.width() != page.height()) {
        const QSize drawn = fitted(page, QSize(width, height)).size();
        where.scale(double(drawn.width()) / page.width(), double(drawn.height()) / page.height());
    }
    if (factor > 0 && std::abs(factor - 1.0) > 1e-6)
        where *= QTransform::fromScale(factor, factor);
    // Moved by whole dots, the page's pixels are the area's where it covers it and the rest is white: the
    // page is taken as it is. Turned a half (the area mirrored) or scaled, the area is drawn.
    if (!reversed && where.type() <= QTransform::TxTranslate && where.dx() == std::round(where.dx()) &&
        where.dy() == std::round(where.dy()))
        return {page, QPoint(int(where.dx()), int(where.dy())), area};
    QImage drawn(width, height, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    // Scaled down, a thin line must keep its ink: a smooth scale keeps it grey, which the dump's threshold
    // then decides.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, where.isScaling());
    painter.setTransform(where);
    painter.drawImage(QPoint(0, 0), page);
    painter.end();
    return {reversed ? drawn.mirrored(true, true) : drawn, QPoint(0, 0), area};
}

// The plug-in's private part (1844 bytes after the public 220): the turn at 0x14 and the requested turn at
// 0x15, the fit width in millimetres at 0x16 (0 none, 0xFF the scale applies), the scale in percent at 0x18
// (16 bits, little-endian), the watermark mode at 0x482.
constexpr std::size_t kPrivateSize = 1844, kRotation = 0x14, kRequestedRotation = 0x15, kFitWidth = 0x16,
                      kScale = 0x18, kWatermarkMode = 0x482, kModelWidthBytes = 0x720;

// The model's print width in bytes as the merged device mode carries it (the plug-in prints nothing beyond
// it); -1 without the plug-in's private part.
long modelWidthBytes(const platform::RenderJob& job) {
    const std::span<const std::uint8_t> dm = job.devMode();
    if (dm.size() != sizeof(DEVMODEW) + kPrivateSize)
        return -1;
    std::int32_t bytes = 0;
    std::memcpy(&bytes, dm.data() + sizeof(DEVMODEW) + kModelWidthBytes, sizeof bytes);
    return bytes;
}

// Whether the plug-in takes the job's printer-font text as the printer's characters, by its own test of the
// merged device mode: portrait, neither turned nor reduced, at 100 % and without a watermark.
bool deviceFontsPossible(const platform::RenderJob& job) {
    const std::span<const std::uint8_t> dm = job.devMode();
    if (dm.size() != sizeof(DEVMODEW) + kPrivateSize)
        return true;
    const std::span<const std::uint8_t> own = dm.subspan(sizeof(DEVMODEW));
    DEVMODEW pub;
    std::memcpy(&pub, dm.data(), sizeof pub);
    return pub.dmOrientation != DMORIENT_LANDSCAPE && own[kRotation] == 0 && own[kRequestedRotation] == 0 &&
           own[kFitWidth] == 0 && own[kWatermarkMode] == 0 && (own[kScale] | (own[kScale + 1] << 8)) == 100;
}

// The driver's own settings a job's options name (PPD options such as KbxPaperCut=FullCutPage), with their
// values; an unknown choice is told and left out.
std::vector<std::pair<const platform::DeviceOption*, int>> chosenDeviceOptions(const std::string& options,
                                                                               std::ostream& err) {
    std::vector<std::pair<const platform::DeviceOption*, int>> chosen;
    for (const platform::DeviceOption& o : platform::kDeviceOptions) {
        const std::string keyword = option(options, o.keyword, "");
        if (keyword.empty())
            continue;
        if (const std::optional<int> value = platform::deviceChoiceValue(o, keyword))
            chosen.emplace_back(&o, *value);
        else
            err << "WARNING: The option " << o.keyword << "=" << keyword
                << " is not one the printer offers\n";
    }
    return chosen;
}

// The job's device mode with the chosen settings set in the private part; empty when none are chosen or the
// device mode has no private part of the plug-in's size.
std::vector<std::uint8_t>
withDeviceOptions(std::span<const std::uint8_t> devMode,
                  std::span<const std::pair<const platform::DeviceOption*, int>> chosen) {
    std::vector<std::uint8_t> out;
    if (chosen.empty() || devMode.size() != sizeof(DEVMODEW) + kPrivateSize)
        return out;
    out.assign(devMode.begin(), devMode.end());
    for (const auto& [o, value] : chosen)
        platform::setDeviceOptionValue(*o, std::span(out).subspan(sizeof(DEVMODEW)), value);
    return out;
}

// The description's face numbers of the 1D and 2D barcode faces, and their settings' places in the private
// part: ten 1D slots of 25 bytes (type, CODABAR start, hexadecimal input at 13) and five 2D slots of 40 bytes
// (type, MaxiCode mode at 3, hexadecimal input at 17, largest data length at 28).
constexpr ULONG kFirst1DFace = 11, kFirst2DFace = 21, kLast2DFace = 25;
constexpr std::size_t kBarcode1D = 0x2B5, kBarcode2D = 0x3B0;

// Why the printer would refuse a barcode face's text by its symbology's rules, in words; empty when it
// takes it (or the run is no barcode face's).
std::string barcodeRefusal(const platform::TextRun& run, std::span<const std::uint8_t> own) {
    if (run.face < kFirst1DFace || run.face > kLast2DFace || own.size() != kPrivateSize)
        return {};
    const bool oneD = run.face < kFirst2DFace;
    const std::span<const std::uint8_t> slot =
        oneD ? own.subspan(kBarcode1D + 25 * (run.face - kFirst1DFace), 25)
             : own.subspan(kBarcode2D + 40 * (run.face - kFirst2DFace), 40);
    std::vector<std::uint8_t> data;
    if (slot[oneD ? 13 : 17] != 0) {
        data = platform::barcodeHexBytes(run.text);
    } else if (const auto ansi = platform::fromUtf16(platform::CP_ACP, run.text)) {
        data.assign(ansi->begin(), ansi->end());
    }
    std::uint32_t maxLength = 0;
    if (!oneD)
        std::memcpy(&maxLength, slot.data() + 28, sizeof maxLength);
    const auto faults = oneD ? platform::printerBarcode1DDataFaults(slot[0], slot[1], data)
                             : platform::printerBarcode2DDataFaults(slot[0], slot[3], maxLength, data);
    if (faults.empty())
        return {};
    std::u16string_view name =
        oneD ? platform::printerBarcode1DName(slot[0]) : platform::printerBarcode2DName(slot[0]);
    name.remove_prefix(std::min(name.size(), name.find(u' ') + 1)); // "0 UPC-A" -> "UPC-A"
    std::ostringstream why;
    why << "its symbology " << platform::utf16ToUtf8(name);
    const platform::BarcodeDataFault& f = faults.front();
    switch (f.kind) {
    case platform::BarcodeDataFaultKind::UnknownType:
        why.str("");
        why << "its type " << int(slot[0]) << " is not one the printer has";
        break;
    case platform::BarcodeDataFaultKind::Length:
        why << " takes " << f.minLength
            << (f.maxLength == 0xFFFFFFFF ? " or more" : " to " + std::to_string(f.maxLength))
            << " characters, not " << f.length;
        break;
    case platform::BarcodeDataFaultKind::OddLength:
        why << " takes an even number of digits, not " << f.length;
        break;
    case platform::BarcodeDataFaultKind::Character:
        why << " does not take the character " << int(f.byte) << " at " << f.position;
        break;
    case platform::BarcodeDataFaultKind::StartCode:
        why << " needs a start character, which the face's settings do not give";
        break;
    case platform::BarcodeDataFaultKind::StopCode:
        why << " needs a stop character after data that starts with a start character";
        break;
    }
    return why.str();
}

// The plug-in's print-area factor, as its page start works it out from the merged device mode: a fit width
// across the head (the paper's height for a landscape page), else the scale; 1 when neither applies.
double printAreaFactor(const platform::RenderJob& job) {
    const std::span<const std::uint8_t> dm = job.devMode();
    bool landscape = false;
    if (dm.size() >= sizeof(DEVMODEW)) {
        DEVMODEW pub;
        std::memcpy(&pub, dm.data(), sizeof pub);
        landscape = pub.dmOrientation == DMORIENT_LANDSCAPE;
    }
    const int across = job.getDeviceCaps(landscape ? platform::PHYSICALHEIGHT : platform::PHYSICALWIDTH);
    return platform::printAreaFactor(dm, job.getDeviceCaps(platform::LOGPIXELSX), across);
}

// The printer's description (its driver's data file), or an empty path.
std::filesystem::path descriptionFile(const platform::PrinterInfo& printer) {
    platform::DriverInfo driver;
    if (platform::findPrinterDriver(printer.driverName, driver) != ERROR_SUCCESS || driver.dataFile.empty())
        return {};
    return platform::driverFolderFile(driver.dataFile);
}

unsigned uidOf(const std::string& user) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return unsigned(found->pw_uid);
    return unsigned(-1); // no file can be that id's own
}

struct PageSource {
    virtual ~PageSource() = default;
    // The next page at the device resolution, or a null image at the end; false for bad input.
    virtual bool next(QImage& page, std::string& error) = 0;
    // Back to the first page, for the next copy; false when the input cannot be read again.
    virtual bool rewind() = 0;
};

class PdfPages final : public PageSource {
public:
    // doc read from bytes, which outlive the pages; faces: the device faces whose text the document holds as
    // invisible text, to be sent as text runs.
    PdfPages(std::unique_ptr<poppler::document> doc, std::string_view bytes, int dpi,
             std::vector<platform::DeviceFaceInfo> faces)
        : doc_(std::move(doc)), faces_(std::move(faces)), dpi_(dpi), bytes_(bytes) {}
    bool next(QImage& page, std::string& error) override {
        page = QImage();
        if (index_ >= doc_->pages())
            return true;
        std::unique_ptr<poppler::page> p;
        if (!raster_)
            raster_ = std::make_unique<PageRaster>(bytes_.data(), bytes_.size());
        if (!render(*doc_, *raster_, index_++, page, error, p))
            return false;
        runs_ = deviceFontRuns(*p, faces_, dpi_, &turnedRuns_);
        return true;
    }

    // The last page again from doc, a copy of the document read from bytes that shows its printer-font text;
    // without runs.
    bool redraw(const poppler::document& doc, std::string_view bytes, QImage& page, std::string& error) {
        std::unique_ptr<poppler::page> p;
        runs_.clear();
        turnedRuns_ = 0;
        if (!shownRaster_)
            shownRaster_ = std::make_unique<PageRaster>(bytes.data(), bytes.size());
        return render(doc, *shownRaster_, index_ - 1, page, error, p);
    }

    bool rewind() override {
        index_ = 0;
        return true;
    }

    // Whether the document's printer-font text is kept out of its pages, to be sent as text runs.
    bool hidesDeviceText() const { return !faces_.empty(); }
    // The device faces whose text is kept out of the pages.
    const std::vector<platform::DeviceFaceInfo>& faces() const { return faces_; }
    // The pages from doc, read from bytes, with all its text drawn, from the first page.
    void showDeviceText(std::unique_ptr<poppler::document> doc, std::string_view bytes) {
        raster_.reset(); // before the document it reads poppler's settings of
        doc_ = std::move(doc);
        bytes_ = bytes;
        faces_.clear();
        runs_.clear();
        index_ = 0;
    }

    // The last page's text in device faces, in its pixels.
    const std::vector<platform::TextRun>& runs() const { return runs_; }
    // How many words in device faces the last page turns (hidden in the document, but no runs).
    int turnedRuns() const { return turnedRuns_; }

    // Whether the last page's /Rotate turns it a quarter.
    bool quarterTurned() const { return quarterTurned_; }

private:
    bool render(const poppler::document& doc, PageRaster& raster, int index, QImage& page, std::string& error,
                std::unique_ptr<poppler::page>& p) {
        p.reset(doc.create_page(index));
        const int number = index + 1;
        if (!p) {
            error = "The PDF document's page " + std::to_string(number) + " cannot be read";
            return false;
        }
        const poppler::rectf box = p->page_rect(poppler::media_box);
        if (box.width() * dpi_ / 72.0 > kMaxPagePixels || box.height() * dpi_ / 72.0 > kMaxPagePixels) {
            error = "The PDF document's page " + std::to_string(number) + " is too large for the printer";
            return false;
        }
        quarterTurned_ =
            p->orientation() == poppler::page::landscape || p->orientation() == poppler::page::seascape;
        page = QImage(); // the last page's pixels are the raster's, which the render draws over
        const PageRaster::Pixels pixels = raster.render(index, dpi_);
        if (!pixels.bits) {
            error = "The PDF document's page " + std::to_string(number) + " cannot be rendered";
            return false;
        }
        // poppler's bitmap is the page, read where it lies: its pixels are opaque (poppler renders onto the
        // white paper), so as 32-bit RGB they are what a conversion would copy out.
        page = QImage(pixels.bits, pixels.width, pixels.height, pixels.bytesPerLine, QImage::Format_RGB32);
        return true;
    }

    std::unique_ptr<poppler::document> doc_;
    std::vector<platform::DeviceFaceInfo> faces_;
    std::vector<platform::TextRun> runs_;
    int turnedRuns_ = 0;
    bool quarterTurned_ = false;
    int dpi_;
    int index_ = 0;
    std::string_view bytes_; // doc_'s
    // The pages drawn, doc_'s and the shown copy's; ended before the documents, whose poppler settings they
    // read.
    std::unique_ptr<PageRaster> raster_, shownRaster_;
};

class RasterPages final : public PageSource {
public:
    RasterPages(int fd)
        : cups_(rasterCalls()), raster_(cups_ ? cups_->cupsRasterOpen(fd, CUPS_RASTER_READ) : nullptr),
          fd_(fd) {}
    bool rewind() override {
        if (raster_)
            cups_->cupsRasterClose(raster_);
        raster_ =
            cups_ && ::lseek(fd_, 0, SEEK_SET) == 0 ? cups_->cupsRasterOpen(fd_, CUPS_RASTER_READ) : nullptr;
        pages_ = 0;
        return raster_ != nullptr;
    }
    ~RasterPages() override {
        if (raster_)
            cups_->cupsRasterClose(raster_);
    }
    int dpi() const { return dpi_; }
    bool next(QImage& page, std::string& error) override {
        page = QImage();
        cups_page_header2_t h{};
        if (!cups_) {
            error = "The CUPS raster stream cannot be read without libcups";
            return false;
        }
        if (!raster_ || !cups_->cupsRasterReadHeader2(raster_, &h)) {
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
            if (cups_->cupsRasterReadPixels(raster_, line.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine) {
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
    const RasterCalls* cups_;
    cups_raster_t* raster_;
    int fd_;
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

    // The filter runs as the print server's user: the job user's own settings (the printing preferences, the
    // driver's per-user values) are read from that user's shared file. A user without an account has none.
    if (!request.user.empty())
        platform::setSharedUserKeysOwner(uidOf(request.user));

    // The queue's printer in the spooler layer gives the resolution and the stored device mode.
    // A queue made by CUPS's own tools has no printer of its name there: its PPD names the driver.
    platform::PrinterInfo printer;
    const std::u16string queue = platform::utf8ToUtf16(request.queue);
    bool recorded = false;
    const bool known = platform::cupsQueuePrinter(queue, request.ppd, {}, printer, recorded) == ERROR_SUCCESS;
    int dpi = known && printer.resolution > 0 ? int(printer.resolution) : kDefaultDpi;
    // The driver reads the printer's model, names and job through the device context's printer handle.
    platform::PrinterHandle printerHandle;
    if (known)
        platform::openPrinter(queue, printerHandle);

    const std::filesystem::path description = known ? descriptionFile(printer) : std::filesystem::path();
    std::unique_ptr<PageSource> pages;
    int rasterFd = -1;
    // The PDF with its device-font text made invisible; poppler reads it in place, so it lives to the end.
    std::string hidden;
    // The text module left turned printer-font text drawn, and said so; the warning is told once a job.
    bool moduleSawTurned = false, turnedTold = false;
    if (isPdf(data)) {
        const bool complete = pdfComplete(data);
        std::unique_ptr<poppler::document> doc;
        std::string_view docBytes = data; // what doc reads
        if (complete)
            doc.reset(poppler::document::load_from_raw_data(data.data(), int(data.size())));
        std::vector<platform::DeviceFaceInfo> faces;
        if (complete && !description.empty())
            faces = platform::readDescriptionFaces(description);
        // Only a document that names a device face among its fonts has device-font text to hide; one that
        // poppler cannot open is tried all the same, as the rewritten document may open.
        if (!faces.empty() && (!doc || doc->is_locked() || namesDeviceFace(*doc, faces))) {
            std::string why;
            std::vector<std::string> notes;
            if (hideDeviceFontText(data, faces, hidden, why, &notes)) {
                for (const std::string& note : notes) {
                    err << "WARNING: " << note << "\n";
                    moduleSawTurned = moduleSawTurned || note == kTurnedDeviceTextNote;
                }
                doc.reset(poppler::document::load_from_raw_data(hidden.data(), int(hidden.size())));
                docBytes = hidden;
            } else {
                // Without a document whose device-font text is hidden, that text prints as part of the image.
                if (!why.empty())
                    err << "WARNING: Text in printer fonts prints as an image: " << why << "\n";
                faces.clear();
            }
        } else {
            faces.clear();
        }
        if (!doc || doc->is_locked()) {
            err << "ERROR: The PDF document is damaged, cut short or locked\n";
            return 1;
        }
        pages = std::make_unique<PdfPages>(std::move(doc), docBytes, dpi, std::move(faces));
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
    } else if (data.empty()) {
        err << "ERROR: The job has no data: a filter before this one failed\n";
        return 1;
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
    // The document with its printer-font text shown, for pages whose barcode-face text is refused.
    std::unique_ptr<poppler::document> textShown;
    std::size_t drawnInk = 0; // ink regions and text runs handed to the core
    Orientation orientation;
    // Each copy is a document of its own, so that it ends with the cut its device mode asks for at the end
    // of a job.
    for (int copy = 0; copy < std::max(1, request.copies); ++copy) {
        if (copy > 0 && !pages->rewind()) {
            err << "ERROR: The job cannot be read again for its copy " << copy + 1 << "\n";
            output.clear();
            return 1;
        }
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
                    setup.devMode = platform::jobDevMode(printer);
                else
                    platform::getUserDevMode(queue, setup.devMode);
                auto* raster = dynamic_cast<RasterPages*>(pages.get());
                if (raster)
                    dpi = raster->dpi();
                // A landscape job's paper is the page's narrow side wide; the page is drawn upright on the
                // turned surface.
                const std::vector<platform::FormInfo> forms =
                    description.empty() ? std::vector<platform::FormInfo>()
                                        : platform::readDescriptionForms(description);
                setup.form = jobForm(option(request.options, "PageSize",
                                            platform::ppdDefaultChoice(request.ppd, "PageSize").c_str()),
                                     forms);
                if (auto* pdf = dynamic_cast<PdfPages*>(pages.get()))
                    orientation = jobOrientation(request.options, setup.devMode, page, pdf->quarterTurned(),
                                                 paperWidthDots(setup.form, setup.devMode, forms, dpi));
                const bool landscape = orientation.landscape;
                const int deviceWidth = landscape ? std::min(page.width(), page.height()) : page.width();
                const int deviceLength = landscape ? std::max(page.width(), page.height()) : page.height();
                // The paper and its printable area are the form's; a printer unknown to the description
                // prints on paper of the page's size.
                if (const platform::FormInfo* paper = paperForm(setup.form, setup.devMode, forms))
                    setup.page = formGeometry(*paper, dpi, deviceWidth, deviceLength);
                else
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
                // The job's own choices of the driver's settings win over the stored ones: the job starts
                // again with them.
                const auto chosen = chosenDeviceOptions(request.options, err);
                if (std::vector<std::uint8_t> devMode = withDeviceOptions(job->devMode(), chosen);
                    !devMode.empty()) {
                    job.reset();
                    setup.devMode = std::move(devMode);
                    if (const DWORD e = host.startJob(setup, job); e != ERROR_SUCCESS) {
                        err << "ERROR: The job's options cannot be used (error " << e << ")\n";
                        return 1;
                    }
                    // A value the model does not take is put back by the plug-in's repair.
                    const auto own = job->devMode().subspan(sizeof(DEVMODEW));
                    for (const auto& [o, value] : chosen)
                        if (own.size() == kPrivateSize && platform::deviceOptionValue(*o, own) != value)
                            err << "WARNING: The option " << o->keyword << "="
                                << platform::deviceChoiceKeyword(*o, value)
                                << " is not one the printer offers\n";
                }
                // Settings saved without the model's values (preferences saved where the printer's model
                // could
                // not be found) would print a blank label.
                if (modelWidthBytes(*job) == 0) {
                    err << "ERROR: The saved printing preferences of " << request.queue
                        << " hold no print width of the printer's model, so nothing would print: open the "
                           "preferences and save them again\n";
                    return 1;
                }
                // A job whose settings keep the printer's fonts off prints that text as the page draws it.
                auto* pdf = dynamic_cast<PdfPages*>(pages.get());
                std::unique_ptr<poppler::document> shown;
                if (pdf && pdf->hidesDeviceText() && !deviceFontsPossible(*job))
                    shown.reset(poppler::document::load_from_raw_data(data.data(), int(data.size())));
                if (shown && !shown->is_locked()) {
                    // A document may name a printer font among its fonts and draw no text in it: then there
                    // is nothing to tell.
                    if (!pdf->runs().empty() || pdf->turnedRuns() > 0 ||
                        drawsDeviceFaceText(*shown, pdf->faces()))
                        err << "WARNING: Text in printer fonts prints as an image: the job's settings "
                               "(landscape, "
                               "rotation, reduction, scale or watermark) do not allow printer fonts\n";
                    pdf->showDeviceText(std::move(shown), data);
                    if (!pdf->next(page, error)) {
                        err << "ERROR: " << error << "\n";
                        return 1;
                    }
                }
            }
            // Printer-font text turned where the text module could not see it (a form drawn turned by
            // another) is hidden in the document, yet cannot go to the printer as characters: the page is
            // drawn again with it shown, as the page draws it.
            // The last page drawn again from the document with its printer-font text shown.
            const auto redrawShown = [&](PdfPages& pdf) {
                if (!textShown)
                    textShown.reset(poppler::document::load_from_raw_data(data.data(), int(data.size())));
                if (textShown && !textShown->is_locked() && pdf.redraw(*textShown, data, page, error))
                    return true;
                err << "ERROR: " << (error.empty() ? "The PDF document cannot be read again" : error) << "\n";
                output.clear();
                return false;
            };
            if (auto* pdf = dynamic_cast<PdfPages*>(pages.get());
                pdf && !moduleSawTurned && pdf->turnedRuns() > 0) {
                if (!turnedTold)
                    err << "WARNING: " << kTurnedDeviceTextNote << "\n";
                turnedTold = true;
                if (!redrawShown(*pdf))
                    return 1;
            }
            // Barcode-face text the face's symbology refuses would print as nothing: the page is drawn again
            // from the document with its printer-font text shown, so that it prints as the page draws it.
            if (auto* pdf = dynamic_cast<PdfPages*>(pages.get()); pdf && !pdf->runs().empty()) {
                bool refused = false;
                for (const platform::TextRun& run : pdf->runs())
                    if (const std::string why = barcodeRefusal(run, job->devMode().subspan(sizeof(DEVMODEW)));
                        !why.empty()) {
                        err << "WARNING: The text \"" << platform::utf16ToUtf8(run.text) << "\" in "
                            << run.family.toStdString() << " prints as text, not as a barcode: " << why
                            << "\n";
                        refused = true;
                    }
                if (refused && !redrawShown(*pdf))
                    return 1;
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
            QTransform where;
            const PlacedPage drawn = onPrintableArea(page, *job, orientation.landscape, printAreaFactor(*job),
                                                     orientation.reversed, where);
            drawnInk += blitInkRegions(*job, drawn.image, drawn.at, drawn.area);
            // Device-font text after the ink, placed as the page was, and a half turn moves each run's box
            // (the printer's characters themselves stay upright).
            if (auto* pdf = dynamic_cast<PdfPages*>(pages.get()))
                for (platform::TextRun run : pdf->runs()) {
                    const double f = std::sqrt(std::abs(where.determinant()));
                    run.box = where.mapRect(run.box);
                    run.box.setWidth(std::max(1, run.box.width()));
                    run.box.setHeight(std::max(1, run.box.height()));
                    run.origin = where.map(run.origin);
                    run.pixelSize = std::max(1, int(std::lround(run.pixelSize * f)));
                    ++drawnInk;
                    if (orientation.reversed) {
                        const QRect b = run.box;
                        run.box.moveTo(drawn.area.width() - 1 - b.right(),
                                       drawn.area.height() - 1 - b.bottom());
                        run.origin = QPoint(run.box.left(), run.box.bottom() - (b.bottom() - run.origin.y()));
                    }
                    job->textOut(run);
                }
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
        // A blank label is not what any document asked for: a page road that drew nothing (a document whose
        // content the printer's settings or the page's size left off) fails the job, rather than feed paper.
        if (drawnInk == 0) {
            err << "ERROR: The document's pages drew nothing on the paper: nothing was printed\n";
            output.clear();
            return 1;
        }
        if (job->endDoc() != ERROR_SUCCESS) {
            err << "ERROR: The driver failed the end of the document\n";
            output.clear();
            return 1;
        }
    }
    if (const DWORD drawn = job->deviceRunsDrawnByCore(); drawn > 0)
        err << "WARNING: " << drawn
            << " text runs in printer fonts print as an image: the job's settings (landscape, rotation, "
               "reduction or watermark) do not allow printer fonts\n";
    return 0;
}

} // namespace filter
