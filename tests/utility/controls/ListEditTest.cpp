// The editing list: the editor each cell opens, the values typed into edit cells as the content table keeps
// them (clamped numbers, hex, two-character codes, texts), choices of combo cells, the keys of the list and
// the renumbering of rows. Expectations from the list's commit rules worked by hand.

#include "utility/controls/CMyListEditCtrl.h"

#include "TempRoot.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

void pressKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

void pump() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

LVITEM cell(int row, int column, const QString& text) {
    return LVITEM{row, column, text};
}

const std::vector<ContenComboItem> kChoices = {{0, u"Off", 0}, {1, u"On", 1}, {2, u"Auto", 7}};

// A page with a three-column list: key, value, and a second value column.
class ListEdit : public testing::Test {
protected:
    void SetUp() override { make(3, 0); }
    // The list goes before the records its notifications write to.
    void TearDown() override {
        list.reset();
        page.reset();
    }
    void make(int columns, int id) {
        list.reset();
        page.reset();
        page = std::make_unique<QWidget>();
        page->resize(500, 300);
        list = std::make_unique<CMyListEditCtrl>(page.get());
        if (id)
            list->setObjectName(QString::number(id));
        list->setGeometry(0, 0, 480, 280);
        list->setColumnCount(columns);
        list->Create_EditCtrl();
        list->Create_ComboCtrl();
        QObject::connect(list.get(), &CMyListEditCtrl::WM_MYLIST_CHECK, list.get(),
                         [this](unsigned w, CMyListEditCtrl*) { codes.push_back(w >> 16); });
        page->show();
        QApplication::setActiveWindow(page.get());
    }
    // Row r: key "Kr" in column 0, then an edit cell in column 1 (and 2 when asked).
    void addEditRow(int row, int inputKind, int min, int max, const QString& text, const char16_t* unit = u"",
                    bool second = false) {
        const std::u16string key = u"K" + std::u16string(1, static_cast<char16_t>(u'0' + row));
        keys.push_back(key);
        LVITEM first = cell(row, 0, QString::fromStdU16String(key));
        list->Set_TextItem(&first, keys.back().c_str(), 0);
        LVITEM value = cell(row, 1, text);
        list->Set_EditItem(&value, keys.back().c_str(), 0, unit, inputKind, 8, min, max, 0);
        if (second) {
            LVITEM more = cell(row, 2, text);
            list->Set_EditItem(&more, keys.back().c_str(), 0, u"", inputKind, 8, min, max, 0);
        }
    }
    // As a double-click on the cell does.
    void open(int row, int column) {
        list->m_currentRow = row;
        list->m_currentColumn = column;
        list->Disp_Item(row, column);
    }
    int nVal(int row, int column = 1) {
        int value = -12345;
        EXPECT_EQ(list->Get_ContenTable_nVal(QString::fromStdU16String(keys[static_cast<std::size_t>(row)]),
                                             column, &value),
                  0);
        return value;
    }
    std::unique_ptr<QWidget> page;
    std::unique_ptr<CMyListEditCtrl> list;
    std::vector<std::u16string> keys;
    std::vector<unsigned> codes;
};

TEST_F(ListEdit, TypedValuesAsTheTableKeepsThem) {
    struct Case {
        const char* what;
        int inputKind;
        int min, max;
        QString typed;
        int want; // nVal, or -12345 for a text cell
        QString wantText;
    } const cases[] = {
        {"decimal above the limit", 3, 0, 255, QStringLiteral("300"), 255, {}},
        {"decimal below the limit", 3, 0, 255, QStringLiteral("-5"), 0, {}},
        {"decimal within", 4, 0, 255, QStringLiteral("17"), 17, {}},
        {"no limits: not stored", 3, 0, 0, QStringLiteral("300"), 0, {}},
        {"hexadecimal", 7, 0, 255, QStringLiteral("1F"), 31, {}},
        {"code of two characters, first clamped", 8, 32, 57, QStringLiteral("A5"), ('5' << 8) | '9', {}},
        {"code of one character", 8, 32, 57, QStringLiteral("X"), ('0' << 8) | '9', {}},
        {"code without limits", 8, 0, 0, QStringLiteral("ab"), ('b' << 8) | 'a', {}},
        {"text", 0, 0, 0, QStringLiteral("hello"), 0, QStringLiteral("hello")},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        make(3, 0);
        keys.clear();
        addEditRow(0, cases[i].inputKind, cases[i].min, cases[i].max, QStringLiteral("0"));
        open(0, 1);
        ASSERT_FALSE(list->m_edit.isHidden()) << cases[i].what;
        list->m_edit.clear();
        if (cases[i].inputKind == 8)
            list->m_edit.setText(cases[i].typed);
        else
            pressKeys(&list->m_edit, cases[i].typed);
        QTest::keyClick(&list->m_edit, Qt::Key_Return);
        pump();
        EXPECT_TRUE(list->m_edit.isHidden()) << cases[i].what;
        EXPECT_EQ(nVal(0), cases[i].want) << cases[i].what;
        if (!cases[i].wantText.isEmpty()) {
            QString text;
            EXPECT_EQ(list->Get_ContenTable_strVal(QStringLiteral("K0"), 1, text), 0);
            EXPECT_EQ(text, cases[i].wantText) << cases[i].what;
        }
        EXPECT_FALSE(codes.empty()) << cases[i].what << ": the page hears of the closed editor";
        EXPECT_EQ(codes.front(), 1u) << cases[i].what;
    }
}

TEST_F(ListEdit, EscapeStoresLikeEnterAndKeepsTheDialog) {
    addEditRow(0, 0, 0, 0, QStringLiteral("old"));
    int escapesAtPage = 0;
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                ++*count;
            return false;
        }
    } counter(&escapesAtPage);
    page->installEventFilter(&counter);
    open(0, 1);
    list->m_edit.setText(QStringLiteral("new"));
    QTest::keyClick(&list->m_edit, Qt::Key_Escape);
    pump();
    EXPECT_TRUE(list->m_edit.isHidden());
    QString text;
    list->Get_ContenTable_strVal(QStringLiteral("K0"), 1, text);
    EXPECT_EQ(text, QStringLiteral("new"));
    EXPECT_EQ(escapesAtPage, 0) << "Escape never reaches the page";
}

TEST_F(ListEdit, DoubleClickOpensColumnOneOfATwoColumnList) {
    for (const int clicked : {0, 1}) {
        make(2, 0);
        keys.clear();
        addEditRow(0, 4, 0, 99, QStringLiteral("12 mm"), u" mm");
        list->header()->resizeSection(0, 200);
        const QRect target = list->visualItemRect(list->topLevelItem(0));
        const QPoint point(clicked == 0 ? 20 : 300, target.center().y());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        EXPECT_FALSE(list->m_edit.isHidden()) << "clicked column " << clicked;
        EXPECT_EQ(list->m_currentColumn, 1) << "clicked column " << clicked;
        EXPECT_EQ(list->m_edit.text(), QStringLiteral("12")) << "the unit is cut off";
        EXPECT_EQ(list->m_edit.geometry(), list->cellRect(0, 1)) << "the edit lies over the cell";
    }
}

TEST_F(ListEdit, ClicksBesideTheRowsKeepTheSelection) {
    addEditRow(0, 4, 0, 9, QStringLiteral("1"));
    list->topLevelItem(0)->setSelected(true);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 250));
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(100, 250));
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
}

TEST_F(ListEdit, F2AndEnterOpenTheSelectedRow) {
    addEditRow(0, 4, 0, 9, QStringLiteral("1"));
    addEditRow(1, 4, 0, 9, QStringLiteral("2"));
    for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Return}) {
        list->Hide_EditCtrls();
        list->setCurrentItem(list->topLevelItem(1));
        list->setFocus();
        QTest::keyClick(list.get(), key);
        EXPECT_FALSE(list->m_edit.isHidden()) << key;
        EXPECT_EQ(list->m_currentRow, 1) << key;
        EXPECT_EQ(list->m_edit.text(), QStringLiteral("2")) << key;
        // Enter in the open edit closes it for good, the row still selected.
        QTest::keyClick(&list->m_edit, Qt::Key_Return);
        pump();
        EXPECT_TRUE(list->m_edit.isHidden()) << key;
    }
}

TEST_F(ListEdit, TabAlongTheCodePageListClosesAfterTheLastColumn) {
    make(3, 1132);
    addEditRow(0, 0, 0, 0, QStringLiteral("a"), u"", true);
    list->setCurrentItem(list->topLevelItem(0));
    open(0, 1);
    list->m_edit.setText(QStringLiteral("first"));
    QTest::keyClick(&list->m_edit, Qt::Key_Tab);
    pump();
    EXPECT_EQ(list->m_currentColumn, 2);
    EXPECT_FALSE(list->m_edit.isHidden()) << "the edit moved to column 2";
    list->m_edit.setText(QStringLiteral("second"));
    QTest::keyClick(&list->m_edit, Qt::Key_Tab);
    pump();
    EXPECT_TRUE(list->m_edit.isHidden()) << "no column after the last";
    QString first, second;
    list->Get_ContenTable_strVal(QStringLiteral("K0"), 1, first);
    EXPECT_EQ(first, QStringLiteral("first"));
    EXPECT_EQ(list->contentTable()[2].strVal, QStringLiteral("second"));
}

TEST_F(ListEdit, TabInOtherListsClosesOnlyRowsWithOneEditableCell) {
    addEditRow(0, 0, 0, 0, QStringLiteral("a"));
    addEditRow(1, 0, 0, 0, QStringLiteral("b"), u"", true);
    for (const int row : {0, 1}) {
        list->setCurrentItem(list->topLevelItem(row));
        open(row, 1);
        codes.clear();
        QTest::keyClick(&list->m_edit, Qt::Key_Tab);
        pump();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.front(), 1u);
        EXPECT_EQ(list->m_edit.isHidden(), row == 0) << "row " << row;
        EXPECT_EQ(list->m_currentColumn, 1) << "the editor does not move";
        list->Hide_EditCtrls();
    }
}

TEST_F(ListEdit, ComboCellsStoreTheChoice) {
    LVITEM first = cell(0, 0, QStringLiteral("Mode"));
    list->Set_TextItem(&first, u"Mode", 0);
    LVITEM value = cell(0, 1, QStringLiteral("On"));
    list->Set_ComboItem(&value, u"Mode", 1, kChoices, 0);
    open(0, 1);
    ASSERT_FALSE(list->m_combo.isHidden());
    EXPECT_EQ(list->m_combo.count(), 3);
    EXPECT_EQ(list->m_combo.Get_SelectItemData(), 1);
    list->m_combo.showPopup();
    list->m_combo.view()->setCurrentIndex(list->m_combo.view()->model()->index(2, 0));
    QTest::keyClick(list->m_combo.view(), Qt::Key_Return);
    pump();
    int stored = 0;
    EXPECT_EQ(list->Get_ContenTable_nVal(QStringLiteral("Mode"), 1, &stored), 0);
    EXPECT_EQ(stored, 7);
    EXPECT_TRUE(list->m_combo.isHidden()) << "closing the list ends the choice";

    // A value that is not among the choices opens nothing.
    list->Set_ContenTable_nVal(0, 1, 5);
    EXPECT_EQ(list->Disp_CmbItem(0, 1, kChoices), 101);
    EXPECT_TRUE(list->m_combo.isHidden());
    list->Set_ContenTable_nVal(0, 1, -1);
    EXPECT_EQ(list->Disp_CmbItem(0, 1, kChoices), 0);
    EXPECT_TRUE(list->m_combo.isHidden());
}

TEST_F(ListEdit, LookupsAndRowDeletion) {
    for (int row = 0; row < 5; ++row)
        addEditRow(row, 4, 0, 99, QString::number(row));
    EXPECT_EQ(list->Count_EditCells(2), 1);
    EXPECT_EQ(list->Set_ContenTable_nVal(3, 1, 33), 0);
    EXPECT_EQ(list->Set_ContenTable_nVal(9, 1, 1), 101);
    int untouched = 77;
    EXPECT_EQ(list->Get_ContenTable_nVal(QStringLiteral("nothing"), 1, &untouched), 101);
    EXPECT_EQ(untouched, 77);
    EXPECT_EQ(list->Update_ContenTable_Unit(4, 0, QStringLiteral(" %")), 0);
    EXPECT_EQ(list->DeleteItem(2), TRUE);
    EXPECT_EQ(list->topLevelItemCount(), 4);
    std::vector<int> rows;
    for (const ContenTableItem& entry : list->contentTable())
        rows.push_back(entry.row);
    EXPECT_EQ(rows, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3})) << "rows 3 and 4 became 2 and 3";
    EXPECT_EQ(nVal(3), 33) << "K3 now lives in row 2";
    EXPECT_EQ(list->contentTable()[7].unit, QStringLiteral(" %"));
    int none = 5;
    EXPECT_EQ(list->Get_ContenTable_nVal(QStringLiteral("K2"), 1, &none), 101);
    list->DeleteAllItems();
    EXPECT_TRUE(list->contentTable().empty());

    std::vector<int> selected = {42};
    list->Get_SelectedItems(selected);
    EXPECT_EQ(selected, (std::vector<int>{42})) << "the rows are appended to what the caller had";
}

TEST_F(ListEdit, SelectedRowsAreSorted) {
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (int row = 0; row < 4; ++row)
        addEditRow(row, 4, 0, 9, QStringLiteral("0"));
    list->topLevelItem(3)->setSelected(true);
    list->topLevelItem(1)->setSelected(true);
    std::vector<int> rows;
    list->Get_SelectedItems(rows);
    EXPECT_EQ(rows, (std::vector<int>{1, 3}));
}

TEST_F(ListEdit, OwnerDrawnListsDrawHighlightedCellsRed) {
    make(2, 1361);
    LVITEM first = cell(0, 0, QStringLiteral("Status"));
    list->Set_TextItem(&first, u"S", 0);
    LVITEM value = cell(0, 1, QStringLiteral("WWWWWW"));
    list->Set_TextItem(&value, u"S", 1);
    EXPECT_EQ(list->Get_ContenTable_Highlight(0, 1), 1);
    EXPECT_EQ(list->sizeHintForRow(0), list->MeasureItem());
    const QImage shot = list->viewport()->grab().toImage();
    const QRect rect = list->cellRect(0, 1).translated(-list->viewport()->pos());
    bool red = false;
    for (int x = rect.left(); x < rect.right() && !red; ++x)
        for (int y = rect.top(); y < rect.bottom() && !red; ++y) {
            const QColor c = shot.pixelColor(x, y);
            red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_TRUE(red);
}

} // namespace

namespace {

// From build 22000 on the list's choice editor is the owner-drawn form, which tells the page when it opens.
TEST(ListEditOwnerDrawn, TheOwnerDrawnChoiceEditorReportsItsCell) {
    kbxtest::TempRoot root;
    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::LocalMachine,
                                            u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", key),
              ERROR_SUCCESS);
    key.setDword(u"CurrentMajorVersionNumber", 10);
    key.setDword(u"CurrentMinorVersionNumber", 0);
    key.setString(u"CurrentBuildNumber", u"22631");
    // Declared before the page: closing the page closes the editor, which still reports.
    std::vector<unsigned> codes;
    QWidget page;
    auto* list = new CMyListEditCtrl(&page);
    list->setObjectName(QStringLiteral("1132"));
    list->resize(300, 200);
    list->setColumnCount(2);
    list->Create_EditCtrl();
    list->Create_ComboCtrl();
    EXPECT_EQ(list->m_ownerDrawnCombo, TRUE);
    QObject::connect(list, &CMyListEditCtrl::WM_MYLIST_CHECK, list,
                     [&codes](unsigned w, CMyListEditCtrl*) { codes.push_back(w >> 16); });
    LVITEM first{0, 0, QStringLiteral("Font")};
    list->Set_TextItem(&first, u"Font", 0);
    LVITEM value{0, 1, QStringLiteral("On")};
    list->Set_ComboItem(&value, u"Font", 1, kChoices, 0);
    page.show();
    list->m_currentRow = 0;
    list->m_currentColumn = 1;
    list->Disp_Item(0, 1);
    EXPECT_EQ(codes, (std::vector<unsigned>{16}));
    int stored = 0, editing = -1;
    EXPECT_EQ(list->Get_ContenTable_nVal(QStringLiteral("Font"), 1, &stored, &editing), 0);
    EXPECT_EQ(editing, (0 << 16) | 1) << "the cell being edited";

    codes.clear();
    QTest::keyClick(&list->m_combo, Qt::Key_Down);
    pump();
    list->Get_ContenTable_nVal(QStringLiteral("Font"), 1, &stored);
    EXPECT_EQ(stored, 7) << "the code page list stores each selection change";
    EXPECT_TRUE(codes.empty()) << "the owner-drawn form does not report the change itself";
}

} // namespace
