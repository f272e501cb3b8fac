/*
 * Checks that functions can be looked up in a loaded module by number, through a table the module
 * carries, as well as by name. The tests cover present and absent ordinals, a module without a
 * table, an empty Module, and two modules with tables side by side. Failed lookups are judged by
 * the null result and, in most cases, by the last error too.
 */
#include "platform/module/Module.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

using platform::Module;

namespace {

std::filesystem::path fixturePath(const char* name = "KbxTestDriverModule") {
    return kbxtest::builtBinFolder() / platform::moduleFileName(name);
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

    // Cleared first, so the error read below can come from no earlier call.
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

    // A Module that was never loaded reports a bad handle, which tells it apart from a loaded one
    // that lacks the ordinal.
    Module empty;
    EXPECT_EQ(empty.ordinalSymbol(1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ModuleOrdinals, TwoModulesWithTablesBindTheirOwnInOneProcess) {
    // The first as a program that links it would have it: in the global scope, where the second module's own
    // references look first.
    void* global = dlopen(fixturePath().c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(global, nullptr) << dlerror();
    Module other = Module::load(fixturePath("KbxTestOtherOrdinalModule"));
    // Loaded last, while its file is already in the process through the dlopen above, so both ways
    // of loading meet.
    Module driver = Module::load(fixturePath());
    ASSERT_TRUE(other.isLoaded());
    ASSERT_TRUE(driver.isLoaded());
    using Fn = int (*)(int);
    ASSERT_NE(other.function<Fn>(1u), nullptr);
    ASSERT_NE(driver.function<Fn>(1u), nullptr);
    // Ordinal 1 exists in both tables: the other module's gives 5 - 1 = 4, the driver's gives 7.
    // Equal results would mean that one module had bound the other's table.
    EXPECT_EQ(other.function<Fn>(1u)(5), 4);
    EXPECT_EQ(driver.function<Fn>(1u)(5), 7);
    EXPECT_EQ(other.ordinalSymbol(3), nullptr) << "the other module's table has no row 3";
    // Each table is the module's own: no data symbol of that name leaves either module.
    for (const Module* m : {&other, &driver}) {
        Dl_info info{};
        void* entry = nullptr;
        void* p = m->symbol(platform::kOrdinalTableSymbol);
        ASSERT_NE(p, nullptr) << m->path();
        // RTLD_DL_SYMENT makes dladdr1 hand back the ELF symbol entry itself, whose type tells a
        // function from a data object.
        ASSERT_NE(dladdr1(p, &info, &entry, RTLD_DL_SYMENT), 0);
        const auto* sym = static_cast<const ElfW(Sym)*>(entry);
        ASSERT_NE(sym, nullptr);
        EXPECT_EQ(ELF64_ST_TYPE(sym->st_info), STT_FUNC) << m->path();
    }
    dlclose(global);
}
