// The file prompt: old-style filters and model path start folders become what the dialog takes, while an
// installed provider sees the caller's own text.

#include "app/frame/FileDialogs.h"
#include "platform/paths/KnownFolders.h"

#include <gtest/gtest.h>

#include <iterator>

TEST(FileDialogs, FiltersInTheDialogsForm) {
    struct Row {
        const char* given;
        const char* expected;
    };
    const Row rows[] = {
        {"Label type file (*.kxd)|*.kxd||", "Label type file (*.kxd)"},
        {"CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|", "CSV files (*.csv);;Text files (*.txt)"},
        {"Pictures|*.bmp;*.png||", "Pictures (*.bmp *.png)"},
        {"All files (*.*)|*.*||", "All files (*)"},
        {"Text (*.txt)|||", "Text (*)"},
        {"Labels (*.kx)", "Labels (*.kx)"},
        {"", ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(dialogFilterOf(QString::fromUtf8(rows[i].given)), QString::fromUtf8(rows[i].expected))
            << "row " << i;
}

TEST(FileDialogs, StartFoldersAsLinuxPaths) {
    const std::u16string desktop = platform::knownFolderWindowsPath(platform::KnownFolder::Desktop);
    ASSERT_FALSE(desktop.empty());
    const QString mapped = QString::fromStdString(platform::toNativePath(desktop).string());
    ASSERT_FALSE(mapped.isEmpty());
    EXPECT_EQ(dialogStartOf(desktop), mapped);
    EXPECT_FALSE(dialogStartOf(desktop + u"\\Label1.kx").contains(u'\\'));
    for (const std::u16string& kept :
         {std::u16string(u"/tmp/a b/Label1.kx"), std::u16string(u"Label1"), std::u16string()})
        EXPECT_EQ(dialogStartOf(kept), QString::fromStdU16String(kept));

    // An installed provider sees what the caller passed.
    std::u16string seenPath;
    QString seenFilter;
    setFilePromptProvider([&](QWidget*, std::u16string& path, bool, const QString& filter) {
        seenPath = path;
        seenFilter = filter;
        return false;
    });
    std::u16string path = desktop;
    EXPECT_FALSE(PromptForFile(nullptr, path, false, QStringLiteral("Text (*.txt)|*.txt||")));
    setFilePromptProvider({});
    EXPECT_EQ(seenPath, desktop);
    EXPECT_EQ(seenFilter, QStringLiteral("Text (*.txt)|*.txt||"));
}
