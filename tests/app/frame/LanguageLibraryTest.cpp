// The language table from the locale, and the built language libraries: every id the code uses is in each.

#include "FrameTestSupport.h"

#include "Models/Common/win/KbxFileManager.h"
#include "TempRoot.h"
#include "app/frame/CAboutDlg.h"
#include "app/frame/CSplashWnd.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/render/CWinDateTimeLabelObject.h"
#include "app/render/CWinTextLabelObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Puts KBX_LANG back in its destructor, so an ASSERT that leaves the test early still restores the
// environment for the tests that run after it.
class LocaleOverride {
public:
    explicit LocaleOverride(const char* locale) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may stop being valid once the variable changes.
        if (const char* old = std::getenv("KBX_LANG"))
            previous_ = old;
        ::setenv("KBX_LANG", locale, 1);
    }
    ~LocaleOverride() {
        if (previous_.empty())
            ::unsetenv("KBX_LANG");
        else
            ::setenv("KBX_LANG", previous_.c_str(), 1);
    }

private:
    // Empty when KBX_LANG was unset or empty at construction; both cases end in unsetenv.
    std::string previous_;
};

} // namespace

// Follows the whole chain for each locale: KBX_LANG to index, index to table row, row to file
// name, and the file to a loaded library that yields a text.
TEST(LanguageLibrary, ChosenFromTheLocale) {
    struct Row {
        const char* locale;
        // Index 1 is English by choice; index 0 is the answer for a locale without a row of its
        // own. Both lead to language id 1033 and the ENU library, so the index alone tells them
        // apart.
        std::int32_t index;
        std::uint16_t languageId;
        const char* library;
    };
    // The region counts as well as the language: pt_PT gives index 8, id 2070 and the PTG library,
    // while pt_BR gives index 0, id 1033 and the ENU library.
    static const Row rows[] = {
        {"en_US.UTF-8", 1, 1033, "libKbxAppENU.so"}, {"zh_CN.UTF-8", 9, 2052, "libKbxAppCNY.so"},
        {"ja_JP.UTF-8", 2, 1041, "libKbxAppJPN.so"}, {"de_DE.UTF-8", 3, 1031, "libKbxAppDEU.so"},
        {"de_CH.UTF-8", 0, 1033, "libKbxAppENU.so"}, // a regional variant: English, and the English id
        {"fr_FR", 4, 1036, "libKbxAppFRA.so"},       {"fr_CA", 0, 1033, "libKbxAppENU.so"},
        {"it_IT", 5, 1040, "libKbxAppITA.so"},       {"nl_NL", 6, 1043, "libKbxAppNLD.so"},
        {"es_ES", 7, 3082, "libKbxAppESP.so"},       {"pt_PT", 8, 2070, "libKbxAppPTG.so"},
        {"pt_BR", 0, 1033, "libKbxAppENU.so"},       {"pl_PL", 10, 1045, "libKbxAppPLK.so"},
        {"ru_RU", 11, 1049, "libKbxAppRUS.so"},      {"zh_TW", 0, 1033, "libKbxAppENU.so"},
        {"C", 1, 1033, "libKbxAppENU.so"},           {"ko_KR", 0, 1033, "libKbxAppENU.so"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Must be in place before getSystemLanguageIndex is called. It ends with the loop body, so
        // one row's locale does not leak into the next.
        LocaleOverride locale(rows[i].locale);
        const LanguageRow& row = languageRowForIndex(getSystemLanguageIndex());
        EXPECT_EQ(row.index, rows[i].index) << "row " << i << " " << rows[i].locale;
        EXPECT_EQ(row.languageId, rows[i].languageId) << "row " << i;
        EXPECT_EQ(languageLibraryFileName(row), rows[i].library) << "row " << i;
        // A new object for each row, so a text found below comes from this row's library and not
        // from one loaded earlier.
        LanguageLibrary library;
        ASSERT_EQ(library.load(kbxtest::builtBinFolder() / languageLibraryFileName(row)), ERROR_SUCCESS)
            << "row " << i;
        std::u16string text;
        EXPECT_TRUE(library.loadString(kStringProductName, text)) << "row " << i;
    }
}

TEST(LanguageLibrary, EveryIdTheCodeUsesIsInEnglishAndChinese) {
    // Where each id is used: message boxes, the document template, menu 150 and its commands, the about box,
    // the drawing code's texts, the context menu's name, the database version text.
    static const std::uint32_t strings[] = {
        kStringProductName,
        kStringFileCannotOpen,
        kStringNoMoreFieldLinks,
        kStringNoMemory,
        150,
        0x10000 + 150,
        57600,
        57601,
        57664,
        57665,
        CAboutDlg::kCaption,
        CAboutDlg::kProduct,
        CAboutDlg::kVersion,
        CAboutDlg::kWebAddress,
        CAboutDlg::kNotice,
        CAboutDlg::kOk,
        static_cast<std::uint32_t>(CWinTextLabelObject::kBarcodeErrorString),
        static_cast<std::uint32_t>(CWinDateTimeLabelObject::kHourWordString),
        10400,
        10209};
    static const std::uint32_t images[] = {CSplashWnd::kSplashImage, 600, 601, 602, 603, 604, 605, 607, 608};
    // These two libraries are checked against the full id lists; the test above asks the libraries
    // of its rows for the product name alone.
    for (const char* name : {"libKbxAppENU.so", "libKbxAppCNY.so"}) {
        LanguageLibrary library;
        ASSERT_EQ(library.load(kbxtest::builtBinFolder() / name), ERROR_SUCCESS) << name;
        // Gaps are gathered into one text, so a single run names all missing ids of a library and
        // does not stop at the first.
        std::string missing;
        for (std::uint32_t id : strings) {
            std::u16string text;
            if (!library.loadString(id, text))
                missing += " string " + std::to_string(id);
        }
        for (std::uint32_t id : images)
            if (library.image(id).isEmpty())
                missing += " image " + std::to_string(id);
        EXPECT_EQ(missing, "") << name << " lacks";
    }
    LanguageLibrary chinese;
    ASSERT_EQ(chinese.load(kbxtest::builtBinFolder() / "libKbxAppCNY.so"), ERROR_SUCCESS);
    EXPECT_EQ(chinese.languageId(), 2052u);
    std::u16string edit;
    ASSERT_TRUE(chinese.loadString(10400, edit));
    EXPECT_EQ(edit, u"编辑");
    // The variable still holds the text of 10400 here, so the check after this one shows that a
    // failed lookup empties the output and does not leave the earlier text in it.
    EXPECT_FALSE(chinese.loadString(1, edit)) << "an id the library lacks";
    EXPECT_TRUE(edit.empty());
}

TEST(LanguageLibrary, MissingLibraryTextsOfTheProgramItself) {
    EXPECT_EQ(missingLibraryText(1033), u"The files necessary for the application cannot be found.");
    EXPECT_EQ(missingLibraryText(2052), u"找不到应用程序所需的文件。");
    EXPECT_EQ(missingLibraryText(4108), missingLibraryText(1033)) << "an id outside the table: English";
    LanguageLibrary library;
    // Any error code will do; what matters is that the failed load is reported and leaves the
    // object in the not loaded state.
    EXPECT_NE(library.load(kbxtest::builtBinFolder() / "libKbxAppXXX.so"), ERROR_SUCCESS);
    EXPECT_FALSE(library.isLoaded());
    EXPECT_NE(library.load("relative/libKbxAppENU.so"), ERROR_SUCCESS) << "only absolute paths load";
}
