// Barcode creation through the creator and the barcode library (data in, vector picture out), beside zint
// encoding the same data with the same options: into a new record each time, as a program calling zint
// directly would (the reference), and into one record kept for the run (the floor of the encoding alone).
// zint's own vector layout (the one the library takes only for EAN, UPC and MaxiCode) is measured too,
// under its own name, for scale. Typical label data, one row per symbology.
// The merge print's QR code (QrMerge/...): a new URL each record, level M, encoded into one record kept for
// the run with zint's automatic mask (what zint alone costs), with a fixed mask (the floor: no mask chosen)
// and with the mask chosen by the barcode library (platform::encodeQrCode); and the creator making the
// whole picture of it, the QR code's part of a merged label; the creator likewise for each of the merge
// label's other 2D symbols in the QR code's place (Merge2D/...).

#include "Models/Common/KbxBarcodeDidovav.h"
#include "platform/barcode/QrMask.h"

#include <benchmark/benchmark.h>
#include <zint.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::int32_t libraryType;
    int zintType;
    const char16_t* data;    // as the label holds it
    const char* zintData;    // as zint takes it (the library splits the mail piece's two codes)
    std::int16_t mode2D = 0; // the creator's 2D settings ...
    std::int16_t security2D = 0;
    int option1 = -1, option2 = 0, option3 = 0; // ... and the zint options they come to
    std::int32_t width = 300, height = 60;
};

const Case kCases[] = {
    {"Code128", BC_TYPE_CODE128, BARCODE_CODE128, u"KBX-LBL-2026-000123", "KBX-LBL-2026-000123"},
    {"Pdf417", BC_TYPE_PDF417, BARCODE_PDF417, u"KBX-LBL-2026-000123 LOT A7 EXP 2027-06-30 QTY 24",
     "KBX-LBL-2026-000123 LOT A7 EXP 2027-06-30 QTY 24", 0, -1, -1, 0, 0, 300, 120},
    {"IntelligentMail", BC_TYPE_USPS_INTELLIGENT_MAIL, BARCODE_USPS_IMAIL, u"0123456709498765432101234567891",
     "01234567094987654321-01234567891"},
    {"PostNet", BC_TYPE_POSTNET9, BARCODE_POSTNET, u"123456789", "123456789"},
    {"Qr", BC_TYPE_QRCODE, BARCODE_QRCODE, u"https://kbx.example/l/2026/000123?lot=A7&exp=2027-06-30",
     "https://kbx.example/l/2026/000123?lot=A7&exp=2027-06-30", 0, 2, 2, 0, 0, 120, 120},
    {"DataMatrix", BC_TYPE_DATAMATRIX, BARCODE_DATAMATRIX, u"KBX-LBL-2026-000123 LOT A7 EXP 2027-06-30",
     "KBX-LBL-2026-000123 LOT A7 EXP 2027-06-30", 0, 0, -1, 0, DM_SQUARE, 120, 120},
};

// The options the barcode library sets, on a record as newly created.
void setOptions(zint_symbol* s, const Case& c) {
    s->symbology = c.zintType;
    s->input_mode = UNICODE_MODE | ESCAPE_MODE;
    s->output_options = BARCODE_NO_QUIET_ZONES;
    s->scale = 0.5f;
    s->option_1 = c.option1;
    s->option_2 = c.option2;
    s->option_3 = c.option3;
}

int encodeNew(const Case& c, bool ownVector) {
    zint_symbol* s = ZBarcode_Create();
    if (s == nullptr) {
        return ZINT_ERROR_MEMORY;
    }
    setOptions(s, c);
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.zintData);
    const int length = static_cast<int>(std::strlen(c.zintData));
    const int r = ownVector ? ZBarcode_Encode_and_Buffer_Vector(s, bytes, length, 0)
                            : ZBarcode_Encode(s, bytes, length);
    benchmark::DoNotOptimize(s->encoded_data);
    benchmark::DoNotOptimize(s->vector);
    ZBarcode_Delete(s);
    return r;
}

void zintNewRecord(benchmark::State& state, const Case& c) {
    for (auto _ : state) {
        if (encodeNew(c, false) >= ZINT_ERROR) {
            return state.SkipWithError("zint refused the data");
        }
    }
}

void zintOwnVectorLayout(benchmark::State& state, const Case& c) {
    for (auto _ : state) {
        if (encodeNew(c, true) >= ZINT_ERROR) {
            return state.SkipWithError("zint refused the data");
        }
    }
}

void zintReusedRecord(benchmark::State& state, const Case& c) {
    const int length = static_cast<int>(std::strlen(c.zintData));
    zint_symbol* s = ZBarcode_Create();
    for (auto _ : state) {
        ZBarcode_Clear(s);
        s->height = 0; // encoding writes the height it chose back
        setOptions(s, c);
        const int r = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(c.zintData), length);
        benchmark::DoNotOptimize(s->encoded_data);
        if (r >= ZINT_ERROR) {
            state.SkipWithError("zint refused the data");
            break;
        }
    }
    ZBarcode_Delete(s);
}

void creator(benchmark::State& state, const Case& c) {
    BarcodeDidovav r;
    r.text.assign(c.data);
    r.barcodeType = c.libraryType;
    r.fontHeight = 12;
    r.fontName.assign(u"Noto Sans");
    r.textAlignment = 3;
    r.mode2D = c.mode2D;
    r.security2D = c.security2D;
    std::size_t bars = 0;
    for (auto _ : state) {
        BarcodePictureHandle picture;
        std::int32_t w = 0, h = 0;
        const std::int32_t result = r.createBarcodeData(&picture, c.width, c.height, &w, &h);
        if (result != 0 || picture == nullptr) {
            return state.SkipWithError(("the creator failed: " + std::to_string(result)).c_str());
        }
        bars = picture->bars.size();
        benchmark::DoNotOptimize(picture.get());
    }
    state.counters["bars"] = static_cast<double>(bars);
}

// The merge print's QR data, as merge_road_bench's records hold it.
const std::vector<std::string>& mergeUrls() {
    static const std::vector<std::string> urls = [] {
        std::vector<std::string> u;
        for (int i = 0; i < 1000; ++i) {
            u.push_back("https://example.org/track/" + std::to_string(100000 + i));
        }
        return u;
    }();
    return urls;
}

enum class QrMask { ZintFixed, ZintAutomatic, Library };

void qrMergeEncode(benchmark::State& state, QrMask how) {
    const std::vector<std::string>& urls = mergeUrls();
    zint_symbol* s = ZBarcode_Create();
    std::size_t record = 0;
    for (auto _ : state) {
        ZBarcode_Clear(s);
        s->height = 0;
        s->symbology = BARCODE_QRCODE;
        s->input_mode = UNICODE_MODE | ESCAPE_MODE;
        s->output_options = BARCODE_NO_QUIET_ZONES;
        s->scale = 0.5f;
        s->option_1 = 2; // M
        s->option_3 = how == QrMask::ZintFixed ? 1 << 8 : 0;
        const std::string& url = urls[record];
        record = (record + 1) % urls.size();
        const auto* bytes = reinterpret_cast<const unsigned char*>(url.data());
        const int length = static_cast<int>(url.size());
        const int r = how == QrMask::Library ? platform::encodeQrCode(s, bytes, length)
                                             : ZBarcode_Encode(s, bytes, length);
        benchmark::DoNotOptimize(s->encoded_data);
        if (r >= ZINT_ERROR) {
            state.SkipWithError("zint refused the data");
            break;
        }
    }
    ZBarcode_Delete(s);
}

// A 2D symbol of the merge label: a new value each record, in its box on the label (label units at 300 dpi).
struct MergeSymbol {
    const char* name;
    std::int32_t libraryType;
    std::int16_t mode2D;
    std::int32_t width, height;
};
const MergeSymbol kMergeSymbols[] = {
    {"Qr", BC_TYPE_QRCODE, 0, 90, 90},
    {"DataMatrixSquare", BC_TYPE_DATAMATRIX, 0, 90, 90},
    {"DataMatrixRectangular", BC_TYPE_DATAMATRIX, 1, 180, 60},
    {"Pdf417", BC_TYPE_PDF417, 0, 340, 90},
    {"MaxiCode", BC_TYPE_MAXICODE, 0, 90, 90},
};

void mergeCreator(benchmark::State& state, const MergeSymbol& symbol) {
    const std::vector<std::string>& urls = mergeUrls();
    std::vector<std::u16string> data;
    for (const std::string& u : urls) {
        data.emplace_back(u.begin(), u.end());
    }
    BarcodeDidovav r;
    r.barcodeType = symbol.libraryType;
    r.printText = 0;
    r.mode2D = symbol.mode2D;
    r.security2D = 0; // QR Code level M, the others' defaults
    r.dpi = 300;
    std::size_t record = 0;
    for (auto _ : state) {
        r.text.assign(data[record].c_str());
        record = (record + 1) % data.size();
        BarcodePictureHandle picture;
        std::int32_t w = 0, h = 0;
        const std::int32_t result = r.createBarcodeData(&picture, symbol.width, symbol.height, &w, &h);
        if (result != 0 || picture == nullptr) {
            return state.SkipWithError(("the creator failed: " + std::to_string(result)).c_str());
        }
        benchmark::DoNotOptimize(picture.get());
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("QrMerge/ZintFixedMask", qrMergeEncode, QrMask::ZintFixed);
    benchmark::RegisterBenchmark("QrMerge/ZintAutomaticMask", qrMergeEncode, QrMask::ZintAutomatic);
    benchmark::RegisterBenchmark("QrMerge/LibraryChosenMask", qrMergeEncode, QrMask::Library);
    for (const MergeSymbol& m : kMergeSymbols) {
        const std::string name =
            m.libraryType == BC_TYPE_QRCODE ? "QrMerge/Creator" : "Merge2D/" + std::string(m.name);
        benchmark::RegisterBenchmark(name.c_str(), mergeCreator, m);
    }
    for (const Case& c : kCases) {
        const std::string name = c.name;
        benchmark::RegisterBenchmark(("Creator/" + name).c_str(), creator, c);
        benchmark::RegisterBenchmark(("ZintNewRecord/" + name).c_str(), zintNewRecord, c);
        benchmark::RegisterBenchmark(("ZintReusedRecord/" + name).c_str(), zintReusedRecord, c);
        benchmark::RegisterBenchmark(("ZintOwnVectorLayout/" + name).c_str(), zintOwnVectorLayout, c);
    }
    return true;
}();

} // namespace
