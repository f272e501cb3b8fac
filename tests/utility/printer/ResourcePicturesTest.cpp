// The pictures the utility's windows load from its resource library with the TIFF loader: each one is
// delivered in the form that loader reads.

#include "utility/printer/UtlResources.h"

#include "utility/controls/CMyDibSection2.h"

#include "platform/module/Module.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

TEST(ResourcePictures, TheTiffPicturesOfTheWindowsLoad) {
    const platform::Module resources =
        platform::Module::load(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqRes2"));
    ASSERT_TRUE(resources.isLoaded());
    SetResourceModule(&resources);
    // The byte editor's corner, then the communication dialog's computer, cable and printer.
    const int ids[] = {740, 672, 673, 702};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        CMyDibSection2 picture;
        EXPECT_EQ(picture.Load_ResourceData(ids[i]), 0) << "row " << i << ": picture " << ids[i];
        EXPECT_TRUE(picture.HasBitmap()) << "row " << i;
    }
    SetResourceModule(nullptr);
}
