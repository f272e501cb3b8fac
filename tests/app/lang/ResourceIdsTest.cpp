// Every string id the application's code asks for, given or computed, has a text in every language library
// (English leaves only the hour word empty), every command the menus and toolbars list has its text, and
// every picture the windows and dialogs show is in every library.

#include "UsedResourceIds.h"

#include "app/lang/LanguageLibrary.h"

#include <QImage>
#include <QString>
#include <QStringList>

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
// marker, the database pane's and record dialog's buttons, the position page's buttons; then the ones the
// code computes (the field badges).
std::vector<int> shownImages() {
    std::vector<int> ids = {549, 550, 551, 552, 553, 554, 158, 403, 600, 601, 602, 603, 604, 605, 607, 608};
    for (int id = 500; id <= 506; ++id)
        ids.push_back(id);
    for (int id = 590; id <= 599; ++id)
        ids.push_back(id);
    for (const UsedResourceId& used : kUsedImageIds)
        ids.push_back(used.id);
    return ids;
}

// The menu and toolbar resources the frame builds from: menus 150 to 153 and 160 to 162 as
// "popup:id,id,@menu;popup:...", toolbars 200 to 204 as "id,0,id".
constexpr std::uint32_t kMenuBase = 0x10000, kToolbarBase = 0x20000;
constexpr std::uint32_t kMenus[] = {150, 151, 152, 153, 160, 161, 162};
constexpr std::uint32_t kToolbars[] = {200, 201, 202, 203, 204};

std::vector<std::uint32_t> listedCommands(const LanguageLibrary& library) {
    std::vector<std::uint32_t> commands;
    auto take = [&](std::uint32_t id, bool menu) {
        std::u16string text;
        library.loadString(id, text);
        for (const QString& popup : QString::fromStdU16String(text).split(u';', Qt::SkipEmptyParts)) {
            const QString items = menu ? popup.section(u':', 1) : popup;
            for (const QString& item : items.split(u',', Qt::SkipEmptyParts))
                if (const std::uint32_t command = item.trimmed().toUInt(); command != 0)
                    commands.push_back(command);
        }
    };
    for (const std::uint32_t menu : kMenus)
        take(kMenuBase + menu, true);
    for (const std::uint32_t toolbar : kToolbars)
        take(kToolbarBase + toolbar, false);
    return commands;
}

TEST(ResourceIds, EveryUsedStringIsInEveryLanguageLibrary) {
    for (const char* language : kLanguages) {
        LanguageLibrary library;
        const auto path = kbxtest::builtBinFolder() / (std::string("libKbxApp") + language + ".so");
        ASSERT_EQ(library.load(path), DWORD(ERROR_SUCCESS)) << path;
        for (const UsedResourceId& used : kUsedStringIds) {
            std::u16string text;
            EXPECT_TRUE(library.loadString(std::uint32_t(used.id), text))
                << language << ": string " << used.id << " (" << used.where << ")";
            if (!mayBeEmpty(used.id)) {
                EXPECT_FALSE(text.empty()) << language << ": string " << used.id << " (" << used.where << ")";
            }
        }
    }
}

// A computed id the scan cannot resolve would escape the check above: the scan's run table must name it.
TEST(ResourceIds, EveryComputedIdIsInARunOfTheScan) {
    for (const char* const* site = kUnlistedComputedIds; *site; ++site)
        ADD_FAILURE() << *site << ": an id computed here is in no run of scan_resource_ids.py";
}

TEST(ResourceIds, EveryListedCommandHasItsTextInEveryLanguageLibrary) {
    LanguageLibrary english;
    ASSERT_EQ(english.load(kbxtest::builtBinFolder() / "libKbxAppENU.so"), DWORD(ERROR_SUCCESS));
    const std::vector<std::uint32_t> commands = listedCommands(english);
    ASSERT_GT(commands.size(), 40u) << "the menus and toolbars list their commands";
    for (const char* language : kLanguages) {
        LanguageLibrary library;
        ASSERT_EQ(library.load(kbxtest::builtBinFolder() / (std::string("libKbxApp") + language + ".so")),
                  DWORD(ERROR_SUCCESS));
        EXPECT_EQ(listedCommands(library), commands) << language << ": the same commands in the same places";
        for (const std::uint32_t command : commands) {
            std::u16string text;
            EXPECT_TRUE(library.loadString(command, text) && !text.empty())
                << language << ": command " << command;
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

// Two questions keep their lines in every language: the database question of a label's save puts the
// question, then a blank line, then what Yes and No do and that files are overwritten, each on a line of its
// own; the barcode error question of a print run puts its question on the line after the finding (the
// Chinese text as the print run has always said it).
TEST(ResourceIds, TheQuestionsKeepTheirLinesInEveryLanguage) {
    for (const char* language : kLanguages) {
        LanguageLibrary library;
        ASSERT_EQ(library.load(kbxtest::builtBinFolder() / (std::string("libKbxApp") + language + ".so")),
                  DWORD(ERROR_SUCCESS));
        auto lines = [&](std::uint32_t id) {
            std::u16string text;
            library.loadString(id, text);
            return QString::fromStdU16String(text).split(u'\n');
        };
        auto asks = [](const QString& line) { return line.endsWith(u'?') || line.endsWith(u'\uFF1F'); };
        const QStringList link = lines(10269);
        ASSERT_EQ(link.size(), 5) << language << ": " << link.join(u'|').toStdString();
        EXPECT_TRUE(asks(link[0])) << language << ": the first line is the question";
        EXPECT_TRUE(link[1].isEmpty()) << language;
        for (int i = 2; i < 5; ++i)
            EXPECT_FALSE(link[i].isEmpty() || asks(link[i])) << language << ": line " << i;
        const QStringList barcode = lines(40461);
        ASSERT_EQ(barcode.size(), 2) << language << ": " << barcode.join(u'|').toStdString();
        EXPECT_FALSE(asks(barcode[0])) << language;
        EXPECT_TRUE(asks(barcode[1])) << language;
        if (std::string(language) == "CNY") {
            EXPECT_EQ(barcode.join(u'\n'),
                      QString::fromUtf16(u"\u68C0\u6D4B\u5230\u6761\u5F62\u7801\u6570\u636E\u9519\u8BEF"
                                         u"\u56E0\u800C\u65E0\u6CD5\u6253\u5370\u3002\n"
                                         u"\u6253\u5370\u4E0B\u4E00\u6807\u7B7E\uFF1F"));
        }
    }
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
