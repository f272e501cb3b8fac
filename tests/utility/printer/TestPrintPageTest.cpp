// The Test Print page on the offscreen platform, over an application core without a printer: its lists,
// its add, delete and open buttons, the pictures, the drawer times and the custom bytes editor.

#include "TestPrintListSupport.h"

#include "utility/controls/CDlgHexEditor.h"
#include "utility/printer/MyListBox.h"
#include "utility/printer/PageTable.h"
#include "utility/printer/TestPrintDlg.h"
#include "utility/printer/UtlResources.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/System/SysInfo.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include "WhenModal.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A test may still change app_ before it calls open(), because SetUp builds the page object but
// does not call Create. Message boxes go to a presenter that records each text in shown_ and
// returns answer_, so no test waits for a user.
class TestPrintPage : public TestPrintListTest {
protected:
    // The base part comes first. The resource library is then copied and the folder cache reset
    // before any page is created, because failed creation is itself reported through those texts.
    void SetUp() override {
        TestPrintListTest::SetUp();
        // The message boxes read their texts from the library in the driver folder.
        const fs::path driver = platform::toNativePath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
        fs::create_directories(driver);
        fs::copy_file(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqRes2"),
                      driver / platform::moduleFileName("KbxVqRes2"), fs::copy_options::overwrite_existing);
        ResetDriverFolderCache();
        SetMessageBoxPresenter([this](void*, std::u16string_view text, UINT) {
            shown_.emplace_back(text);
            return answer_;
        });
        app_.model = FindModelDefinition(u"DNL KBX576VQ");
        app_.documentsFolder = u"C:\\Documents\\";
        app_.profile.Set_RegBaseKey(platform::RegistryHive::CurrentUser, u"Software\\DNL\\Test Print");
        page_ = std::make_unique<CTestPrintDlg>(kPageTestPrint);
        page_->mainApp = &app_;
    }
    // The page goes first, while the presenter and the app_ it points to are still there. The
    // presenter captures this, so it has to be taken out before the fixture ends.
    void TearDown() override {
        page_.reset();
        SetMessageBoxPresenter(nullptr);
        TestPrintListTest::TearDown();
    }
    // A page that came up disabled has usually said why in a message box, so the first recorded
    // text is printed with the failure.
    void open() {
        ASSERT_TRUE(page_->Create(CTestPrintDlg::kDialogId, nullptr));
        ASSERT_TRUE(page_->isEnabled()) << (shown_.empty() ? "" : platform::utf16ToUtf8(shown_.front()));
    }
    // Controls are found by object name, which is the control's number in decimal:
    // c<QLineEdit>(1061) looks for a line edit named "1061". The result is null when no child has
    // both that name and that type.
    template <class W> W* c(int id) const { return page_->findChild<W*>(QString::number(id)); }
    CMyListBox* list() const { return c<CMyListBox>(1333); }
    void click(int id) const { c<QAbstractButton>(id)->click(); }
    // The user's list in the working list, empty but for the initialize command.
    void chooseUserList() {
        // The entry is looked up by its data value 3, not by its row, since the row depends on the
        // number of paper widths: the list has four entries with two widths and three with one.
        auto* preset = c<QComboBox>(1043);
        preset->setCurrentIndex(preset->findData(3));
        page_->OnCbnSelchangeTpPresetCmb();
    }
    // The types of all commands in the working list, including those the list box does not show as
    // an entry of their own, such as initialize and the print mode before characters.
    std::vector<int> kinds() const {
        std::vector<int> k;
        for (const auto& item : page_->workingList().items())
            k.push_back(item.CmdType);
        return k;
    }
    // The texts as the list box holds them. The last one is the empty end line, and a characters
    // entry carries its print mode after a line break.
    std::vector<std::string> lines() const {
        std::vector<std::string> l;
        for (int i = 0; i < list()->count(); ++i)
            l.push_back(list()->item(i)->text().toStdString());
        return l;
    }
    // The text is compared with what the library gives for the code, so no wording is fixed here.
    // shown_ is not emptied during a test: a code that was shown once stays found.
    bool shownCode(DWORD code) const {
        return std::find(shown_.begin(), shown_.end(), MyMessageText(code)) != shown_.end();
    }

    std::unique_ptr<CTestPrintDlg> page_;
    std::vector<std::u16string> shown_;
    // Read at the moment a box is shown, so a test can change it between two clicks. The tests
    // below use 7 for No and 2 for Cancel.
    int answer_ = 6;
};

TEST_F(TestPrintPage, StartsWithThePresetsOfTheModel) {
    open();
    auto* preset = c<QComboBox>(1043);
    ASSERT_EQ(preset->count(), 4) << "58 mm and 40 mm: both widths, preset 2 and the user's list";
    EXPECT_EQ(preset->itemData(0).toInt(), 0);
    EXPECT_EQ(preset->itemText(0), QStringLiteral("58 mm paper"));
    EXPECT_EQ(preset->itemText(1), QStringLiteral("40 mm paper"));
    EXPECT_EQ(preset->itemData(3).toInt(), 3);
    EXPECT_EQ(page_->workingList().Get_CmdType(0), TP_CMD_PRINTER_INIT) << "preset list 0 is shown";
    EXPECT_GT(page_->workingList().Get_CmdCount(), 5);
    EXPECT_EQ(c<QLineEdit>(1061)->text(), QStringLiteral("012345678905")) << "the UPC-A sample";
    EXPECT_EQ(c<QComboBox>(1060)->count(), 22) << "the model's barcode capability 0x01: all but Aztec";
    EXPECT_EQ(page_->dotWidth(), 432);
    EXPECT_EQ(page_->codeTable(), -1) << "no printer";
    EXPECT_TRUE(c<QWidget>(1332)->isVisibleTo(page_.get())) << "a cutter";
    EXPECT_TRUE(c<QWidget>(1078)->isVisibleTo(page_.get())) << "a drawer kick-out connector";
    EXPECT_EQ(page_->userList().Get_CmdCount(), 1) << "the user's list holds the initialize command";
}

// Works on local copies of the device and the model, so the shared definition stays as it is for
// other tests. The copy has to be in app_ before open(), as the page takes its presets and visible
// controls from there.
TEST_F(TestPrintPage, AModelWithOneWidthAndNoCutterOrDrawer) {
    // The {0, 0} pair adds no preset. With one width, preset 1 drops out and the data values 0, 2
    // and 3 remain, which is why row 1 holds 2.
    static constexpr PaperWidthPair k80[] = {{80, 72}, {0, 0}};
    DeviceRecord device = *app_.model->device;
    device.paperWidths = k80;
    device.flags = 0;
    ModelDefinition model = *app_.model;
    model.device = &device;
    app_.model = &model;
    open();
    auto* preset = c<QComboBox>(1043);
    ASSERT_EQ(preset->count(), 3);
    EXPECT_EQ(preset->itemData(1).toInt(), 2);
    EXPECT_EQ(preset->itemText(0), QStringLiteral("80 mm paper"));
    EXPECT_FALSE(c<QWidget>(1332)->isVisibleTo(page_.get()));
    EXPECT_FALSE(c<QWidget>(1078)->isVisibleTo(page_.get()));
    // 576 dots are the pair's second number, 72 mm, at 8 dots per mm.
    EXPECT_EQ(page_->dotWidth(), 576);
}

TEST_F(TestPrintPage, AddingAppendsAtTheEndLineAndInsertsBeforeASelectedCommand) {
    open();
    chooseUserList();
    EXPECT_EQ(lines(), (std::vector<std::string>{""})) << "the initialize command is never shown";
    EXPECT_TRUE(c<QWidget>(1020)->isEnabled()) << "printing sends it all the same";
    EXPECT_FALSE(c<QWidget>(1079)->isEnabled());
    click(1332); // cut, at the end line
    // One click adds three commands but only two entries: print mode and characters share a
    // two-line entry, the line feed has its own.
    click(1039); // the typed sample text, its print mode and a line feed
    EXPECT_EQ(kinds(),
              (std::vector<int>{TP_CMD_PRINTER_INIT, TP_CMD_CUT, TP_CMD_DECORAT, TP_CMD_CHAR, TP_CMD_LF}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"Full cut", "Characters: \"Sample text\"\n   Font A",
                                                 "Line feed", ""}));
    EXPECT_TRUE(c<QLineEdit>(1131)->text().isEmpty()) << "the characters edit is emptied";
    EXPECT_EQ(list()->currentRow(), 3) << "still the end line";
    // Row 2 is the line feed. Initialize, cut, print mode and characters are commands 0 to 3, so
    // the line feed is command 4, and the new command takes that place and moves it to 5.
    list()->setCurrentRow(2);
    c<QAbstractButton>(1349)->setChecked(true);
    click(1047);
    EXPECT_EQ(kinds()[4], TP_CMD_POS) << "before the line feed";
    EXPECT_EQ(list()->currentRow(), 3) << "the selection stays on the line feed";
    // The box counts text lines above the selection and knows nothing of initialize: 1 for the
    // cut, 2 for the characters and 1 for the new command give 4, one less than the index in the
    // working list.
    EXPECT_EQ(list()->Get_SelCmdIndex(), 4) << "after a two-line entry";
    EXPECT_EQ(c<QComboBox>(1043)->currentData().toInt(), 3);
    EXPECT_EQ(page_->userList().Get_CmdCount(), page_->workingList().Get_CmdCount())
        << "the user list follows";
}

TEST_F(TestPrintPage, TheInitializeRadiosAndDeleting) {
    open();
    chooseUserList();
    click(1332);
    click(1078);
    // Button 1354 takes initialize out of the list and 1353 puts it back at index 0, whatever is
    // selected, without touching the commands behind it.
    c<QRadioButton>(1354)->click();
    EXPECT_EQ(kinds(), (std::vector<int>{TP_CMD_CUT, TP_CMD_DOROA}));
    c<QRadioButton>(1353)->click();
    EXPECT_EQ(kinds(), (std::vector<int>{TP_CMD_PRINTER_INIT, TP_CMD_CUT, TP_CMD_DOROA}))
        << "in front of all";
    EXPECT_EQ(c<QComboBox>(1043)->currentData().toInt(), 3) << "the preset selection is not changed";
    // Delete on the end line deletes the last command.
    list()->setCurrentRow(list()->count() - 1);
    click(1035);
    EXPECT_EQ(kinds(), (std::vector<int>{TP_CMD_PRINTER_INIT, TP_CMD_CUT}));
    click(1039);
    // Row 1 is the characters entry, which stands for two commands. Both have to go: a print mode
    // left behind would apply to whatever is printed next.
    list()->setCurrentRow(1);
    click(1035);
    EXPECT_EQ(kinds(), (std::vector<int>{TP_CMD_PRINTER_INIT, TP_CMD_CUT, TP_CMD_LF}))
        << "both lines of the pair";
    // The same click is made with both answers, first No and then the other, to show that the list
    // is emptied only after the question.
    answer_ = 7;
    click(1079);
    EXPECT_TRUE(shownCode(1024));
    EXPECT_EQ(page_->workingList().Get_CmdCount(), 3) << "No keeps the list";
    answer_ = 6;
    click(1079);
    EXPECT_EQ(kinds(), (std::vector<int>{TP_CMD_PRINTER_INIT})) << "initialize is put back";
}

TEST_F(TestPrintPage, DrawerTimesBarcodeChecksAndDoubleClicks) {
    open();
    // Typed text and resulting time: an odd value goes up to the next even one (7 gives 8),
    // anything below 2 or empty becomes 2, anything above 510 becomes 510, and an even value in
    // between is kept.
    const std::pair<const char*, int> times[] = {{"7", 8},     {"0", 2}, {"1", 2},
                                                 {"600", 510}, {"", 2},  {"50", 50}};
    for (auto [text, value] : times)
        EXPECT_EQ(CTestPrintDlg::NormalizeDrawerTime(QString::fromLatin1(text)), value) << text;
    chooseUserList();
    // The typed 7 has to arrive in the command as 8, which shows that adding goes through the same
    // rounding. The off time is left as the page set it.
    c<QLineEdit>(1074)->setText(QStringLiteral("7"));
    click(1078);
    EXPECT_EQ(platform::utf16ToUtf8(page_->workingList().items().back().DispStr),
              "Drawer kick: Drawer 1, On time: 8, Off time: 200");

    // Ten digits are too few for the UPC-A kind selected at the start. The count stays at 2,
    // initialize and the drawer kick, and the whole value is selected so that typing replaces it.
    c<QLineEdit>(1061)->setText(QStringLiteral("0123456789"));
    click(1080);
    EXPECT_TRUE(shownCode(20));
    EXPECT_EQ(page_->workingList().Get_CmdCount(), 2) << "nothing added";
    EXPECT_EQ(c<QLineEdit>(1061)->selectedText(), QStringLiteral("0123456789"));
    auto* kind = c<QComboBox>(1060);
    kind->setCurrentIndex(kind->findData(12));
    page_->OnCbnSelchangeTpBarcodeCmb();
    EXPECT_EQ(c<QLineEdit>(1061)->text(), QStringLiteral("ABC0123456789")) << "the new kind's sample";
    c<QLineEdit>(1061)->setText(QStringLiteral("QR value"));
    // The handler runs again with the kind unchanged. It may fill in a sample only when the kind
    // differs from the last one, or it would wipe out what the user typed.
    page_->OnCbnSelchangeTpBarcodeCmb();
    EXPECT_EQ(c<QLineEdit>(1061)->text(), QStringLiteral("QR value")) << "the same kind keeps the value";
    click(1080);
    // The field is emptied first, so the value can only come back from the command. Row 0 is the
    // drawer kick and row 1 the QR Code just added.
    c<QLineEdit>(1061)->clear();
    list()->setCurrentRow(1);
    page_->OnLbnDbClickCmdLstBox();
    EXPECT_EQ(c<QLineEdit>(1061)->text(), QStringLiteral("QR value"));
}

TEST_F(TestPrintPage, PicturesAreScaledToTheDotWidthAndCut) {
    open();
    chooseUserList();
    // Picture size and expected size. 1000 x 3000 shrinks to 432 wide and 3000 * 432 / 1000 = 1296
    // high; 1000 x 5000 would be 2160 high and is cut at 1728, four times the width; 200 x 100 is
    // narrower than the paper and is not enlarged.
    struct Row {
        int w, h;
        int width, height;
    } rows[] = {{1000, 3000, 432, 1296}, {1000, 5000, 432, 1728}, {200, 100, 200, 100}};
    auto* source = c<QComboBox>(1062);
    // Source 2 takes the picture from the file named in imagePath; sources 0 and 1 are the
    // built-in pictures A and B used in the next test.
    source->setCurrentIndex(2);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        QImage picture(rows[i].w, rows[i].h, QImage::Format_RGB32);
        picture.fill(Qt::white);
        const fs::path file = root_.path() / ("picture" + std::to_string(i) + ".png");
        ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
        page_->imagePath = platform::utf8ToUtf16(file.string());
        const int before = page_->workingList().Get_CmdCount();
        click(1347);
        // Checked before the sizes: if the add had failed, image() could still describe the
        // picture of an earlier row.
        ASSERT_EQ(page_->workingList().Get_CmdCount(), before + 1) << "row " << i;
        EXPECT_EQ(page_->workingList().image().Width(), rows[i].width) << "row " << i;
        EXPECT_EQ(page_->workingList().image().Height(), rows[i].height) << "row " << i;
        EXPECT_EQ(page_->workingList().image().BitCount(), 1) << "row " << i;
    }
    page_->imagePath = platform::utf8ToUtf16((root_.path() / "missing.png").string());
    click(1347);
    EXPECT_TRUE(shownCode(121));
}

TEST_F(TestPrintPage, PictureAAfterCharactersGetsALineFeedAndImageBNone) {
    open();
    chooseUserList();
    // Unlike button 1039, this one adds the characters without a line feed, so the line is still
    // open when the picture follows.
    click(1344); // the sample text and its print mode
    auto* source = c<QComboBox>(1062);
    source->setCurrentIndex(0);
    click(1347);
    // The page adds the line feed by itself, between the characters and the picture. One click
    // thus adds two entries, and the end line moves from row 1 to row 3.
    EXPECT_EQ(kinds(),
              (std::vector<int>{TP_CMD_PRINTER_INIT, TP_CMD_DECORAT, TP_CMD_CHAR, TP_CMD_LF, TP_CMD_IMAGE}));
    EXPECT_EQ(list()->currentRow(), 3) << "two lines down: still the end line";
    EXPECT_EQ(page_->workingList().image().Width(), 320)
        << "picture 390 (second print width 36 mm), narrower: kept";
    EXPECT_EQ(page_->workingList().items().back().DispStr, u"Bit image: Picture A");
    c<QLineEdit>(1131)->setText(QStringLiteral("More"));
    click(1344);
    source->setCurrentIndex(1);
    // The source was changed by code, so the page is told to bring the enabled state of its
    // controls up to date before it is checked.
    page_->Update_DispItem();
    EXPECT_FALSE(c<QWidget>(1053)->isEnabled()) << "image B has no bit or raster form";
    click(1347);
    EXPECT_EQ(kinds().back(), TP_CMD_IMAGE);
    EXPECT_EQ(kinds()[kinds().size() - 2], TP_CMD_CHAR) << "no line feed before image B";
    EXPECT_EQ(page_->workingList().items().back().IntVal, 2);
}

TEST_F(TestPrintPage, CustomBytesGoThroughTheHexEditor) {
    open();
    chooseUserList();
    // Typed text, byte count and bytes. Digits are taken in pairs and spaces skipped, so "1B4"
    // gives 1B and then the single digit 4 as 04; lower case is accepted and empty text opens an
    // empty editor.
    struct Row {
        const char* text;
        int length;
        std::vector<std::uint8_t> head;
    } rows[] = {
        {"1B4", 2, {0x1B, 0x04}},
        {"1b 40 0A", 3, {0x1B, 0x40, 0x0A}},
        {"", 0, {}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        c<QLineEdit>(1069)->setText(QString::fromLatin1(rows[i].text));
        // Starts at -1, which no row expects: if the editor did not open, even the empty row with
        // length 0 would fail.
        int length = -1;
        std::vector<std::uint8_t> bytes;
        // Set up before the click, because the click returns only after the modal editor has
        // closed. The bytes are copied out while the editor is still open.
        kbxtest::whenModal([&](QWidget* modal) {
            auto* editor = qobject_cast<CDlgHexEditor*>(modal);
            ASSERT_NE(editor, nullptr);
            length = editor->length;
            bytes.assign(editor->buffer, editor->buffer + editor->length);
            EXPECT_EQ(editor->capacity, 64);
            editor->reject();
        });
        click(1334);
        EXPECT_EQ(length, rows[i].length) << "row " << i;
        EXPECT_EQ(bytes, rows[i].head) << "row " << i;
        // After Cancel the text stays as typed: "1B4" must not turn into "1B 04".
        EXPECT_EQ(c<QLineEdit>(1069)->text(), QString::fromLatin1(rows[i].text)) << "row " << i << ": Cancel";
    }
    // 200 digits make 100 bytes, more than the 64 the editor can take.
    c<QLineEdit>(1069)->setText(QString(200, QLatin1Char('A')));
    int length = -1;
    kbxtest::whenModal([&](QWidget* modal) {
        auto* editor = qobject_cast<CDlgHexEditor*>(modal);
        length = editor->length;
        editor->buffer[0] = 0x1B; // what OK writes back stands for an edit
        editor->buffer[1] = 0x40;
        editor->length = 2;
        // The qualified call skips any accept of the editor's own, so the page gets exactly the
        // buffer and length set here.
        editor->QDialog::accept();
    });
    click(1334);
    EXPECT_EQ(length, 64) << "text for more than 64 bytes is cut";
    EXPECT_EQ(c<QLineEdit>(1069)->text(), QStringLiteral("1B 40")) << "OK writes the bytes back";
    c<QLineEdit>(1069)->setText(QStringLiteral("1B 40 0A"));
    click(1342);
    EXPECT_EQ(page_->workingList().items().back().CmdType, TP_CMD_CUSTOM);
    EXPECT_EQ(page_->workingList().items().back().StrVal, u"1B 40 0A");
}

// The page is a child inside a dialog, and a key it does not take goes on to its parent. A QDialog
// closes on Escape and presses its default button on Enter, so the page has to keep both keys to
// itself.
TEST_F(TestPrintPage, EscapeAndEnterStayInThePage) {
    QDialog window;
    ASSERT_TRUE(page_->Create(CTestPrintDlg::kDialogId, &window));
    page_->show();
    window.show();
    bool closed = false;
    QObject::connect(&window, &QDialog::rejected, [&] { closed = true; });
    QTest::keyClick(page_.get(), Qt::Key_Escape);
    c<QComboBox>(1043)->setFocus();
    QTest::keyClick(c<QComboBox>(1043), Qt::Key_Return);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window.isVisible());
    // The window is the page's parent and would delete it too when it goes out of scope. page_
    // owns the page, so it has to be released first; the other tests with a window do the same.
    page_.reset();
}

// Adding the characters empties their field and disables Add: the keyboard goes back to the field, for
// the next characters, and Add no longer holds the default-button style.
TEST_F(TestPrintPage, AddingTheCharactersHandsTheKeyboardBackToTheirField) {
    QDialog window;
    ASSERT_TRUE(page_->Create(CTestPrintDlg::kDialogId, &window));
    window.show();
    window.activateWindow();
    // Widgets have the keyboard focus only in an active window, so the checks on hasFocus and
    // focusWidget need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    chooseUserList();
    auto* chars = c<QLineEdit>(1131);
    auto* add = c<QPushButton>(1344);
    chars->setText(QStringLiteral("Hello"));
    add->setFocus();
    add->setDefault(true);
    ASSERT_TRUE(add->hasFocus());
    // The button is pressed by key, not by click(), so it holds the focus at the moment it gets
    // disabled.
    QTest::keyClick(add, Qt::Key_Space);
    EXPECT_EQ(kinds(), (std::vector<int>{TP_CMD_PRINTER_INIT, TP_CMD_DECORAT, TP_CMD_CHAR}));
    EXPECT_TRUE(chars->text().isEmpty());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), chars);
    EXPECT_FALSE(add->isDefault());
    page_.reset();
}

// The binary editor reached with the focus elsewhere (its button pressed by its access key, say): Edit
// then holds the focus and the default-button style, the button that had them loses the style.
TEST_F(TestPrintPage, TheBinaryEditorLeavesTheFocusAndTheDefaultStyleOnEdit) {
    QDialog window;
    ASSERT_TRUE(page_->Create(CTestPrintDlg::kDialogId, &window));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* print = c<QPushButton>(1020);
    auto* edit = c<QPushButton>(1334);
    print->setFocus();
    print->setDefault(true);
    ASSERT_TRUE(print->hasFocus());
    // The handler closes the editor at once; only where focus and default style end up matters
    // here.
    kbxtest::whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    // click() does not move the focus, so Edit can have it afterwards only if the page put it
    // there.
    edit->click();
    // Asks the window for its own focus child, which does not depend on the window being active
    // again after the editor has closed.
    EXPECT_EQ(window.focusWidget(), edit);
    EXPECT_TRUE(edit->isDefault());
    EXPECT_FALSE(print->isDefault());
    page_.reset();
}

TEST_F(TestPrintPage, OpeningAsksAndSavingWantsTheExtension) {
    open();
    // A second list, apart from the page, writes the file. It holds a single line feed and no
    // initialize, so its content is easy to tell from the preset shown.
    CCmdListFunc file;
    file.mainApp = &app_;
    ASSERT_EQ(file.Regist_Cmd_To_DataList(TP_CMD_LF, -1), 0);
    const std::u16string path = platform::utf8ToUtf16((root_.path() / "lf.stp").string());
    ASSERT_EQ(file.WriteFile_TestPrintCmd(path), 0);
    const int before = page_->workingList().Get_CmdCount();
    answer_ = 2; // Cancel
    EXPECT_EQ(page_->OpenCommandFile(path), 10);
    EXPECT_TRUE(shownCode(1023));
    EXPECT_EQ(page_->workingList().Get_CmdCount(), before) << "Cancel keeps the list";
    answer_ = 1;
    // The file replaces the working list instead of being appended. The page follows it: the
    // user's list is selected and the radio for no initialize is checked.
    ASSERT_EQ(page_->OpenCommandFile(path), 0);
    EXPECT_EQ(kinds(), (std::vector<int>{TP_CMD_LF}));
    EXPECT_TRUE(c<QRadioButton>(1354)->isChecked()) << "a list without initialize";
    EXPECT_EQ(c<QComboBox>(1043)->currentData().toInt(), 3);
    std::u16string remembered;
    app_.profile.GetRegString(u"WqtFileOpenSavePath", remembered);
    EXPECT_FALSE(remembered.empty());

    const fs::path txt = root_.path() / "list.txt";
    // A name without the .stp extension is refused before anything is written, so no file may
    // appear.
    EXPECT_EQ(page_->SaveCommandFile(platform::utf8ToUtf16(txt.string())), 245);
    EXPECT_FALSE(fs::exists(txt));
    const fs::path stp = root_.path() / "list.stp";
    EXPECT_EQ(page_->SaveCommandFile(platform::utf8ToUtf16(stp.string())), 0);
    EXPECT_TRUE(fs::exists(stp));
    EXPECT_EQ(page_->OpenCommandFile(platform::utf8ToUtf16((root_.path() / "none.stp").string())), 244);
}

} // namespace

namespace {

// The box is tested without a page. Its command index is the number of text lines above the
// selection: for row 2, one line of A and two of B give 3.
TEST(TestPrintListBox, CommandIndexesHeightsAndExtent) {
    CMyListBox box;
    EXPECT_EQ(box.Get_SelCmdIndex(), -1) << "no selection";
    box.addItem(QStringLiteral("A: one"));
    box.addItem(QStringLiteral("B: two\n   lines"));
    box.addItem(QStringLiteral("C"));
    box.setCurrentRow(2);
    EXPECT_EQ(box.Get_SelCmdIndex(), 3) << "C after a two-line entry";
    box.setCurrentRow(1);
    EXPECT_EQ(box.Get_SelCmdIndex(), 1);
    const int h = box.MeasureItem(QStringLiteral("A"));
    EXPECT_GT(h, 4);
    // Two lines take twice the height of one and one pixel more.
    EXPECT_EQ(box.MeasureItem(QStringLiteral("B\nB")), 2 * h + 1);
    EXPECT_EQ(box.Adjust_HorizontalExtent(), 0);
    const QFontMetrics fm(box.font());
    int widest = 0;
    // B is measured as two separate lines; measuring the whole entry as one string would make the
    // extent too wide.
    for (const char* line : {"A: one", "B: two", "   lines", "C"})
        widest = std::max(widest, fm.horizontalAdvance(QString::fromLatin1(line)));
    EXPECT_EQ(box.horizontalExtent(), widest + 10) << "every line of every entry";
}

// The list scrolls sideways as far as its widest line and 10 pixels: a two-line entry whose lines each fit
// gives no scroll range, however long the two are together.
TEST(TestPrintListBox, ScrollsSidewaysAsFarAsItsWidestLine) {
    CMyListBox box;
    const QFontMetrics fm(box.font());
    QString line = QStringLiteral("Characters:");
    while (fm.horizontalAdvance(line) < 120)
        line += QLatin1Char('x');
    // The inside is 60 pixels wider than one line, enough for the line and its 10 pixels, but
    // narrower than two lines side by side, as each has at least 120. The frame is added because
    // resize sets the outer size.
    box.resize(fm.horizontalAdvance(line) + 60 + 2 * box.frameWidth(), 200);
    box.addItem(line + QLatin1Char('\n') + line);
    box.show();
    // The scroll range is worked out during layout, so pending events have to run before it is
    // read; the same holds after the wide entry.
    QCoreApplication::processEvents();
    EXPECT_EQ(box.horizontalScrollBar()->maximum(), 0) << "each line fits";
    const QString wide = line + line;
    box.addItem(wide);
    box.Adjust_HorizontalExtent();
    QCoreApplication::processEvents();
    // The range is the extent less the visible width. With a line of 120 pixels that is about 240
    // + 10 - 180 = 70.
    EXPECT_EQ(box.horizontalScrollBar()->maximum(),
              fm.horizontalAdvance(wide) + 10 - box.viewport()->width());
}

} // namespace
