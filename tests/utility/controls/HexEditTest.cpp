// The byte grid's editing, as key sequences and mouse strokes with the bytes, length and caret they leave;
// expectations from the grid's key table worked by hand.

#include "utility/controls/CMyCtrlHexEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The default modifier lets the tables write a plain key as one value in braces.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier, kShift = Qt::ShiftModifier,
                                kPad = Qt::KeypadModifier;

// Takes the digits 0 to 9 and capital letters only: 'F' becomes Key_A + 5 = Key_F. A small letter
// would also pass the comparison with 'A' but land 32 places further on, on no letter key.
std::vector<Key> digits(const char* text) {
    std::vector<Key> keys;
    for (const char* p = text; *p; ++p)
        keys.push_back({static_cast<Qt::Key>(*p >= 'A' ? Qt::Key_A + (*p - 'A') : Qt::Key_0 + (*p - '0'))});
    return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Copies the bytes in use, up to the length and not the capacity, so the result stays valid when
// the grid changes.
Bytes bytesOf(const CMyCtrlHexEdit& grid) {
    return Bytes(grid.data(), grid.data() + grid.length());
}

class HexEdit : public testing::Test {
protected:
    void SetUp() override { window.resize(400, 300); }
    // Puts a new grid in place of the previous one, so a reference from an earlier call is dead
    // afterwards. Bytes, insert mode and undo steps therefore start afresh in each row of a table.
    CMyCtrlHexEdit& grid(int capacity, const Bytes& bytes) {
        edit = std::make_unique<CMyCtrlHexEdit>(&window);
        EXPECT_EQ(edit->Init_Buffer(capacity, static_cast<int>(bytes.size()), bytes.data()), 0);
        // Sixteen cells make a line; the width of a seventeenth leaves room for the caret behind a
        // full line.
        edit->setGeometry(0, 0, 17 * edit->columnWidth() + 2, 10 * edit->rowHeight());
        window.show();
        edit->setFocus();
        return *edit;
    }
    void press(const std::vector<Key>& keys) {
        for (const Key& k : keys)
            QTest::keyClick(edit.get(), k.key, k.modifiers);
    }
    // Declared before the grid, so it is destroyed after it. The grid leaves its parent when it is
    // deleted; in the other order the window would delete its child and the unique_ptr would
    // delete it again.
    QWidget window;
    std::unique_ptr<CMyCtrlHexEdit> edit;
};

// The caret starts behind the last byte and the grid starts in insert mode, which the Insert key
// switches to overwriting. A typed digit fills the high half first: 9 between 01 and 02 inserts
// 0x90. Keypad plus and minus wrap within a byte, FF to 00, and at the end they first append a
// zero byte.
TEST_F(HexEdit, KeySequences) {
    struct Case {
        const char* what;
        int capacity;
        Bytes start;
        std::vector<Key> keys;
        Bytes want;
        // A byte index from 0 to the length. While a second digit is awaited the caret stays on
        // the unfinished byte, so the lone 9 leaves it at 1 and only a completed byte moves it on.
        int wantCaret;
    } const cases[] = {
        {"two digits at the end append a byte", 4, {0x10}, digits("41"), {0x10, 0x41}, 2},
        {"one undo removes the typed byte",
         4,
         {0x10},
         digits("41") + std::vector<Key>{{Qt::Key_Z, kCtrl}},
         {0x10},
         1},
        {"redo brings it back",
         4,
         {0x10},
         digits("41") + std::vector<Key>{{Qt::Key_Z, kCtrl}, {Qt::Key_Y, kCtrl}},
         {0x10, 0x41},
         2},
        {"overwrite keeps the low digit until the second",
         4,
         {0x12},
         std::vector<Key>{{Qt::Key_Insert}, {Qt::Key_Home}} + digits("F"),
         {0xF2},
         0},
        {"overwrite completes the byte and moves on",
         4,
         {0x12, 0x34},
         std::vector<Key>{{Qt::Key_Insert}, {Qt::Key_Home}} + digits("AB"),
         {0xAB, 0x34},
         1},
        {"insert mode at capacity ignores digits",
         2,
         {0x01, 0x02},
         std::vector<Key>{{Qt::Key_Home}} + digits("7"),
         {0x01, 0x02},
         0},
        {"keypad plus still counts up at capacity",
         2,
         {0x01, 0xFF},
         {{Qt::Key_Home}, {Qt::Key_Right}, {Qt::Key_Plus, kPad}},
         {0x01, 0x00},
         1},
        {"keypad minus at the end appends and counts down",
         3,
         {0x01},
         {{Qt::Key_Minus, kPad}},
         {0x01, 0xFF},
         1},
        {"a letter digit with Ctrl held is still a digit",
         4,
         {0x10},
         {{Qt::Key_E, kCtrl}, {Qt::Key_5, kCtrl}},
         {0x10, 0xE5},
         2},
        {"insert in the middle",
         4,
         {0x01, 0x02},
         std::vector<Key>{{Qt::Key_Home}, {Qt::Key_Right}} + digits("9"),
         {0x01, 0x90, 0x02},
         1},
        {"backspace removes the byte before the caret",
         4,
         {1, 2, 3},
         {{Qt::Key_Left}, {Qt::Key_Backspace}},
         {1, 3},
         1},
        {"delete removes the byte at the caret", 4, {1, 2, 3}, {{Qt::Key_Home}, {Qt::Key_Delete}}, {2, 3}, 0},
        {"shift right three times then delete",
         8,
         {0, 1, 2, 3, 4, 5},
         {{Qt::Key_Home},
          {Qt::Key_Right},
          {Qt::Key_Right},
          {Qt::Key_Right, kShift},
          {Qt::Key_Right, kShift},
          {Qt::Key_Right, kShift},
          {Qt::Key_Delete}},
         {0, 1, 5},
         2},
        {"a digit replaces the selection",
         8,
         {1, 2, 3},
         std::vector<Key>{{Qt::Key_A, kCtrl}} + digits("5"),
         {0x50},
         0},
        // The 4 starts a byte of its own instead of completing the 3.
        {"left cancels a pending digit only",
         4,
         {},
         std::vector<Key>{digits("3")} + std::vector<Key>{{Qt::Key_Left}} + digits("4"),
         {0x40, 0x30},
         0},
        {"up from the caret after a full second line",
         32,
         Bytes(32, 0xAA),
         {{Qt::Key_Up}},
         Bytes(32, 0xAA),
         15},
        {"up from the caret after a full single line",
         16,
         Bytes(16, 0xAA),
         {{Qt::Key_Up}},
         Bytes(16, 0xAA),
         0},
        {"down stays on the last line",
         40,
         Bytes(20, 0),
         {{Qt::Key_Home, kCtrl}, {Qt::Key_Down}, {Qt::Key_Down}},
         Bytes(20, 0),
         16},
        {"home and end of a line", 40, Bytes(20, 0), {{Qt::Key_Home}, {Qt::Key_End}}, Bytes(20, 0), 20},
        {"ctrl end stops at the length",
         40,
         Bytes(20, 0),
         {{Qt::Key_Home, kCtrl}, {Qt::Key_End, kCtrl}},
         Bytes(20, 0),
         20},
    };
    for (const Case& c : cases) {
        grid(c.capacity, c.start);
        press(c.keys);
        EXPECT_EQ(bytesOf(*edit), c.want) << c.what;
        EXPECT_EQ(edit->caret(), c.wantCaret) << c.what;
    }
}

// The caret stands at 32, and 32 / 16 would give row 2, which holds no bytes. It is drawn in row 1
// behind the sixteenth cell instead, so its left edge is 16 columns plus 2 pixels.
TEST_F(HexEdit, TheCaretAfterAFullLastLineStaysOnThatLine) {
    CMyCtrlHexEdit& g = grid(32, Bytes(32, 0));
    g.Update_Caret();
    EXPECT_EQ(g.caretRect().top(), g.rowHeight()) << "second line, not a third";
    EXPECT_EQ(g.caretRect().left(), 16 * g.columnWidth() + 2);
}

TEST_F(HexEdit, AtMost32StepsAreUndone) {
    grid(64, {});
    // The first plus appends a byte and counts it to 1; the caret stays on that byte, so the other
    // 39 raise the same one to 40.
    for (int i = 0; i < 40; ++i)
        press({{Qt::Key_Plus, kPad}});
    EXPECT_EQ(edit->length(), 1);
    EXPECT_EQ(edit->data()[0], 40);
    // Only 32 of the 40 undo keys find a step, and the other eight must change nothing. Were the
    // first plus undone as well, the byte itself would be gone, so the length is asserted before
    // the byte is read.
    for (int i = 0; i < 40; ++i)
        press({{Qt::Key_Z, kCtrl}});
    // Every plus is one step; only the last 32 are undone.
    ASSERT_EQ(edit->length(), 1);
    EXPECT_EQ(edit->data()[0], 40 - 32);
}

TEST_F(HexEdit, CopyFormatsSixteenPairsToALine) {
    Bytes twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(static_cast<std::uint8_t>(i));
    // Twenty bytes give one full line and a rest of four pairs. The line break follows the
    // sixteenth pair, and the short last line has none.
    grid(32, twenty);
    press({{Qt::Key_A, kCtrl}, {Qt::Key_C, kCtrl}});
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n10 11 12 13");
    EXPECT_EQ(edit->selection(), 0) << "the copy clears the selection";
    // Exactly sixteen bytes still end with a line break: it belongs to the full line and does not
    // depend on more bytes following.
    grid(32, Bytes(16, 0xAB));
    press({{Qt::Key_A, kCtrl}, {Qt::Key_C, kCtrl}});
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(QStringLiteral("AB\r\n")));
}

// Two digits side by side make a byte, and a digit without a neighbour becomes the low half: "3x"
// gives 03 and the C of "ABC" gives 0C. That differs from typing, where a lone digit is the high
// half. Other characters only separate, so "ghost" pastes nothing.
TEST_F(HexEdit, PasteReadsDigitPairsAndStopsAtTheCapacity) {
    struct Case {
        const char* text;
        int capacity;
        Bytes want;
    } const cases[] = {
        {"12 3x45", 8, {0x12, 0x03, 0x45}},
        {"ABC", 8, {0xAB, 0x0C}},
        {"01 02 03 04 05", 3, {0x01, 0x02, 0x03}},
        {"ghost", 3, {}},
    };
    for (const Case& c : cases) {
        grid(c.capacity, {});
        QApplication::clipboard()->setText(QString::fromLatin1(c.text));
        press({{Qt::Key_V, kCtrl}});
        EXPECT_EQ(bytesOf(*edit), c.want) << c.text;
        // The caret ends behind the last pasted byte, also when the capacity cut the text short.
        EXPECT_EQ(edit->caret(), static_cast<int>(c.want.size())) << c.text;
    }
}

TEST_F(HexEdit, MouseDragSelectsAndEveryChangeIsTold) {
    CMyCtrlHexEdit& g = grid(32, Bytes(20, 0x11));
    // The count is read before Delete is pressed, so moving the caret and the selection must
    // already signal, although no byte has changed.
    QSignalSpy changes(&g, &CMyCtrlHexEdit::WM_HEXEDIT_CHANGE);
    const int row = g.rowHeight() / 2;
    // A press on the left part of cell 2, a release on the right part of cell 5: bytes 2 to 5.
    QTest::mousePress(&g, Qt::LeftButton, {}, QPoint(2 * g.columnWidth() + 1, row));
    EXPECT_EQ(g.caret(), 2);
    QTest::mouseRelease(&g, Qt::LeftButton, {}, QPoint(5 * g.columnWidth() + g.columnWidth() - 2, row));
    EXPECT_EQ(g.caret(), 6);
    // The selection is counted from the caret to where the drag began, so dragging to the right
    // makes it negative: 2 - 6 = -4.
    EXPECT_EQ(g.selection(), -4);
    EXPECT_GT(changes.count(), 0);
    press({{Qt::Key_Delete}});
    EXPECT_EQ(g.length(), 16);
    // Four bytes go, 20 - 4 = 16, and the caret falls back from 6 to the start of the removed
    // range.
    EXPECT_EQ(g.caret(), 2);
    // A click below the data stays within the length.
    QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(3, 9 * g.rowHeight()));
    EXPECT_LE(g.caret(), g.length());
}

// A result of 1 means refused: a capacity below 1, a negative length, or a length above the
// capacity. The pointer is valid in each call, so the sizes alone decide.
TEST(HexEditBuffer, ImpossibleSizesAreRefused) {
    CMyCtrlHexEdit g;
    const std::uint8_t byte = 1;
    EXPECT_EQ(g.Init_Buffer(0, 0, &byte), 1);
    EXPECT_EQ(g.Init_Buffer(-4, 0, &byte), 1);
    EXPECT_EQ(g.Init_Buffer(4, -1, &byte), 1);
    EXPECT_EQ(g.Init_Buffer(1, 2, &byte), 1);
    // A length equal to the capacity is allowed; the grid is then simply full.
    EXPECT_EQ(g.Init_Buffer(1, 1, &byte), 0);
}

} // namespace
