// The driver's hex editor module hands its callers to the printer utility's editor.

#include "TempRoot.h"
#include "platform/module/Module.h"

#include <gtest/gtest.h>

namespace {

struct Param;
using Editor = int (*)(Param*);

TEST(KbxVqBinEdit, DlgHexEditorIsThePrinterUtilitysEditor) {
    const auto folder = kbxtest::builtBinFolder() / "driver" / "3";
    DWORD error = 0;
    const platform::Module forwarder =
        platform::Module::load(folder / platform::moduleFileName("KbxVqBinEdit"), &error);
    ASSERT_TRUE(forwarder) << error;
    const platform::Module utility =
        platform::Module::load(folder / platform::moduleFileName("KbxVqUtlPrn"), &error);
    ASSERT_TRUE(utility) << error;
    const auto forwarded = forwarder.function<Editor>("DlgHexEditor");
    const auto own = utility.function<Editor>("DlgHexEditor");
    ASSERT_NE(forwarded, nullptr);
    ASSERT_NE(own, nullptr);
    // A call without its block is refused by the utility's editor with its own code, and so by the forwarder.
    EXPECT_EQ(forwarded(nullptr), own(nullptr));
    EXPECT_EQ(own(nullptr), 103);
}

} // namespace
