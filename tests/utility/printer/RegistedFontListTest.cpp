// The registered font list walked as a user meets it: rows of one to three lines with a cell per column, the
// texts of each sub-row in a list of their own inside column 2 (scrolling when it has more than two), the
// control's own bars and size box, selection by mouse and keys with the rows' texts, and column fitting.

#include "utility/printer/MyRegistedFontList.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

RegistedFontItem entry(std::int32_t number, std::vector<RegistedFontSubItem> subs) {
    RegistedFontItem item;
    item.number = number;
    item.subItems = std::move(subs);
    return item;
}

std::vector<std::u16string> texts(int n) {
    std::vector<std::u16string> t;
    for (int i = 0; i < n; ++i)
        t.push_back(u"Set " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    return t;
}

// The list as the code page sheet makes it: number (hidden), form, texts.
struct Fixture {
    QDialog window;
    CMyRegistedFontList* list;
    int notified = 0;
    explicit Fixture(QSize size = {260, 220}) {
        window.resize(size + QSize(20, 20));
        list = new CMyRegistedFontList(&window);
        list->setScreenDpi(96);
        list->Create(&window, QRect(QPoint(10, 10), size));
        list->Insert_Column(0, u"No.", 30);
        list->Insert_Column(1, u"Form", 70);
        list->Insert_Column(2, u"Registered", 120);
        list->onSelectionChanged = [this] { ++notified; };
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    CMyChildListBox* child(int i) const { return list->rows()->childLists()[static_cast<std::size_t>(i)]; }
    std::vector<int> selected() const {
        std::vector<int> rows;
        list->Get_SelectItems(rows);
        return rows;
    }
    QPoint rowPoint(int row, int column = 1) const {
        return {list->columnLeft(column) + 5, list->rows()->rowTop(row) + 3};
    }
};

bool allSelected(const CMyChildListBox* c, bool selected) {
    for (int i = 0; i < c->count(); ++i)
        if (c->item(i)->isSelected() != selected)
            return false;
    return true;
}

TEST(RegistedFontList, RowsHaveTheirCellsAndEachSubRowItsOwnList) {
    Fixture f;
    CMyRegistedFontList& list = *f.list;
    list.Add_Item(entry(1, {{u"24x12", texts(1)}}));
    list.Add_Item(entry(-1, {{u"24x12", texts(5)}}));
    list.Add_Item(entry(3, {{u"24x12", texts(1)}, {u"16x8", texts(3)}}));
    QApplication::processEvents();
    const int line = list.lineHeight();
    ASSERT_GT(line, 4);

    // One, two and three lines; the parts stand where the control puts them.
    EXPECT_EQ(list.rows()->rowHeight(0), line);
    EXPECT_EQ(list.rows()->rowHeight(1), 2 * line);
    EXPECT_EQ(list.rows()->rowHeight(2), 3 * line);
    EXPECT_EQ(list.header()->objectName(), "10000");
    EXPECT_EQ(list.header()->geometry(), QRect(2, 2, list.contentsRect().width(), 19));
    EXPECT_EQ(list.viewport()->objectName(), "10002");
    EXPECT_EQ(list.viewport()->geometry().top(), 2 + 19);
    EXPECT_EQ(list.rows()->parentWidget(), list.viewport());
    EXPECT_EQ(list.rows()->height(), 6 * line);
    EXPECT_EQ(list.columnLeft(2), 100);
    EXPECT_EQ(list.columnWidth(2), 120);

    // A list per sub-row in column 2 of its band; only the one with more than two texts scrolls.
    struct Cell {
        int row, band, lines, texts;
        bool scrolls;
    } cells[] = {{0, 0, 1, 1, false}, {1, 0, 2, 5, true}, {2, 0, 1, 1, false}, {2, 1, 2, 3, true}};
    ASSERT_EQ(list.rows()->childLists().size(), std::size(cells));
    for (std::size_t i = 0; i < std::size(cells); ++i) {
        const Cell& c = cells[i];
        const CMyChildListBox* child = f.child(static_cast<int>(i));
        EXPECT_EQ(child->objectName().toInt(), 10100 + static_cast<int>(i));
        EXPECT_EQ(child->parentWidget(), list.rows());
        EXPECT_EQ(child->geometry(),
                  QRect(101, list.rows()->rowTop(c.row) + c.band * line + 1, 117, c.lines * line - 2))
            << "list " << i;
        EXPECT_EQ(child->count(), c.texts);
        EXPECT_EQ(child->verticalScrollBar()->isVisible(), c.scrolls) << "list " << i;
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
    }

    // The cells' texts: the number as it is stored, every label, every text marked when its list scrolls.
    std::vector<std::u16string> got;
    std::vector<bool> scrolled;
    EXPECT_EQ(list.Get_ItemString(1, 0, got), 0);
    EXPECT_EQ(got, std::vector<std::u16string>{u"-1"});
    got.clear();
    list.Get_ItemString(2, 1, got);
    EXPECT_EQ(got, (std::vector<std::u16string>{u"24x12", u"16x8"}));
    got.clear();
    list.Get_ItemString(2, 2, got, &scrolled);
    EXPECT_EQ(got, (std::vector<std::u16string>{u"Set A", u"Set A", u"Set B", u"Set C"}));
    EXPECT_EQ(scrolled, (std::vector<bool>{false, true, true, true}));

    // A column that grows takes the texts' lists along.
    list.header()->resizeSection(1, 90);
    EXPECT_EQ(f.child(3)->geometry().left(), 121);

    // Cleared: no lists, no rows, no bars, nothing selected.
    list.Delete_AllItems();
    EXPECT_TRUE(list.rows()->childLists().empty());
    EXPECT_EQ(list.rows()->height(), 0);
    EXPECT_FALSE(list.verticalBar()->isVisible());
    EXPECT_FALSE(list.horizontalBar()->isVisible());
    EXPECT_EQ(list.verticalBar()->maximum(), 0);
    EXPECT_TRUE(f.selected().empty());
}

TEST(RegistedFontList, NumbersAndLabelsShowWholeOrNotAtAll) {
    Fixture f;
    CMyRegistedFontList& list = *f.list;
    list.Add_Item(entry(-1, {{u"24x12", texts(1)}}));
    list.Add_Item(entry(7, {{u"A label far wider than its column", texts(1)}}));
    list.rows()->clearFocus();
    const QImage shot = list.rows()->grab().toImage();
    const QColor base = list.palette().color(QPalette::Base);
    auto inked = [&](QRect cell) {
        cell = cell.intersected(shot.rect());
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (shot.pixelColor(x, y).lightness() < base.lightness() - 80)
                    return true;
        return false;
    };
    const int line = list.lineHeight();
    // Row 0 is selected by nobody: "-" in column 0, its label in column 1; row 1's label is left out.
    EXPECT_TRUE(inked(QRect(3, 2, 24, line - 4)));
    EXPECT_TRUE(inked(QRect(33, 2, 60, line - 4)));
    EXPECT_FALSE(inked(QRect(33, line + 2, 60, line - 4)));
}

TEST(RegistedFontList, BarsAndSizeBoxFollowTheContent) {
    {
        // Ten rows of one line in a list four lines high: the vertical bar only.
        Fixture f({260, 19 + 4 + 4 * 20});
        for (int i = 0; i < 10; ++i)
            f.list->Add_Item(entry(i, {{u"24x12", texts(1)}}));
        const QRect client = f.list->contentsRect();
        QScrollBar* v = f.list->verticalBar();
        EXPECT_TRUE(v->isVisible());
        EXPECT_FALSE(f.list->horizontalBar()->isVisible());
        EXPECT_FALSE(f.list->sizeBox()->isVisible());
        EXPECT_EQ(v->geometry().right(), client.right());
        EXPECT_EQ(v->geometry().top(), client.top() + 19);
        EXPECT_EQ(v->geometry().bottom(), client.bottom());
        EXPECT_EQ(v->pageStep(), 5);
        EXPECT_EQ(v->maximum(), 9 - 5 + 1);
        EXPECT_EQ(f.list->viewport()->geometry().right(), v->geometry().left() - 1);
        // Scrolled by two lines, the rows move up by two lines.
        v->setValue(2);
        EXPECT_EQ(f.list->rows()->y(), -2 * f.list->lineHeight());
    }
    {
        // Columns wider than the list as well: both bars and the size box between them, shown and disabled.
        Fixture f({150, 19 + 4 + 4 * 20});
        for (int i = 0; i < 10; ++i)
            f.list->Add_Item(entry(i, {{u"24x12", texts(1)}}));
        QScrollBar* h = f.list->horizontalBar();
        QScrollBar* v = f.list->verticalBar();
        ASSERT_TRUE(h->isVisible());
        ASSERT_TRUE(v->isVisible());
        EXPECT_EQ(v->pageStep(), 4);
        EXPECT_EQ(h->geometry().right(), v->geometry().left() - 1);
        EXPECT_EQ(f.list->sizeBox()->geometry(), QRect(v->x(), h->y(), v->width(), h->height()));
        EXPECT_TRUE(f.list->sizeBox()->isVisible());
        EXPECT_FALSE(f.list->sizeBox()->isEnabled());
        EXPECT_EQ(h->maximum(), 220 - f.list->viewport()->width());
        // Scrolled to the right: the header and the rows go left together.
        h->setValue(h->maximum());
        EXPECT_EQ(f.list->rows()->x(), -h->maximum());
        EXPECT_EQ(f.list->header()->x(), 2 - h->maximum());
        // The columns narrowed to fit: the bar goes and both come back to the left edge.
        f.list->header()->resizeSection(2, 20);
        EXPECT_FALSE(h->isVisible());
        EXPECT_EQ(f.list->rows()->x(), 0);
        EXPECT_EQ(f.list->header()->x(), 2);
    }
}

TEST(RegistedFontList, ClicksSelectRowsWithAllTheirTexts) {
    Fixture f;
    CMyRegistedFontList& list = *f.list;
    for (int i = 0; i < 4; ++i)
        list.Add_Item(entry(i, {{u"24x12", texts(1)}, {u"16x8", texts(3)}}));
    list.Select_FirstItem();
    EXPECT_EQ(f.selected(), std::vector<int>{0});
    EXPECT_TRUE(allSelected(f.child(0), true) && allSelected(f.child(1), true));
    EXPECT_EQ(f.notified, 0);

    // A click on a text of row 2's list selects row 2 whole, and the rows keep the keyboard.
    QTest::mouseClick(f.child(5)->viewport(), Qt::LeftButton, {}, QPoint(5, 3));
    EXPECT_EQ(f.selected(), std::vector<int>{2});
    EXPECT_TRUE(allSelected(f.child(4), true) && allSelected(f.child(5), true));
    EXPECT_TRUE(allSelected(f.child(0), false) && allSelected(f.child(1), false));
    EXPECT_TRUE(list.rows()->hasFocus());
    EXPECT_EQ(f.notified, 1);

    // Ctrl adds row 0; Shift from the anchor (row 0) takes rows 0 to 3; a plain click keeps only row 1.
    struct Click {
        int row;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> rows;
    } clicks[] = {{0, Qt::ControlModifier, {0, 2}},
                  {3, Qt::ShiftModifier, {0, 1, 2, 3}},
                  {1, Qt::NoModifier, {1}},
                  {1, Qt::NoModifier, {1}}};
    for (const Click& c : clicks) {
        QTest::mouseClick(list.rows(), Qt::LeftButton, c.modifiers, f.rowPoint(c.row));
        EXPECT_EQ(f.selected(), c.rows) << "row " << c.row;
        for (int r = 0; r < 4; ++r) {
            const bool on = std::find(c.rows.begin(), c.rows.end(), r) != c.rows.end();
            EXPECT_TRUE(allSelected(f.child(2 * r), on) && allSelected(f.child(2 * r + 1), on)) << r;
        }
    }
    // The click on the row that is already the one selected changed nothing and told nobody.
    EXPECT_EQ(f.notified, 4);
}

TEST(RegistedFontList, KeysMoveTheSelectionAndScrollTheTargetToTheTop) {
    Fixture f({260, 19 + 4 + 4 * 20});
    CMyRegistedFontList& list = *f.list;
    for (int i = 0; i < 8; ++i)
        list.Add_Item(entry(i, {{u"24x12", texts(i == 1 ? 4 : 1)}}));
    list.Select_FirstItem();
    list.rows()->setFocus();
    QScrollBar* v = list.verticalBar();
    ASSERT_TRUE(v->isVisible());
    // Lines: row 0 one, row 1 two, rows 2.. one each (9 lines, page 5, the bar goes to 4).
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> rows;
        int caret, position;
    } keys[] = {{Qt::Key_Down, {}, {1}, 1, 1},
                {Qt::Key_Down, {}, {2}, 2, 3},
                {Qt::Key_Down, Qt::ShiftModifier, {2, 3}, 3, 4},
                {Qt::Key_Up, Qt::ControlModifier, {2, 3}, 2, 3},
                {Qt::Key_Space, Qt::ControlModifier, {3}, 2, 3},
                {Qt::Key_End, {}, {7}, 7, 4},
                {Qt::Key_Down, {}, {7}, 7, 4},
                {Qt::Key_Home, {}, {0}, 0, 0}};
    for (const Key& k : keys) {
        QTest::keyClick(list.rows(), static_cast<Qt::Key>(k.key), k.modifiers);
        EXPECT_EQ(f.selected(), k.rows) << "key " << k.key;
        EXPECT_EQ(list.rows()->caret(), k.caret) << "key " << k.key;
        EXPECT_EQ(v->value(), k.position) << "key " << k.key;
    }
    // Enter and Escape stay in the list: the dialog around it is neither accepted nor rejected.
    QTest::keyClick(list.rows(), Qt::Key_Escape);
    QTest::keyClick(list.rows(), Qt::Key_Return);
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_EQ(f.window.result(), 0);

    // Alt+Down and Alt+Up scroll the texts of the one selected row by one.
    QTest::keyClick(list.rows(), Qt::Key_Down);
    ASSERT_EQ(f.selected(), std::vector<int>{1});
    QApplication::processEvents();
    QScrollBar* texts = f.child(1)->verticalScrollBar();
    ASSERT_TRUE(texts->isVisible());
    EXPECT_EQ(texts->value(), 0);
    QTest::keyClick(list.rows(), Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(list.rows(), Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(list.rows(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(texts->value(), 2);
    QTest::keyClick(list.rows(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(texts->value(), 1);
    EXPECT_EQ(f.selected(), std::vector<int>{1});
}

TEST(RegistedFontList, ADoubleClickOnADividerFitsTheColumn) {
    Fixture f;
    CMyRegistedFontList& list = *f.list;
    list.Add_Item(entry(1, {{u"24x12", {u"Short"}}}));
    list.Add_Item(entry(2, {{u"16x8", {u"One", u"A much longer set name", u"Three"}}}));
    const QFontMetrics fm(list.header()->font());
    // On the divider at the right edge of column 2.
    const int divider = list.columnLeft(2) + list.columnWidth(2) - 1;
    QTest::mouseDClick(list.header()->viewport(), Qt::LeftButton, {}, QPoint(divider, 8));
    EXPECT_EQ(list.columnWidth(2), fm.horizontalAdvance(QStringLiteral("A much longer set name")) + 10 + 18);
    EXPECT_EQ(f.child(1)->width(), list.columnWidth(2) - 3);
    EXPECT_TRUE(list.rows()->hasFocus());
    EXPECT_EQ(list.Fit_Column(3), 107);
}

} // namespace
