/*
 * Gives dialog tests a fixture that replaces two process-wide objects, the message box provider
 * and the database manager, around each test. A box raised by a dialog reaches the scripted
 * provider, which records it in the fixture and replies from the fixture's queue of answers. A
 * test therefore fills the queue before the click that raises the box and reads the record
 * afterwards.
 */
#pragma once
// Scripted message boxes, the test's root with a fresh database manager, and finding controls by id.

#include "Models/core/Database/KbxDatabaseManager.h"
#include "TempRoot.h"
#include "app/frame/MessageBoxes.h"
#include "platform/paths/KnownFolders.h"

#include <QAbstractButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dlgtest {

inline std::u16string win(const std::filesystem::path& nativePath) {
    const std::u16string text = platform::toWindowsPath(nativePath);
    EXPECT_FALSE(text.empty()) << nativePath;
    return text;
}
inline void writeText(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}
inline std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ShownBox {
    QString text;
    std::uint32_t style = 0;
};

class ScriptedBoxes : public MessageBoxProvider {
public:
    // Both containers are held by reference and must outlive the provider; the fixture owns them
    // and takes the provider out in TearDown.
    ScriptedBoxes(std::vector<ShownBox>& s, std::deque<int>& a) : shown(s), answers(a) {}
    int show(QWidget*, const QString& text, const QString&, std::uint32_t style) override {
        shown.push_back({text, style});
        // An unscripted box is still recorded and gets OK: with one answer queued, the second box
        // returns IDOK.
        if (answers.empty())
            return mb::IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<ShownBox>& shown;
    std::deque<int>& answers;
};

// Each test: its own root, a fresh database manager, boxes scripted.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        DatabaseManager::destroyInstance();
        setMessageBoxProvider(std::make_unique<ScriptedBoxes>(shown, answers));
    }
    void TearDown() override {
        setMessageBoxProvider(nullptr);
        DatabaseManager::destroyInstance();
    }
    DatabaseManager& manager() { return *DatabaseManager::GetInstance(); }

    kbxtest::TempRoot root;
    std::vector<ShownBox> shown;
    std::deque<int> answers;
};

template <class W = QWidget> W* control(QWidget* dialog, int id) {
    // The id is matched as an object name, so 1001 finds a descendant named "1001". A miss fails
    // the test but still returns null, which callers have to check.
    W* found = dialog->findChild<W*>(QString::number(id));
    EXPECT_NE(found, nullptr) << "control " << id;
    return found;
}

inline void click(QWidget* dialog, int id) {
    QAbstractButton* button = control<QAbstractButton>(dialog, id);
    ASSERT_TRUE(button);
    // Qt ignores click() on a disabled button, so without this check the test would go on as if
    // the click had worked. The assertion leaves this helper only, not the calling test.
    ASSERT_TRUE(button->isEnabled()) << "control " << id << " is disabled";
    button->click();
}

inline bool enabled(QWidget* dialog, int id) {
    QWidget* w = control(dialog, id);
    return w && w->isEnabled();
}

} // namespace dlgtest
