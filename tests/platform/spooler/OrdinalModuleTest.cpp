#include "platform/module/Module.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

using platform::Module;

namespace {

std::filesystem::path fixturePath() {
    return kbxtest::builtBinFolder() / platform::moduleFileName("KbxTestDriverModule");
}

} // namespace

TEST(ModuleOrdinals, ExportsAreBoundThroughTheModulesOwnTable) {
    Module m = Module::load(fixturePath());
    ASSERT_TRUE(m.isLoaded()) << fixturePath();
    using Fn = int (*)(int);
    const auto one = m.function<Fn>(1u);
    const auto three = m.function<Fn>(3u);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(one(5), 7);
    EXPECT_EQ(three(5), 15);

    SetLastError(0);
    EXPECT_EQ(m.ordinalSymbol(2), nullptr) << "a gap in the table is no export";
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(m.ordinalSymbol(0), nullptr) << "ordinal 0 ends the table, it names nothing";
    EXPECT_NE(m.symbol("KbxFixtureByName"), nullptr) << "names still bind beside the table";
}

TEST(ModuleOrdinals, AModuleWithoutTableHasNoOrdinals) {
    Module m = Module::load(kbxtest::builtBinFolder() / platform::moduleFileName("kbxplat_win32"));
    ASSERT_TRUE(m.isLoaded());
    SetLastError(0);
    EXPECT_EQ(m.ordinalSymbol(1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    Module empty;
    EXPECT_EQ(empty.ordinalSymbol(1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
