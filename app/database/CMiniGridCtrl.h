#pragma once
// CMiniGridCtrl: a list turned into a small spreadsheet: a focus cell that the keyboard and the mouse move,
// in-place editing of one cell at a time, its own cell drawing, and a row header over column 0 that scrolls
// with it. Its model is a VirtualGridModel; column 0 belongs to the row header.

#include <QPointer>
#include <QTableView>

class CMiniGridRowHeader;
class GridCellEdit;
class VirtualGridModel;

class CMiniGridCtrl : public QTableView {
    Q_OBJECT
public:
    static constexpr int kEditorId = 9898;
    static constexpr int kRowHeaderId = 34104;
    static constexpr int kRowHeaderWidth = 84;

    explicit CMiniGridCtrl(QWidget* parent = nullptr);
    ~CMiniGridCtrl() override;

    // Creates the row header (a sibling of the grid): false only when its window cannot be made; true without
    // a row header when this grid has no row header class.
    bool CreateRowHeader();
    CMiniGridRowHeader* rowHeader() const { return rowHeader_; }

    VirtualGridModel* gridModel() const;
    // The grid's item count; the row header is scrolled level with the grid.
    void SetRowCount(int count);

    int focusRow() const { return focusRow_; }
    int focusColumn() const { return focusColumn_; }
    void setFocusCell(int row, int column);
    bool isFocusCell(int row, int column) const { return row == focusRow_ && column == focusColumn_; }
    // The selected row, or -1.
    int selectedRow() const;
    // Selects and focuses the row (-1: clears the selection).
    void selectRow(int row);

    bool editable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    GridCellEdit* editor() const { return editor_; }

    // The cell's rectangle in the viewport; empty for a cell that does not exist.
    QRect cellRect(int row, int column) const;
    void InvalidateCell(int row, int column);
    // Scrolls so that the cell lies inside the area the row header and the header leave free.
    void EnsureCellVisible(int column, int row);
    // Ends the in-place edit: the text goes into the focus cell (every end commits, there is no cancel).
    void CommitEdit();

    // The in-place editor's result for a cell; this grid writes the model's text.
    virtual void SetCellText(int row, int column, const QString& text);
    virtual void Sort(int column, bool ascending, bool add);
    // The sorting rule of a text list: column 0 as decimal integers, other columns as text without regard to
    // case; -1, 0 or 1.
    static int OnCompareItems(const QString& a, const QString& b, int column);

    // The grid's column sort state (a column's next click sorts it descending only after ascending).
    int sortColumn() const { return sortColumn_; }
    bool sortAscending() const { return sortAscending_; }
    void resetSortState() { sortColumn_ = -1; }

signals:
    // After an in-place edit ended in that cell.
    void cellEdited(int row, int column);
    // A click hit a cell (the owner forgets its remembered search text).
    void cellClicked(int row, int column);
    // A double click, with -1 for a row or column that it missed.
    void gridDoubleClicked(int row, int column);

protected:
    // The row header this grid makes, unowned until CreateRowHeader takes it; null: none.
    virtual CMiniGridRowHeader* newRowHeader() { return nullptr; }
    // A click on a column's header: ascending unless the column is sorted ascending.
    virtual void onColumnClick(int column);
    // Reapplies column 0's fixed width after the columns changed.
    virtual void layoutColumns();
    void markSorted(int column, bool ascending);
    // Hides a visible in-place editor, which commits its text.
    void hideEditor();
    int firstColumn() const { return rowHeader_ ? 1 : 0; }

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // Typing into the grid searches nothing: the focus cell moves only by the navigation keys.
    void keyboardSearch(const QString&) override {}
    void scrollContentsBy(int dx, int dy) override;
    void reset() override;

private:
    bool moveFocusByKey(int key, Qt::KeyboardModifiers modifiers);
    void moveFocusByTab(bool backwards);
    void beginEdit(int row, int column);
    void finishEdit();

    QPointer<CMiniGridRowHeader> rowHeader_;
    GridCellEdit* editor_ = nullptr;
    int focusRow_ = -1;
    int focusColumn_ = -1;
    bool editable_ = false;
    bool committing_ = false;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
};
