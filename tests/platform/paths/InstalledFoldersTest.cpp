#include "TempRoot.h"

#include "platform/paths/InstalledFolders.h"

#include <gtest/gtest.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Which folder a program finds its delivered data in, for each layout a tree can have.
TEST(InstalledFolders, DeliveredDataOfEachLayout) {
    struct Row {
        const char* name;
        bool installed; // <prefix>/share/kabrix (or wherever the install rules put it) exists
        bool built;     // bin/data beside the program exists
        bool expectInstalled;
    };
    const Row rows[] = {
        {"installed tree", true, false, true},
        {"build tree", false, true, false},
        {"installed tree with a stray data folder beside the programs", true, true, true},
        {"nothing delivered: the installed place is named", false, false, true},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        kbxtest::TempRoot root;
        const fs::path bin = root.path() / "prefix" / "bin";
        fs::create_directories(bin);
        const fs::path installed = installedDataFolder(bin);
        if (row.installed)
            fs::create_directories(installed);
        if (row.built)
            fs::create_directories(bin / "data");
        EXPECT_EQ(deliveredDataFolder(bin), row.expectInstalled ? installed : bin / "data")
            << "row " << i << ": " << row.name;
    }
}

// The running test program is in the build tree: its delivered data is the copy beside it.
TEST(InstalledFolders, RunningProgramInTheBuildTree) {
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(deliveredDataFolder(), kbxtest::builtBinFolder() / "data", ec))
        << deliveredDataFolder();
}

// In the build tree the modules loaded by name are beside the programs.
TEST(InstalledFolders, SuiteLibrariesInTheBuildTree) {
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(suiteLibraryFolder(), kbxtest::builtBinFolder(), ec)) << suiteLibraryFolder();
}

} // namespace
