// The ControlA values of a user and printer: their key, the rows as the values store them, and a save that
// replaces the set in one write, so that a failed save keeps the old set.

#include "FontPageFixture.h"

#include "DebugLog.h"

#include "driver/oemui/CDlgQRMControlA.h"
#include "driver/oemui/ControlAStore.h"

#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"

#include <QPushButton>
#include <QTableWidget>

#include <filesystem>
#include <string>

using namespace fonttest;

namespace {

std::vector<platform::RegistryValue> valuesOf(const std::u16string& path) {
    platform::RegistryKey key;
    std::vector<platform::RegistryValue> out;
    if (platform::RegistryKey::open(platform::RegistryHive::CurrentUser, path, key) == ERROR_SUCCESS)
        key.enumValues(out);
    return out;
}

std::vector<BYTE> valueOf(const std::u16string& path, const char16_t* name) {
    for (const auto& v : valuesOf(path))
        if (v.name == name)
            return {v.data.begin(), v.data.end()};
    return {};
}

int hexEditorCalls = 0;
std::vector<BYTE> editorResult;
int editorAnswer = 0;
int fakeEditor(HexEditorBlock* block) {
    ++hexEditorCalls;
    if (editorAnswer == 0) {
        std::copy(editorResult.begin(), editorResult.end(), block->buffer);
        block->length = std::int32_t(editorResult.size());
    }
    return editorAnswer;
}

} // namespace

class ControlAStoreTest : public FontPageTest {};

TEST_F(ControlAStoreTest, KeyNamesDriverAndUtilityGuid) {
    addPrinter();
    EXPECT_EQ(ControlAStore::KeyPath(&printer),
              std::u16string(u"Software\\DNL\\DNL KBX576VQ\\") + kGuid + u"\\ControlA");
    EXPECT_EQ(ControlAStore::ValueName(0x20), u"F20");
    EXPECT_EQ(ControlAStore::ValueName(0x7F), u"F7F");

    const std::vector<std::uint8_t> planted = {'a', 0, '\\', 0, 'b', 0, 0, 0};
    ASSERT_EQ(platform::setPrinterData(printer, u"UtilityGUID", 1, planted), ERROR_SUCCESS);
    EXPECT_TRUE(ControlAStore::KeyPath(&printer).empty()) << "a GUID with a separator reaches no other key";
    EXPECT_TRUE(ControlAStore::KeyPath(nullptr).empty());
}

TEST_F(ControlAStoreTest, SaveReplacesTheSetAndAFailedSaveKeepsIt) {
    addPrinter();
    const std::u16string path = ControlAStore::KeyPath(&printer);
    ControlAStore::Update rows;
    rows[0x41 - 0x20] = std::vector<BYTE>{0x1D, 0x56, 0x00};
    rows[0x42 - 0x20] = std::vector<BYTE>(300, 0x0A);
    rows[0x20 - 0x20] = std::vector<BYTE>{};
    ASSERT_EQ(ControlAStore::Save(path, rows), ERROR_SUCCESS);
    EXPECT_EQ(valueOf(path, u"F41"), (std::vector<BYTE>{0x1D, 0x56, 0x00}));
    EXPECT_EQ(valueOf(path, u"F42").size(), 256u) << "a command is cut to 256 bytes";
    EXPECT_EQ(valuesOf(path).size(), 2u) << "an empty command is no value";

    ControlAStore::Commands loaded;
    ASSERT_EQ(ControlAStore::Load(path, loaded), ERROR_SUCCESS);
    EXPECT_EQ(loaded[0x41 - 0x20], (std::vector<BYTE>{0x1D, 0x56, 0x00}));
    EXPECT_TRUE(loaded[0].empty());

    // The hive's writers' lock cannot be taken: every write fails, reads go on.
    const auto lock = platform::knownFolderPath(platform::KnownFolder::Registry) / "HKCU.hive.lock";
    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    ControlAStore::Update next;
    for (auto& r : next)
        r = std::vector<BYTE>{};
    next[0x43 - 0x20] = std::vector<BYTE>{0x1B, 0x40};
    EXPECT_NE(ControlAStore::Save(path, next), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(valueOf(path, u"F41"), (std::vector<BYTE>{0x1D, 0x56, 0x00})) << "the old set stays whole";
    EXPECT_EQ(valuesOf(path).size(), 2u);
    std::filesystem::remove(lock);
    ASSERT_EQ(ControlAStore::Save(path, next), ERROR_SUCCESS);
    EXPECT_EQ(valuesOf(path).size(), 1u);
    EXPECT_EQ(valueOf(path, u"F43"), (std::vector<BYTE>{0x1B, 0x40}));
}

TEST_F(ControlAStoreTest, OversizedValueIsKeptUntilItsRowIsEdited) {
    addPrinter();
    const std::u16string path = ControlAStore::KeyPath(&printer);
    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::CurrentUser, path, key), ERROR_SUCCESS);
    const std::vector<BYTE> big(400, 0x20);
    ASSERT_EQ(key.setValue(u"F30", platform::REG_BINARY, big.data(), big.size()), ERROR_SUCCESS);
    ControlAStore::Commands loaded;
    std::array<bool, ControlAStore::kCodeCount> oversized{};
    ControlAStore::Load(path, loaded, &oversized);
    EXPECT_TRUE(loaded[0x10].empty());
    EXPECT_TRUE(oversized[0x10]);
    ControlAStore::Update rows;
    ASSERT_EQ(ControlAStore::Save(path, rows), ERROR_SUCCESS);
    EXPECT_EQ(valueOf(path, u"F30").size(), 400u) << "a row without an update keeps its stored value";
}

// The ControlA sub-dialog on the Font page: its list, buttons, the hex editor and the write on apply.
TEST_F(ControlAStoreTest, SubDialogEditsDeletesAndWritesOnApply) {
    addPrinter();
    SetHexEditorForTesting(fakeEditor);
    ASSERT_TRUE(openPage(kDlgFont));
    showItem(59);
    auto* list = control<QTableWidget>(1089);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowCount(), 96);
    EXPECT_EQ(list->item(0x7F - 0x20, 0)->text(), "[]");
    EXPECT_EQ(list->item(0x7F - 0x20, 1)->text(), "7F");
    EXPECT_EQ(list->item(0x41 - 0x20, 0)->text(), "A");
    auto* print = control<QPushButton>(1083);
    auto* edit = control<QPushButton>(1245);
    auto* del = control<QPushButton>(1247);
    EXPECT_FALSE(print->isEnabled()) << "a new printer has no commands";
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(del->isEnabled());

    list->selectRow(0x41 - 0x20);
    editorResult = {0x1D, 0x56, 0x00};
    editorAnswer = 10;
    edit->click();
    EXPECT_EQ(list->item(0x41 - 0x20, 2)->text(), "") << "Cancel in the editor changes nothing";
    EXPECT_EQ(sheet.changed, 0);
    editorAnswer = 0;
    edit->click();
    EXPECT_EQ(list->item(0x41 - 0x20, 2)->text(), "1D 56 00 ");
    EXPECT_EQ(sheet.changed, 1);
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(del->isEnabled());
    const std::u16string path = ControlAStore::KeyPath(&printer);
    EXPECT_TRUE(valuesOf(path).empty()) << "nothing is written before the page applies";
    page_->OnApply();
    EXPECT_EQ(valueOf(path, u"F41"), (std::vector<BYTE>{0x1D, 0x56, 0x00}));

    del->click();
    page_->OnApply();
    EXPECT_TRUE(valuesOf(path).empty());

    editorResult.assign(256, 0x41);
    edit->click();
    const QString shown = list->item(0x41 - 0x20, 2)->text();
    EXPECT_EQ(shown.size(), 259) << "255 characters and \" ...\"";
    EXPECT_TRUE(shown.endsWith(" ..."));
    page_->OnApply();
    EXPECT_EQ(valueOf(path, u"F41").size(), 256u);
    SetHexEditorForTesting(nullptr);
}

// The editor's library is unloaded however the editor ends, and the log says so after its result.
TEST_F(ControlAStoreTest, TheEditorsLibraryIsUnloadedAfterCancelToo) {
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    addPrinter();
    SetHexEditorForTesting(fakeEditor);
    ASSERT_TRUE(openPage(kDlgFont));
    showItem(59);
    control<QTableWidget>(1089)->selectRow(0x41 - 0x20);
    for (const int answer : {10, 0}) {
        editorAnswer = answer;
        editorResult = {0x1B, 0x40};
        log.taken();
        control<QPushButton>(1245)->click();
        const std::string written = log.taken();
        const std::size_t shutdown = written.find(
            "Shutdown an application.[app:KbxVqBinEdit.dll, err:" + std::to_string(answer) + "]");
        ASSERT_NE(shutdown, std::string::npos) << written;
        EXPECT_NE(written.find("Unload the module.[mod:KbxVqBinEdit.dll]", shutdown), std::string::npos)
            << "answer " << answer << ":\n"
            << written;
    }
    SetHexEditorForTesting(nullptr);
    editorAnswer = 0;
}

// Print sends the selected command as one RAW document and says so in the printer's lines.
TEST_F(ControlAStoreTest, PrintLogsTheJobAndTheBytesItSends) {
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    addPrinter();
    ControlAStore::Update rows;
    rows[0x41 - 0x20] = std::vector<BYTE>{0x1B, 0x40};
    ASSERT_EQ(ControlAStore::Save(ControlAStore::KeyPath(&printer), rows), ERROR_SUCCESS);
    ASSERT_TRUE(openPage(kDlgFont));
    showItem(59);
    control<QTableWidget>(1089)->selectRow(0x41 - 0x20);
    log.taken();
    control<QPushButton>(1083)->click();
    const std::string written = log.taken();
    const std::size_t job = written.find("[Font Test] Execute JOB printing.[job:ControlA Font Test Print]");
    ASSERT_NE(job, std::string::npos) << written;
    EXPECT_NE(written.find("[Font Test] Send data.[size:2]", job), std::string::npos) << written;
}

TEST_F(ControlAStoreTest, DocumentSheetShowsCommandsReadOnly) {
    addPrinter();
    ControlAStore::Update rows;
    rows[0] = std::vector<BYTE>{0x1B, 0x40};
    ASSERT_EQ(ControlAStore::Save(ControlAStore::KeyPath(&printer), rows), ERROR_SUCCESS);
    state.canChangeDefaults = 0; // a program's own document
    SetHexEditorForTesting(fakeEditor);
    hexEditorCalls = 0;
    ASSERT_TRUE(openPage(kDlgFont));
    showItem(59);
    auto* list = control<QTableWidget>(1089);
    EXPECT_EQ(list->item(0, 2)->text(), "1B 40 ");
    EXPECT_TRUE(control<QPushButton>(1083)->isEnabled()) << "Print still works";
    EXPECT_FALSE(control<QPushButton>(1245)->isEnabled());
    EXPECT_FALSE(control<QPushButton>(1247)->isEnabled());
    emit list->cellDoubleClicked(0, 2);
    EXPECT_EQ(hexEditorCalls, 0);
    SetHexEditorForTesting(nullptr);
}
