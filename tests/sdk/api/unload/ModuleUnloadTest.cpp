// The printer API library loaded and unloaded again and again, as an application that opens it for each
// job does: what its log objects took comes back each time. A process of its own, so that no other test
// keeps the library loaded.

#include "CommLib/Interface.h"
#include "TempRoot.h"
#include "platform/module/Module.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

TEST(KbxVqApiUnload, EachUnloadGivesBackTheLogObjects) {
    kbxtest::TempRoot root;
    const auto path = kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqApi");
    auto cycle = [&] {
        DWORD error = 0;
        platform::Module module = platform::Module::load(path, &error);
        ASSERT_TRUE(module) << error;
        // Naming the application's log folder builds the second log object; loading built the library's.
        using SetLogFolderName = int (*)(const char16_t*);
        const auto setFolder = module.function<SetLogFolderName>(40u);
        ASSERT_NE(setFolder, nullptr);
        EXPECT_NE(setFolder(u"UnloadTest"), 0);
    };
    // The first rounds also fill what the process keeps for good (the loader's and the libraries' caches).
    for (int i = 0; i < 3; ++i)
        cycle();
    constexpr int kRounds = 20;
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < kRounds; ++i)
        cycle();
    const std::size_t after = mallinfo2().uordblks;
    const std::size_t grown = after > before ? after - before : 0;
    EXPECT_LT(grown, kRounds * sizeof(CInterface) / 2)
        << "grew by " << grown << " bytes in " << kRounds << " rounds; two log objects are "
        << 2 * sizeof(CInterface) << " bytes";
}

} // namespace
