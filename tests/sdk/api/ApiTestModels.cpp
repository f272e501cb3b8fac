/*
 * Stands in for the SDK library so that session tests run without a printer. SetUp installs a
 * table of fake entry points whose write and reply calls share the one FakeSdk from fake(): what a
 * session sends is recorded there, and replies are taken from its answers queue in order. A test
 * therefore scripts its answers before the call that consumes them and inspects the recorded bytes
 * afterwards. TearDown deletes the sessions and then takes the table away.
 */
#include "ApiTestModels.h"

#include <algorithm>
#include <cstdio>

namespace apitest {

namespace {

DWORD fakeOpen(const char16_t*, DWORD*) {
    return 0;
}
DWORD fakeClose(DWORD) {
    return 0;
}
DWORD fakeDevIoCtrl(DWORD, const char16_t* name, const void* in, DWORD inLength, DWORD* written, void*, DWORD,
                    DWORD*, DWORD) {
    FakeSdk& f = fake();
    std::lock_guard held(f.lock);
    // A named request is refused before anything is recorded, so wire and writes hold only unnamed
    // writes and exchange commands.
    if (name)
        return 50;
    const auto* b = static_cast<const unsigned char*>(in);
    f.wire.insert(f.wire.end(), b, b + inLength);
    f.writes.emplace_back(b, b + inLength);
    if (written)
        *written = f.writeResult == 0 ? inLength : 0;
    return f.writeResult;
}
DWORD fakeGetCmdRespEx(DWORD, const CmdRespSelector* selector, const void* cmd, DWORD cmdLength, void* answer,
                       DWORD answerSize, DWORD* count, DWORD) {
    FakeSdk& f = fake();
    std::lock_guard held(f.lock);
    const auto* b = static_cast<const unsigned char*>(cmd);
    if (cmdLength) {
        f.wire.insert(f.wire.end(), b, b + cmdLength);
        f.writes.emplace_back(b, b + cmdLength);
    }
    f.selectors.push_back(*selector);
    *count = 0;
    // With the script used up, the call has already recorded its command and selector, and then
    // fails with 1460.
    if (f.answers.empty())
        return 1460;
    ScriptedAnswer a = f.answers.front();
    f.answers.pop_front();
    // An answer longer than the buffer is cut: 10 scripted bytes into a 4-byte buffer give a count
    // of 4, and the other 6 are lost with the popped entry.
    const std::size_t n = std::min<std::size_t>(a.bytes.size(), answerSize);
    std::copy_n(a.bytes.begin(), n, static_cast<unsigned char*>(answer));
    *count = DWORD(n);
    return a.result;
}
DWORD fakeGetCmdResp(DWORD h, const CmdRespSelector* s, const void* c, DWORD cl, void* a, DWORD as,
                     DWORD* n) {
    return fakeGetCmdRespEx(h, s, c, cl, a, as, n, 3000);
}
DWORD fakeDevIoCtrlEx(DWORD h, const char16_t* name, const void* in, DWORD inLength, DWORD* written, DWORD,
                      void* out, DWORD outLength, DWORD* returned, DWORD timeout, DWORD) {
    return fakeDevIoCtrl(h, name, in, inLength, written, out, outLength, returned, timeout);
}

} // namespace

FakeSdk& fake() {
    static FakeSdk f;
    return f;
}

SyntheticModel::SyntheticModel(bool everyFeature) {
    const ModelDefinition* served = ModelList()[0].definition;
    option = *served->option;
    paper = *served->paper;
    option.featureFlags = everyFeature ? 0x3E : 0x04;
    paper.other2 = everyFeature ? 1 : 0;
    // The definition points at this object's own option and paper, so a copied SyntheticModel
    // would still refer to the records of its source.
    definition = {served->device, &option, &paper};
}

void ApiSessionTest::SetUp() {
    table.Open = fakeOpen;
    table.Close = fakeClose;
    table.DevIoCtrl = fakeDevIoCtrl;
    table.GetCmdRespEx = fakeGetCmdRespEx;
    table.GetCmdResp = fakeGetCmdResp;
    table.DevIoCtrlEx = fakeDevIoCtrlEx;
    SetSdkEntryPointsForTesting(&table);
    FakeSdk& f = fake();
    std::lock_guard held(f.lock);
    f.wire.clear();
    f.writes.clear();
    f.answers.clear();
    f.selectors.clear();
    f.writeResult = 0;
}

void ApiSessionTest::TearDown() {
    // Sessions go while the fakes are still installed, so any SDK call made during deletion
    // reaches them.
    for (DWORD h = kFirstHandle; h <= kLastHandle; ++h) {
        CSession* s = nullptr;
        if (ObjectFetch(h, &s) == 0)
            ObjectDelete(h, s);
    }
    SetSdkEntryPointsForTesting(nullptr);
}

void ApiSessionTest::open(DWORD handle, std::int32_t openType, const ModelDefinition* model) {
    // A failed ASSERT leaves only this helper; the calling test goes on unless it checks for the
    // failure.
    ASSERT_EQ(ObjectCreate(handle, openType, openType == 1 ? nullptr : u"VQ test printer", model), 0u);
}

std::string hex(const Bytes& b) {
    std::string s;
    char part[4];
    for (unsigned char c : b) {
        std::snprintf(part, sizeof part, "%02X ", c);
        s += part;
    }
    if (!s.empty())
        s.pop_back();
    return s;
}

Bytes frame(const Bytes& payload) {
    const auto n = std::uint32_t(payload.size());
    Bytes out;
    out.reserve(8 + payload.size());
    for (unsigned char c : {0x1F, 0x4C, 0x44, 0x31})
        out.push_back(c);
    // The length goes low byte first: 300 payload bytes give 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(n >> shift));
    for (unsigned char c : payload)
        out.push_back(c);
    return out;
}

} // namespace apitest
