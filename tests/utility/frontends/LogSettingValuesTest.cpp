// The log setting program: how the stored values read and write back, and its dialog (offscreen) with the
// machine's registry of a private root and a file browser launcher that records what it was asked to open.

#include "LogSettingValues.h"
#include "CDnlPosLogDlg.h"
#include "CDnlPosUtlApp.h"
#include "FrontendMessageBox.h"
#include "FrontendTexts.h"

#include "CommLib/Log.h"
#include "LayoutCheck.h"
#include "TempRoot.h"
#include "platform/registry/Registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

void storeSettings(std::optional<DWORD> level, std::optional<DWORD> days) {
    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::LocalMachine, kLogSettingsKey, key),
              ERROR_SUCCESS);
    if (level) {
        ASSERT_EQ(key.setDword(u"LogLevelPos", *level), ERROR_SUCCESS);
    }
    if (days) {
        ASSERT_EQ(key.setDword(u"LogLifeDays", *days), ERROR_SUCCESS);
    }
}

std::optional<DWORD> stored(const char16_t* name) {
    platform::RegistryKey key;
    DWORD v = 0;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, kLogSettingsKey, key) !=
            ERROR_SUCCESS ||
        key.queryDword(name, v) != ERROR_SUCCESS)
        return std::nullopt;
    return v;
}

template <class W> W* control(QWidget* dialog, int id) {
    W* w = dialog->findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
}

struct Boxes {
    QStringList texts;
    Boxes() {
        setFrontendBoxHook([this](QWidget*, const QString& caption, const QString& text) {
            texts << caption + QStringLiteral(": ") + text;
        });
    }
    ~Boxes() { setFrontendBoxHook({}); }
};

} // namespace

TEST(LogSettingValues, LifeDaysShowAsTheNearestChoiceAbove) {
    // The Part's read-back rule and its worked examples (5 shows 10days, 20 shows 30days, 31 and 365 90days).
    const struct {
        DWORD days;
        int choice;
    } rows[] = {{0, 0},  {1, 0},  {2, 1},  {3, 1},  {4, 2},  {5, 2},
                {10, 2}, {11, 3}, {20, 3}, {30, 3}, {31, 4}, {365, 4}};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(lifeChoiceOfDays(rows[i].days), rows[i].choice)
            << "row " << i << ": " << rows[i].days << " days";
    const DWORD written[] = {1, 3, 10, 30, 90};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(lifeDaysOf(c), written[c]) << "choice " << c;
    EXPECT_EQ(lifeDaysOf(7), 1u) << "any other choice writes 1";
}

TEST(LogSettingValues, LevelBitsReadAndWriteBack) {
    // Rows: the stored value, and what applying the shown switches unchanged writes (the worked examples:
    // information adds both dump kinds, trace and V are never written).
    const struct {
        DWORD stored;
        bool enabled, error, warning, information, debug;
        DWORD written;
    } rows[] = {{0x80000012, false, true, false, true, false, 0x80003012},
                {0x112, true, true, false, true, false, 0x3012},
                {0x96, true, true, true, true, true, 0x3096},
                {0x400, true, false, false, false, false, 0x0},
                {0xFFFFFFFF, false, true, true, true, true, 0x80003096}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        LogSettingValues s;
        applyLogLevelPos(s, rows[i].stored);
        EXPECT_EQ(s.enabled, rows[i].enabled) << "row " << i;
        EXPECT_EQ(s.error, rows[i].error) << "row " << i;
        EXPECT_EQ(s.warning, rows[i].warning) << "row " << i;
        EXPECT_EQ(s.information, rows[i].information) << "row " << i;
        EXPECT_EQ(s.debug, rows[i].debug) << "row " << i;
        EXPECT_EQ(logLevelPosOf(s), rows[i].written) << "row " << i;
    }
}

TEST(LogSettingDialog, DefaultsWithoutTheKeyAndApplyCreatesIt) {
    kbxtest::TempRoot root;
    CDnlPosLogDlg dialog;
    EXPECT_TRUE(control<QRadioButton>(&dialog, 1119)->isChecked()) << "logging disabled by default";
    EXPECT_TRUE(control<QRadioButton>(&dialog, 1103)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(&dialog, 1106)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(&dialog, 1365)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(&dialog, 1116)->isChecked()) << "debug disabled by default";
    EXPECT_EQ(control<QComboBox>(&dialog, 1164)->currentText(), QStringLiteral("1days"));
    EXPECT_EQ(control<QLineEdit>(&dialog, 1356)->text().toStdString(), CDnlPosLogDlg::logRoot().string());
    auto* apply = control<QPushButton>(&dialog, 1171);
    EXPECT_FALSE(apply->isEnabled());
    for (int id : {1164, 1165, 1103, 1116, 1356, 1091})
        EXPECT_FALSE(control<QWidget>(&dialog, id)->isEnabled()) << id << " greyed while logging is off";

    control<QRadioButton>(&dialog, 1118)->click();
    EXPECT_TRUE(apply->isEnabled());
    for (int id : {1164, 1165, 1103, 1116, 1356, 1091})
        EXPECT_TRUE(control<QWidget>(&dialog, id)->isEnabled()) << id;
    control<QComboBox>(&dialog, 1164)->setCurrentIndex(3);
    apply->click();
    EXPECT_EQ(stored(u"LogLevelPos"), 0x3016u) << "the missing key is created by Apply";
    EXPECT_EQ(stored(u"LogLifeDays"), 30u);
    EXPECT_FALSE(apply->isEnabled());
}

// Each front end's window carries its own icon 128, so that the task bar tells them apart.
TEST(LogSettingDialog, EachFrontEndShowsItsOwnIcon) {
    kbxtest::TempRoot root;
    CDnlPosLogDlg log;
    CDnlPosUtlDlg utility(0);
    ASSERT_FALSE(log.windowIcon().isNull());
    ASSERT_FALSE(utility.windowIcon().isNull());
    EXPECT_NE(log.windowIcon().pixmap(32).toImage(), utility.windowIcon().pixmap(32).toImage());
}

// A registry that cannot take the key: Apply says that the key could not be made, and nothing is written.
TEST(LogSettingDialog, AKeyThatCannotBeMadeIsToldAsSuch) {
    kbxtest::TempRoot root;
    std::error_code ec;
    fs::remove_all(root.path() / "Registry", ec);
    std::ofstream(root.path() / "Registry") << "not a folder";
    Boxes boxes;
    CDnlPosLogDlg dialog;
    control<QRadioButton>(&dialog, 1118)->click();
    control<QPushButton>(&dialog, 1171)->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("Failed to update settings!!\r\nRegCreateKeyEx (e:")))
        << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("SOFTWARE\\DNL\\DavazedUvoviziRez LogLifeDays)")))
        << boxes.texts[0].toStdString();
    EXPECT_FALSE(control<QPushButton>(&dialog, 1171)->isEnabled())
        << "changed is cleared after a failure too";
}

TEST(LogSettingDialog, ChangedStaysSetAndDisabledLoggingStillWritesTheLevels) {
    kbxtest::TempRoot root;
    storeSettings(0x80000012, 5);
    CDnlPosLogDlg dialog;
    EXPECT_TRUE(control<QRadioButton>(&dialog, 1119)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(&dialog, 1103)->isChecked()) << "error enabled";
    EXPECT_TRUE(control<QRadioButton>(&dialog, 1107)->isChecked()) << "warning disabled";
    EXPECT_EQ(control<QComboBox>(&dialog, 1164)->currentText(), QStringLiteral("10days"));
    auto* apply = control<QPushButton>(&dialog, 1171);
    // A different life-day entry and back: Apply stays enabled; an undone radio edit too.
    auto* life = control<QComboBox>(&dialog, 1164);
    life->setCurrentIndex(0);
    life->setCurrentIndex(2);
    EXPECT_TRUE(apply->isEnabled());
    control<QRadioButton>(&dialog, 1118)->click();
    control<QRadioButton>(&dialog, 1119)->click();
    EXPECT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_EQ(stored(u"LogLevelPos"), 0x80003012u) << "bit 31 and the level bits, with 0x3000 added";
    EXPECT_EQ(stored(u"LogLifeDays"), 10u);
}

TEST(LogSettingDialog, EnterOnARadioEndsWithoutWritingAndEscapeIsIgnored) {
    kbxtest::TempRoot root;
    storeSettings(0x112, 3);
    CDnlPosLogDlg dialog;
    dialog.show();
    auto* on = control<QRadioButton>(&dialog, 1118);
    on->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "Esc does nothing";
    control<QRadioButton>(&dialog, 1116)->click(); // an edit that is never applied
    auto* debugOff = control<QRadioButton>(&dialog, 1116);
    debugOff->setFocus();
    QTest::keyClick(debugOff, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(stored(u"LogLevelPos"), 0x112u) << "nothing written";
}

TEST(LogSettingDialog, OpenHandsTheLogFolderToTheFileBrowser) {
    kbxtest::TempRoot root;
    storeSettings(0x12, 1);
    // A launcher of our own first in PATH: it records the folder and fails for a folder named "refuse".
    const fs::path bin = root.path() / "bin";
    fs::create_directories(bin);
    const fs::path record = root.path() / "opened.txt";
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\necho \"$1\" >> '" << record.string() << "'\n";
    }
    ::chmod((bin / "xdg-open").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    Boxes boxes;
    {
        CDnlPosLogDlg dialog;
        fs::create_directories(CDnlPosLogDlg::logRoot());
        control<QPushButton>(&dialog, 1091)->click();
        std::ifstream in(record);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, CDnlPosLogDlg::logRoot().string());
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
        // A folder that is gone, and then a launcher that fails: "Invalid path is specified."
        fs::remove_all(CDnlPosLogDlg::logRoot());
        control<QPushButton>(&dialog, 1091)->click();
        fs::create_directories(CDnlPosLogDlg::logRoot());
        {
            std::ofstream script(bin / "xdg-open");
            script << "#!/bin/sh\nexit 4\n";
        }
        control<QPushButton>(&dialog, 1091)->click();
    }
    ::setenv("PATH", oldPath.c_str(), 1);
    const QString expected =
        QStringLiteral("DNL Log Setting Utility for Windows: Invalid path is specified.");
    EXPECT_EQ(boxes.texts, QStringList({expected, expected}));
}

// The window in every language of the suite: none of its captions, labels or list items is English.
TEST(LogSettingDialog, EveryLanguageOfTheSuiteShowsItsOwnTexts) {
    kbxtest::TempRoot root;
    const auto shown = [] {
        CDnlPosLogDlg dialog;
        std::vector<QString> texts;
        for (const QWidget* w : dialog.findChildren<QWidget*>()) {
            if (const auto* b = qobject_cast<const QAbstractButton*>(w))
                texts.push_back(b->text());
            if (const auto* l = qobject_cast<const QLabel*>(w))
                texts.push_back(l->text());
            if (const auto* g = qobject_cast<const QGroupBox*>(w))
                texts.push_back(g->title());
        }
        for (int i = 0; i < control<QComboBox>(&dialog, 1164)->count(); ++i)
            texts.push_back(control<QComboBox>(&dialog, 1164)->itemText(i));
        return texts;
    };
    setFrontendLanguageId(1033);
    const std::vector<QString> englishTexts = shown();
    std::set<QString> english(englishTexts.begin(), englishTexts.end());
    english.erase(QString());
    ASSERT_GE(english.size(), 15u);
    std::size_t count = 0;
    const unsigned* languages = frontendLanguageIds(count);
    ASSERT_EQ(count, 11u);
    for (std::size_t i = 1; i < count; ++i) {
        setFrontendLanguageId(languages[i]);
        for (const QString& text : shown())
            EXPECT_FALSE(english.count(text))
                << "language " << languages[i] << ": \"" << text.toStdString() << "\"";
    }
    setFrontendLanguageId(0);
}

// The window in every language of the suite, at the default font and at 125 % (ctest runs it again under
// Qt's own scaling): every caption, label and choice whole.
TEST(LogSettingDialog, EveryLanguageShowsItsTextsWhole) {
    kbxtest::TempRoot root;
    const QFont standard = QApplication::font();
    std::size_t count = 0;
    const unsigned* languages = frontendLanguageIds(count);
    for (const int dpi : {96, 120}) {
        QFont font = standard;
        font.setPointSizeF(standard.pointSizeF() * dpi / 96);
        QApplication::setFont(font);
        for (std::size_t i = 0; i < count; ++i) {
            setFrontendLanguageId(languages[i]);
            CDnlPosLogDlg dialog;
            dialog.show();
            QApplication::processEvents();
            for (const std::string& line : kbxtest::cutTexts(&dialog))
                ADD_FAILURE() << dpi << " dpi, language " << languages[i] << ": " << line;
        }
    }
    QApplication::setFont(standard);
    setFrontendLanguageId(0);
}
