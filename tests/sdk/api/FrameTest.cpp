// The frame every export stands on: the result code table, the session table's limits and lifetime, the
// plain write's judgement, the model lookup and the library's ordinal table.

#include "ApiErrorCode.h"
#include "ApiModels.h"
#include "SdkEntryPoints.h"
#include "Session.h"

#include "TempRoot.h"

#include "CommLib/System/SysInfo.h"

#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

TEST(ConvertErrorCode, MapsWin32CodesAsTheTableSays) {
    struct Row {
        DWORD win32;
        ApiErrorCode api;
    };
    // Several Win32 codes share one result, so the mapping cannot be turned round: 3012 and 1200
    // both give -30, and 1626, 5 and 0xFFFFFFFF all give -80.
    const Row rows[] = {
        {0, 0},        {3012, -30},   {1200, -30},       {6, -60},     {1460, -70},   {170, -70},
        {87, -90},     {1804, -90},   {50, -100},        {1167, -110}, {1801, -120},  {1282, -140},
        {4, -190},     {183, -210},   {2, -220},         {1902, -220}, {122, -260},   {14, -280},
        {2402, -310},  {1722, -350},  {1114, -420},      {1235, -430}, {212, -1000},  {158, -1010},
        {13, -1020},   {24, -1020},   {30, -1030},       {232, -1030}, {29, -1040},   {1223, -1050},
        {3009, -1060}, {1796, -1070}, {1906, -1080},     {10, -1090},  {1803, -1100}, {3000, -1110},
        {1626, -80},   {5, -80},      {0xFFFFFFFF, -80},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(ConvertErrorCode(rows[i].win32), rows[i].api)
            << "row " << i << " (" << rows[i].win32 << ")";
}

// The session table is shared by the whole process, so a session left open by one test would be
// seen by the next. TearDown therefore empties every slot and checks that the live count is back
// at 0.
class SessionTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (DWORD h = kFirstHandle; h <= kLastHandle; ++h) {
            CSession* s = nullptr;
            // ObjectFetch does not raise the use count, so the delete that follows has only real
            // locks to wait for. A test that leaves a session locked would hang here.
            if (ObjectFetch(h, &s) == 0)
                ObjectDelete(h, s);
        }
        EXPECT_EQ(LiveSessionCount(), 0);
    }
};

TEST_F(SessionTableTest, HandlesOutsideOneToEightAndEmptySlotsAre6) {
    CSession* s = nullptr;
    // Valid handles are 1 to 8, so 0 and 9 are the nearest values on either side.
    for (DWORD h : {0u, 9u, 100u}) {
        EXPECT_EQ(ObjectLock(h, &s), ERROR_INVALID_HANDLE) << h;
        EXPECT_EQ(ObjectFetch(h, &s), ERROR_INVALID_HANDLE) << h;
    }
    EXPECT_EQ(ObjectCreate(9, 1, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(ObjectDelete(9, nullptr), ERROR_INVALID_HANDLE);
    // All slots are still empty in this pass, so a handle inside the range gives the same code as
    // one outside it. The next loop opens each slot and shows that the same handles then lock.
    for (DWORD h = kFirstHandle; h <= kLastHandle; ++h)
        EXPECT_EQ(ObjectLock(h, &s), ERROR_INVALID_HANDLE) << "handle " << h << " is not open";
    for (DWORD h = kFirstHandle; h <= kLastHandle; ++h) {
        ASSERT_EQ(ObjectCreate(h, 1, nullptr, nullptr), 0u) << h;
        ASSERT_EQ(ObjectLock(h, &s), 0u) << h;
        EXPECT_EQ(s->handle, h);
        // Each lock is given back at once, since TearDown's delete waits for the use count to
        // reach 0.
        ObjectUnlock(s);
    }
    EXPECT_EQ(LiveSessionCount(), 8);
}

TEST_F(SessionTableTest, PrinterNamesOfOpenTypesTwoToFourAreChecked) {
    // A name may have at most 259 characters: 260 are refused, and the first 259 of the same text
    // are accepted and kept in full.
    const std::u16string longName(260, u'p');
    EXPECT_EQ(ObjectCreate(1, 2, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ObjectCreate(1, 3, longName.c_str(), nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ObjectCreate(1, 4, longName.substr(0, 259).c_str(), nullptr), 0u);
    CSession* s = nullptr;
    ASSERT_EQ(ObjectFetch(1, &s), 0u);
    EXPECT_EQ(s->printerName.size(), 259u);
    // Open type 1 carries no printer name.
    EXPECT_EQ(ObjectCreate(2, 1, nullptr, nullptr), 0u);
}

TEST_F(SessionTableTest, UnlockNeverTakesTheCountBelowZero) {
    ASSERT_EQ(ObjectCreate(3, 1, nullptr, nullptr), 0u);
    CSession* s = nullptr;
    // Fetching leaves the count at 0, so the unlock below is one too many. If it went to -1, a
    // later lock would only bring it back to 0 and a delete would no longer wait for that lock.
    ASSERT_EQ(ObjectFetch(3, &s), 0u);
    EXPECT_EQ(ObjectUnlock(s), 0u);
    EXPECT_EQ(ObjectUnlock(nullptr), 0u);
    // Still destroyable at once: the count stayed 0.
    EXPECT_EQ(ObjectDelete(3, s), 0u);
    EXPECT_EQ(ObjectFetch(3, &s), ERROR_INVALID_HANDLE);
    // The pointer is stale by now and is passed only as a value. The call has to be refused from
    // the state of the slot, without reading through the pointer.
    EXPECT_EQ(ObjectDelete(3, s), ERROR_INVALID_HANDLE) << "a session already ended is not touched again";
}

// The main thread plays an export that holds the session while a second thread tries to end it.
// The delete has to block until the unlock and then finish by itself.
TEST_F(SessionTableTest, DeleteWaitsUntilTheExportUnlocked) {
    ASSERT_EQ(ObjectCreate(4, 1, nullptr, nullptr), 0u);
    CSession* s = nullptr;
    ASSERT_EQ(ObjectLock(4, &s), 0u);
    std::atomic<bool> deleted{false};
    std::thread closer([&] {
        CSession* f = nullptr;
        ObjectFetch(4, &f);
        EXPECT_EQ(ObjectDelete(4, f), 0u);
        deleted = true;
    });
    // The pause gives the other thread time to reach the delete. If it has not run by then, the
    // check below passes without proving anything, but a slow machine cannot make it fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(deleted.load()) << "the session went while an export held it";
    // Reading through the pointer is allowed here because the lock is still held; after the unlock
    // the session may be gone at any moment.
    EXPECT_EQ(s->handle, 4u);
    // The unlock has to come before the join, or both threads would wait for each other.
    ObjectUnlock(s);
    closer.join();
    EXPECT_TRUE(deleted.load());
    EXPECT_EQ(LiveSessionCount(), 0);
}

// Creating on an occupied slot replaces the session instead of failing, and the replacement waits
// for the old session's lock just as a delete does.
TEST_F(SessionTableTest, ANewSessionFreesTheOldOneOfItsSlotFirst) {
    ASSERT_EQ(ObjectCreate(5, 1, nullptr, nullptr), 0u);
    CSession* old = nullptr;
    ASSERT_EQ(ObjectLock(5, &old), 0u);
    std::atomic<bool> created{false};
    std::thread opener([&] {
        EXPECT_EQ(ObjectCreate(5, 1, nullptr, nullptr), 0u);
        created = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(created.load()) << "the slot was taken while an export held the old session";
    ObjectUnlock(old);
    opener.join();
    // One live session means that the old one was destroyed; had it only been pushed out of its
    // slot, the count would be 2.
    EXPECT_EQ(LiveSessionCount(), 1) << "the old session was not freed";
    CSession* now = nullptr;
    ASSERT_EQ(ObjectFetch(5, &now), 0u);
    EXPECT_EQ(now->handle, 5u);
}

TEST(SessionText, CodeTableAndCharacterSetFollowTheAnsiPage) {
    // Built directly and not through ObjectCreate, so the session table and its live count are not
    // involved.
    CSession s(1, 1, nullptr);
    // The test environment's language is not Japanese.
    EXPECT_EQ(s.textCodeTable, 16);
    EXPECT_EQ(s.textCharSet, 0);
    EXPECT_EQ(s.displayCodeTable, 16);
}

// A table in place of the SDK library whose plain write reports what the test asks.
DWORD g_result = 0;
// g_result and g_written go from the test to the fake write, while g_timeout comes back from it
// with the wait the session asked for.
DWORD g_written = 0;
DWORD g_timeout = 0;

// Ignores the data and its length, so a row can report any written count whatever was passed in.
// It also checks that the session gives no printer name.
DWORD fakeDevIoCtrl(DWORD, const char16_t* name, const void*, DWORD, DWORD* written, void*, DWORD, DWORD*,
                    DWORD timeoutMs) {
    EXPECT_EQ(name, nullptr);
    g_timeout = timeoutMs;
    *written = g_written;
    return g_result;
}

TEST(WriteData, AShortWriteIsATimeout) {
    SdkEntryPoints table;
    table.DevIoCtrl = fakeDevIoCtrl;
    SetSdkEntryPointsForTesting(&table);
    CSession s(2, 1, nullptr);
    // Each row writes 10 bytes. With fewer written, results 0, 170 and 1460 all become 1460, while
    // 31 is passed on unchanged. With all 10 written the result stays as it is, so 170 remains
    // 170.
    const struct {
        DWORD result, written, expected;
    } rows[] = {{0, 10, 0}, {0, 9, 1460}, {170, 3, 1460}, {1460, 0, 1460}, {31, 0, 31}, {170, 10, 170}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        g_result = rows[i].result;
        g_written = rows[i].written;
        EXPECT_EQ(s.WriteData("0123456789", 10, 0), rows[i].expected) << "row " << i;
    }
    // The timeout seen here is that of the last row, whose call passed 0.
    EXPECT_EQ(g_timeout, 10000u) << "0 ms is the session's default";
    s.WriteData("x", 1, 2500);
    EXPECT_EQ(g_timeout, 2500u);
    // The table is a local variable, so it has to be taken out before the test returns; later
    // calls would otherwise go through a dangling pointer.
    SetSdkEntryPointsForTesting(nullptr);
}

TEST(GetDevDataEx, FindsTheModelOfThePrintersDriver) {
    kbxtest::TempRoot root;
    platform::PrinterInfo ours, other;
    ours.printerName = u"Receipt";
    // Written in lower case on purpose: the lookup has to find the model listed as DNL KBX576VQ
    // without regard to case.
    ours.driverName = u"dnl kbx576vq";
    ours.portName = u"USB001";
    other.printerName = u"Office";
    other.driverName = u"Generic Text";
    other.portName = u"LPT1:";
    ASSERT_EQ(platform::spoolerBackend().setPrinter(ours), 0u);
    ASSERT_EQ(platform::spoolerBackend().setPrinter(other), 0u);
    const ModelDefinition* model = nullptr;
    EXPECT_EQ(GetDevDataEx(u"Receipt", &model), 0u);
    EXPECT_EQ(model, FindModelDefinition(u"DNL KBX576VQ"));
    // A printer that exists but whose driver has no model gives 3012, which exports report as -30.
    // A printer that does not exist gives a different code, checked below.
    EXPECT_EQ(GetDevDataEx(u"Office", &model), 3012u);
    EXPECT_EQ(ConvertErrorCode(GetDevDataEx(u"Office", &model)), -30);
    EXPECT_EQ(GetDevDataEx(u"", &model), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetDevDataEx(u"Receipt", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetDevDataEx(u"Missing", &model), ERROR_INVALID_PRINTER_NAME);

    // An injected list serves its own model.
    static const ModelListEntry injected[] = {{u"Generic Text", FindModelDefinition(u"DNL KBX576VQ"), 0}};
    // The injected list replaces the built-in one and does not extend it: Office now has a model,
    // and Receipt, found before, no longer does.
    SetModelListForTesting(injected);
    EXPECT_EQ(GetDevDataEx(u"Office", &model), 0u);
    EXPECT_EQ(GetDevDataEx(u"Receipt", &model), 3012u);
    SetModelListForTesting({});
}

TEST(KbxVqApiLibrary, CarriesItsOrdinalTable) {
    DWORD error = 0;
    // Kept loaded for the rest of the run: the library's start-up makes process-wide log objects that live
    // until the process ends, which unloading it would leave unreachable.
    static const auto* loaded = new platform::Module(
        platform::Module::load(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqApi"), &error));
    const platform::Module& m = *loaded;
    ASSERT_TRUE(m) << error;
    for (std::uint32_t ordinal : {40u, 41u, 42u, 43u, 44u, 45u, 50u, 51u, 139u})
        EXPECT_NE(m.ordinalSymbol(ordinal), nullptr) << ordinal;
    EXPECT_EQ(m.ordinalSymbol(1), nullptr);
    // Nothing but the entry points leaves the library.
    EXPECT_EQ(m.symbol("ConvertErrorCode"), nullptr);
    EXPECT_NE(m.symbol("KbxVqApi_SetLogSettings"), nullptr);
    EXPECT_NE(m.symbol("DispSelectTemplate"), nullptr);
    EXPECT_EQ(m.symbol("DispGetMacroContent"), nullptr) << "reached by its ordinal only";
}

} // namespace

namespace binding {

std::filesystem::path driverSubfolder() {
    return platform::toNativePath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
}

TEST(SdkBinding, TheSdkLibraryIsBoundByOrdinalFromTheDriverFolder) {
    kbxtest::TempRoot root;
    // The folder found by an earlier test may be cached and a library may still be bound; both
    // have to go, or this root would not be looked at.
    ResetDriverFolderCache();
    UnbindSdkLibrary();
    // Nothing installed in the root's driver folder: the suite's own driver folder has the library.
    EXPECT_EQ(BindSdkLibrary(), 0u);
    EXPECT_NE(Sdk(), nullptr);
    UnbindSdkLibrary();
    EXPECT_EQ(Sdk(), nullptr);
    // A library without the six ordinals installed there is refused and not kept; the suite's copy does not
    // stand in for an installed one.
    std::filesystem::create_directories(driverSubfolder());
    // (a language library: a shared library without them, and without start-up work of its own)
    std::filesystem::copy_file(kbxtest::builtBinFolder() / platform::moduleFileName("KbxAppENU"),
                               driverSubfolder() / platform::moduleFileName("KbxVqSdk"));
    EXPECT_EQ(BindSdkLibrary(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(Sdk(), nullptr);
    // Overwriting is needed because the wrong library already stands under this name. The bind
    // then succeeds without a cache reset, so the earlier refusal was not remembered.
    std::filesystem::copy_file(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqSdk"),
                               driverSubfolder() / platform::moduleFileName("KbxVqSdk"),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(BindSdkLibrary(), 0u);
    ASSERT_NE(Sdk(), nullptr);
    EXPECT_TRUE(Sdk()->complete());
    // Unbound while the root still exists, since the loaded file lies inside it. The cache is
    // reset last so that no later test is sent to this root's folder.
    UnbindSdkLibrary();
    EXPECT_EQ(Sdk(), nullptr);
    ResetDriverFolderCache();
}

} // namespace binding
