// The exports end to end: through the SDK client library and the SDK service to the printer emulator, the
// bytes the printer received compared with the command streams the exports are specified to send.

#include "ApiOnService.h"

#include "KbxVqApi.h"
#include "SdkEntryPoints.h"
#include "Session.h"

#include "CommLib/BarcodeData.h"
#include "CommLib/ByteFields.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/OEMDevmode.h"

#include "platform/codepage/CodePage.h"
#include "platform/spooler/PrinterRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 1-bit bottom-up .bmp, black where dark(x, y).
void writeMonoBmp(const std::filesystem::path& path, int width, int height,
                  const std::function<bool(int, int)>& dark) {
    // Bitmap rows are padded to whole 32-bit words: a width of 100 gives (131 / 32) * 4 = 16
    // bytes, of which 13 carry dots.
    const int stride = ((width + 31) / 32) * 4;
    // 62 is the 14-byte file header, the 40-byte info header and two palette entries of 4 bytes;
    // the pixels follow directly. What put does not write stays zero, palette entry 0 included.
    Bytes b(62 + std::size_t(stride) * std::size_t(height), 0);
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, std::uint32_t(b.size()), 4);
    put(10, 62, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(width), 4);
    put(22, std::uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 1, 2);
    put(46, 2, 4);
    put(58, 0xFFFFFF, 4); // palette: 0 black, 1 white
    // A set bit picks palette entry 1, white, so only the dots that are not dark are written. Row
    // y goes to stored row height - 1 - y: with 50 rows of 16 bytes, the top row starts at 62 + 49
    // * 16 = 846.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!dark(x, y))
                b[62 + std::size_t(height - 1 - y) * std::size_t(stride) + std::size_t(x / 8)] |=
                    std::uint8_t(0x80 >> (x % 8));
    writeFile(path, b);
}

class ExportsOnService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(env_.failure(), "");
        const std::string port = platform::utf16ToUtf8(env_.port());
        handle_ = OpenMonPrinterA(1, port.c_str());
        ASSERT_GE(handle_, 1) << "open on the emulator's port";
    }
    // Runs even when SetUp or the test stopped at a failed assertion, so there may be no handle to
    // close.
    void TearDown() override {
        if (handle_ > 0)
            CloseMonPrinter(handle_);
    }
    // Sends through the export, then expects exactly those bytes to arrive after what came before.
    void expectSent(const std::function<int()>& call, const Bytes& expected, const std::string& what) {
        // The bytes of earlier calls are still in received(), so the count is taken before the
        // call: with 5 bytes there and 4 expected, the wait is for 9 and the comparison starts at
        // offset 5. Bytes past the expected ones that have arrived by then are compared too.
        const std::size_t before = env_.received().size();
        ASSERT_EQ(call(), 0) << what;
        ASSERT_TRUE(env_.waitForBytes(before + expected.size())) << what;
        const Bytes got = env_.received();
        EXPECT_EQ(kbxtest::firstDifference(expected, Bytes(got.begin() + std::ptrdiff_t(before), got.end())),
                  "")
            << what;
    }

    // A printer of the series in the spooler, on the emulator's port.
    platform::PrinterInfo seriesPrinter(const std::u16string& name) const {
        platform::PrinterInfo printer;
        printer.printerName = name;
        printer.driverName = u"DNL KBX576VQ";
        printer.portName = env_.port();
        return printer;
    }

    ApiOnService env_;
    // Zero means nothing to close. A test that closes this handle itself sets it back to 0, or
    // TearDown would close it a second time.
    int handle_ = 0;
};

TEST_F(ExportsOnService, CommandStreamsReachThePrinter) {
    const int h = handle_;
    const auto dir = env_.root();
    // Only an 8 by 2 block in the top left corner is dark, so an image sent upside down, mirrored
    // or with its colours swapped does not match the expected bytes.
    writeMonoBmp(dir / "logo.bmp", 100, 50, [](int x, int y) { return x < 8 && y < 2; });
    // The length counts what follows it: 11 parameter bytes from 0x30 to 0x31 and 50 rows of 13
    // bytes, 661 in all, sent low byte first as 0x95 0x02 and two zeros. 0x64 and 0x32 are the
    // width of 100 and the height of 50.
    Bytes logo = {0x12,
                  0x3D,
                  0x01,
                  0x1D,
                  0x38,
                  0x4C,
                  (11 + 13 * 50) & 0xFF,
                  (11 + 13 * 50) >> 8,
                  0,
                  0,
                  0x30,
                  0x43,
                  0x30,
                  '5',
                  '7',
                  0x01,
                  0x64,
                  0x00,
                  0x32,
                  0x00,
                  0x31};
    // A dark dot is a 1 here, the reverse of the bitmap file, and the rows run from the top. 100
    // dots need 13 bytes, and only the first byte of rows 0 and 1 is 0xFF.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 13; ++x)
            logo.push_back(x == 0 && y < 2 ? 0xFF : 0x00);
    logo.push_back(0);
    writeFile(dir / "note.txt", {'T', 'e', 's', 't'});
    writeFile(dir / "raw.prn", {0x1B, 0x40});
    const std::string logoPath = (dir / "logo.bmp").string(), notePath = (dir / "note.txt").string(),
                      rawPath = (dir / "raw.prn").string();
    const std::uint8_t text[] = {'H', 'i', 0x0A};

    // The barcode row has no literal bytes: its expected stream is built by GetBarcodeCommand from
    // these settings. The export's call names no 162, so the row also requires it to arrive at
    // that height itself.
    BarcodeFontSetting code39;
    code39.type = 4;
    code39.codabarStart = code39.codabarStop = 0xFF;
    code39.moduleWidth = 3;
    code39.height = 162;
    code39.hriPosition = 2;
    code39.hexInput = 1;
    std::vector<BYTE> barcode;
    DWORD size = 0;
    // With hexInput the text is read as pairs of digits: 4B 42 58 is "KBX", which the export gets
    // as plain characters.
    ASSERT_TRUE(GetBarcodeCommand(&code39, nullptr, u"4B4258", 6, &barcode, &size));
    barcode.resize(size);

    struct Row {
        const char* what;
        std::function<int()> call;
        Bytes expected;
    } rows[] = {
        {"drawer 2, pulse 8", [&] { return OpenDrawer(h, 2, 8); }, {0x10, 0x14, 0x01, 0x01, 0x08}},
        {"buzzer", [&] { return ControlFeature(h, 0, 1000, 1); }, {0x1B, 0x1E, 0xFF, 0x01}},
        {"external buzzer",
         [&] { return ControlFeature(h, 1, 1, 0); },
         {0x1B, 0x28, 0x41, 0x03, 0x00, 0x61, 1, 1}},
        {"reset counter", [&] { return ResetCounter(h, 50); }, {0x1D, 0x67, 0x30, 0x00, 0x32, 0x00}},
        {"power off", [&] { return PowerOff(h); }, {0x1D, 0x4F}},
        {"direct write",
         [&] { return DirectIOEx(h, sizeof text, text, nullptr, nullptr, 3000, 1, 0); },
         {'H', 'i', 0x0A}},
        {"logo", [&] { return KbxVqApi_RegisterLogoA(h, logoPath.c_str(), '5', '7', 0, 1); }, logo},
        {"barcode", [&] { return KbxVqApi_PrintBarcode(h, 4, "KBX", 3, 0, 0, 2, 0, 0); }, barcode},
        {"text file",
         [&] { return KbxVqApi_PrintFileDataA(h, notePath.c_str(), 0, 0); },
         {0x1C, 0x43, 0x00, 0x1C, 0x2E, 0x1B, 0x74, 16, 0x1B, 0x52, 0, 'T', 'e', 's', 't', 0, 0x1B, 0x4A,
          0x00}},
        {"printer data file",
         [&] { return KbxVqApi_PrintFileDataA(h, rawPath.c_str(), 0, 0); },
         {0x1B, 0x40}},
    };
    for (const Row& r : rows)
        expectSent(r.call, r.expected, r.what);
}

TEST_F(ExportsOnService, LockStatusAndClose) {
    EXPECT_EQ(LockPrinter(handle_, 0), 0);
    EXPECT_EQ(UnlockPrinter(handle_), 0);
    std::uint32_t status = 0;
    EXPECT_EQ(GetStatus(handle_, &status), 0);
    EXPECT_NE(status, 0u);
    std::uint32_t length = 16;
    std::uint8_t buffer[16];
    EXPECT_EQ(KbxVqApi_DirectInput(handle_, &length, nullptr, 0), 0) << "received data discarded";
    EXPECT_EQ(length, 0u);
    (void)buffer;
    EXPECT_EQ(CloseMonPrinter(handle_), 0);
    EXPECT_EQ(LiveSessionCount(), 0);
    EXPECT_EQ(LockPrinter(handle_, 0), -60) << "the handle is closed";
    handle_ = 0;
}

// The callback gets a status and no context pointer, so it hands its values over through globals.
// The lock is needed because statuses arrive while the test thread is polling.
std::mutex g_statusLock;
std::vector<std::uint32_t> g_statuses;
void onStatus(std::uint32_t status) {
    std::lock_guard g(g_statusLock);
    g_statuses.push_back(status);
}
// Returns a copy, so callers can walk the list while onStatus goes on adding to it.
std::vector<std::uint32_t> seenStatuses() {
    std::lock_guard g(g_statusLock);
    return g_statuses;
}

// Tests the condition before the clock, so one that already holds returns without sleeping. One
// that never holds takes about three seconds and gives false, which the caller must assert.
bool waitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST_F(ExportsOnService, StatusChangesReachTheFunction) {
    {
        // The list outlives a test, so it is emptied first. The block releases the lock before the
        // registration; held any longer, it would keep onStatus waiting.
        std::lock_guard g(g_statusLock);
        g_statuses.clear();
    }
    // The first status after the open, as the print dialog asks for it: an idle printer, online.
    std::uint32_t first = 0;
    // Idle has to be reached before the registration, because the first status passed to the
    // function is the current one and is compared with 0x20 below.
    ASSERT_TRUE(waitFor([&] { return GetStatus(handle_, &first) == 0 && first == 0x00000020u; }))
        << "status " << first;
    ASSERT_EQ(SetStatusBackFunction(handle_, onStatus), 0);
    ASSERT_TRUE(waitFor([] { return !seenStatuses().empty(); })) << "the current status comes at once";
    EXPECT_EQ(seenStatuses().front(), 0x00000020u) << "idle";
    // Automatic status, as an application enables it on a printer whose settings leave it off.
    const std::uint8_t enable[] = {0x1D, 0x61, 0xFF};
    ASSERT_EQ(DirectIOEx(handle_, sizeof enable, enable, nullptr, nullptr, 3000, 1, 0), 0);
    env_.setAutomaticStatus({0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0});
    // back() needs a list that is not empty; the wait for a first status above has made sure of
    // that.
    EXPECT_TRUE(waitFor([] { return seenStatuses().back() == 0x00000080u; })) << "cover open";
    std::uint32_t status = 0;
    EXPECT_EQ(GetStatus(handle_, &status), 0);
    EXPECT_EQ(status, 0x00000080u);
    const auto seen = seenStatuses();
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_NE(seen[i], seen[i - 1]) << "an unchanged status is reported once (" << i << ")";
    EXPECT_EQ(CloseMonPrinter(handle_), 0) << "the registration ends with the handle";
    handle_ = 0;
}

} // namespace

TEST_F(ExportsOnService, APrinterOfTheSeriesByItsName) {
    const platform::PrinterInfo printer = seriesPrinter(u"Receipt VQ");
    ASSERT_EQ(platform::spoolerBackend().setPrinter(printer), 0u);
    const int h = OpenMonPrinterW(2, u"Receipt VQ");
    ASSERT_GE(h, 1);
    EXPECT_NE(h, handle_) << "a second session beside the port's";
    // The same export sends a buzzer command on the port's session, in the first test; a session
    // on a printer is held to what its model has.
    EXPECT_EQ(ControlFeature(h, 0, 200, 200), -100) << "the served model has no buzzer";
    EXPECT_EQ(OpenMonPrinterW(3, u"Receipt VQ"), -100) << "nor a customer display";
    // Drawer numbers are one-based in the call and zero-based in the stream: 1 becomes 0x00 here,
    // 2 became 0x01 in the table of the first test. The pulse goes out unchanged.
    expectSent([&] { return OpenDrawer(h, 1, 2); }, {0x10, 0x14, 0x01, 0x00, 0x02},
               "drawer 1 by the printer");
    EXPECT_EQ(CloseMonPrinter(h), 0);
}

namespace {

constexpr std::size_t kPublicSize = 220, kPaperSize = 78;

// A wide device mode with the served model's default private part closing its driver-extra area.
Bytes defaultDevmode() {
    Bytes dm(kPublicSize + kOEMDevmodeSize, 0);
    // The sizes at 68 and 70 tell a reader where the private part starts and how long it is, so
    // they must agree with how the buffer is laid out.
    commlib::putU16(dm, 68, kPublicSize);
    commlib::putU16(dm, 70, kOEMDevmodeSize);
    commlib::putI16(dm, 76, 1);
    commlib::putU16(dm, kPaperSize, 9);
    commlib::putI16(dm, 92, 1);
    OEMDevmode part;
    SetDefaultOEMDevmode(part, *FindModelDefinition(u"DNL KBX576VQ"));
    part.write(std::span<std::uint8_t, kOEMDevmodeSize>(dm.data() + kPublicSize, kOEMDevmodeSize));
    return dm;
}

} // namespace

TEST_F(ExportsOnService, PrinterPropertiesThroughTheClient) {
    platform::PrinterInfo printer = seriesPrinter(u"Label VQ");
    printer.devMode = defaultDevmode();
    ASSERT_EQ(platform::spoolerBackend().setPrinter(printer), 0u);
    const int h = OpenMonPrinterW(2, u"Label VQ");
    ASSERT_GE(h, 1);

    // The client's own records: the printer's information with its device mode, and the driver's papers.
    const SdkEntryPoints* sdk = Sdk();
    ASSERT_NE(sdk, nullptr);
    platform::PRINTER_INFO_2W info{};
    DWORD written = 0, returned = 0;
    // 100 bytes are too few for the record: the result is ERROR_INSUFFICIENT_BUFFER, and returned
    // gives the 136 that are needed.
    EXPECT_EQ(
        sdk->DevIoCtrl(DWORD(h), u"SDK_GET_PRINTER_INFO2", nullptr, 0, &written, &info, 100, &returned, 1000),
        122u);
    EXPECT_EQ(returned, 136u);
    ASSERT_EQ(sdk->DevIoCtrl(DWORD(h), u"SDK_GET_PRINTER_INFO2", nullptr, 0, &written, &info, sizeof info,
                             &returned, 1000),
              0u);
    ASSERT_TRUE(info.pPrinterName && info.pPortName && info.pDriverName && info.pDevMode);
    EXPECT_EQ(std::u16string(info.pPrinterName), printer.printerName);
    EXPECT_EQ(std::u16string(info.pPortName), printer.portName);
    EXPECT_EQ(std::u16string(info.pDriverName), printer.driverName);
    EXPECT_EQ(Bytes(info.pDevMode, info.pDevMode + printer.devMode.size()), printer.devMode);
    EXPECT_EQ(sdk->DevIoCtrl(DWORD(handle_), u"SDK_GET_PRINTER_INFO2", nullptr, 0, &written, &info,
                             sizeof info, &returned, 1000),
              50u)
        << "a session on a port has no printer";
    // The call fills in a pointer to the list, not the list itself, hence the size of a pointer as
    // the buffer size.
    const std::uint8_t* list = nullptr;
    ASSERT_EQ(sdk->DevIoCtrl(DWORD(h), u"SDK_GET_FORM_INFO", nullptr, 0, &written, &list, sizeof list,
                             &returned, 1000),
              0u);
    std::vector<platform::FormRecord> forms;
    ASSERT_TRUE(list && platform::decodeFormList(list, 64, forms));
    ASSERT_FALSE(forms.empty());
    EXPECT_EQ(forms[0].name, u"58 mm(54x3276mm)");
    EXPECT_EQ(forms[0].id, 54);

    struct Row {
        const char* source;
        int handle; // 0: the printer's session, else that handle
        int32_t id;
        std::uint8_t value;
        int32_t result;
        int paperSize; // the public paper field afterwards; -1 not checked
    };
    // The paper sizes are the driver's own form ids, such as the 54 read from the list above.
    // Letter is refused with -220 and leaves the 9 of the default device mode in place.
    const Row rows[] = {
        {"form 58 mm from the driver's papers", 0, 50, 3, 0, 54},
        {"form 40 mm", 0, 50, 8, 0, 40},
        {"form A4", 0, 50, 1, 0, 566},
        {"Letter is not a paper of the driver", 0, 50, 0, -220, 9},
        {"density", 0, 4, 130, 0, -1},
        {"density out of range", 0, 4, 69, -90, -1},
        {"the served model has no buzzer", 0, 18, 1, -90, -1},
        {"a session on a port has no printer", -1, 4, 130, -100, -1},
        {"a handle not open", 5, 4, 130, -60, -1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const int handle = r.handle == 0 ? h : r.handle < 0 ? handle_ : r.handle;
        // Built anew for each row, so a paper or density set by one row cannot show up in the
        // next.
        Bytes dm = defaultDevmode();
        std::uint8_t v = r.value;
        std::uint32_t n = 1;
        EXPECT_EQ(SetProperty(handle, dm.data(), r.id, &v, &n), r.result)
            << "row " << i << " (" << r.source << ")";
        if (r.paperSize >= 0) {
            EXPECT_EQ(commlib::getU16(dm, kPaperSize), r.paperSize) << "row " << i;
        }
        if (r.result != 0)
            continue;
        // 0xEE is none of the table's values, so a GetProperty that reports success without
        // writing is caught.
        std::uint8_t back = 0xEE;
        n = 1;
        EXPECT_EQ(GetProperty(handle, dm.data(), r.id, &back, &n), 0) << "row " << i;
        EXPECT_EQ(back, r.value) << "row " << i << " read back";
    }
    EXPECT_EQ(CloseMonPrinter(h), 0);
}

TEST_F(ExportsOnService, TheFirstStatusAfterOpeningAPrinterOfTheSeriesReadsOnline) {
    // As the print dialog checks a printer: open by name, then one status read at once.
    ASSERT_EQ(platform::spoolerBackend().setPrinter(seriesPrinter(u"Dialog VQ")), 0u);
    const int h = OpenMonPrinterW(2, u"Dialog VQ");
    ASSERT_GE(h, 1);
    // No waiting loop here, unlike the callback test: the very first read has to give the idle
    // status, and starting from 0 shows whether the call wrote one.
    std::uint32_t status = 0;
    EXPECT_EQ(GetStatus(h, &status), 0);
    EXPECT_EQ(status, 0x00000020u) << "idle: neither 0 nor \"no printer\"";
    EXPECT_EQ(CloseMonPrinter(h), 0);
}
