// A label of 58 x 100 mm (three texts, a Code 128, a QR code) at 203 dpi, in PDF documents of 1 and of 10
// such pages: our whole chain, the filter program from its input to the command stream, beside cups-filters'
// chain for a label printer of 203 dpi, pdftoraster piped into rastertolabel (Zebra ZPL, its PPD made by ppdc
// from CUPS's sample drivers, its 2.25 x 4 in label). Each runs as CUPS runs it, one process a filter, a job
// at a time: OurChain and PdfToRasterToLabel each alone, AlternatedWithPdfToPdf the two as a queue runs them,
// alternated round by round. Goal: our chain at most 0.6 of theirs on 10 pages and under 1.0 for a one-page
// job, the median of the rounds' ratios. The queue is one made by CUPS's own tools: no printer record, only
// its PPD.

#include "tests/support/TempRoot.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>
#include <zint.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kPdfToPdf = "/usr/lib/cups/filter/pdftopdf";
constexpr const char* kPdfToRaster = "/usr/lib/cups/filter/pdftoraster";

constexpr const char* kRasterToLabel = "/usr/lib/cups/filter/rastertolabel";
constexpr const char* kSampleDrivers = "/usr/share/cups/drv/sample.drv";
constexpr const char* kOurOptions = "PageSize=58x100mm";
constexpr const char* kTheirOptions = "PageSize=w162h288";

std::map<int, std::filesystem::path> g_pdf; // by page count
std::filesystem::path g_ppd;                // the model's PPD, as the queue's
std::filesystem::path g_labelPpd;           // cups-filters' label printer's
std::string g_user;                         // the job's owner, a user of this machine as cupsd gives one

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

void drawLabel(QPainter& painter, double perMm) {
    QFont font("DejaVu Sans");
    font.setPixelSize(int(5 * perMm));
    painter.setFont(font);
    painter.drawText(QPointF(4 * perMm, 10 * perMm), "Kabrix Label Co.");
    font.setPixelSize(int(3.5 * perMm));
    painter.setFont(font);
    painter.drawText(QPointF(4 * perMm, 18 * perMm), "Lot 2026-12-16  Item 4711");
    painter.drawText(QPointF(4 * perMm, 24 * perMm), "Best before 2027-06-30");
    painter.drawImage(QRectF(4 * perMm, 30 * perMm, 50 * perMm, 20 * perMm),
                      symbol(BARCODE_CODE128, "4711-2026"));
    painter.drawImage(QRectF(14 * perMm, 56 * perMm, 30 * perMm, 30 * perMm),
                      symbol(BARCODE_QRCODE, "https://example.com/item/4711"));
}

void writeLabel(const std::filesystem::path& file, int pages) {
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setPageSize(QPageSize(QSizeF(58, 100), QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(720);
    QPainter painter(&pdf);
    const double perMm = 720 / 25.4;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            pdf.newPage();
        drawLabel(painter, perMm);
    }
    painter.end();
}

// A chain of CUPS filters on the document, each one's output the next one's input and the last one's in the
// file given, as cupsd runs them; false when one failed. cpuMs, when given, receives the processor time
// (user and system) of the chain's processes together.
bool runChain(const std::vector<std::string>& programs, const std::map<std::string, std::string>& env,
              const std::string& options, const std::filesystem::path& document,
              const char* output = "/dev/null", double* cpuMs = nullptr) {
    std::vector<pid_t> pids;
    int input = -1;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        int next[2] = {-1, -1};
        const bool last = i + 1 == programs.size();
        if (!last && ::pipe(next) != 0)
            return false;
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (const auto& [name, value] : env)
                ::setenv(name.c_str(), value.c_str(), 1);
            const int out = last ? ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600) : next[1];
            const int null = ::open("/dev/null", O_WRONLY);
            if (input >= 0)
                ::dup2(input, 0);
            ::dup2(out, 1);
            ::dup2(null, 2);
            if (!last)
                ::close(next[0]);
            const std::string& program = programs[i];
            if (i == 0)
                ::execl(program.c_str(), program.c_str(), "1", g_user.c_str(), "label", "1", options.c_str(),
                        document.c_str(), static_cast<char*>(nullptr));
            else
                ::execl(program.c_str(), program.c_str(), "1", g_user.c_str(), "label", "1", options.c_str(),
                        static_cast<char*>(nullptr));
            ::_exit(127);
        }
        pids.push_back(pid);
        if (input >= 0)
            ::close(input);
        if (!last) {
            ::close(next[1]);
            input = next[0];
        }
    }
    bool ok = true;
    double cpu = 0;
    for (const pid_t pid : pids) {
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        cpu += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
    if (cpuMs)
        *cpuMs = cpu;
    return ok;
}

void run(benchmark::State& state, const std::vector<std::string>& programs,
         const std::map<std::string, std::string>& env, const std::string& options) {
    for (const std::string& program : programs)
        if (::access(program.c_str(), X_OK) != 0) {
            state.SkipWithError((program + " is not installed").c_str());
            return;
        }
    const int pages = int(state.range(0));
    const std::filesystem::path& document = g_pdf[pages];
    // Once to a file first: a chain that printed no page would be timed for nothing.
    const std::filesystem::path output = document.parent_path() / "output";
    struct stat st {};
    if (!runChain(programs, env, options, document, output.c_str()) || ::stat(output.c_str(), &st) != 0 ||
        st.st_size < 1024 * pages) {
        state.SkipWithError((programs.front() + " printed no page of the label").c_str());
        return;
    }
    state.counters["output_bytes"] = double(st.st_size);
    for (auto _ : state)
        if (!runChain(programs, env, options, document)) {
            state.SkipWithError((programs.front() + " failed on the label").c_str());
            return;
        }
    state.counters["pages"] = pages;
}

void OurChain(benchmark::State& state) {
    const std::string program = (kbxtest::builtBinFolder() / "kbxvq-filter").string();
    const char* plugin = std::getenv("KBX_RENDER_PLUGIN");
    run(state, {program},
        {{"PRINTER", "Bench"}, {"PPD", g_ppd.string()}, {"KBX_RENDER_PLUGIN", plugin ? plugin : "KbxVqUni"}},
        kOurOptions);
}
BENCHMARK(OurChain)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void PdfToRasterToLabel(benchmark::State& state) {
    if (g_labelPpd.empty()) {
        state.SkipWithError("no PPD of cups-filters' label printer (ppdc of CUPS's sample drivers)");
        return;
    }
    run(state, {kPdfToRaster, kRasterToLabel},
        {{"PRINTER", "Bench"}, {"PPD", g_labelPpd.string()}, {"CONTENT_TYPE", "application/pdf"}},
        kTheirOptions);
}
BENCHMARK(PdfToRasterToLabel)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The two chains as a CUPS queue runs them, CUPS's pdftopdf in front of each, alternated A B A B in the same
// run so that a loaded machine slows both alike: each round's ratio (ours over theirs) of the wall times, and
// of the chains' processor times, is printed, and the counters give the wall ratios' median, lowest and
// highest and the processor times' median.
void AlternatedWithPdfToPdf(benchmark::State& state) {
    if (g_labelPpd.empty() || ::access(kPdfToPdf, X_OK) != 0) {
        state.SkipWithError("no pdftopdf or no PPD of cups-filters' label printer");
        return;
    }
    const std::string ours = (kbxtest::builtBinFolder() / "kbxvq-filter").string();
    const char* plugin = std::getenv("KBX_RENDER_PLUGIN");
    const std::map<std::string, std::string> ourEnv = {{"PRINTER", "Bench"},
                                                       {"PPD", g_ppd.string()},
                                                       {"KBX_RENDER_PLUGIN", plugin ? plugin : "KbxVqUni"},
                                                       {"CONTENT_TYPE", "application/pdf"},
                                                       {"FINAL_CONTENT_TYPE", "application/vnd.kabrix-vq"}};
    const std::map<std::string, std::string> theirEnv = {
        {"PRINTER", "Bench"},
        {"PPD", g_labelPpd.string()},
        {"CONTENT_TYPE", "application/pdf"},
        {"FINAL_CONTENT_TYPE", "application/vnd.cups-raster"}};
    const std::vector<std::string> ourChain = {kPdfToPdf, ours};
    const std::vector<std::string> theirChain = {kPdfToPdf, kPdfToRaster, kRasterToLabel};
    const std::filesystem::path& document = g_pdf[int(state.range(0))];
    std::vector<double> ratios, cpuRatios;
    double ourTotal = 0, theirTotal = 0;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        double ourCpu = 0, theirCpu = 0;
        const auto start = Clock::now();
        const bool a = runChain(ourChain, ourEnv, kOurOptions, document, "/dev/null", &ourCpu);
        const auto between = Clock::now();
        const bool b = runChain(theirChain, theirEnv, kTheirOptions, document, "/dev/null", &theirCpu);
        const auto end = Clock::now();
        if (!a || !b) {
            state.SkipWithError(a ? "cups-filters' chain failed" : "our chain failed");
            return;
        }
        const double mine = std::chrono::duration<double, std::milli>(between - start).count();
        const double theirs = std::chrono::duration<double, std::milli>(end - between).count();
        state.SetIterationTime((mine + theirs) / 1000.0);
        ourTotal += mine;
        theirTotal += theirs;
        ratios.push_back(theirs > 0 ? mine / theirs : 0);
        cpuRatios.push_back(theirCpu > 0 ? ourCpu / theirCpu : 0);
        std::printf(
            "%d page(s), round %zu: ours %.1f ms (%.1f ms CPU), theirs %.1f ms (%.1f ms CPU), ratio %.2f "
            "(CPU %.2f)\n",
            int(state.range(0)), ratios.size(), mine, ourCpu, theirs, theirCpu, ratios.back(),
            cpuRatios.back());
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpuRatios.begin(), cpuRatios.end());
    if (!ratios.empty()) {
        state.counters["ratio_median"] = ratios[ratios.size() / 2];
        state.counters["ratio_lowest"] = ratios.front();
        state.counters["ratio_highest"] = ratios.back();
        state.counters["ratio_cpu_median"] = cpuRatios[cpuRatios.size() / 2];
        state.counters["ours_ms"] = ourTotal / double(ratios.size());
        state.counters["theirs_ms"] = theirTotal / double(ratios.size());
    }
}
BENCHMARK(AlternatedWithPdfToPdf)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);

// The Zebra ZPL printer's PPD of CUPS's sample drivers, made by ppdc into the folder; empty when it cannot
// be.
std::filesystem::path labelPrinterPpd(const std::filesystem::path& folder) {
    const std::string command = "ppdc -d '" + folder.string() + "' " + kSampleDrivers + " >/dev/null 2>&1";
    if (::access(kSampleDrivers, R_OK) != 0 || std::system(command.c_str()) != 0)
        return {};
    const auto ppd = folder / "zebra.ppd";
    return std::filesystem::exists(ppd) ? ppd : std::filesystem::path();
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    kbxtest::TempRoot root;
    for (int pages : {1, 10}) {
        g_pdf[pages] = root.path() / ("label-" + std::to_string(pages) + ".pdf");
        writeLabel(g_pdf[pages], pages);
    }
    g_ppd = kbxtest::builtBinFolder().parent_path() / "ppd" / "KBX576VQ.ppd";
    g_labelPpd = labelPrinterPpd(root.path() / "ppd");
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        g_user = pw->pw_name;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
