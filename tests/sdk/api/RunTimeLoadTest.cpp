// A program that loads the printer API library at run time and ends without unloading it exits cleanly: the
// library's teardown at exit must not reach state that the exit has already destroyed. Once with the SDK
// library bound (the service up), once without it, and once after an export ran.

#include "ApiOnService.h"

#include "TempRoot.h"

#include "platform/process/Process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string runLoader(const std::filesystem::path& folder, const std::vector<std::string>& extra,
                      DWORD& exitCode) {
    platform::ProcessStart how;
    how.program = kbxtest::builtBinFolder() / "kbxapi_loader";
    how.arguments = {(kbxtest::builtBinFolder() / "libKbxVqApi.so").string()};
    how.arguments.insert(how.arguments.end(), extra.begin(), extra.end());
    how.error = platform::StandardStream::toFile(folder / "loader.err");
    platform::Process p;
    if (platform::Process::start(how, p) != ERROR_SUCCESS)
        return "not started";
    if (p.wait(20000) != WAIT_OBJECT_0)
        return "still running";
    exitCode = p.exitCode();
    const auto err = kbxtest::readFileBytes(folder / "loader.err");
    return std::string(err.begin(), err.end());
}

TEST(RunTimeLoad, ExitWithTheLibraryStillLoaded) {
    ApiOnService env;
    ASSERT_EQ(env.failure(), "");
    const std::vector<std::vector<std::string>> runs = {{}, {"ports"}};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        DWORD code = 99;
        const std::string err = runLoader(env.root(), runs[i], code);
        EXPECT_EQ(code, 0u) << "run " << i << " (SDK bound): " << err;
    }
}

TEST(RunTimeLoad, ExitWithoutTheSdkLibrary) {
    kbxtest::TempRoot root;
    DWORD code = 99;
    const std::string err = runLoader(root.path(), {"ports"}, code);
    EXPECT_EQ(code, 0u) << err;
}

} // namespace
