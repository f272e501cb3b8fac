#include "platform/uuid/Uuid.h"
#include "platform/clock/Clock.h"
#include "platform/module/Module.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <set>

using namespace platform;

namespace {

TEST(Uuid, StoredFormAndTextRoundTrip) {
    const std::uint8_t stored[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                     0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    const GUID g = guidFromBytes(stored);
    EXPECT_EQ(g.Data1, 0x00112233u);
    EXPECT_EQ(g.Data2, 0x4455);
    EXPECT_EQ(g.Data3, 0x6677);
    EXPECT_EQ(guidToText(g), u"00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_EQ(guidToText(g, true, false), u"{00112233-4455-6677-8899-aabbccddeeff}");
    EXPECT_EQ(guidFromText(u"{00112233-4455-6677-8899-aabbccddeeff}"), g);
    auto bytes = guidToBytes(g);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), stored));
    for (const char16_t* bad :
         {u"", u"00112233-4455-6677-8899-AABBCCDDEEF", u"00112233x4455-6677-8899-AABBCCDDEEFF",
          u"0011223G-4455-6677-8899-AABBCCDDEEFF", u"{00112233-4455-6677-8899-AABBCCDDEEFF"})
        EXPECT_FALSE(guidFromText(bad)) << std::u16string(bad).size();
}

TEST(Uuid, CreatedIdentifiersAreRandomVersion4) {
    std::set<std::u16string> seen;
    for (int i = 0; i < 100; ++i) {
        GUID g = createGuid();
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] >> 6, 2);
        seen.insert(guidToText(g));
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Clock, ReplaceableForTests) {
    ManualClock fake;
    fake.tick = 42;
    setClock(&fake);
    EXPECT_EQ(tickCount64(), 42u);
    EXPECT_EQ(localTime().year, 2024);
    setClock(nullptr);
    const auto a = tickCount64();
    EXPECT_GE(tickCount64(), a);
    EXPECT_GE(localTime().year, 2024);
}

TEST(Module, LoadsByAbsolutePathOnly) {
    DWORD err = 0;
    EXPECT_FALSE(Module::load("libKbx6log.so", &err));
    EXPECT_EQ(err, ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(Module::load("/nonexistent/libX.so", &err));
    EXPECT_EQ(err, ERROR_MOD_NOT_FOUND);
    kbxtest::TempRoot root;
    kbxtest::writeFileBytes(root.path() / "libJunk.so", {'n', 'o', 't'});
    EXPECT_FALSE(Module::load(root.path() / "libJunk.so", &err));
    EXPECT_EQ(err, ERROR_BAD_EXE_FORMAT);
    Module m = Module::load(kbxtest::builtBinFolder() / moduleFileName("Kbx6log"), &err);
    ASSERT_TRUE(m) << err;
    EXPECT_NE(m.symbol("Reg_Check_Value"), nullptr);
    EXPECT_EQ(m.symbol("NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(moduleFolderOf(m.symbol("Reg_Check_Value")),
              std::filesystem::canonical(kbxtest::builtBinFolder()));
}

} // namespace
