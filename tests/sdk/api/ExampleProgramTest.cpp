// The C example program prints its receipt through the library, the SDK service and the printer emulator:
// the logo as a raster block, the lines, and a QR code.

#include "ApiOnService.h"
#include "PageBarcodes.h"

#include "KbxVqApi.h"
#include "SdkEntryPoints.h"
#include "Session.h"

#include "platform/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes g_written;

// The QR command the export makes, by the export itself over a table that keeps the bytes.
Bytes qrCommand(const std::string& text) {
    SdkEntryPoints table;
    table.DevIoCtrl = [](DWORD, const char16_t*, const void* in, DWORD length, DWORD* written, void*, DWORD,
                         DWORD*, DWORD) -> DWORD {
        g_written.assign(static_cast<const std::uint8_t*>(in), static_cast<const std::uint8_t*>(in) + length);
        *written = length;
        return 0;
    };
    SetSdkEntryPointsForTesting(&table);
    EXPECT_EQ(ObjectCreate(8, 1, nullptr, nullptr), 0u);
    EXPECT_EQ(KbxVqApi_Print2Dcode(8, 0, text.data(), std::uint32_t(text.size()), 2, 4, 0, 0, 0, 1, 0), 0);
    CSession* s = nullptr;
    ObjectFetch(8, &s);
    ObjectDelete(8, s);
    SetSdkEntryPointsForTesting(nullptr);
    return g_written;
}

bool contains(const Bytes& all, const Bytes& part) {
    return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

TEST(ExampleProgram, PrintsAReceiptWithLogoAndQrCode) {
    ApiOnService env;
    ASSERT_EQ(env.failure(), "");
    // A 16 x 2 logo, black on its left half (a 1-bit .bmp, bottom-up, palette 0 black, 1 white).
    Bytes bmp(62 + 2 * 4, 0);
    const std::uint8_t head[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0,
                                 0,   0,   16, 0, 0, 0, 2, 0, 0, 0, 1,  0, 1, 0, 0,  0,
                                 0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 2,  0};
    std::copy(std::begin(head), std::end(head), bmp.begin());
    bmp[58] = bmp[59] = bmp[60] = 0xFF;
    for (int row = 0; row < 2; ++row)
        bmp[62 + std::size_t(row) * 4 + 1] = 0xFF;
    const auto logo = env.root() / "shop.bmp";
    std::ofstream(logo, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));

    EXPECT_EQ(env.runProgram("kbxreceipt", {"--port", platform::utf16ToUtf8(env.port()), "--logo",
                                            logo.string(), "--qr", "R-1042"}),
              "");

    const Bytes qr = qrCommand("R-1042");
    ASSERT_FALSE(qr.empty());
    const Bytes raster = {0x12, 0x3D, 0x01, 0x1D, 0x76, 0x30, 0, 2, 0, 2, 0, 0xFF, 0x00, 0xFF, 0x00};
    const std::string total = "  Total            5.50\n";
    // The QR code comes last: the receipt is whole once it has arrived (the service may still be passing
    // the bytes on when the program ends).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!contains(env.received(), qr) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const Bytes got = env.received();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 2), (Bytes{0x1B, 0x40}));
    EXPECT_TRUE(contains(got, raster)) << "the logo's raster block";
    EXPECT_TRUE(contains(got, Bytes(total.begin(), total.end())));
    EXPECT_TRUE(contains(got, qr)) << "the QR code";

    // The receipt as the printer puts it on the paper, once the service lets the connection go.
    ASSERT_EQ(env.waitForPages(1, std::chrono::seconds(5)), 1);
    const auto prn = kbxtest::readFileBytes(env.labelFolder() / "label-0001.prn");
    kbxfixture::EmulatorDevice printer({});
    const auto pages = printer.print(prn);
    ASSERT_EQ(pages.size(), 1u);
    const auto codes = kbxtest::barcodesOn(pages[0].image);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].first, ZXing::BarcodeFormat::QRCode);
    EXPECT_EQ(codes[0].second, "R-1042");
    const kbxfixture::Bitmap printedLogo = pages[0].image.cropped(16, 2);
    EXPECT_EQ(printedLogo.rows(), (std::vector<std::string>{"########........", "########........"}))
        << "the logo at the paper's top left";
    EXPECT_EQ(pages[0].notes, "") << "the receipt ends with its cut";
    // The QR code, the receipt's last ink, stands clear of the paper's left edge (centred).
    const kbxfixture::Bitmap& paper = pages[0].image;
    int lastRow = -1, left = paper.width;
    for (int y = 0; y < paper.height; ++y)
        for (int x = 0; x < paper.width; ++x)
            if (paper.black(x, y)) {
                lastRow = y;
                break;
            }
    ASSERT_GE(lastRow, 0);
    for (int x = 0; x < paper.width; ++x)
        if (paper.black(x, lastRow)) {
            left = x;
            break;
        }
    EXPECT_GT(left, paper.width / 4) << "the QR code's bottom row starts at dot " << left;
}

} // namespace
