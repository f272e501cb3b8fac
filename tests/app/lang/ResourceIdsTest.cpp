// Every string id the application's code asks for has a text in every language library (English leaves
// only the hour word empty), and every picture the windows and dialogs show is in every library.

#include "UsedResourceIds.h"

#include "app/lang/LanguageLibrary.h"

#include <QImage>

#include <gtest/gtest.h>

#include "TempRoot.h"

namespace {

const char* const kLanguages[] = {"ENU", "JPN", "DEU", "FRA", "ITA", "NLD",
                                  "ESP", "PTG", "CNY", "PLK", "RUS"};

// Texts the application shows empty on purpose: the hour word of date-time objects (24-hour digits).
bool mayBeEmpty(int id) {
    return id == 10800;
}

// Pictures by id: the splash, the toolbar strips and object icons, the add cursors, the template strip and
// marker, the database pane's and record dialog's buttons, the position page's buttons.
std::vector<int> shownImages() {
    std::vector<int> ids = {549, 550, 551, 552, 553, 554, 158, 403, 600, 601, 602, 603, 604, 605, 607, 608};
    for (int id = 500; id <= 506; ++id)
        ids.push_back(id);
    for (int id = 590; id <= 599; ++id)
        ids.push_back(id);
    return ids;
}

TEST(ResourceIds, EveryUsedStringIsInEveryLanguageLibrary) {
    for (const char* language : kLanguages) {
        LanguageLibrary library;
        const auto path = kbxtest::builtBinFolder() / (std::string("libKbxApp") + language + ".so");
        ASSERT_EQ(library.load(path), DWORD(ERROR_SUCCESS)) << path;
        for (const UsedStringId& used : kUsedStringIds) {
            std::u16string text;
            EXPECT_TRUE(library.loadString(std::uint32_t(used.id), text))
                << language << ": string " << used.id << " (" << used.where << ")";
            if (!mayBeEmpty(used.id)) {
                EXPECT_FALSE(text.empty()) << language << ": string " << used.id << " (" << used.where << ")";
            }
        }
    }
}

TEST(ResourceIds, TheSerialNumberRefusalHasItsText) {
    LanguageLibrary english;
    ASSERT_EQ(english.load(kbxtest::builtBinFolder() / "libKbxAppENU.so"), DWORD(ERROR_SUCCESS));
    std::u16string text;
    ASSERT_TRUE(english.loadString(15537, text));
    EXPECT_NE(text.find(u"Serial numbering"), std::u16string::npos);
}

TEST(ResourceIds, EveryShownPictureIsInEveryLanguageLibrary) {
    for (const char* language : kLanguages) {
        LanguageLibrary library;
        const auto path = kbxtest::builtBinFolder() / (std::string("libKbxApp") + language + ".so");
        ASSERT_EQ(library.load(path), DWORD(ERROR_SUCCESS)) << path;
        for (const int id : shownImages()) {
            QImage image;
            EXPECT_TRUE(image.loadFromData(library.image(std::uint32_t(id)), "PNG"))
                << language << ": image " << id;
            EXPECT_FALSE(image.isNull()) << language << ": image " << id;
        }
    }
}

} // namespace
