// The driver store: a preinstall made twice keeps one copy, a package of another version of the model goes
// when the target version is installed, the maker's files for other products stay, and a package never
// stored is no failure to remove.

#include "DriverStore.h"
#include "SetupInfo.h"

#include "TempRoot.h"

#include "platform/win32/Win32Error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

fs::path package(const fs::path& folder, const std::string& model, const std::string& version) {
    fs::create_directories(folder / "amd64");
    std::ofstream(folder / "amd64" / "libKbxVqLm.so") << "monitor";
    const fs::path inf = folder / "kbxvq.inf";
    std::ofstream(inf) << "[Version]\nDriverVer=12/01/2026," << version
                       << "\n[Manufacturer]\nDNL=DNL\n[DNL]\n\"" << model << "\" = S\n";
    return inf;
}

std::size_t count(const fs::path& folder) {
    std::error_code ec;
    return std::size_t(std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()));
}

TEST(DriverStore, KeepsOnePackageOfTheTargetVersionAndLeavesOtherProductsAlone) {
    kbxtest::TempRoot root;
    const fs::path store = setup::DriverStoreFolder();
    const fs::path v1 = package(root.path() / "v1", "DNL KBX576VQ", "1.0.0.0");
    const fs::path v2 = package(root.path() / "v2", "DNL KBX576VQ", "2.0.0.0");
    const fs::path other = package(root.path() / "other", "DNL OTHER", "1.0.0.0");

    // Never stored: no path, and removing it succeeds.
    EXPECT_EQ(setup::GetDriverStoreInfPath(v1), fs::path());
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(setup::ClrDriverStore(v1), ERROR_SUCCESS);

    // Twice the same package: one stored copy (with its architecture folder), one system copy.
    ASSERT_EQ(setup::SetDriverStore(v1), ERROR_SUCCESS);
    ASSERT_EQ(setup::SetDriverStore(v1), ERROR_SUCCESS);
    ASSERT_EQ(setup::SetDriverStore(other), ERROR_SUCCESS);
    EXPECT_EQ(count(store), 2u);
    EXPECT_EQ(setup::OemInfFiles().size(), 2u);
    const fs::path stored = setup::GetDriverStoreInfPath(v1);
    ASSERT_FALSE(stored.empty());
    EXPECT_TRUE(fs::is_regular_file(stored.parent_path() / "amd64" / "libKbxVqLm.so"));
    // A system copy is refused as a package.
    EXPECT_EQ(setup::SetDriverStore(setup::OemInfFiles().front()), 1920u);

    // Installing version 2: version 1 of the model goes, the other product stays.
    auto target = setup::CreateInfInfo(v2, 0);
    ASSERT_TRUE(target);
    EXPECT_EQ(setup::DeleteNonTargetVersionDriverFromDriverStore(target.get()), fs::path());
    EXPECT_EQ(setup::GetDriverStoreInfPath(v1), fs::path());
    EXPECT_FALSE(setup::GetDriverStoreInfPath(other).empty());
    EXPECT_EQ(setup::OemInfFiles().size(), 1u);
    // Once version 2 is stored, it is the one kept.
    ASSERT_EQ(setup::SetDriverStore(v2), ERROR_SUCCESS);
    EXPECT_EQ(setup::DeleteNonTargetVersionDriverFromDriverStore(target.get()),
              setup::GetDriverStoreInfPath(v2));

    // The system copies of the model's files go; the other product's stays.
    EXPECT_TRUE(setup::DelOemlInfFiles({u"DNL KBX576VQ"}));
    EXPECT_EQ(setup::OemInfFiles().size(), 1u);
    EXPECT_EQ(setup::ClrDriverStore(v2), ERROR_SUCCESS);
    EXPECT_EQ(count(store), 1u);
}

} // namespace
