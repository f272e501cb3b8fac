// The return-address editor on the offscreen platform: its list operations as one scripted table (what the
// settings' list, the property and the dialog hold afterwards), the five-paragraph limit, the format boxes
// over the selection, the size box's limits, and the saved list through the return-address file.

#include "EditingTestSupport.h"
#include "app/editing/CReturnAddressDlg.h"
#include "app/editing/ReturnAddressText.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <string>
#include <vector>

using namespace editingtest;

namespace {

// getText() can be null for an address without text, and building a string from a null pointer is
// undefined, so null is turned into an empty string.
std::u16string textOf(const ReturnAddress& a) {
    return a.text.getText() ? std::u16string(a.text.getText()) : std::u16string();
}

// Keeps the order of the saved list, so comparing the result checks the position of entries as
// well as their names.
std::vector<std::u16string> savedNames() {
    std::vector<std::u16string> names;
    for (const ReturnAddress& a : AppSettingManager::GetInstance()->returnAddresses)
        names.push_back(a.name.str());
    return names;
}

struct ReturnAddressFixture : EditingFixture {
    void SetUp() override {
        EditingFixture::SetUp();
        ASSERT_NE(AppSettingManager::GetInstance(), nullptr);
        // Fixes the display resolution, so conversions between point sizes and pixels do not vary
        // with the screen the tests run on. TearDown sets the override to -1 again.
        ReturnAddressFormat::setDisplayDpiOverride(96);
    }
    void TearDown() override {
        ReturnAddressFormat::setDisplayDpiOverride(-1);
        EditingFixture::TearDown();
    }
    // Replaces the whole list in the settings singleton. Tests call it before they create the
    // dialog, which reads its entries from there.
    void saved(std::vector<ReturnAddress> list) { AppSettingManager::GetInstance()->returnAddresses = list; }
};

// One step of a script on an open dialog.
enum class Op { New, Rename, Delete, Select, DropDown, Name, Text, Ok, Cancel };
// The defaults let {Op::Ok} stand alone. Steps with text have to fill the unused index, as in
// {Op::Text, 0, "mine"}.
struct Step {
    Op op;
    int index = 0;          // Select
    const char* value = ""; // Name, Text (UTF-8)
};

// Carries out one step through the dialog's own widgets, so the same handlers run as for a user.
void run(CReturnAddressDlg& dialog, const Step& step) {
    auto* text = dialog.findChild<CRARichEditCtrl*>(QString::number(CReturnAddressDlg::IDC_TEXT));
    // click() does nothing on a disabled button. A script may therefore press OK while it is
    // disabled, and the dialog simply stays open.
    auto click = [&](int id) { dialog.findChild<QPushButton*>(QString::number(id))->click(); };
    switch (step.op) {
    case Op::New:
        click(CReturnAddressDlg::IDC_NEW);
        break;
    case Op::Rename:
        click(CReturnAddressDlg::IDC_RENAME);
        break;
    case Op::Delete:
        click(CReturnAddressDlg::IDC_DELETE);
        break;
    case Op::Select:
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
        // user. It is emitted by hand, or the dialog would not take the step for a pick.
        dialog.list()->setCurrentIndex(step.index);
        emit dialog.list()->activated(step.index);
        break;
    case Op::DropDown:
        // Opening the list is itself an action for the dialog: a pending new entry or rename is
        // committed at that moment. The popup is closed at once, as no item is picked from it.
        dialog.list()->showPopup();
        dialog.list()->hidePopup();
        break;
    case Op::Name:
        // Everything is selected first so that the typing replaces the old name. Real key events
        // are used because the dialog decides whether the name accepts typing, which setText()
        // would bypass.
        dialog.list()->edit()->selectAll();
        QTest::keyClicks(dialog.list()->edit(), QString::fromUtf8(step.value));
        break;
    case Op::Text:
        // Typing over the selection goes through the editor's key handling, including its
        // paragraph limit.
        text->selectAll();
        QTest::keyClicks(text, QString::fromUtf8(step.value));
        break;
    case Op::Ok:
        click(CReturnAddressDlg::IDC_OK);
        break;
    case Op::Cancel:
        click(CReturnAddressDlg::IDC_CANCEL);
        break;
    }
}

} // namespace

TEST_F(ReturnAddressFixture, ListOperationsAsOneScriptedTable) {
    struct Row {
        const char* what;
        std::vector<ReturnAddress> saved;
        // The property's own text is always "own", so the text found afterwards tells whether it
        // was kept or came from the saved list.
        const char16_t* objectName; // the property's return address (its text is "own")
        // 1 opens as for a new object, selecting the saved entry of the same name and showing its
        // text; 0 opens on the object's own text with nothing selected.
        int selectOnOpen;
        std::vector<Step> steps;
        bool closed;
        // Compared only when the dialog has closed; the rows that stay open just carry 0. OK gives
        // 1 and Cancel 2.
        int result;
        std::vector<std::u16string> savedAfter;
        const char16_t* nameAfter;
        const char16_t* textAfter;
        bool warned;
        // Tells an edit of the object from an edit of the list. In the row that types "mine", the
        // property gets "mine" while the saved entry B must still read "beta".
        const char16_t* savedText; // the saved entry named nameAfter (null: none to check)
    };
    const std::vector<ReturnAddress> three = {returnAddressEntry(u"A", u"alpha"),
                                              returnAddressEntry(u"B", u"beta"),
                                              returnAddressEntry(u"C", u"gamma")};
    // The dialog works on its own entries and writes the settings on OK. Deleting the sole entry
    // and pressing the disabled OK therefore leaves A saved. In the rename row, A becomes Z when
    // the list drops down, so picking index 1 and pressing OK gives Z, B, C and hands B's text to
    // the property. Names are compared with case: "B" clashes with an entry, "b" is appended as a
    // fourth.
    const Row rows[] = {
        {"empty list: OK keeps the property's address",
         {},
         u"X",
         1,
         {{Op::Ok}},
         true,
         1,
         {},
         u"X",
         u"own",
         false,
         nullptr},
        {"new object selects its saved entry and shows its saved text; OK rewrites the list",
         three,
         u"B",
         1,
         {{Op::Ok}},
         true,
         1,
         {u"A", u"B", u"C"},
         u"B",
         u"beta",
         false,
         u"beta"},
        {"editing an object shows its own text; OK changes only the object",
         three,
         u"B",
         0,
         {{Op::Text, 0, "mine"}, {Op::Ok}},
         true,
         1,
         {u"A", u"B", u"C"},
         u"B",
         u"mine",
         false,
         u"beta"},
        {"new with a name in the list (same case) warns and stays open",
         three,
         u"A",
         1,
         {{Op::New}, {Op::Name, 0, "B"}, {Op::Text, 0, "x"}, {Op::Ok}},
         false,
         0,
         {u"A", u"B", u"C"},
         u"A",
         u"own",
         true,
         nullptr},
        {"the same name in another case is a new entry",
         three,
         u"A",
         1,
         {{Op::New}, {Op::Name, 0, "b"}, {Op::Text, 0, "x"}, {Op::Ok}},
         true,
         1,
         {u"A", u"B", u"C", u"b"},
         u"b",
         u"x",
         false,
         u"x"},
        {"new, then an item picked: the new entry is abandoned",
         three,
         u"A",
         1,
         {{Op::New}, {Op::Name, 0, "N"}, {Op::Text, 0, "x"}, {Op::Select, 2}, {Op::Ok}},
         true,
         1,
         {u"A", u"B", u"C"},
         u"C",
         u"gamma",
         false,
         u"gamma"},
        {"new on an empty list commits on the drop-down",
         {},
         u"",
         1,
         {{Op::New},
          {Op::Name, 0, "Home"},
          {Op::Text, 0, "street"},
          {Op::DropDown},
          {Op::Select, 0},
          {Op::Ok}},
         true,
         1,
         {u"Home"},
         u"Home",
         u"street",
         false,
         u"street"},
        {"rename, drop-down, pick another, OK: the new name stays",
         three,
         u"A",
         1,
         {{Op::Rename}, {Op::Name, 0, "Z"}, {Op::DropDown}, {Op::Select, 1}, {Op::Ok}},
         true,
         1,
         {u"Z", u"B", u"C"},
         u"B",
         u"beta",
         false,
         u"beta"},
        {"rename completed by OK",
         three,
         u"C",
         1,
         {{Op::Rename}, {Op::Name, 0, "Work"}, {Op::Ok}},
         true,
         1,
         {u"A", u"B", u"Work"},
         u"Work",
         u"gamma",
         false,
         u"gamma"},
        {"delete the first of three: the next is selected and saved unchanged",
         three,
         u"A",
         1,
         {{Op::Delete}, {Op::Ok}},
         true,
         1,
         {u"B", u"C"},
         u"B",
         u"beta",
         false,
         u"beta"},
        {"delete the last remaining entry: OK is disabled",
         {returnAddressEntry(u"A", u"alpha")},
         u"A",
         1,
         {{Op::Delete}, {Op::Ok}},
         false,
         0,
         {u"A"},
         u"A",
         u"own",
         false,
         nullptr},
        {"cancel changes nothing",
         three,
         u"A",
         1,
         {{Op::Delete}, {Op::Cancel}},
         true,
         2,
         {u"A", u"B", u"C"},
         u"A",
         u"own",
         false,
         nullptr},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        // An earlier row's OK may have rewritten the settings, so every row puts its own list back
        // first.
        saved(row.saved);
        boxes.clear();
        // Declared before the dialog, which holds a pointer to it; the dialog is thus destroyed
        // first.
        AddressProperty property;
        property.returnAddress = returnAddressEntry(row.objectName, u"own");
        CReturnAddressDlg dialog(&property);
        // Set before show(), because it governs what is selected when the dialog opens.
        dialog.selectOnOpen = row.selectOnOpen;
        dialog.show();
        for (const Step& step : row.steps)
            run(dialog, step);
        EXPECT_EQ(dialog.ended(), row.closed) << "row " << i << ": " << row.what;
        if (row.closed) {
            EXPECT_EQ(dialog.result(), row.result) << "row " << i << ": " << row.what;
        }
        // Checked for rows that stay open as well: until OK succeeds, neither the saved list nor
        // the property may change.
        EXPECT_EQ(savedNames(), row.savedAfter) << "row " << i << ": " << row.what;
        EXPECT_EQ(property.returnAddress.name.view(), std::u16string_view(row.nameAfter))
            << "row " << i << ": " << row.what;
        EXPECT_EQ(textOf(property.returnAddress), row.textAfter) << "row " << i << ": " << row.what;
        // Works in both directions: the duplicate name must raise the warning, and no other row
        // may.
        EXPECT_EQ(boxShown(editing::kSameReturnAddressName), row.warned) << "row " << i << ": " << row.what;
        if (row.savedText) {
            const auto& list = AppSettingManager::GetInstance()->returnAddresses;
            const auto it = std::find_if(list.begin(), list.end(), [&](const ReturnAddress& a) {
                return a.name.view() == row.nameAfter;
            });
            // Must stop the test here, since the iterator is dereferenced on the next line.
            ASSERT_NE(it, list.end()) << "row " << i;
            EXPECT_EQ(textOf(*it), row.savedText) << "row " << i << ": " << row.what;
        }
        // Rows that expect the dialog to stay open leave it on screen, so it is closed before the
        // next one is made.
        dialog.close();
    }
}

TEST_F(ReturnAddressFixture, ButtonsAndTextFollowTheListState) {
    saved({returnAddressEntry(u"A", u"alpha"), returnAddressEntry(u"B", u"beta")});
    AddressProperty property;
    property.returnAddress = returnAddressEntry(u"B", u"own");
    CReturnAddressDlg dialog(&property);
    // Opens on an existing object: the list holds a B with the text "beta", but the property's B
    // says "own".
    dialog.selectOnOpen = 0;
    dialog.show();
    auto* rename = control<QPushButton>(dialog, CReturnAddressDlg::IDC_RENAME);
    auto* remove = control<QPushButton>(dialog, CReturnAddressDlg::IDC_DELETE);
    auto* ok = control<QPushButton>(dialog, CReturnAddressDlg::IDC_OK);
    auto* text = control<CRARichEditCtrl>(dialog, CReturnAddressDlg::IDC_TEXT);
    EXPECT_EQ(dialog.list()->currentIndex(), -1) << "the object's own text, nothing selected";
    // The matching entry is known, B at index 1, but is kept aside and not selected. With nothing
    // selected there is nothing to rename or delete, so both buttons are disabled.
    EXPECT_EQ(dialog.pendingIndex(), 1);
    EXPECT_EQ(text->toPlainText(), "own");
    EXPECT_TRUE(text->isEnabled());
    EXPECT_FALSE(rename->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    // The name takes typing only while a new entry or a rename is pending.
    QTest::keyClicks(dialog.list()->edit(), "zz");
    // The keys were really sent to the name box, so the empty text shows that they were rejected,
    // not that nothing was typed.
    EXPECT_EQ(dialog.list()->currentText(), "");
    run(dialog, {Op::New});
    EXPECT_EQ(dialog.editMode(), ReturnAddressEditMode::New);
    EXPECT_EQ(dialog.list()->currentText(), editing::text(editing::kNewReturnAddressName));
    // OK needs some text in the address. New empties the editor, and the single character typed
    // next is enough to enable the button again.
    EXPECT_FALSE(ok->isEnabled()) << "the text was emptied";
    QTest::keyClicks(text, "t");
    EXPECT_TRUE(ok->isEnabled());
    // Picking an entry while a new one is pending drops the new one: the mode returns to None, the
    // typed "t" is gone and A's saved text is shown.
    run(dialog, {Op::Select, 0});
    EXPECT_EQ(dialog.editMode(), ReturnAddressEditMode::None);
    EXPECT_EQ(text->toPlainText(), "alpha");
    EXPECT_TRUE(rename->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
}

TEST_F(ReturnAddressFixture, TheTextHoldsAtMostFiveParagraphs) {
    // A carriage return separates paragraphs in stored text, so this address starts with four and
    // leaves room for one more.
    saved({returnAddressEntry(u"A", u"1\r2\r3\r4")});
    AddressProperty property;
    property.returnAddress = returnAddressEntry(u"A", u"1\r2\r3\r4");
    CReturnAddressDlg dialog(&property);
    dialog.show();
    auto* text = control<CRARichEditCtrl>(dialog, CReturnAddressDlg::IDC_TEXT);
    // The cursor goes to the end so that the next Return opens the fifth paragraph and does not
    // split an earlier one.
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "5");
    EXPECT_EQ(text->lineCount(), 5);
    QTest::keyClick(text, Qt::Key_Return);
    // Shift+Enter normally inserts a line break by a different route than Enter, so it is tried
    // separately at the limit.
    QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(text->lineCount(), 5) << "Enter is swallowed at five";
    // A paste that would make a sixth paragraph is refused; one within the limit goes in.
    QMimeData two;
    two.setText("x\ny");
    // The clipboard text has two paragraphs. Pasted at the cursor it adds one to the existing
    // five, and the whole paste is refused instead of being cut to fit.
    text->insertFromMimeData(&two);
    EXPECT_EQ(text->lineCount(), 5);
    // With everything selected the same paste replaces the five paragraphs, leaving two, so the
    // check has to count the result and not the text plus the paste.
    text->selectAll();
    text->insertFromMimeData(&two);
    EXPECT_EQ(text->toPlainText(), "x\ny");
    // Any other change that makes more is undone.
    text->textCursor().insertText("a\nb\nc\nd\ne\n");
    // Inserting through a text cursor passes neither the key nor the paste handling. The five line
    // breaks added to "x\ny" would make seven paragraphs, so the change is rolled back and the
    // earlier two remain.
    EXPECT_EQ(text->lineCount(), 2) << text->toPlainText().toStdString();
    // The limit counts paragraphs, not wrapped lines.
    text->clearText();
    // A narrow editor makes the 200 characters wrap over many visual lines, while the count must
    // stay at one.
    text->setFixedWidth(60);
    QTest::keyClicks(text, QString(200, u'w'));
    EXPECT_EQ(text->lineCount(), 1);
}

TEST_F(ReturnAddressFixture, FormatBoxesFollowTheSelectionAndChangeIt) {
    ReturnAddress address = returnAddressEntry(u"A", u"abcd");
    // Attributes are held per character. Copying an existing one and changing a single field
    // leaves face, size and the rest as they were: character 0 gets style 2 and character 3
    // another face.
    KBXStringAttribute bold = address.text.attributes()[0];
    bold.fontStyle = 2;
    address.text.setAttribute(0, 1, bold);
    KBXStringAttribute serif = address.text.attributes()[3];
    serif.faceName.assign(u"DejaVu Serif");
    address.text.setAttribute(3, 1, serif);
    saved({address});
    AddressProperty property;
    // Property and saved entry hold the same address, so the editor shows these looks whichever of
    // the two it loads.
    property.returnAddress = address;
    CReturnAddressDlg dialog(&property);
    dialog.show();
    ReturnAddressFormat& format = dialog.format();
    CRARichEditCtrl* text = format.text();
    // The selections below are character positions in "abcd", so they mean nothing if another text
    // is loaded.
    ASSERT_EQ(text->toPlainText(), "abcd");
    // A box shows a value only if the whole selection shares it. Range 0 to 2 covers "a" in style
    // 2 and "b" in style 0, so the style is -1; range 2 to 4 covers two faces, so the face box is
    // empty. The size is 12 throughout.
    struct Row {
        int start, end;
        int style;    // -1 none
        bool face;    // the face box holds a face
        QString size; // the size box's text
    } const rows[] = {
        {0, 1, 2, true, "12"}, {0, 2, -1, true, "12"}, {1, 3, 0, true, "12"}, {2, 4, 0, false, "12"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        text->setSelection(rows[i].start, rows[i].end);
        EXPECT_EQ(format.styleBox()->currentIndex(), rows[i].style) << "row " << i;
        EXPECT_EQ(format.faceBox()->currentIndex() >= 0, rows[i].face) << "row " << i;
        if (!rows[i].face) {
            // The character sets offered belong to a face, so without a common face the list is
            // empty.
            EXPECT_EQ(format.charSetBox()->count(), 0) << "row " << i;
        }
        EXPECT_EQ(format.sizeBox()->currentText(), rows[i].size) << "row " << i;
    }
    // Italic and size 20 for "bc"; OK stores them in those characters only.
    text->setSelection(1, 3);
    // Setting the index alone does not emit activated(), so the signal is sent as well; the format
    // is applied from that signal to the current selection.
    format.styleBox()->setCurrentIndex(1);
    emit format.styleBox()->activated(1);
    format.sizeBox()->setCurrentIndex(format.sizeBox()->findText("20"));
    emit format.sizeBox()->activated(format.sizeBox()->currentIndex());
    control<QPushButton>(dialog, CReturnAddressDlg::IDC_OK)->click();
    ASSERT_TRUE(dialog.ended());
    const std::vector<KBXStringAttribute>& looks = property.returnAddress.text.attributes();
    // Stops on a wrong count, because the loop reads four elements.
    ASSERT_EQ(looks.size(), 4u);
    // Positions 1 and 2 take the new style 1 and size 20. Positions 0 and 3 keep 2 and 0 at size
    // 12, which shows that the change stopped at both edges of the selection.
    const int styles[] = {2, 1, 1, 0};
    const int sizes[] = {12, 20, 20, 12};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(looks[std::size_t(i)].fontStyle, styles[i]) << "char " << i;
        EXPECT_EQ(looks[std::size_t(i)].pointSize, sizes[i]) << "char " << i;
    }
    // The last character's own face must survive both the trip through the editor and the change
    // made beside it.
    EXPECT_EQ(looks[3].faceName.view(), u"DejaVu Serif");
    // The property's font is the first character's.
    EXPECT_EQ(property.fontStyle, 2);
    // Character 0 was never given the serif face, so the property takes the face the entry was
    // created with.
    EXPECT_EQ(property.faceName.view(), u"DejaVu Sans");
    EXPECT_EQ(property.pointSize, 12);
}

TEST_F(ReturnAddressFixture, TheSizeBoxKeepsItsRange) {
    saved({returnAddressEntry(u"A", u"abc")});
    AddressProperty property;
    property.returnAddress = returnAddressEntry(u"A", u"abc");
    CReturnAddressDlg dialog(&property);
    dialog.show();
    ReturnAddressFormat& format = dialog.format();
    QLineEdit* edit = format.sizeBox()->lineEdit();
    EXPECT_EQ(edit->objectName(), "1001");
    // Typing is corrected as it goes: a value below 1 becomes 1, one above 144 becomes 144, and a
    // character that is not a digit is dropped, so "7x" leaves 7.
    struct Row {
        const char* typed;
        const char* shown;
    } const rows[] = {{"0", "1"}, {"200", "144"}, {"36", "36"}, {"7x", "7"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Each row types into an empty box; otherwise the digits would be appended to the previous
        // row's size.
        edit->clear();
        QTest::keyClicks(edit, rows[i].typed);
        EXPECT_EQ(edit->text(), rows[i].shown) << "row " << i;
    }
    // The last row left 7 in the box, yet the size in force is still 36. A number found in the
    // list applies while typing, whereas 7 is not applied yet.
    EXPECT_EQ(format.fontInfo.fontSize, 36u) << "a size of the list is taken at once";
    edit->clear();
    // Calls the handler directly, so the test does not depend on window focus. An empty box gives
    // the smallest size, 1, while the box itself stays empty.
    format.OnSizeFocusLost();
    EXPECT_EQ(format.fontInfo.fontSize, 1u);
    EXPECT_EQ(edit->text(), "");
}

TEST_F(ReturnAddressFixture, TheSavedListRoundTripsThroughItsFile) {
    // Entry A has a paragraph break and a size of 14, so both text structure and format must
    // survive the editor and the file.
    saved({returnAddressEntry(u"A", u"alpha\rline two", 14), returnAddressEntry(u"B", u"beta")});
    AddressProperty property;
    CReturnAddressDlg dialog(&property);
    dialog.show();
    // The property starts without an address of its own, so the entry is picked explicitly; OK
    // then copies it to the property and rewrites the saved list.
    run(dialog, {Op::Select, 0});
    run(dialog, {Op::Ok});
    ASSERT_TRUE(dialog.ended());
    AppSettingManager* settings = AppSettingManager::GetInstance();
    // A copy taken after OK, so the file is compared with what the dialog stored and not with the
    // entries the test made.
    const std::vector<ReturnAddress> before = settings->returnAddresses;
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].text.attributes()[0].pointSize, 14);
    ASSERT_EQ(settings->saveReturnAddress(), 0u);
    // Emptied so that the comparison can succeed only with what is read back from the file.
    settings->returnAddresses.clear();
    ASSERT_EQ(settings->loadReturnAddress(), 0u);
    EXPECT_EQ(settings->returnAddresses, before);
    EXPECT_EQ(textOf(property.returnAddress), u"alpha\rline two");
    // The property's size follows the first character of the chosen address, 14 here.
    EXPECT_EQ(property.pointSize, 14);
}

TEST_F(ReturnAddressFixture, WithoutEntriesOkWritesTheBoxesFontAndAnUnknownFaceIsReportedYetApplied) {
    // With no saved entries there is none to select, so the boxes describe the property's own font
    // and OK has no list entry to write.
    saved({});
    AddressProperty property;
    property.returnAddress = returnAddressEntry(u"X", u"own");
    CReturnAddressDlg dialog(&property);
    dialog.show();
    ReturnAddressFormat& format = dialog.format();
    EXPECT_EQ(format.sizeBox()->currentText(), "12") << "the property's size";
    // A face whose family cannot be listed: the error box, and the face still reaches the insertion format.
    format.faceBox()->addItem("No Such Face Anywhere");
    // addItem() appends, so the new face has the last index.
    const int unknown = format.faceBox()->count() - 1;
    format.faceBox()->setCurrentIndex(unknown);
    emit format.faceBox()->activated(unknown);
    EXPECT_TRUE(boxShown(editing::kStringMissing));
    // The error is a report, not a refusal: the face is still set on the format that the next
    // typed text would take.
    EXPECT_EQ(retaddr::faceOfFormat(format.text()->currentCharFormat()), "No Such Face Anywhere");
    // Size 20 and right alignment from the boxes; OK writes them into the property, whose address stays.
    const int twenty = format.sizeBox()->findText("20");
    // findText() is used because the position of 20 in the list is not fixed here. As with the
    // other boxes, activated() has to be emitted by hand for the choice to count.
    format.sizeBox()->setCurrentIndex(twenty);
    emit format.sizeBox()->activated(twenty);
    format.alignmentBox()->setCurrentIndex(2);
    emit format.alignmentBox()->activated(2);
    control<QPushButton>(dialog, CReturnAddressDlg::IDC_OK)->click();
    ASSERT_TRUE(dialog.ended());
    EXPECT_EQ(property.pointSize, 20);
    // Index 2 of the alignment box is stored as 103: the property keeps a code and not the box's
    // index.
    EXPECT_EQ(property.horizontalAlign, 103);
    EXPECT_EQ(property.returnAddress.name.view(), u"X");
    // The font and alignment reach the property, but its address keeps both name and text, since
    // no entry was chosen to replace it.
    EXPECT_EQ(textOf(property.returnAddress), u"own");
}
