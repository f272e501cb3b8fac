// A 72 x 100 mm PDF label (three texts, a Code 128, a QR code) at 203 dpi: our whole chain, the filter
// program from its input to the command stream, beside cups-filters' pdftoraster alone on the same PDF, the
// first step of CUPS's own chain for a raster printer. Both run as CUPS runs them, one process a job.
// Goal: our chain no slower than pdftoraster; the ratio is printed after the run. The queue is a printer of
// the driver's model, recorded as setup records it, so that the chain prints the whole label.

#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"
#include "tests/support/TempRoot.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>
#include <zint.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kPdfToRaster = "/usr/lib/cups/filter/pdftoraster";

std::filesystem::path g_pdf;
std::filesystem::path g_ppd;
std::string g_user; // the job's owner, a user of this machine as cupsd gives one

// The queue "Bench" as a printer of the driver's model in the spooler layer.
bool addQueue(const std::filesystem::path& folder) {
    platform::BuiltinSpooler spooler;
    platform::PortInfo port;
    port.portName = u"FILE1:";
    port.monitorName = std::u16string(platform::kLocalPortMonitor);
    const std::string device = (folder / "port.prn").string();
    port.device = std::u16string(device.begin(), device.end());
    platform::DriverInfo driver;
    driver.name = u"DNL KBX576VQ";
    driver.dataFile = u"KbxVq.gpd";
    platform::PrinterInfo printer;
    printer.printerName = u"Bench";
    printer.driverName = driver.name;
    printer.portName = port.portName;
    return spooler.setPort(port) == ERROR_SUCCESS && platform::addPrinterDriver(driver) == ERROR_SUCCESS &&
           spooler.setPrinter(printer) == ERROR_SUCCESS;
}

// The symbol zint makes for the data, as a picture (black on white).
QImage symbol(int type, const char* data) {
    zint_symbol* s = ZBarcode_Create();
    s->symbology = type;
    s->scale = 1;
    s->show_hrt = 0;
    QImage out;
    if (ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char*>(data), int(std::strlen(data)),
                                   0) < ZINT_ERROR) {
        out = QImage(s->bitmap_width, s->bitmap_height, QImage::Format_RGB32);
        for (int y = 0; y < s->bitmap_height; ++y)
            for (int x = 0; x < s->bitmap_width; ++x) {
                const unsigned char* p = s->bitmap + 3 * (y * s->bitmap_width + x);
                out.setPixel(x, y, qRgb(p[0], p[1], p[2]));
            }
    }
    ZBarcode_Delete(s);
    return out;
}

void writeLabel(const std::filesystem::path& file) {
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setPageSize(QPageSize(QSizeF(72, 100), QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(720);
    QPainter painter(&pdf);
    const double perMm = 720 / 25.4;
    QFont font("DejaVu Sans");
    font.setPixelSize(int(5 * perMm));
    painter.setFont(font);
    painter.drawText(QPointF(4 * perMm, 10 * perMm), "Kabrix Label Co.");
    font.setPixelSize(int(3.5 * perMm));
    painter.setFont(font);
    painter.drawText(QPointF(4 * perMm, 18 * perMm), "Lot 2026-12-16  Item 4711");
    painter.drawText(QPointF(4 * perMm, 24 * perMm), "Best before 2027-06-30");
    painter.drawImage(QRectF(4 * perMm, 30 * perMm, 64 * perMm, 20 * perMm),
                      symbol(BARCODE_CODE128, "4711-2026"));
    painter.drawImage(QRectF(21 * perMm, 56 * perMm, 30 * perMm, 30 * perMm),
                      symbol(BARCODE_QRCODE, "https://example.com/item/4711"));
    painter.end();
}

// A CUPS filter run on the file, its output to the file given; false when it failed.
bool runFilter(const std::string& program, const std::map<std::string, std::string>& env,
               const char* output = "/dev/null") {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        const int out = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        ::dup2(null, 2);
        ::execl(program.c_str(), program.c_str(), "1", g_user.c_str(), "label", "1", "", g_pdf.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void run(benchmark::State& state, const std::string& program, const std::map<std::string, std::string>& env) {
    if (::access(program.c_str(), X_OK) != 0) {
        state.SkipWithError((program + " is not installed").c_str());
        return;
    }
    // Once to a file first: a chain that printed no page would be timed for nothing.
    const std::filesystem::path output = g_pdf.parent_path() / "output";
    struct stat st {};
    if (!runFilter(program, env, output.c_str()) || ::stat(output.c_str(), &st) != 0 || st.st_size < 4096) {
        state.SkipWithError((program + " printed no page of the label").c_str());
        return;
    }
    state.counters["output_bytes"] = double(st.st_size);
    for (auto _ : state)
        if (!runFilter(program, env)) {
            state.SkipWithError((program + " failed on the label").c_str());
            return;
        }
}

void OurChain(benchmark::State& state) {
    const std::string program = (kbxtest::builtBinFolder() / "kbxvq-filter").string();
    const char* plugin = std::getenv("KBX_RENDER_PLUGIN");
    run(state, program,
        {{"PRINTER", "Bench"}, {"PPD", g_ppd.string()}, {"KBX_RENDER_PLUGIN", plugin ? plugin : "KbxVqUni"}});
}
BENCHMARK(OurChain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void PdfToRaster(benchmark::State& state) {
    run(state, kPdfToRaster,
        {{"PRINTER", "Bench"}, {"PPD", g_ppd.string()}, {"CONTENT_TYPE", "application/pdf"}});
}
BENCHMARK(PdfToRaster)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps each benchmark's time per run for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    kbxtest::TempRoot root;
    g_pdf = root.path() / "label.pdf";
    writeLabel(g_pdf);
    g_ppd = kbxtest::builtBinFolder().parent_path() / "ppd" / "KBX576VQ.ppd";
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        g_user = pw->pw_name;
    if (!addQueue(root.path())) {
        std::fprintf(stderr, "the queue Bench could not be recorded\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ours = reporter.seconds.find("OurChain/min_time:2.000/real_time");
    const auto theirs = reporter.seconds.find("PdfToRaster/min_time:2.000/real_time");
    if (ours != reporter.seconds.end() && theirs != reporter.seconds.end() && theirs->second > 0)
        std::printf("our chain / pdftoraster: %.2f (goal: at most 1.00)\n", ours->second / theirs->second);
    return 0;
}
