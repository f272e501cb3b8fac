// The dot editor and the all-characters view on the offscreen platform: the character data they exchange,
// strokes, keys and undo, the international cells and the hit test of the grid.

#include "utility/printer/AllCharacterView.h"
#include "utility/printer/CharacterView.h"
#include "utility/printer/CodePageListFunc.h"
#include "utility/printer/MyRegistedFontList.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <array>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The first call, without a buffer, only reports the size the current form needs (48 or 16 bytes);
// the second fills a buffer of that size.
Bytes dataOf(const CCharacterView& view) {
    int size = 0;
    view.Get_CharViewData(nullptr, size);
    Bytes data(static_cast<std::size_t>(size));
    view.Get_CharViewData(data.data(), size);
    return data;
}

QPoint centre(const CCharacterView& view, int row, int column) {
    return view.cellRect(row, column).center();
}

class DotEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_.resize(16 * 7 + 4, 28 * 7 + 4);
        view_.show();
        view_.onCheck = [this] {
            ++notices_;
            return 0;
        };
    }
    CCharacterView view_;
    int notices_ = 0;
};

TEST_F(DotEditorTest, ADotPacksIntoItsByteAndBit) {
    // Rows: form, grid row, grid column, byte, value (the edge cases of the dot editor's data format).
    struct Row {
        int form, row, column;
        std::size_t byte;
        std::uint8_t value;
    };
    // Form 0 packs rows 2 to 25 and columns 2 to 13, two bytes a row; form 1 packs rows 6 to 21
    // and columns 4 to 11, one byte a row. The leftmost dot is bit 0. So (25, 9) in form 0 is row
    // 23 of the data and dot 7: byte 23 * 2 = 46, value 0x80.
    const Row rows[] = {{0, 2, 2, 0, 0x01},
                        {0, 2, 13, 1, 0x08},
                        {1, 6, 11, 0, 0x80},
                        {1, 21, 4, 15, 0x01},
                        {0, 25, 9, 46, 0x80}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        view_.SetDisplayForm(rows[i].form);
        // Changing the form keeps the dots, so the one from the row before has to be cleared.
        view_.Clear();
        QTest::mouseClick(&view_, Qt::LeftButton, {}, centre(view_, rows[i].row, rows[i].column));
        const Bytes data = dataOf(view_);
        ASSERT_EQ(data.size(), rows[i].form == 0 ? 48u : 16u) << i;
        for (std::size_t b = 0; b < data.size(); ++b)
            EXPECT_EQ(data[b], b == rows[i].byte ? rows[i].value : 0) << "row " << i << " byte " << b;
    }
    // A dot in the margin is no part of the data but keeps the editor from being empty.
    view_.SetDisplayForm(0);
    view_.Clear();
    QTest::mouseClick(&view_, Qt::LeftButton, {}, centre(view_, 0, 0));
    EXPECT_EQ(dataOf(view_), Bytes(48, 0));
    EXPECT_EQ(view_.Is_Empty(), 0);
}

TEST_F(DotEditorTest, LoadingReplacesOrAddsAndTheFormKeepsTheDots) {
    view_.SetDisplayForm(0);
    Bytes a(48, 0), b(48, 0);
    // Byte 0 bit 0 is the dot (2, 2); byte 47 bit 3 is the dot (25, 13): 47 = 23 * 2 + 1, and the
    // column is 2 + 8 + 3.
    a[0] = 0x01;
    b[47] = 0x08;
    view_.Set_Pointarray_FromData(a.data(), 48, 0);
    view_.Set_Pointarray_FromData(b.data(), 48, 1);
    Bytes both = a;
    both[47] = 0x08;
    EXPECT_EQ(dataOf(view_), both) << "keep adds the dots";
    view_.Set_Pointarray_FromData(b.data(), 48, 0);
    EXPECT_EQ(dataOf(view_), b) << "no keep replaces them";
    view_.SetDisplayForm(1);
    // Row 25 lies outside form 1's rows 6 to 21, so the dot is no longer in the data yet stays on
    // the grid.
    EXPECT_EQ(view_.dot(25, 13), 1) << "a new form moves no dot";
}

TEST_F(DotEditorTest, OneStepOfUndoAndMovesThatLoseWhatLeavesTheGrid) {
    view_.SetDisplayForm(0);
    QTest::mouseClick(&view_, Qt::LeftButton, {}, centre(view_, 5, 5));
    EXPECT_EQ(view_.dot(5, 5), 1);
    EXPECT_EQ(view_.focusRow(), 5);
    view_.Undo();
    EXPECT_EQ(view_.Is_Empty(), 1);
    EXPECT_EQ(view_.Is_MemoryEmpty(), 1);
    view_.Undo(); // nothing to undo: changes nothing
    EXPECT_EQ(view_.Is_Empty(), 1);

    // From row 1 the second move up already pushes the dot out. Four moves down would bring it
    // back to row 1 if the view remembered it.
    QTest::mouseClick(&view_, Qt::LeftButton, {}, centre(view_, 1, 7));
    for (int i = 0; i < 4; ++i)
        view_.Move(0);
    for (int i = 0; i < 4; ++i)
        view_.Move(1);
    EXPECT_EQ(view_.Is_Empty(), 1) << "shifted off the top, the dot is gone";
    QTest::mouseClick(&view_, Qt::RightButton, {}, centre(view_, 1, 7));
    EXPECT_EQ(view_.Is_Empty(), 1);
}

TEST_F(DotEditorTest, AFastDragLeavesNoHolesAndKeysStopAtTheEdges) {
    view_.SetDisplayForm(0);
    QTest::mousePress(&view_, Qt::LeftButton, {}, centre(view_, 3, 2));
    // One event jumps from column 2 to 12, so the view has to draw the dots between by itself. A
    // move has no button of its own; the held left button stands in the buttons argument.
    QMouseEvent move(QEvent::MouseMove, QPointF(centre(view_, 3, 12)),
                     QPointF(view_.mapToGlobal(centre(view_, 3, 12))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&view_, &move);
    QTest::mouseRelease(&view_, Qt::LeftButton, {}, centre(view_, 3, 12));
    for (int c = 2; c <= 12; ++c)
        EXPECT_EQ(view_.dot(3, c), 1) << "column " << c;

    const int before = notices_;
    QTest::keyClick(&view_, Qt::Key_Return);
    QTest::keyClick(&view_, Qt::Key_Escape);
    EXPECT_EQ(notices_, before) << "Enter and Escape do nothing";
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(&view_, Qt::Key_Right);
    EXPECT_EQ(view_.focusColumn(), 15);
    QTest::keyClick(&view_, Qt::Key_Space);
    EXPECT_EQ(view_.dot(3, 15), 1);
    QTest::keyClick(&view_, Qt::Key_Delete);
    EXPECT_EQ(view_.dot(3, 15), 0);
    // Twenty Right presses, Space and Delete make 22 keys, of which only a few change anything, as
    // the focus stops at column 15. More than 20 notices are required, so a press held back at the
    // edge also gives one.
    EXPECT_GT(notices_, before + 20);
    int size = 0;
    view_.Get_CharViewData(nullptr, size);
    EXPECT_EQ(size, 48);
}

TEST(AllCharacterViewTest, InternationalCellsHitTestAndBalloonPlace) {
    CAllCharacterView view;
    view.resize(192, 336);
    // 192 by 336 pixels hold 16 columns and 14 rows of cells 12 wide and 24 high; the points below
    // are worked out from these sizes.
    view.Set_DrawImageRect(QRect(0, 0, 192, 336));
    view.show();
    EXPECT_EQ(view.Is_CurrentPos_EnableCel(), 0) << "no image";
    std::array<std::uint8_t, kCodePageImageSize> image{};
    view.Set_CharType(1, image.data(), kCodePageImageSize);
    // A click exactly on a grid line selects the cell right of or below it.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(12 * 12, 24 * 3));
    // (144, 72) is column 144 / 12 = 12 and row 72 / 24 = 3. That is cell 3 * 16 + 12 = 60, and 60
    // + 0x20 = 0x5C is the backslash.
    int x = -1, y = -1;
    view.Get_Pos(x, y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(view.Is_CurrentPos_EnableCel(), 1) << "the backslash cell";
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(view.Is_CurrentPos_EnableCel(), 1);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.Is_CurrentPos_EnableCel(), 0) << "(11, 2) is grey";
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(&view, Qt::Key_Right);
    view.Get_Pos(x, y);
    EXPECT_EQ(x, 15);
    view.Set_CharType(0, image.data(), kCodePageImageSize);
    EXPECT_EQ(view.Is_CurrentPos_EnableCel(), 1);

    QTest::mouseMove(&view, QPoint(6, 12));
    bool above = true;
    const QRect top = view.balloonRect(&above);
    EXPECT_FALSE(above) << "a cell in the top row gets its balloon below";
    EXPECT_GE(top.top(), 24);
    QTest::mouseMove(&view, QPoint(186, 330));
    const QRect bottom = view.balloonRect(&above);
    EXPECT_TRUE(above);
    EXPECT_LE(bottom.right(), view.width() - 2) << "clamped inside the view";

    // In column 0 the tail reaches into the balloon's left corner on the cell's side: that corner is square
    // and the tail's side runs straight from the tip (the cell's centre, x 6) to the left edge 8 pixels from
    // the corner. Rows: pointer, a row just outside the edge the tail hangs from, and where its side crosses.
    struct Row {
        QPoint pointer;
        int y, side;
    };
    const Row rows[] = {{QPoint(3, 330), 304, 3}, {QPoint(3, 6), 31, 3}};
    for (const Row& r : rows) {
        QTest::mouseMove(&view, r.pointer);
        const QImage shot = view.grab().toImage();
        // The side runs from x 6 to x 0, so x 3 is its middle. Limits on lightness instead of
        // exact colours leave room for smoothed edges.
        EXPECT_LT(shot.pixelColor(r.side, r.y).lightness(), 200) << r.y << ": the tail's side";
        EXPECT_GT(shot.pixelColor(1, r.y).lightness(), 230) << r.y << ": no rounded corner beside it";
    }
}

TEST(RegistedFontListTest, LinesSelectionAndTexts) {
    RegistedFontItem item;
    item.number = -1;
    item.subItems = {{u"24x12", {u"A"}}, {u"16x8", {u"B", u"C", u"D"}}};
    // The item needs as many lines as its longer text list, 3, not the sum of both, 4.
    EXPECT_EQ(Get_ItemLines(&item), 3);
    EXPECT_EQ(Get_ItemLines(nullptr), 0);
    CMyRegistedFontList list;
    list.Insert_Column(0, u"No.", 0);
    list.Insert_Column(1, u"Size", 60);
    list.Insert_Column(2, u"Name", 100);
    list.Add_Item(item);
    // The same object is changed and added again. Row 0 still gives -1 below, so the list does not
    // follow later changes to the caller's item.
    item.number = 255;
    list.Add_Item(item);
    std::vector<std::u16string> texts;
    EXPECT_EQ(list.Get_ItemString(0, 0, texts), 0);
    EXPECT_EQ(texts, std::vector<std::u16string>{u"-1"});
    EXPECT_EQ(list.Get_ItemString(0, 3, texts), 107);
    list.selectRows({1, 0});
    std::vector<int> rows;
    list.Get_SelectItems(rows);
    EXPECT_EQ(rows, (std::vector<int>{0, 1}));
    int number = 0;
    EXPECT_EQ(list.Get_ItemNumber(1, number), 0);
    EXPECT_EQ(number, 255);
    // A row past the end gives -1 here, while Get_ItemString answers a missing column with 107.
    EXPECT_EQ(list.Get_ItemNumber(2, number), -1);
}

} // namespace
