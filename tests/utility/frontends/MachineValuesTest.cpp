// Machine values written by a program that runs as the user: directly where the machine hive may be written
// (root, a root the user owns), else through the elevation program, and a clear refusal when there is none
// or it is refused; the hive is then unchanged.

#include "platform/registry/MachineValues.h"
#include "OtherUser.h"
#include "TempRoot.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(MachineValues, DirectWhereTheHiveIsWritable) {
    kbxtest::TempRoot root;
    ASSERT_TRUE(platform::canWriteMachineRegistry());
    ASSERT_EQ(platform::setMachineDword(u"SOFTWARE\\DNL\\KXC", u"Tech", 1), ERROR_SUCCESS);
    platform::RegistryKey key;
    DWORD v = 0;
    ASSERT_EQ(platform::RegistryKey::open(platform::RegistryHive::LocalMachine, u"SOFTWARE\\DNL\\KXC", key),
              ERROR_SUCCESS);
    ASSERT_EQ(key.queryDword(u"Tech", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
}

namespace {

// A machine value written by a user who cannot write the hive: the argument is the elevation program, a new
// line, and the search path to use ("" keeps the test's).
KBXTEST_OTHER_USER_TASK(writeAMachineValue) {
    if (platform::canWriteMachineRegistry())
        return 100;
    const std::size_t cut = argument.find('\n');
    if (const std::string path = argument.substr(cut + 1); !path.empty())
        ::setenv("PATH", path.c_str(), 1);
    platform::setMachineRegistryTools(argument.substr(0, cut), "/usr/bin/kbxreg-of-the-test");
    std::string why;
    const DWORD e = platform::setMachineDword(u"SOFTWARE\\DNL\\KXC", u"Tech", 0, &why);
    return e == ERROR_ACCESS_DENIED && !why.empty() ? 0 : 1;
}

} // namespace

TEST(MachineValues, AUserWithoutTheHiveGoesThroughTheElevationProgram) {
    const std::string unavailable = kbxtest::otherUserUnavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    kbxtest::TempRoot root;
    ASSERT_EQ(platform::setMachineDword(u"SOFTWARE\\DNL\\KXC", u"Tech", 7), ERROR_SUCCESS);
    ::chmod(root.path().c_str(), 0755);
    // An elevation program that refuses, and none at all.
    const fs::path refusing = root.path() / "refusing-pkexec";
    {
        std::ofstream script(refusing);
        script << "#!/bin/sh\nexit 126\n";
    }
    ::chmod(refusing.c_str(), 0755);
    struct Row {
        const char* what;
        fs::path elevator;
        const char* path;
    };
    const Row rows[] = {{"refused", refusing, nullptr}, {"no pkexec installed", {}, "/nonexistent"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const int rc = kbxtest::runAsOtherUser("writeAMachineValue",
                                               r.elevator.string() + "\n" + (r.path ? r.path : ""));
        EXPECT_EQ(rc, 0) << "row " << i << ": " << r.what;
    }
    platform::RegistryKey key;
    DWORD v = 0;
    ASSERT_EQ(platform::RegistryKey::open(platform::RegistryHive::LocalMachine, u"SOFTWARE\\DNL\\KXC", key),
              ERROR_SUCCESS);
    ASSERT_EQ(key.queryDword(u"Tech", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 7u) << "nothing written";
}
