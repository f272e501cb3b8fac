/*
 * Checks that string ids 500 to 502 give the page titles and that id 1 yields an empty string and
 * a null picture.
 */
#include "driver/oemui/OemUiResources.h"

#include <gtest/gtest.h>

TEST(OemUiResources, PageTitlesComeFromTheModulesOwnTable) {
    EXPECT_EQ(OemUiText(500), QStringLiteral("Document Settings"));
    EXPECT_EQ(OemUiText(501), QStringLiteral("Font"));
    EXPECT_EQ(OemUiText(502), QStringLiteral("Watermark"));
    EXPECT_TRUE(LoadOemUiString(1).empty());
    EXPECT_TRUE(LoadOemUiPicture(1).isNull());
}
