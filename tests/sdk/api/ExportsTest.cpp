// The exports for opening, direct I/O, status reports, device commands, logos, barcodes and files against a
// scripted table in place of the SDK library: which requests go out, with what bytes, sizes and time-outs,
// and what each reply turns into.

#include "ApiModels.h"
#include "ImageBuffer.h"
#include "KbxVqApi.h"
#include "SdkEntryPoints.h"
#include "Session.h"
#include "StatusBack.h"

#include "CommLib/BarcodeData.h"

#include "PrintStreamDecoder.h"
#include "TempRoot.h"

#include "platform/module/Module.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// One recorded SDK call. exchange fills every field, while the Open and Close entries set only the
// name, so lengths and time-outs read 0 for those two.
struct Call {
    std::u16string name; // empty for a plain write; "Open", "Close", "GetCmdResp"
    // A copy of the request bytes, so a test can compare them after the export has returned and
    // its own buffer is gone.
    Bytes in;
    // The address exactly as passed. Only the callback tests use it, to compare it with a
    // trampoline or to cast it back to one; for other requests the buffer behind it may no longer
    // exist.
    const void* inPointer = nullptr;
    DWORD inLength = 0;
    // The reply size that was asked for, not the number of bytes that came back.
    DWORD outLength = 0;
    DWORD timeout = 0;
};

// What the next requests answer: result, written count (-1 all), reply bytes.
struct Reply {
    DWORD result = 0;
    // With -1 the fake claims that the whole request was written. A smaller number plays a short
    // write: 2 for a 3-byte command.
    long written = -1;
    Bytes data;
};

// The script and the record of one test. The fixture owns it, and the table entries reach it
// through g_fake because their lambdas capture nothing.
struct Fake {
    std::vector<Call> calls;
    // Unless a test replaces it, every request succeeds, is written in full and gets no reply
    // bytes.
    std::function<Reply(const Call&)> answer = [](const Call&) { return Reply{}; };
    // The handle the next Open gives out. The exports return this same number to their caller, so
    // it also picks the handle a test works with.
    DWORD openHandle = 1;
    // The option word as Open received it, saved before the handle overwrites it.
    DWORD openOptions = 0;
    DWORD closeResult = 0;
};

// Valid only between SetUp and TearDown. An SDK entry called outside that span would go through a
// null pointer.
Fake* g_fake = nullptr;

// The common path of the request entries: record the call, ask the script for an answer, then hand
// out written count, reply bytes and returned count within the sizes the caller gave.
DWORD exchange(const char16_t* name, const void* in, DWORD inLength, DWORD* written, void* out,
               DWORD outLength, DWORD* returned, DWORD timeout) {
    Call c;
    c.name = name ? name : u"";
    c.inPointer = in;
    c.inLength = inLength;
    // Callback registrations pass an address, not bytes.
    if (in && c.name != u"SDK_SET_CBS")
        c.in.assign(static_cast<const std::uint8_t*>(in), static_cast<const std::uint8_t*>(in) + inLength);
    c.outLength = outLength;
    c.timeout = timeout;
    // Recorded before the answer is made, so the call is on the list even when the scripted result
    // is an error.
    g_fake->calls.push_back(c);
    const Reply r = g_fake->answer(c);
    if (written)
        *written = r.written < 0 ? inLength : DWORD(r.written);
    // The copy stops at the caller's size, so a scripted reply longer than the buffer cannot run
    // past its end.
    const DWORD n = std::min<DWORD>(DWORD(r.data.size()), outLength);
    if (out && n)
        std::memcpy(out, r.data.data(), n);
    // With a buffer the count is capped at its size: 4 reply bytes against a size of 1 report 1.
    // Without a buffer nothing is copied and the full reply size is reported.
    if (returned)
        *returned = DWORD(r.data.size()) > outLength && out ? outLength : DWORD(r.data.size());
    return r.result;
}

// Fills the table with entries that record and answer. Both DevIoCtrl forms and GetCmdResp end in
// exchange, so the record doesn't tell the two DevIoCtrl forms apart.
SdkEntryPoints fakeTable() {
    SdkEntryPoints t;
    // The word goes both ways: options on the way in, handle on the way out. It has to be read
    // before it is overwritten.
    t.Open = [](const char16_t*, DWORD* word) -> DWORD {
        g_fake->openOptions = *word;
        Call c;
        c.name = u"Open";
        g_fake->calls.push_back(c);
        *word = g_fake->openHandle;
        return 0;
    };
    // The handle argument is dropped, so a test sees that Close was called but not for which
    // handle.
    t.Close = [](DWORD) -> DWORD {
        Call c;
        c.name = u"Close";
        g_fake->calls.push_back(c);
        return g_fake->closeResult;
    };
    t.DevIoCtrl = [](DWORD, const char16_t* name, const void* in, DWORD inLength, DWORD* written, void* out,
                     DWORD outLength, DWORD* returned, DWORD timeout) {
        return exchange(name, in, inLength, written, out, outLength, returned, timeout);
    };
    t.DevIoCtrlEx = [](DWORD, const char16_t* name, const void* in, DWORD inLength, DWORD* written, DWORD,
                       void* out, DWORD outLength, DWORD* returned, DWORD timeout, DWORD) {
        return exchange(name, in, inLength, written, out, outLength, returned, timeout);
    };
    // This entry has no time-out parameter. The 3000 is put in by the fake, so a recorded time-out
    // on a GetCmdResp call says nothing about the export.
    t.GetCmdResp = [](DWORD, const CmdRespSelector*, const void* cmd, DWORD cmdLength, void* answer,
                      DWORD size, DWORD* count) {
        DWORD returned = 0;
        const DWORD e = exchange(u"GetCmdResp", cmd, cmdLength, nullptr, answer, size, &returned, 3000);
        *count = returned;
        return e;
    };
    // Fails without recording anything. An export that took this path would show up as an error
    // result with no matching call.
    t.GetCmdRespEx = [](DWORD, const CmdRespSelector*, const void*, DWORD, void*, DWORD, DWORD*,
                        DWORD) -> DWORD { return 1; };
    return t;
}

// A model with every feature (display, scanner, power off, open options, drawer, buzzers, GS1 types).
const ModelDefinition& everyFeature() {
    // The served model is only the starting point. Its records are copied into statics before they
    // are changed, because other tests look up the same model and expect its real features.
    static const ModelDefinition* base = FindModelDefinition(u"DNL KBX576VQ");
    static DeviceRecord device = *base->device;
    static OptionRecord option = *base->option;
    static BarcodeRecord barcode = *base->option->barcode;
    // Runs once, on the first call. The three record copies stand above it because the lambda
    // edits them and the model keeps pointers to two of them; being static, they live as long as
    // the model.
    static const ModelDefinition model = [] {
        device.flags = 0xFF;
        device.otherText = u"115200,9600,N";
        // Sets bits 1 to 5 and leaves bit 0 clear.
        option.featureFlags = 0x3E;
        barcode.flags = 0x07;
        // Without this the copied option record would still point at the served model's barcode
        // record, and the flags set above would have no effect.
        option.barcode = &barcode;
        return ModelDefinition{&device, &option, base->paper};
    }();
    return model;
}

// Gives each test a fresh fake, installs the table that leads to it, and closes leftover sessions
// afterwards, so that no session or model list carries over into the next test.
class Exports : public ::testing::Test {
protected:
    void SetUp() override {
        g_fake = &fake_;
        table_ = fakeTable();
        // The table is passed by address, which is why it is a fixture member and not a local of
        // SetUp.
        SetSdkEntryPointsForTesting(&table_);
    }
    // The order matters: sessions are closed while the fake and its table are still in place, and
    // only then are the table and g_fake taken away. The default answer comes first so that a
    // scripted error or a reply from the test doesn't affect the closing.
    void TearDown() override {
        fake_.answer = [](const Call&) { return Reply{}; };
        // Covers the whole handle range, 1 to 8; results are ignored because a test opens just the
        // handles it needs. closeResult is not reset here, so a test that makes Close fail has to
        // set it back to 0, or its session stays.
        for (int h = 1; h <= 8; ++h)
            CloseMonPrinter(h);
        SetModelListForTesting({});
        SetSdkEntryPointsForTesting(nullptr);
        g_fake = nullptr;
    }
    // A handle of open type 1 (no model), or of a type 2..4 printer of the given model.
    int open(int type = 1, const ModelDefinition* model = nullptr, DWORD handle = 1) {
        // Set before the export runs, since the fake's Open hands out this value. The helper
        // returns what the export returns: the handle, or a negative error.
        fake_.openHandle = handle;
        // Type 1 takes a port name, so neither the spooler nor the model list needs an entry.
        if (type == 1)
            return OpenMonPrinterW(1, u"ip_127.0.0.1");
        // The model is found through the driver name: the export gets "Receipt", the spooler says
        // its driver is "Test Driver", and this row maps that driver to the model. The two strings
        // must match their counterparts below.
        rows_[0] = {u"Test Driver", model, 0};
        SetModelListForTesting(rows_);
        platform::PrinterInfo p;
        p.printerName = u"Receipt";
        p.driverName = u"Test Driver";
        p.portName = u"USB001";
        platform::spoolerBackend().setPrinter(p);
        return OpenMonPrinterW(type, u"Receipt");
    }
    // Needs at least one recorded call. The reference points into the vector, so the next recorded
    // call or a clear() ends its life.
    const Call& last() const { return fake_.calls.back(); }
    void clear() { fake_.calls.clear(); }

    kbxtest::TempRoot root_;
    Fake fake_;
    SdkEntryPoints table_;
    ModelListEntry rows_[1] = {};
};

// The checks show up as different errors: -10 for a type outside 1 to 4, -100 for a type the model
// has no device for, -30 for a driver without a model, and -90 for a null name.
TEST_F(Exports, OpenChecksTypeModelAndFeatures) {
    EXPECT_EQ(OpenMonPrinterW(0, u"x"), -10);
    EXPECT_EQ(OpenMonPrinterW(5, u"x"), -10);
    EXPECT_TRUE(fake_.calls.empty()) << "a bad type makes no SDK call";

    ASSERT_EQ(open(1), 1);
    EXPECT_EQ(fake_.openOptions, 0x80000000u) << "type 1 opens a port name";
    EXPECT_EQ(CloseMonPrinter(1), 0);

    const ModelDefinition* served = FindModelDefinition(u"DNL KBX576VQ");
    EXPECT_EQ(open(3, served), -100) << "no display";
    EXPECT_EQ(open(4, served), -100) << "no scanner";
    // Handle 2 is scripted, so a result of 2 shows that the export passes on the SDK's handle and
    // doesn't number sessions itself.
    ASSERT_EQ(open(2, &everyFeature(), 2), 2);
    EXPECT_EQ(fake_.openOptions, 0x00010001u) << "open options from the model";
    // A driver outside the model list.
    SetModelListForTesting({});
    // The printer "Receipt" is still in the spooler from the calls above. Only its driver's row is
    // gone, so the error comes from the model lookup.
    EXPECT_EQ(OpenMonPrinterW(2, u"Receipt"), -30);
    EXPECT_EQ(OpenMonPrinterA(1, nullptr), -90);
}

// A handle without a session gives -60, and a Close that the SDK refuses gives -80 and keeps the
// session. The live count is checked along with the result because a wrong cleanup would show only
// there.
TEST_F(Exports, AFailedCloseKeepsTheHandleUsable) {
    fake_.closeResult = ERROR_INVALID_HANDLE;
    // Handle 3 is within 1 to 8 but was never opened, so the SDK is still asked. Handle 9 further
    // down is out of range and stops before the SDK.
    EXPECT_EQ(CloseMonPrinter(3), -60) << "not open";
    ASSERT_FALSE(fake_.calls.empty());
    EXPECT_EQ(last().name, u"Close") << "the SDK is asked all the same";
    clear();
    EXPECT_EQ(CloseMonPrinter(9), -60);
    EXPECT_TRUE(fake_.calls.empty()) << "a handle outside 1..8 makes no call";

    ASSERT_EQ(open(1), 1);
    // A failure of the SDK itself, on an open handle. The drawer command that follows would not
    // return 0 if the session had been dropped.
    fake_.closeResult = 31;
    EXPECT_EQ(CloseMonPrinter(1), -80);
    EXPECT_EQ(LiveSessionCount(), 1);
    EXPECT_EQ(OpenDrawer(1, 1, 1), 0) << "the session stays";
    fake_.closeResult = 0;
    EXPECT_EQ(CloseMonPrinter(1), 0);
    EXPECT_EQ(LiveSessionCount(), 0);
}

// Both opens get handle 1 from the fake. A count of 2 would mean that the first session was leaked
// when the second took its place.
TEST_F(Exports, ReopeningAHandleFreesItsOldSession) {
    ASSERT_EQ(open(1), 1);
    ASSERT_EQ(open(1), 1) << "the SDK hands the same handle out again";
    EXPECT_EQ(LiveSessionCount(), 1);
}

// Flag 0 picks a WAIT request and needs the full reply; flag 1 picks the form without WAIT and is
// content with one byte. Option 0 adds the NASB ending, option 1 leaves it off, and 2 is refused.
// So 2 of 4 bytes fail with flag 0, while 1 of 4 is enough with flag 1.
TEST_F(Exports, DirectIoNamesSizesTimeoutsAndCountChecks) {
    ASSERT_EQ(open(1), 1);
    const std::uint8_t cmd[] = {0x10, 0x04, 0x01};
    std::uint8_t reply[16] = {};
    struct Row {
        int flag;
        int option;
        std::uint32_t readLength;
        std::uint32_t timeout;
        Reply answer;
        const char16_t* name;
        // The size that reaches the SDK, after the export's limit: 10000 bytes go out as 4096.
        DWORD askedRead;
        // The time-out that reaches the SDK: 0 becomes 3000, 200000 is cut to 90000, and 5000
        // passes unchanged.
        DWORD askedTimeout;
        int result;
        // What the caller's length holds afterwards. It is set on failures too: the row with
        // result 1460 returns -70 and still reports the 1 byte that came.
        std::uint32_t reported;
    } rows[] = {
        {0, 0, 4, 0, {0, -1, {1, 2, 3, 4}}, u"DIRECT_IO_WAIT_NASB", 4, 3000, 0, 4},
        {0, 0, 4, 200000, {0, -1, {1, 2}}, u"DIRECT_IO_WAIT_NASB", 4, 90000, -70, 2},
        {1, 0, 4, 5000, {0, -1, {1}}, u"DIRECT_IO_NASB", 4, 5000, 0, 1},
        {1, 0, 4, 5000, {0, -1, {}}, u"DIRECT_IO_NASB", 4, 5000, -70, 0},
        {0, 1, 4, 5000, {0, -1, {9, 9, 9, 9}}, u"DIRECT_IO_WAIT", 4, 5000, 0, 4},
        {1, 1, 4, 5000, {0, 2, {9}}, u"DIRECT_IO", 4, 5000, -70, 1}, // short write
        {1, 1, 10000, 5000, {0, -1, {9}}, u"DIRECT_IO", 4096, 5000, 0, 1},
        {1, 0, 4, 5000, {1460, -1, {7}}, u"DIRECT_IO_NASB", 4, 5000, -70, 1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        fake_.answer = [a = r.answer](const Call&) { return a; };
        // Sized from the length given to the export, with at least 16 bytes, so the 10000 row
        // really owns the room it claims.
        std::vector<std::uint8_t> buffer(std::max<std::uint32_t>(r.readLength, 16));
        std::uint32_t length = r.readLength;
        clear();
        EXPECT_EQ(
            DirectIOEx(1, sizeof cmd, cmd, &length, buffer.data(), r.timeout, r.flag, std::uint8_t(r.option)),
            r.result)
            << "row " << i;
        // Stops the test here if nothing was sent, because last() needs a recorded call.
        ASSERT_EQ(fake_.calls.size(), 1u) << "row " << i;
        EXPECT_EQ(last().name, r.name) << "row " << i;
        EXPECT_EQ(last().outLength, r.askedRead) << "row " << i;
        EXPECT_EQ(last().timeout, r.askedTimeout) << "row " << i;
        EXPECT_EQ(last().in, Bytes(cmd, cmd + 3)) << "row " << i;
        EXPECT_EQ(length, r.reported) << "row " << i;
    }
    clear();
    std::uint32_t length = 4;
    EXPECT_EQ(DirectIOEx(1, 3, cmd, &length, reply, 0, 0, 2), -90);
    EXPECT_TRUE(fake_.calls.empty()) << "option 2 makes no request";

    // The 8-bit form: flag 0 and a short reply.
    fake_.answer = [](const Call&) { return Reply{0, -1, {5, 6}}; };
    // This form takes its length as one byte, in and out. 3 bytes are asked for and 2 arrive, so
    // the wait form fails with -70 and small becomes 2. The 1000 ms passed go out as 3000, the
    // same value that 0 turns into above.
    std::uint8_t small = 3;
    EXPECT_EQ(DirectIO(1, 3, cmd, &small, reply, 1000, 0), -70);
    EXPECT_EQ(small, 2);
    EXPECT_EQ(last().timeout, 3000u);
    // Handle 7 is in range but has no session.
    EXPECT_EQ(DirectIOEx(7, 3, cmd, nullptr, nullptr, 0, 1, 0), -60) << "a handle that is not open";
}

// Exports that share one pattern: a fixed request name, a limited time-out, and an SDK result
// turned into a negative code. For locking, 158 becomes -1010 and 212 becomes -1000.
TEST_F(Exports, DirectInputLockResetAndStatus) {
    ASSERT_EQ(open(1), 1);
    fake_.answer = [](const Call&) { return Reply{0, -1, {1, 2, 3}}; };
    std::uint8_t buffer[8];
    std::uint32_t length = 8;
    // Up to 8 bytes are asked for and 3 arrive. Unlike the waiting form of DirectIO, a short reply
    // is a success here, and the length tells how much came.
    EXPECT_EQ(KbxVqApi_DirectInput(1, &length, buffer, 0), 0);
    EXPECT_EQ(last().name, u"GET_RAW_DATA_RESP");
    EXPECT_EQ(length, 3u);
    length = 8;
    // A null buffer turns the read into a clear request. The fake still answers with 3 bytes, yet
    // the length must come back as 0.
    EXPECT_EQ(KbxVqApi_DirectInput(1, &length, nullptr, 0), 0);
    EXPECT_EQ(last().name, u"GET_RAW_DATA_CLR");
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(KbxVqApi_DirectInput(1, &length, buffer, 1), -90);

    EXPECT_EQ(LockPrinter(1, 0), 0);
    EXPECT_EQ(last().name, u"SDK_SET_LOCK");
    EXPECT_EQ(last().timeout, 3000u);
    EXPECT_EQ(LockPrinter(1, 200000), 0);
    EXPECT_EQ(last().timeout, 90000u);
    fake_.answer = [](const Call&) { return Reply{158, -1, {}}; };
    EXPECT_EQ(UnlockPrinter(1), -1010);
    EXPECT_EQ(last().name, u"SDK_CLR_LOCK");
    fake_.answer = [](const Call&) { return Reply{212, -1, {}}; };
    EXPECT_EQ(LockPrinter(1, 0), -1000);

    clear();
    // Reset sends a cancel and then the reset. Only the second is made to fail, so -80 can't come
    // from the cancel.
    fake_.answer = [](const Call& c) { return Reply{c.name == u"SDK_SET_RESET" ? 31u : 0u, -1, {}}; };
    EXPECT_EQ(Reset(1), -80) << "the result of the reset itself";
    ASSERT_EQ(fake_.calls.size(), 2u);
    EXPECT_EQ(fake_.calls[0].name, u"SDK_CANCEL_IO_EX");
    EXPECT_EQ(fake_.calls[1].timeout, 10000u);

    // The value is four bytes, lowest first, and its top bits are replaced by ones worked out from
    // the rest. {0x02, 0, 0, 0x80} is 0x80000002 and comes back as 0x40000002; 0xC0000005 comes
    // back as 0x20000005. A value of 0 gives 0x80000000, and so does a failed request, whatever
    // bytes came with it.
    struct Row {
        Bytes value;
        DWORD result;
        std::uint32_t status;
        int ret;
    } rows[] = {
        {{0, 0, 0, 0}, 0, 0x80000000u, 0},          {{0x02, 0, 0, 0x80}, 0, 0x40000002u, 0},
        {{0x05, 0, 0, 0xC0}, 0, 0x20000005u, 0},    {{0x10, 0, 0, 0}, 0, 0x00000010u, 0},
        {{0x10, 0, 0, 0}, 1167, 0x80000000u, -110},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        fake_.answer = [r = rows[i]](const Call&) { return Reply{r.result, -1, r.value}; };
        // Starts at 1, which no row expects, so a status the export forgot to write would be
        // noticed.
        std::uint32_t status = 1;
        EXPECT_EQ(GetStatus(1, &status), rows[i].ret) << "row " << i;
        EXPECT_EQ(status, rows[i].status) << "row " << i;
        EXPECT_EQ(last().name, u"SDK_GET_ASB_NO_CLR_CBS");
    }
    EXPECT_EQ(GetStatus(1, nullptr), -90);
}

// The registered function receives nothing but the status word, so the count and last value have
// to be globals. They are atomic because a report may come on another thread.
std::atomic<int> g_calls{0};
std::atomic<std::uint32_t> g_lastStatus{0};
void countingStatus(std::uint32_t status) {
    ++g_calls;
    g_lastStatus = status;
}

// The window must stay the first member: windowMessage gets a pointer to it and casts that back to
// the whole TestWindow, which works only while both have the same address.
struct TestWindow {
    KbxVqStatusWindow window{};
    std::vector<std::uint32_t> messages;
    std::uint32_t seenAtClick = 0;
    // Points at the variable that is registered together with the window. It must be set before
    // the first click message, which reads through it.
    std::uint32_t* status = nullptr;
};
void windowMessage(KbxVqStatusWindow* w, std::uint32_t message, std::uintptr_t, std::intptr_t) {
    auto* t = reinterpret_cast<TestWindow*>(w);
    t->messages.push_back(message);
    // Reads the variable at the moment of the message. Looking at it after the report had ended
    // couldn't show whether it was written before or after the click.
    if (message == kMessageClick)
        t->seenAtClick = *t->status;
}

// One registration with the SDK serves both receivers, the function and the window. Each gets a
// status only if it differs from the last one that receiver had.
TEST_F(Exports, StatusReportsReachFunctionAndWindowOnChangesOnly) {
    EXPECT_EQ(SetStatusBackFunction(9, countingStatus), -60);
    EXPECT_TRUE(fake_.calls.empty());
    ASSERT_EQ(open(1), 1);
    g_calls = 0;
    clear();
    ASSERT_EQ(SetStatusBackFunction(1, countingStatus), 0);
    ASSERT_EQ(fake_.calls.size(), 1u);
    EXPECT_EQ(last().name, u"SDK_SET_CBS");
    EXPECT_EQ(last().inLength, 0u);
    // The recorded address is the trampoline handed to the SDK. Calling it plays the part of the
    // SDK library reporting a status for handle 1.
    const auto entry = reinterpret_cast<StatusTrampoline>(const_cast<void*>(last().inPointer));
    ASSERT_EQ(entry, StatusBackTrampoline(1));
    entry(0);
    EXPECT_EQ(g_lastStatus.load(), 0x80000000u) << "a status value of 0";
    entry(0);
    EXPECT_EQ(g_calls.load(), 1) << "an unchanged status is not reported again";
    entry(0x10);
    EXPECT_EQ(g_calls.load(), 2);

    TestWindow w;
    w.window.sendMessage = windowMessage;
    std::uint32_t status = 0;
    w.status = &status;
    EXPECT_EQ(SetStatusBackWnd(1, &w.window, nullptr), -90);
    ASSERT_EQ(SetStatusBackWnd(1, &w.window, &status), 0);
    // The same status as before, but the window is new and hasn't had it yet. It gets the report
    // while the function's count stays at 2.
    entry(0x10);
    EXPECT_EQ(g_calls.load(), 2) << "the function already had this status";
    EXPECT_EQ(w.messages, (std::vector<std::uint32_t>{kMessageActivate, kMessageClick}));
    EXPECT_EQ(w.seenAtClick, 0x10u) << "the variable holds the word when the click arrives";

    clear();
    // A null function removes only the function. The SDK request would end the reports for the
    // window too, so none may go out yet.
    ASSERT_EQ(SetStatusBackFunction(1, nullptr), 0);
    EXPECT_TRUE(fake_.calls.empty()) << "the window keeps the registration";
    entry(0x11);
    EXPECT_EQ(g_calls.load(), 2);
    EXPECT_EQ(status, 0x20000011u);

    // A refused registration leaves the record as it was.
    fake_.answer = [](const Call&) { return Reply{170, -1, {}}; };
    // The SDK refuses, so the function must not count as registered. The next report still reaches
    // the window, and the count stays at 2.
    EXPECT_EQ(SetStatusBackFunction(1, countingStatus), -70);
    entry(0x12);
    EXPECT_EQ(g_calls.load(), 2);
    EXPECT_EQ(status, 0x40000012u);
}

// A handshake between the test and a callback in progress: g_inside says the callback has begun,
// g_release lets it end. Both must be false before the reporter thread starts.
std::atomic<bool> g_release{false};
std::atomic<bool> g_inside{false};
void blockingStatus(std::uint32_t) {
    g_inside = true;
    while (!g_release)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A close that returned early would let the caller free things its callback still uses. The test
// holds one callback open and checks that the close ends only after it.
TEST_F(Exports, CloseWaitsForARunningCallback) {
    ASSERT_EQ(open(1), 1);
    ASSERT_EQ(SetStatusBackFunction(1, blockingStatus), 0);
    g_release = false;
    g_inside = false;
    // Stands in for the SDK's own thread, with a status that differs from the fresh registration's
    // state so that the function is really called.
    std::thread reporter([] { StatusBackTrampoline(1)(0x10); });
    // Without this wait the close could run before the callback began, and there would be nothing
    // for it to wait for.
    while (!g_inside)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        EXPECT_EQ(CloseMonPrinter(1), 0);
        closed = true;
    });
    // Time for a close that doesn't wait to finish and set closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(closed.load()) << "close returned while the callback ran";
    // Must come before both joins: the callback loops until this is set, and the close waits for
    // the callback.
    g_release = true;
    reporter.join();
    closer.join();
    EXPECT_EQ(LiveSessionCount(), 0);
    EXPECT_EQ(StatusBackFunctionMain(1, ReportKind::status, 0x10, nullptr), -60)
        << "the records went with it";
}

TEST_F(Exports, ScannerDataOnlyForTypesOneAndFour) {
    // The model has every feature, scanner included, so the -100 below comes from the open type
    // alone.
    ASSERT_EQ(open(2, &everyFeature()), 1);
    EXPECT_EQ(SetBarcodeDataBackFunction(1, [](const KbxVqScanData*) {}), -100);
    ASSERT_EQ(CloseMonPrinter(1), 0);
    ASSERT_EQ(open(4, &everyFeature()), 1);
    clear();
    EXPECT_EQ(SetBarcodeDataBackFunction(1, [](const KbxVqScanData*) {}), 0);
    EXPECT_EQ(last().inLength, 1u) << "the scanner kind";
    EXPECT_EQ(last().inPointer, reinterpret_cast<const void*>(ScanBackTrampoline(1)));

    // Scanner data reaches the registered function as the SDK library hands it over.
    static std::atomic<int> seen{0};
    ASSERT_EQ(SetBarcodeDataBackFunction(1, [](const KbxVqScanData* d) { seen = d->length; }), 0);
    const std::uint8_t code[] = {'4', '9', '0', '1'};
    const KbxVqScanData data{4, 0, code};
    ScanBackTrampoline(1)(&data);
    EXPECT_EQ(seen.load(), 4);
    EXPECT_EQ(StatusBackFunctionMain(1, ReportKind::scanner, 0, nullptr), -60) << "a report without data";
    EXPECT_EQ(CancelBarcodeDataBack(1), 0);
    // Set back from 4, otherwise the old value would hide whether the report after the cancel was
    // delivered.
    seen = 0;
    ScanBackTrampoline(1)(&data);
    EXPECT_EQ(seen.load(), 0) << "cancelled";
}

// OpenDrawer sends its drawer number less one and takes 1 to 8 for the last value, so (2, 8) ends
// in 0x01, 0x08. For ControlFeature, large values are cut to one byte, 1000 and 300 both to 0xFF,
// and the 0 in its (1, 2, 0) row is raised to 1. A negative value, though, is refused.
TEST_F(Exports, DeviceCommandBytes) {
    ASSERT_EQ(open(1), 1);
    // Refused arguments stand next to accepted ones to pin the limits: drawer 2 against 3, last
    // value 8 against 9. Counter 20 can be reset, while 148 can't, although GetCounter reads it in
    // the next test.
    struct Row {
        std::function<int()> call;
        int result;
        // Empty means the arguments are refused before any I/O. The loop then expects no call at
        // all and skips the byte checks.
        Bytes sent;
        DWORD timeout;
    } rows[] = {
        {[] { return OpenDrawer(1, 2, 8); }, 0, {0x10, 0x14, 0x01, 0x01, 0x08}, 3000},
        {[] { return OpenDrawer(1, 1, 1); }, 0, {0x10, 0x14, 0x01, 0x00, 0x01}, 3000},
        {[] { return OpenDrawer(1, 3, 1); }, -90, {}, 0},
        {[] { return OpenDrawer(1, 1, 9); }, -90, {}, 0},
        {[] { return ControlFeature(1, 0, 1000, 1); }, 0, {0x1B, 0x1E, 0xFF, 0x01}, 3000},
        {[] { return ControlFeature(1, 0, -1, 1); }, -90, {}, 0},
        {[] { return ControlFeature(1, 1, 2, 0); },
         0,
         {0x1B, 0x28, 0x41, 0x03, 0x00, 0x61, 0x02, 0x01},
         3000},
        {[] { return ControlFeature(1, 1, 3, 300); },
         0,
         {0x1B, 0x28, 0x41, 0x03, 0x00, 0x61, 0x03, 0xFF},
         3000},
        {[] { return ControlFeature(1, 1, 4, 1); }, -90, {}, 0},
        {[] { return ControlFeature(1, 2, 0, 0); }, -90, {}, 0},
        {[] { return ControlFeature(1, 128, 1, 0); }, -90, {}, 0},
        {[] { return PowerOff(1); }, 0, {0x1D, 0x4F}, 3000},
        {[] { return ResetCounter(1, 20); }, 0, {0x1D, 0x67, 0x30, 0x00, 0x14, 0x00}, 3000},
        {[] { return ResetCounter(1, 148); }, -90, {}, 0},
        {[] { return ResetCounter(1, 22); }, -90, {}, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        clear();
        EXPECT_EQ(rows[i].call(), rows[i].result) << "row " << i;
        if (rows[i].sent.empty()) {
            EXPECT_TRUE(fake_.calls.empty()) << "row " << i << ": no I/O";
            continue;
        }
        ASSERT_EQ(fake_.calls.size(), 1u) << "row " << i;
        // The fake stores a null request name as an empty string, so this tells a plain write from
        // a named request.
        EXPECT_EQ(last().name, u"") << "row " << i << ": a plain write";
        EXPECT_EQ(last().in, rows[i].sent) << "row " << i;
        EXPECT_EQ(last().timeout, rows[i].timeout) << "row " << i;
    }
    // Serial settings: a session without a model sends the default text, with its terminator.
    clear();
    EXPECT_EQ(ControlFeature(1, 128, 0, 0), 0);
    EXPECT_EQ(last().name, u"SDK_SYNC_COM");
    EXPECT_EQ(last().timeout, 5000u);
    // The bytes are UTF-16 text, two to a character. Building the string by length keeps the
    // terminator, so the comparison proves that it was sent as well.
    const std::u16string text(reinterpret_cast<const char16_t*>(last().in.data()), last().in.size() / 2);
    EXPECT_EQ(text, std::u16string(u"115200,57600,38400,19200,9600,P,X") + u'\0');
}

// With a model, -100 means the feature is missing and -90 means a bad argument. The same calls on
// a session without a model pass in the test above, because there is no record to check against.
TEST_F(Exports, FeatureChecksFollowTheModel) {
    const ModelDefinition* served = FindModelDefinition(u"DNL KBX576VQ");
    ASSERT_EQ(open(2, served), 1);
    EXPECT_EQ(PowerOff(1), 0) << "the served model has the power-off command";
    EXPECT_EQ(ControlFeature(1, 0, 100, 100), -100) << "no buzzer";
    EXPECT_EQ(ControlFeature(1, 128, 0, 0), -100) << "no serial settings text";
    EXPECT_EQ(OpenDrawer(1, 1, 1), 0);
    EXPECT_EQ(ControlFeature(1, 1, 0, 1), 0);
    std::uint32_t value = 5;
    // Four bytes, lowest first: 0x10, 0x27 is 0x2710, or 10000.
    fake_.answer = [](const Call&) { return Reply{0, -1, {0x10, 0x27, 0, 0}}; };
    EXPECT_EQ(GetCounter(1, 148, &value), 0);
    EXPECT_EQ(last().name, u"MAIT_CNT_LINE_FEED_I");
    EXPECT_EQ(value, 10000u);
    // The value held 10000 from the call before, so the 0 expected next shows that a refused call
    // clears it.
    EXPECT_EQ(GetCounter(1, 22, &value), -90);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(CloseMonPrinter(1), 0);

    ASSERT_EQ(open(2, &everyFeature()), 1);
    clear();
    fake_.answer = [](const Call&) { return Reply{}; };
    EXPECT_EQ(ControlFeature(1, 128, 0, 0), 0);
    // Built from a bare pointer, this stops at the first zero character and relies on the
    // terminator being among the bytes sent.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(last().in.data())), u"115200,9600,N");
}

TEST_F(Exports, TypeAndCapabilities) {
    ASSERT_EQ(open(1), 1);
    fake_.answer = [](const Call& c) {
        // Both type queries arrive as GetCmdResp and are told apart by length: the 5-byte one gets
        // 7, the 3-byte one 0x21. The type handed back is the 0x21 of the 3-byte query, which goes
        // out last.
        if (c.name == u"GetCmdResp")
            return Reply{0, -1, {c.in.size() == 5 ? std::uint8_t(7) : std::uint8_t(0x21)}};
        return Reply{0, -1, {'K', 'B', 'X', '5', '7', '6', 0}};
    };
    std::uint8_t type = 0, font = 0;
    EXPECT_EQ(GetType(1, &type, &font, nullptr, nullptr), 0);
    EXPECT_EQ(type, 0x21);
    EXPECT_EQ(font, 2);
    EXPECT_EQ(fake_.calls[fake_.calls.size() - 2].in, (Bytes{0x1C, 0x49, 0x00, 0x00, 0x05}));
    EXPECT_EQ(last().in, (Bytes{0x1D, 0x49, 0x82}));
    EXPECT_EQ(GetType(1, nullptr, &font, nullptr, nullptr), -90);

    char name[20];
    // In and out: the room in name on entry, the text length on return. MODEL_NAME answers 7 bytes
    // ending in a zero, which isn't counted, so 6 comes back.
    std::uint8_t size = sizeof name;
    EXPECT_EQ(GetPrnCapability(1, 0x43, &size, name), 0);
    EXPECT_EQ(last().name, u"MODEL_NAME");
    EXPECT_EQ(size, 6);
    EXPECT_EQ(std::string(name, size), "KBX576");
    // One less than the 14 characters of the text. The call fails with -260 and reports the size
    // needed. With exactly 14 it succeeds, so no room for a terminator is asked for.
    size = 13;
    EXPECT_EQ(GetPrnCapability(1, 0x45, &size, name), -260);
    EXPECT_EQ(size, 14);
    size = 14;
    EXPECT_EQ(GetPrnCapability(1, 0x45, &size, name), 0);
    EXPECT_EQ(std::string(name, 14), "KANJI JAPANESE");
    size = 9;
    EXPECT_EQ(GetPrnCapability(1, 0x44, &size, name), 0);
    EXPECT_EQ(size, 0);
    size = 9;
    // An unknown item is refused and the size is set to 0, so a caller that ignores the error
    // finds no text.
    EXPECT_EQ(GetPrnCapability(1, 0x99, &size, name), -90);
    EXPECT_EQ(size, 0);

    // Another printer's answer to the type query.
    fake_.answer = [](const Call&) { return Reply{0, -1, {3}}; };
    // The answer 3 isn't accepted as a type, and the export reports -1020 instead of passing it
    // on.
    EXPECT_EQ(GetType(1, &type, &font, nullptr, nullptr), -1020);
    // Nothing received for a text item.
    fake_.answer = [](const Call&) { return Reply{0, -1, {}}; };
    size = sizeof name;
    EXPECT_EQ(GetPrnCapability(1, 0x43, &size, name), 0);
    EXPECT_EQ(size, 0);
}

TEST_F(Exports, CommandFilesAndNamedCommands) {
    ASSERT_EQ(open(1), 1);
    EXPECT_EQ(SendDataFileW(1, u""), -220);
    EXPECT_EQ(SendDataFileW(1, u"cmds.txt"), 0);
    EXPECT_EQ(last().name, u"CMD_FILE_REGIST");
    // "cmds.txt" has 8 characters. The two forms count differently, 8 here and 9 for the narrow
    // one below, and both counts are fixed by this test.
    EXPECT_EQ(last().inLength, 8u) << "characters without the terminator";
    EXPECT_EQ(SendDataFileA(1, "cmds.txt"), 0);
    EXPECT_EQ(last().inLength, 9u) << "characters with the terminator";

    // Plays both steps of a named command: loading the name yields the command bytes, and the
    // later request yields the printer's reply.
    fake_.answer = [](const Call& c) {
        if (c.name == u"CMD_FILE_LOAD")
            return Reply{0, -1, {0x1D, 0x72, 0x01}};
        return Reply{0, -1, {0x42}};
    };
    std::uint8_t reply[4];
    std::uint32_t length = 1;
    EXPECT_EQ(DirectSendReadA(1, "PaperStatus", "asb", &length, reply, 0, 0), -90);
    clear();
    EXPECT_EQ(DirectSendReadA(1, "PaperStatus", "Other", &length, reply, 0, 0), 0);
    ASSERT_EQ(fake_.calls.size(), 2u);
    // The name goes out first, without a terminator. The three bytes that come back become the
    // body of the second request, which follows the same flag and time-out rules as DirectIOEx.
    EXPECT_EQ(fake_.calls[0].in, (Bytes{'P', 'a', 'p', 'e', 'r', 'S', 't', 'a', 't', 'u', 's'}));
    EXPECT_EQ(fake_.calls[1].name, u"DIRECT_IO_WAIT_NASB");
    EXPECT_EQ(fake_.calls[1].in, (Bytes{0x1D, 0x72, 0x01}));
    EXPECT_EQ(fake_.calls[1].timeout, 3000u);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(DirectSendReadW(1, u"PaperStatus", u"ASB", &length, reply, 0, 1), 0);
    EXPECT_EQ(last().name, u"DIRECT_IO_ASB");
}

} // namespace

namespace {

// A 24-bit bottom-up .bmp whose pixel (x, y) has the grey value of shade(x, y).
void writeBmp(const std::filesystem::path& path, int width, int height,
              const std::function<std::uint8_t(int, int)>& shade) {
    // Rows of a .bmp are padded to a multiple of 4 bytes: 37 pixels take 111 bytes and are stored
    // as 112.
    const int stride = (width * 3 + 3) / 4 * 4;
    // 54 is the 14-byte file header plus the 40-byte info header. Zero filling covers the row
    // padding and the header fields that are not set below.
    Bytes b(54 + std::size_t(stride) * std::size_t(height), 0);
    // Writes the low n bytes of v, lowest first, the order .bmp headers use.
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, std::uint32_t(b.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(width), 4);
    // A positive height means the rows are stored from the bottom up, which the pixel loop has to
    // follow.
    put(22, std::uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The top row, y = 0, goes last in the file. An image written the other way round
            // would still load, but upside down.
            const std::size_t at =
                54 + std::size_t(height - 1 - y) * std::size_t(stride) + std::size_t(x) * 3;
            b[at] = b[at + 1] = b[at + 2] = shade(x, y);
        }
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A set bit is a black dot. Padding bits are counted too, so the caller uses a width that fills
// whole bytes.
int blackDots(const Bytes& rows) {
    int n = 0;
    for (std::uint8_t b : rows)
        n += __builtin_popcount(b);
    return n;
}

} // namespace

TEST_F(Exports, LogoRegistrationStream) {
    ASSERT_EQ(open(1), 1);
    const auto logo = root_.path() / "logo.bmp";
    // Black left half, white right half.
    writeBmp(logo, 100, 50, [](int x, int) { return x < 50 ? 0 : 255; });
    EXPECT_EQ(KbxVqApi_RegisterLogoA(1, logo.c_str(), '0', '1', 0, 0), 0);
    const Bytes& sent = last().in;
    // The length field covers the 11 bytes from the first 0x30 to the 0x31, plus 50 rows of 13
    // bytes; 100 dots need 13 bytes. That is 661, or 0x0295, sent as 0x95, 0x02. The closing zero
    // of the stream isn't counted.
    const std::uint32_t p = 11 + 13 * 50;
    const Bytes head = {0x12,
                        0x3D,
                        0x01,
                        0x1D,
                        0x38,
                        0x4C,
                        std::uint8_t(p),
                        std::uint8_t(p >> 8),
                        0,
                        0,
                        0x30,
                        0x43,
                        0x30,
                        '0',
                        '1',
                        0x01,
                        0x64,
                        0x00,
                        0x32,
                        0x00,
                        0x31};
    ASSERT_EQ(sent.size(), 21u + 13 * 50 + 1);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 21), head);
    EXPECT_EQ(sent.back(), 0);
    EXPECT_EQ(last().timeout, 10000u) << "0 ms is the session's default";
    // Row 0: 50 black dots, then white; the 4 bits beyond the width are clear.
    const Bytes row0(sent.begin() + 21, sent.begin() + 34);
    // 50 dots are six full bytes (48 dots) and two more bits, 0xC0.
    EXPECT_EQ(row0, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0}));

    clear();
    // 58 is the code just after '9', the first one refused for the second key character.
    EXPECT_EQ(KbxVqApi_RegisterLogoA(1, logo.c_str(), '0', 58, 0, 0), -90);
    // The file exists, so the -90 is about its kind and not about a missing file, which gives
    // -220. A .bmp whose content can't be read gives -1020.
    writeFile(root_.path() / "logo.png", {1, 2, 3});
    EXPECT_EQ(KbxVqApi_RegisterLogoA(1, (root_.path() / "logo.png").c_str(), '0', '1', 0, 0), -90);
    EXPECT_EQ(KbxVqApi_RegisterLogoA(1, (root_.path() / "none.bmp").c_str(), '0', '1', 0, 0), -220);
    writeFile(root_.path() / "bad.bmp", {'B', 'M', 0, 0});
    EXPECT_EQ(KbxVqApi_RegisterLogoA(1, (root_.path() / "bad.bmp").c_str(), '0', '1', 0, 0), -1020);
    EXPECT_TRUE(fake_.calls.empty()) << "nothing is sent for a refused logo";
}

TEST_F(Exports, ImagesAreDiffusedOrThresholded) {
    const auto grey = root_.path() / "grey.bmp";
    writeBmp(grey, 64, 64, [](int, int) { return 128; });
    std::vector<BYTE> buffer;
    ImageDimensions d;
    // 64 dots are 8 bytes a row, so 64 rows return 512 bytes. The last argument chooses the
    // method: 0 diffuses, 1 applies the threshold.
    ASSERT_EQ(CreateDataBufFromImageFile(grey, buffer, d, 0, 0, 0), 8u * 64);
    const int diffused = blackDots(buffer);
    // Of 4096 dots, between 1638 and 2457 may be black. The range leaves the exact diffusion
    // pattern open.
    EXPECT_GT(diffused, 64 * 64 * 4 / 10) << "mid grey diffuses to about half black";
    EXPECT_LT(diffused, 64 * 64 * 6 / 10);
    ASSERT_EQ(CreateDataBufFromImageFile(grey, buffer, d, 0, 0, 1), 8u * 64);
    EXPECT_EQ(blackDots(buffer), 64 * 64)
        << "128 is black by the threshold: only what lies above it is white";
}

// 5000 rows are split into 4095 and 905. The heights stand in the last two header bytes, lowest
// first: 0xFF, 0x0F is 4095 and 0x89, 0x03 is 905. Every block repeats the full 11-byte header.
TEST_F(Exports, TallImagesPrintInBlocksOf4095Rows) {
    ASSERT_EQ(open(1), 1);
    const auto tall = root_.path() / "tall.bmp";
    writeBmp(tall, 64, 5000, [](int x, int) { return x < 3 ? 0 : 255; });
    EXPECT_EQ(KbxVqApi_PrintFileDataA(1, tall.c_str(), 0, 0), 0);
    const Bytes& s = last().in;
    // Block 1: 4095 rows, each compressed to a count byte and one group of seven dots ("1110000").
    ASSERT_GE(s.size(), 11u);
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 11),
              (Bytes{0x12, 0x3D, 0x01, 0x1D, 0x76, 0x30, 64, 8, 0, 0xFF, 0x0F}));
    // Each row takes two bytes: the count 1, then its group as 0x80 plus the seven dots, 0x80 +
    // 0x70 = 0xF0. The white groups after it are left out. The second block therefore starts at 11
    // + 8190 = 8201.
    const std::size_t second = 11 + 4095 * 2;
    ASSERT_EQ(s.size(), second + 11 + 905 * 2);
    EXPECT_EQ(Bytes(s.begin() + 11, s.begin() + 13), (Bytes{0x01, 0xF0}));
    EXPECT_EQ(Bytes(s.begin() + std::ptrdiff_t(second), s.begin() + std::ptrdiff_t(second) + 11),
              (Bytes{0x12, 0x3D, 0x01, 0x1D, 0x76, 0x30, 64, 8, 0, 0x89, 0x03}));
}

// The file name's ending decides the treatment, in either case of letters: text is wrapped in a
// head and a tail, markup gets a short prefix and a closing zero, .prn and .bin go out untouched,
// and other kinds are refused.
TEST_F(Exports, TextMarkupAndBinaryFiles) {
    ASSERT_EQ(open(1), 1);
    const auto dir = root_.path();
    const Bytes textHead = {0x1C, 0x43, 0x00, 0x1C, 0x2E, 0x1B, 0x74, 16, 0x1B, 0x52, 0};
    const Bytes textTail = {0, 0x1B, 0x4A, 0x00};
    // Wraps a body the way the export must. A byte order mark is not part of the body, and the
    // UTF-16 file is expected as single bytes.
    auto text = [&](const Bytes& body) {
        Bytes b = textHead;
        b.insert(b.end(), body.begin(), body.end());
        b.insert(b.end(), textTail.begin(), textTail.end());
        return b;
    };
    // The two-byte short.txt fails with -1030, while bom8.TXT also holds just two letters and
    // prints, because its mark counts towards the file's size. The minimum is for text: job.bin
    // prints with a single byte.
    struct Row {
        const char* name;
        Bytes content;
        int result;
        Bytes sent; // empty: nothing sent
    } rows[] = {
        {"a.txt", {'A', 'B', 'C'}, 0, text({'A', 'B', 'C'})},
        {"bom8.TXT", {0xEF, 0xBB, 0xBF, 'h', 'i'}, 0, text({'h', 'i'})},
        {"bom16.txt", {0xFF, 0xFE, 'O', 0, 'K', 0}, 0, text({'O', 'K'})},
        {"short.txt", {'A', 'B'}, -1030, {}},
        {"page.html", {'<', 'p', '>'}, 0, {0x1D, 0x7B, 0x30, '<', 'p', '>', 0}},
        {"page.htm", {'<', 'b', '>'}, 0, {0x1D, 0x7B, 0x30, '<', 'b', '>', 0}},
        {"job.prn", {0x1B, 0x40}, 0, {0x1B, 0x40}},
        {"job.bin", {0x00}, 0, {0x00}},
        {"empty.dat", {}, -1030, {}},
        {"notes.doc", {'x', 'y', 'z'}, -90, {}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        writeFile(dir / rows[i].name, rows[i].content);
        // Drops the calls of the previous row, so an empty list really means that this file sent
        // nothing.
        clear();
        EXPECT_EQ(KbxVqApi_PrintFileDataA(1, (dir / rows[i].name).c_str(), 0, 0), rows[i].result)
            << "row " << i;
        if (rows[i].sent.empty()) {
            EXPECT_TRUE(fake_.calls.empty()) << "row " << i;
        } else {
            ASSERT_EQ(fake_.calls.size(), 1u) << "row " << i;
            EXPECT_EQ(last().in, rows[i].sent) << "row " << i;
        }
    }
    EXPECT_EQ(KbxVqApi_PrintFileDataA(1, (dir / "missing.txt").c_str(), 0, 0), -220);
}

TEST_F(Exports, BarcodeSettingsAndTypeLimits) {
    ASSERT_EQ(open(2, FindModelDefinition(u"DNL KBX576VQ")), 1);
    const Bytes data = {'1', '2', '3', '4', '5'};
    // What GetBarcodeCommand makes of the setting the export fills in.
    BarcodeFontSetting s;
    s.type = 4;
    s.codabarStart = s.codabarStop = 0xFF;
    s.moduleWidth = 3;
    s.height = 162;
    s.hriPosition = 2;
    s.wideNarrowRatio = 0;
    s.direction = 0xFF;
    // The data goes to the builder as hex text, two characters a byte: '1' is 0x31, so "12345"
    // becomes "3132333435", 10 characters.
    s.hexInput = 1;
    std::vector<BYTE> expected;
    DWORD size = 0;
    ASSERT_TRUE(GetBarcodeCommand(&s, nullptr, u"3132333435", 10, &expected, &size));
    // The builder reports the used length separately, so the buffer is cut to it before comparing.
    expected.resize(size);
    EXPECT_EQ(KbxVqApi_PrintBarcode(1, 4, data.data(), 5, 0, 0, 2, 0, 0), 0);
    EXPECT_EQ(last().in, expected) << "width 3 and height 162 for zeros";
    clear();
    EXPECT_EQ(KbxVqApi_PrintBarcode(1, 15, data.data(), 5, 0, 0, 0, 0, 0), -90) << "above the model's types";
    EXPECT_EQ(KbxVqApi_PrintBarcode(1, 4, nullptr, 0, 0, 0, 0, 0, 0), -90);
    EXPECT_EQ(KbxVqApi_PrintBarcode(1, 2, "12", 2, 0, 0, 0, 0, 0), -1020) << "too short for EAN-13";
    EXPECT_EQ(KbxVqApi_Print2Dcode(1, 7, data.data(), 5, 0, 0, 0, 0, 0, 0, 0), -90);
    EXPECT_EQ(KbxVqApi_Print2Dcode(1, 2, data.data(), 5, 31, 0, 0, 0, 0, 0, 0), -90);
    // Covers all the refusals since the clear(), so it has to stand before the first call that
    // prints.
    EXPECT_TRUE(fake_.calls.empty());
    EXPECT_EQ(KbxVqApi_Print2Dcode(1, 0, data.data(), 5, 2, 4, 0, 0, 0, 1, 0), 0);
    EXPECT_FALSE(fake_.calls.empty()) << "a QR code";
    EXPECT_EQ(KbxVqApi_Print2Dcode(1, 2, data.data(), 5, 25, 0, 0, 0, 0, 0, 0), 0) << "Data Matrix 8 by 18";
}

// A round trip: an image is printed, the stream is decoded again, and the pixels must match. This
// catches errors in packing and compression that comparing a few header bytes would miss.
TEST_F(Exports, PrintedImagesDecodeToTheirPixels) {
    ASSERT_EQ(open(1), 1);
    struct Row {
        const char* what;
        int width, height;
        std::function<bool(int, int)> dark;
        // The block is compressed, mode 64, only where that saves bytes. The checkerboard and the
        // single dot gain nothing and have to go out as mode 0.
        int mode; // raster mode the block must use
    } rows[] = {
        {"frame and diagonal, compressible", 203, 97,
         [](int x, int y) { return x < 3 || y < 2 || x == y || x > 199; }, 64},
        {"fine checkerboard, no saving", 37, 11, [](int x, int y) { return (x + y) % 2 == 0; }, 0},
        {"one dot", 1, 1, [](int, int) { return true; }, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const auto file = root_.path() / "image.bmp";
        writeBmp(file, r.width, r.height, [&](int x, int y) { return r.dark(x, y) ? 0 : 255; });
        clear();
        ASSERT_EQ(KbxVqApi_PrintFileDataA(1, file.c_str(), 0, 1), 0) << r.what;
        const Bytes& s = last().in;
        ASSERT_GE(s.size(), 3u) << r.what;
        ASSERT_EQ(Bytes(s.begin(), s.begin() + 3), (Bytes{0x12, 0x3D, 0x01})) << r.what;
        // The three bytes checked above stand before the raster command and are cut off, so error
        // offsets count from after them.
        const kbxfixture::DecodedJob job = kbxfixture::decodeCurrentSeriesJob(Bytes(s.begin() + 3, s.end()));
        ASSERT_TRUE(job.ok()) << r.what << ": " << job.error << " at " << job.errorOffset;
        // All the test images are lower than 4095 rows, so each must fit in a single block.
        ASSERT_EQ(job.commands.size(), 1u) << r.what;
        EXPECT_EQ(job.commands[0].args[0], r.mode) << r.what;
        // Printed rows are whole bytes, so the expected width is rounded up: 203 becomes 208 and
        // 37 becomes 40. The added dots are never set, so a stray black dot past the image edge
        // counts as a difference.
        kbxfixture::Bitmap expected((r.width + 7) / 8 * 8, r.height);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                expected.set(x, y, r.dark(x, y));
        EXPECT_EQ(kbxfixture::firstDifference(expected, job.image), "") << r.what;
    }
}

// Loads the built library and looks its symbols up, which the other tests can't cover because they
// call the functions directly.
TEST(KbxVqApiLibrary, CarriesTheOrdinalsOfDirectInputLogosBarcodesAndFiles) {
    DWORD error = 0;
    // Kept loaded, as the frame's test keeps it (its start-up makes process-wide log objects).
    static const auto* loaded = new platform::Module(
        platform::Module::load(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqApi"), &error));
    ASSERT_TRUE(*loaded) << error;
    const struct {
        std::uint32_t ordinal;
        const char* name;
    } rows[] = {{31, "KbxVqApi_DirectInput"},    {160, "KbxVqApi_RegisterLogoA"},
                {161, "KbxVqApi_RegisterLogoW"}, {162, "KbxVqApi_PrintBarcode"},
                {163, "KbxVqApi_Print2Dcode"},   {164, "KbxVqApi_PrintFileDataA"},
                {165, "KbxVqApi_PrintFileDataW"}};
    for (const auto& r : rows) {
        EXPECT_NE(loaded->ordinalSymbol(r.ordinal), nullptr) << r.ordinal;
        // The ordinal and the name must lead to the same address; a mix-up in the export list
        // would otherwise send callers by ordinal to the wrong function.
        EXPECT_EQ(reinterpret_cast<void*>(loaded->ordinalSymbol(r.ordinal)), loaded->symbol(r.name))
            << r.name;
    }
    for (const char* name : {"OpenMonPrinterW", "CloseMonPrinter", "DirectIOEx", "SetStatusBackFunction",
                             "GetPrnCapability", "ControlFeature", "DirectSendReadW"})
        EXPECT_NE(loaded->symbol(name), nullptr) << name;
    // The tests above can call this function because they are linked with it. From the library it
    // must not be reachable.
    EXPECT_EQ(loaded->symbol("StatusBackFunctionMain"), nullptr) << "only the entry points leave the library";
}
