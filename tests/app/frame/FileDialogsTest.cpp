// The file prompt: old-style filters and model path start folders become what the dialog takes, while an
// installed provider sees the caller's own text.

#include "TempRoot.h"
#include "WhenModal.h"

#include "app/frame/FileDialogs.h"
#include "platform/paths/KnownFolders.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/time.h>

TEST(FileDialogs, FiltersInTheDialogsForm) {
    struct Row {
        const char* given;
        const char* expected;
    };
    // The third row shows the conversion: a description without patterns gets them added in
    // brackets, with spaces for semicolons. "*.*" becomes "*", because as a Qt pattern it would
    // match only names with a dot, and an empty pattern becomes "*" too. Text without a bar is
    // already in the dialog's form and passes unchanged.
    const Row rows[] = {
        {"Label type file (*.kxd)|*.kxd||", "Label type file (*.kxd)"},
        {"CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|", "CSV files (*.csv);;Text files (*.txt)"},
        {"Pictures|*.bmp;*.png||", "Pictures (*.bmp *.png)"},
        {"All files (*.*)|*.*||", "All files (*)"},
        {"Text (*.txt)|||", "Text (*)"},
        {"Labels (*.kx)", "Labels (*.kx)"},
        {"Workbook (*.xlsx, *.xls)|*.xlsx;*.xls|", "Workbook (*.xlsx *.xls)"},
        {"", ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(dialogFilterOf(QString::fromUtf8(rows[i].given)), QString::fromUtf8(rows[i].expected))
            << "row " << i;
}

TEST(FileDialogs, StartFoldersAsLinuxPaths) {
    // The folder comes in its Windows form, and the expected value is derived through
    // toNativePath(), so the test does not depend on where the desktop of this machine lies.
    const std::u16string desktop = platform::knownFolderWindowsPath(platform::KnownFolder::Desktop);
    ASSERT_FALSE(desktop.empty());
    const QString mapped = QString::fromStdString(platform::toNativePath(desktop).string());
    ASSERT_FALSE(mapped.isEmpty());
    EXPECT_EQ(dialogStartOf(desktop), mapped);
    EXPECT_FALSE(dialogStartOf(desktop + u"\\Label1.kx").contains(u'\\'));
    // A path that is already a Linux one, a bare name and an empty start must come back unchanged,
    // blanks included.
    for (const std::u16string& kept :
         {std::u16string(u"/tmp/a b/Label1.kx"), std::u16string(u"Label1"), std::u16string()})
        EXPECT_EQ(dialogStartOf(kept), QString::fromStdU16String(kept));

    // An installed provider sees what the caller passed.
    std::u16string seenPath;
    QString seenFilter;
    // The provider writes to locals by reference, so it has to be removed before the test returns.
    // Its false stands for a cancelled prompt and is what PromptForFile() hands back.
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

// The dialog as it opens: the filter once in its own words, and the date column with the day and the
// hours:minutes of the change, whole in its column (the C locale's short form carries seconds, which the
// narrow column kept while it cut the hours).
TEST(FileDialogs, TheDialogShowsTheFilterOnceAndTheTimeAsHoursAndMinutes) {
    kbxtest::TempRoot root;
    const std::filesystem::path file = root.path() / "Sendungen.txt";
    std::ofstream(file) << "x";
    // Minutes and seconds differ (07 and 09), so a ":09" in the shown text can only come from the
    // seconds.
    const QDateTime changed(QDate(2024, 3, 5), QTime(14, 7, 9));
    const timeval times[2] = {{time_t(changed.toSecsSinceEpoch()), 0},
                              {time_t(changed.toSecsSinceEpoch()), 0}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0);

    QStringList filters;
    QString shown;
    int columnWidth = 0, textWidth = 0;
    kbxtest::whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // Some other modal window is closed as well, or PromptForFile() would never return; the
        // empty filter list then fails the test.
        if (!dialog)
            return modal->close(), void();
        filters = dialog->nameFilters();
        dialog->setViewMode(QFileDialog::Detail);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        // The file model fills in the background, so the row is polled for: up to 400 rounds of at
        // most 10 ms of events, about four seconds, ending as soon as the date is found.
        for (int wait = 0; view && wait < 400 && shown.isEmpty(); ++wait) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            // Asked anew in each round, as the root index may change while the folder loads.
            // Column 0 is the name and column 3 the date of the change.
            const QModelIndex folder = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(folder); ++row)
                if (view->model()->index(row, 0, folder).data().toString() == QStringLiteral("Sendungen.txt"))
                    shown = view->model()->index(row, 3, folder).data().toString();
        }
        if (view) {
            columnWidth = view->header()->sectionSize(3);
            // Measured in the view's own font, so it can be compared with the width of the column
            // further down.
            textWidth = view->fontMetrics().horizontalAdvance(shown);
        }
        dialog->reject();
    });
    std::u16string path = QString::fromStdString(file.string()).toStdU16String();
    EXPECT_FALSE(PromptForFile(nullptr, path, false, QStringLiteral("Text files (*.txt)|*.txt||")));
    EXPECT_EQ(filters, QStringList{QStringLiteral("Text files (*.txt)")});
    const QLocale locale = QLocale::system();
    EXPECT_TRUE(shown.startsWith(locale.toString(changed.date(), QLocale::ShortFormat)))
        << shown.toStdString();
    // The system locale may use a 24 or a 12 hour clock, so both forms of the time are accepted.
    EXPECT_TRUE(shown.contains(QStringLiteral("14:07")) || shown.contains(QStringLiteral("2:07")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral(":09"))) << shown.toStdString();
    EXPECT_LE(textWidth, columnWidth) << shown.toStdString();
}
