// The start and the end of the application object in a private root: language, profile, units, the first
// window, the failure exits.

#include "FrameTestSupport.h"

#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "TempRoot.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/FrameWindow.h"
#include "app/frame/LanguageLibrary.h"
#include "platform/registry/Registry.h"

#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Starts and ends the application object inside the test process and checks what each step leaves
// in the window, the settings and the profile. The tests that start it make a TempRoot first, and
// where the language matters a LocaleOverride sets KBX_LANG until its scope ends. InitInstance
// then picks the language library, unit and layout, and ExitInstance writes the profile back and
// drops the window. The same object can be started again afterwards, so state that must survive
// has to come from the profile.
class LocaleOverride {
public:
    // The last argument 1 makes setenv replace a value that is already there.
    explicit LocaleOverride(const char* locale) { ::setenv("KBX_LANG", locale, 1); }
    ~LocaleOverride() { ::unsetenv("KBX_LANG"); }
};

// Any failure to open counts as absent, not just a missing key.
bool keyExists(std::u16string_view sub) {
    platform::RegistryKey key;
    return platform::RegistryKey::open(platform::RegistryHive::CurrentUser, sub, key) == ERROR_SUCCESS;
}

// The unit code of the preference file (written at the settings manager's end): 0 not chosen yet.
void writeDisplayUnit(std::int32_t unit) {
    // Call this after the TempRoot exists and before InitInstance. Destroying the instance writes
    // the file and makes the start read the unit from there, not from an object still in memory.
    // The ASSERT leaves only this helper, not the calling test.
    AppSettingManager* settings = AppSettingManager::GetInstance();
    ASSERT_NE(settings, nullptr);
    settings->factorySettings.displayUnit = unit;
    AppSettingManager::DestroyInstance();
}

// The registry calls need this full path, while GetProfileInt takes names that begin at Workspace.
const std::u16string kWorkspace = u"Software\\DNL\\KabrixDidovav\\KbxApp\\Workspace";

} // namespace

TEST(Start, InTheChosenLanguage) {
    struct Row {
        const char* locale;
        const char16_t* firstMenu;
        int measureUnit; // with the unit not chosen yet: inches only for English (United States)
        std::uint32_t languageId;
        const char16_t* untitled;
    };
    // The de_CH row separates two choices: it falls back to the English library, 1033, yet gets
    // unit 0, not 1. The unit therefore follows the locale and cannot be taken from the language
    // id. The de_DE row shows that German itself has a library.
    static const Row rows[] = {
        {"en_US.UTF-8", u"&Label", 1, 1033, u"Untitled"},    {"zh_CN.UTF-8", u"标签(&L)", 0, 2052, u"无标题"},
        {"de_CH.UTF-8", u"&Label", 0, 1033, u"Untitled"},    {"ja_JP.UTF-8", u"ラベル(&L)", 0, 1041, u"無題"},
        {"de_DE.UTF-8", u"&Etikett", 0, 1031, u"Unbenannt"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // A fresh root for each row keeps the profile and preference file of one language from
        // deciding the next row's start.
        kbxtest::TempRoot root;
        LocaleOverride locale(rows[i].locale);
        writeDisplayUnit(0);
        CKBXApp& app = frametest::app();
        ASSERT_TRUE(app.InitInstance()) << "row " << i;
        ASSERT_NE(app.GetMainWnd(), nullptr) << "row " << i;
        const QList<QAction*> menus = app.GetMainWnd()->menuBar()->actions();
        ASSERT_FALSE(menus.isEmpty()) << "row " << i;
        EXPECT_EQ(menus.front()->text().toStdU16String(), rows[i].firstMenu) << "row " << i;
        EXPECT_EQ(app.MeasureUnit, rows[i].measureUnit) << "row " << i;
        EXPECT_EQ(app.Language.languageId(), rows[i].languageId) << "row " << i;
        EXPECT_EQ(app.AddModeCursors.size(), 8u) << "row " << i;
        for (const auto& cursor : app.AddModeCursors)
            EXPECT_TRUE(cursor.has_value()) << "row " << i;
        EXPECT_EQ(app.GetMainWnd()->windowTitle().toStdU16String(),
                  std::u16string(rows[i].untitled) + u" - Kabrix Didovav")
            << "row " << i;
        EXPECT_EQ(app.ExitInstance(), 0) << "row " << i;
        // Both the window and the settings instance must be gone here, or the next row would start
        // on leftovers.
        EXPECT_EQ(app.GetMainWnd(), nullptr);
        EXPECT_EQ(AppSettingManager::existingInstance(), nullptr) << "row " << i;
    }
}

TEST(Start, UnitChosenInThePreferencesHoldsInEveryLanguage) {
    for (const char* locale : {"en_US.UTF-8", "zh_CN.UTF-8"}) {
        kbxtest::TempRoot root;
        LocaleOverride language(locale);
        // The file and the application use different codes: a stored 2 becomes MeasureUnit 1. For
        // zh_CN an unchosen unit gives 0, so the 1 below can only come from the stored choice.
        writeDisplayUnit(2); // a user who chose inches
        CKBXApp& app = frametest::app();
        ASSERT_TRUE(app.InitInstance()) << locale;
        EXPECT_EQ(app.MeasureUnit, 1) << locale;
        app.ExitInstance();
    }
}

TEST(Start, FirstStartAndLanguageChangeOfTheProfile) {
    // One root serves all three starts, so each reads the profile that the previous one wrote.
    kbxtest::TempRoot root;
    CKBXApp& app = frametest::app();
    {
        LocaleOverride language("en_US.UTF-8");
        platform::RegistryKey key;
        // The planted key has a subkey, so the start must remove a whole branch and not just an
        // empty key.
        ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::CurrentUser,
                                                kWorkspace + u"\\MFCToolBar-33201\\Sub", key),
                  ERROR_SUCCESS);
        ASSERT_TRUE(app.InitInstance());
        // First start: the layout keys go, the language is written, the database pane starts hidden.
        EXPECT_FALSE(keyExists(kWorkspace + u"\\MFCToolBar-33201"));
        // The default 0 differs from the expected id, so a value that was never written fails the
        // check.
        EXPECT_EQ(GetProfileInt(u"Workspace\\Language", u"IsLangID", 0), 1033u);
        EXPECT_EQ(app.DatabasePaneShown, 0);
        EXPECT_EQ(app.RulerShown, 1);
        EXPECT_EQ(app.OutlineShown, 1);
        // Changed only in memory: ExitInstance has to write it, and the second start must read the
        // 0 back.
        app.RulerShown = 0;
        app.ExitInstance();
        EXPECT_EQ(GetProfileInt(u"Workspace\\Ruler", u"IsVisible", 1), 0u);
        EXPECT_EQ(GetProfileInt(u"Workspace\\BasePane-34103", u"IsFirst", 1), 0u);
    }
    platform::RegistryKey key;
    // Planted between two runs. The next start finds 1033 stored and chosen again, so the key
    // stays; the one after changes 1033 to 2052, and the key goes.
    ASSERT_EQ(
        platform::RegistryKey::create(platform::RegistryHive::CurrentUser, kWorkspace + u"\\Pane-33202", key),
        ERROR_SUCCESS);
    {
        LocaleOverride language("en_US.UTF-8");
        ASSERT_TRUE(app.InitInstance());
        EXPECT_TRUE(keyExists(kWorkspace + u"\\Pane-33202")) << "the same language keeps the layout";
        EXPECT_EQ(app.RulerShown, 0);
        app.ExitInstance();
    }
    {
        LocaleOverride language("zh_CN.UTF-8");
        ASSERT_TRUE(app.InitInstance());
        EXPECT_FALSE(keyExists(kWorkspace + u"\\Pane-33202")) << "a new language drops it";
        EXPECT_EQ(GetProfileInt(u"Workspace\\Language", u"IsLangID", 0), 2052u);
        app.ExitInstance();
    }
}

TEST(Start, WithoutTheLanguageLibraryTheErrorBoxInTheSystemLanguage) {
    kbxtest::TempRoot root;
    CKBXApp& app = frametest::app();
    const std::filesystem::path empty = root.path() / "nolibs";
    std::filesystem::create_directories(empty);
    // The folder exists but holds no library, so loading fails for every locale.
    app.setup().languageFolder = empty;
    // Chinese has its own text for this box; Korean shows the English one.
    for (const auto& [locale, text] :
         {std::pair{"zh_CN.UTF-8", u"找不到应用程序所需的文件。"},
          std::pair{"ko_KR.UTF-8", u"The files necessary for the application cannot be found."}}) {
        LocaleOverride language(locale);
        // Made anew in each pass, so the count of one box below belongs to this start alone.
        frametest::BoxScript boxes;
        EXPECT_FALSE(app.InitInstance()) << locale;
        ASSERT_EQ(boxes.shown.size(), 1u) << locale;
        EXPECT_EQ(boxes.shown[0].text.toStdU16String(), text) << locale;
        EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Kabrix Didovav"));
        EXPECT_EQ(boxes.shown[0].style, mb::ICONERROR);
        EXPECT_EQ(boxes.shown[0].owner, nullptr);
        EXPECT_EQ(app.GetMainWnd(), nullptr) << "no window";
        EXPECT_NE(app.ExitInstance(), 0);
        EXPECT_FALSE(keyExists(u"Software\\DNL\\KabrixDidovav\\KbxApp")) << "the profile is left alone";
    }
    // The application object outlives this test, while the empty folder goes with the root.
    app.setup().languageFolder.clear();
}

TEST(Start, TheCommandLineIsOnePathWithItsBlanks) {
    struct Row {
        QStringList arguments;
        const char16_t* path;
    };
    // Arguments are joined with one blank, so a path split at its blank becomes whole again;
    // surrounding quotes are dropped, and no arguments give an empty path.
    const Row rows[] = {
        {{}, u""},
        {{QStringLiteral("C:\\My"), QStringLiteral("Labels\\a.kx")}, u"C:\\My Labels\\a.kx"},
        {{QStringLiteral("\"C:\\My Labels\\a.kx\"")}, u"C:\\My Labels\\a.kx"},
        {{QStringLiteral("/home/u/labels/b.kx")}, u"/home/u/labels/b.kx"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(CKBXApp::joinCommandLine(rows[i].arguments), rows[i].path) << "row " << i;
}

TEST(Start, ClosingTheWindowWithinTheSplashTimeEndsTheLoop) {
    kbxtest::TempRoot root;
    CKBXApp& app = frametest::app();
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWnd());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->splash().isVisible());
    // A timer of 0 ms fires only once the event loop runs, so the close happens inside exec and
    // while the splash is still up.
    QTimer::singleShot(0, frame, [frame] { frame->close(); });
    // The loop ends by itself (a guard timer would end it after 5 s and fail the check below).
    bool guard = false;
    QTimer guardTimer;
    guardTimer.setSingleShot(true);
    QObject::connect(&guardTimer, &QTimer::timeout, [&guard] {
        guard = true;
        QCoreApplication::quit();
    });
    guardTimer.start(5000);
    app.exec();
    EXPECT_FALSE(guard);
    // Read before ExitInstance, which takes the main window away.
    EXPECT_FALSE(frame->splash().isVisible());
    EXPECT_EQ(app.ExitInstance(), 0);
}
