// Barcode creation through the creator and the barcode library, beside zint encoding the same data into the
// same vector geometry, and zint's encoding alone (a new record each time, and one record reused), for scale.
// Typical label data.

#include "Models/Common/KbxBarcodeDidovav.h"

#include <benchmark/benchmark.h>
#include <zint.h>

#include <cstring>

namespace {

constexpr char kCode128[] = "KBX-LBL-2026-000123";
constexpr char16_t kCode128Wide[] = u"KBX-LBL-2026-000123";
constexpr char kQr[] = "https://kbx.example/l/2026/000123?lot=A7&exp=2027-06-30";
constexpr char16_t kQrWide[] = u"https://kbx.example/l/2026/000123?lot=A7&exp=2027-06-30";

void zint(benchmark::State& state, int symbology, const char* data, bool vector) {
    const int length = static_cast<int>(std::strlen(data));
    for (auto _ : state) {
        zint_symbol* s = ZBarcode_Create();
        s->symbology = symbology;
        s->input_mode = UNICODE_MODE | ESCAPE_MODE;
        s->output_options = BARCODE_NO_QUIET_ZONES;
        s->scale = 0.5f;
        if (symbology == BARCODE_QRCODE) {
            s->option_1 = 2;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        int r = vector ? ZBarcode_Encode_and_Buffer_Vector(s, bytes, length, 0)
                       : ZBarcode_Encode(s, bytes, length);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(s->vector);
        ZBarcode_Delete(s);
    }
}

// zint's encoding into one record kept for the whole run, as the barcode library keeps one per thread: the
// fair scale for the creator, which no longer pays for a new record each time.
void zintReused(benchmark::State& state, int symbology, const char* data) {
    const int length = static_cast<int>(std::strlen(data));
    zint_symbol* s = ZBarcode_Create();
    for (auto _ : state) {
        ZBarcode_Clear(s);
        s->symbology = symbology;
        s->height = 0; // encoding writes the height it chose back
        s->input_mode = UNICODE_MODE | ESCAPE_MODE;
        s->output_options = BARCODE_NO_QUIET_ZONES;
        s->scale = 0.5f;
        s->option_1 = symbology == BARCODE_QRCODE ? 2 : -1;
        int r = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data), length);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(s->encoded_data);
    }
    ZBarcode_Delete(s);
}

void creator(benchmark::State& state, std::int32_t type, const char16_t* data) {
    BarcodeDidovav r;
    r.text.assign(data);
    r.barcodeType = type;
    r.fontHeight = 12;
    r.fontName.assign(u"Noto Sans");
    r.textAlignment = 3;
    r.mode2D = 0;
    r.security2D = 2; // QR level M
    for (auto _ : state) {
        BarcodePictureHandle picture;
        std::int32_t w = 0, h = 0;
        const std::int32_t result =
            r.createBarcodeData(&picture, 300, type == BC_TYPE_QRCODE ? 120 : 60, &w, &h);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(picture.get());
    }
}

void BM_ZintVectorCode128(benchmark::State& s) {
    zint(s, BARCODE_CODE128, kCode128, true);
}
void BM_CreatorCode128(benchmark::State& s) {
    creator(s, BC_TYPE_CODE128, kCode128Wide);
}
void BM_ZintEncodeOnlyCode128(benchmark::State& s) {
    zint(s, BARCODE_CODE128, kCode128, false);
}
void BM_ZintEncodeReusedCode128(benchmark::State& s) {
    zintReused(s, BARCODE_CODE128, kCode128);
}
void BM_ZintVectorQr(benchmark::State& s) {
    zint(s, BARCODE_QRCODE, kQr, true);
}
void BM_CreatorQr(benchmark::State& s) {
    creator(s, BC_TYPE_QRCODE, kQrWide);
}
void BM_ZintEncodeOnlyQr(benchmark::State& s) {
    zint(s, BARCODE_QRCODE, kQr, false);
}
void BM_ZintEncodeReusedQr(benchmark::State& s) {
    zintReused(s, BARCODE_QRCODE, kQr);
}

} // namespace

BENCHMARK(BM_ZintVectorCode128);
BENCHMARK(BM_CreatorCode128);
BENCHMARK(BM_ZintEncodeOnlyCode128);
BENCHMARK(BM_ZintEncodeReusedCode128);
BENCHMARK(BM_ZintVectorQr);
BENCHMARK(BM_CreatorQr);
BENCHMARK(BM_ZintEncodeOnlyQr);
BENCHMARK(BM_ZintEncodeReusedQr);
