/*
 * A table view that keeps its own focus cell, focusRow_ and focusColumn_, beside Qt's selection.
 * Keys, Tab and the mouse move that cell, and the delegate paints from both. A double click opens
 * one shared editor over the focus cell; when the editor loses focus, CommitEdit writes its text
 * to the model and emits cellEdited. Because the commit goes to whatever the focus cell is then, a
 * running edit has to end before the focus cell moves. An optional row header covers the left edge
 * and is told about count, sort and layout changes.
 */
#include "CMiniGridCtrl.h"

#include "CMiniGridRowHeader.h"
#include "GridCellEdit.h"
#include "VirtualGridModel.h"

#include "Models/Common/KbxModelLog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Draws every cell itself: the focus cell and the focused row in their colours, the text 4 pixels in,
// single line, vertically centred, with an ellipsis when it does not fit.
class GridCellDelegate : public QStyledItemDelegate {
public:
    explicit GridCellDelegate(CMiniGridCtrl* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int row = index.row();
        const int column = index.column();
        // The focused row comes from Qt's current index, while the focus cell comes from the
        // grid's own fields, so the two can differ for a moment and are tested separately.
        const bool focusedRow = grid_->currentIndex().isValid() && grid_->currentIndex().row() == row;
        const bool selected = grid_->selectionBehavior() == QAbstractItemView::SelectRows &&
                              grid_->selectionModel() && grid_->selectionModel()->isRowSelected(row, {});
        const bool focusCell = grid_->isFocusCell(row, column);
        const QPalette& palette = option.palette;

        QColor text = palette.color(QPalette::Text);
        QColor fill; // invalid: no fill
        if (focusedRow || focusCell) {
            text = Qt::black;
            fill = selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base);
            // Highlighted text is used just for the focus cell of a selected row while the grid
            // has the keyboard focus. The other cells of that row keep black text on the highlight
            // fill.
            if (focusCell && focusedRow && grid_->hasFocus() && selected)
                text = palette.color(QPalette::HighlightedText);
        }
        painter->save();
        if (fill.isValid())
            painter->fillRect(option.rect, fill);
        painter->setPen(text);
        painter->setFont(option.font);
        // The text is shortened to the reduced width, so a cell 100 pixels wide leaves 96 for the
        // text and its ellipsis.
        const QRect area = option.rect.adjusted(4, 0, 0, 0);
        const QString shown = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                            Qt::ElideRight, area.width());
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        painter->restore();
    }

private:
    CMiniGridCtrl* grid_;
};

} // namespace

CMiniGridCtrl::CMiniGridCtrl(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own cell editing stays off; beginEdit opens the grid's editor instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // EnsureCellVisible adds pixel distances to the scroll bar values, which works only while both
    // bars count in pixels.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setItemDelegate(new GridCellDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CMiniGridCtrl::onColumnClick);
    // The editor was placed for the old column width, so a resize ends the edit and commits it.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { hideEditor(); });
}

CMiniGridCtrl::~CMiniGridCtrl() {
    // The editor's last focus loss must not reach a grid that is going away.
    if (editor_)
        editor_->disconnect(this);
    delete rowHeader_.data();
}

// Replaces a row header made earlier. When newRowHeader gives none, the grid simply runs without
// one, and that still counts as success.
bool CMiniGridCtrl::CreateRowHeader() {
    delete rowHeader_.data();
    CMiniGridRowHeader* header = newRowHeader();
    if (!header)
        return true;
    rowHeader_ = header;
    header->attachTo(this, kRowHeaderId, kRowHeaderWidth);
    layoutColumns();
    return true;
}

// Null when there is no model or it is of another class, so callers must check the result.
VirtualGridModel* CMiniGridCtrl::gridModel() const {
    return qobject_cast<VirtualGridModel*>(model());
}

// The model gets its new count first, so the row header adjusts to the rows that now exist.
void CMiniGridCtrl::SetRowCount(int count) {
    if (VirtualGridModel* grid = gridModel())
        grid->setItemCount(count);
    if (rowHeader_)
        rowHeader_->keepLevel();
}

// Moves just the focus cell; the selection stays as it is. Both the cell left and the cell entered
// are repainted, because each changes its look.
void CMiniGridCtrl::setFocusCell(int row, int column) {
    InvalidateCell(focusRow_, focusColumn_);
    focusRow_ = row;
    focusColumn_ = column;
    InvalidateCell(row, column);
}

int CMiniGridCtrl::selectedRow() const {
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// A row out of range, such as -1, clears both the selection and the current index. A valid row
// becomes current as well as selected, which is what the delegate's focused row depends on.
void CMiniGridCtrl::selectRow(int row) {
    if (!selectionModel() || !model())
        return;
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clear();
        return;
    }
    // Keeps the column inside the model: focus column 7 in a model of 5 columns becomes 4, and a
    // negative one becomes 0.
    const int column = std::max(0, std::min(focusColumn_, model()->columnCount() - 1));
    selectionModel()->setCurrentIndex(model()->index(row, column),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The rectangle is in viewport coordinates. It is empty for a cell that does not exist, which lets
// InvalidateCell and EnsureCellVisible accept positions such as -1 without checks of their own.
QRect CMiniGridCtrl::cellRect(int row, int column) const {
    if (!model() || row < 0 || column < 0 || row >= model()->rowCount() || column >= model()->columnCount())
        return {};
    return visualRect(model()->index(row, column));
}

void CMiniGridCtrl::InvalidateCell(int row, int column) {
    const QRect rect = cellRect(row, column);
    if (!rect.isEmpty())
        viewport()->update(rect);
}

// Takes the column first, unlike the other cell methods. Scrolls by the smallest distance that
// brings the cell in. A change of scroll position goes through scrollContentsBy and so ends a
// running edit.
void CMiniGridCtrl::EnsureCellVisible(int column, int row) {
    const QRect cell = cellRect(row, column);
    if (cell.isEmpty())
        return;
    // The viewport already leaves out the header and the scroll bars; the row header covers its left edge.
    QRect area = viewport()->rect();
    // A cell hidden under the row header counts as out of view: with a header 100 wide and a cell
    // starting at 60, dx becomes -40.
    if (rowHeader_)
        area.setLeft(area.left() + rowHeader_->width());
    int dx = 0;
    // The right edge is tested first, so it wins for a cell wider than the area. With the area
    // ending at 499 and the cell at 549, dx is 50.
    if (cell.right() > area.right())
        dx = cell.right() - area.right();
    else if (cell.left() < area.left())
        dx = cell.left() - area.left();
    int dy = 0;
    if (cell.bottom() > area.bottom())
        dy = cell.bottom() - area.bottom();
    else if (cell.top() < area.top())
        dy = cell.top() - area.top();
    if (dx)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    if (dy)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

void CMiniGridCtrl::SetCellText(int row, int column, const QString& text) {
    if (model())
        model()->setData(model()->index(row, column), text, Qt::EditRole);
}

void CMiniGridCtrl::Sort(int column, bool ascending, bool /*add*/) {
    if (!model())
        return;
    markSorted(column, ascending);
    model()->sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Read after the model has sorted, so the focus row goes to the row selected now. With no
    // selection, the focus row keeps its number.
    const int selected = selectedRow();
    if (selected >= 0) {
        focusRow_ = selected;
        InvalidateCell(focusRow_, focusColumn_);
    }
    if (rowHeader_) {
        rowHeader_->RequestRefresh();
        rowHeader_->viewport()->update();
    }
}

int CMiniGridCtrl::OnCompareItems(const QString& a, const QString& b, int column) {
    // Column 0 is compared as numbers, so 9 comes before 10; as text in another column, 10 would
    // come first. Text that is not a number counts as 0.
    if (column == 0) {
        const qlonglong x = a.toLongLong();
        const qlonglong y = b.toLongLong();
        // Compared rather than subtracted, since a difference of two large values could overflow.
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int order = QString::compare(a, b, Qt::CaseInsensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void CMiniGridCtrl::onColumnClick(int column) {
    // A first click on a column sorts it ascending, a second descending, a third ascending again.
    const bool ascending = !(sortColumn_ == column && sortAscending_);
    Sort(column, ascending, false);
}

void CMiniGridCtrl::markSorted(int column, bool ascending) {
    sortColumn_ = column;
    sortAscending_ = ascending;
}

void CMiniGridCtrl::layoutColumns() {
    if (rowHeader_)
        rowHeader_->fixGridColumn();
}

// Qt calls this when a model is set or reset, so the row header's column layout has to be applied
// again afterwards.
void CMiniGridCtrl::reset() {
    QTableView::reset();
    layoutColumns();
}

bool CMiniGridCtrl::event(QEvent* event) {
    // Tab moves the focus cell; it never leaves the grid.
    if (event->type() == QEvent::KeyPress) {
        // Caught here because QWidget's event handling turns Tab into a focus change before
        // keyPressEvent could see it.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier; both go
            // backwards.
            moveFocusByTab(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QTableView::event(event);
}

void CMiniGridCtrl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        moveFocusByKey(event->key(), event->modifiers());
        // Accepted even when the focus cell is already at the edge, so the key neither reaches the
        // parent nor starts Qt's own cursor movement.
        event->accept();
        return;
    default:
        QTableView::keyPressEvent(event);
    }
}

// Works out the target cell first and returns false if it is the present one. Page Up and Page
// Down go to the first and last row, not by a page. Home and End move within the row, and with
// Ctrl also to the first or last row.
bool CMiniGridCtrl::moveFocusByKey(int key, Qt::KeyboardModifiers modifiers) {
    const int first = firstColumn();
    const int lastColumn = horizontalHeader()->count() - 1;
    const int lastRow = model() ? model()->rowCount() - 1 : -1;
    const bool ctrl = modifiers & Qt::ControlModifier;
    int row = focusRow_;
    int column = focusColumn_;
    InvalidateCell(focusRow_, focusColumn_);
    switch (key) {
    case Qt::Key_PageUp:
        row = 0;
        break;
    case Qt::Key_PageDown:
        row = lastRow;
        break;
    case Qt::Key_End:
        column = lastColumn;
        if (ctrl)
            row = lastRow;
        break;
    case Qt::Key_Home:
        column = first;
        if (ctrl)
            row = 0;
        break;
    case Qt::Key_Left:
        column = std::max(column - 1, first);
        break;
    case Qt::Key_Up:
        row = std::max(row - 1, 0);
        break;
    case Qt::Key_Right:
        column = std::min(column + 1, lastColumn);
        break;
    case Qt::Key_Down:
        row = std::min(row + 1, lastRow);
        break;
    default:
        break;
    }
    if (row == focusRow_ && column == focusColumn_)
        return false;
    const bool rowChanged = row != focusRow_;
    focusRow_ = row;
    focusColumn_ = column;
    // selectRow uses focusColumn_ for the current index, so the fields are set before this call. A
    // move within the row leaves the selection alone.
    if (rowChanged)
        selectRow(row);
    InvalidateCell(row, column);
    EnsureCellVisible(column, row);
    return true;
}

// Changes the column only, so the row and the selection stay as they are.
void CMiniGridCtrl::moveFocusByTab(bool backwards) {
    const int first = firstColumn();
    const int last = horizontalHeader()->count() - 1;
    int column = focusColumn_;
    if (!backwards)
        column = column + 1 > last ? 1 : column + 1;
    else
        column = column - 1 < first ? last : column - 1;
    InvalidateCell(focusRow_, focusColumn_);
    focusColumn_ = column;
    InvalidateCell(focusRow_, focusColumn_);
    EnsureCellVisible(focusColumn_, focusRow_);
}

void CMiniGridCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at.y());
    const int column = columnAt(at.x());
    const int oldRow = focusRow_;
    if (event->button() == Qt::LeftButton && row >= 0 && column >= 0) {
        InvalidateCell(focusRow_, focusColumn_);
        // Taking the focus ends a running edit in the old focus cell first.
        setFocus(Qt::MouseFocusReason);
        // Set only after setFocus: CommitEdit reads these fields, and changing them earlier would
        // write the old cell's text into the clicked one.
        focusRow_ = row;
        focusColumn_ = column;
        InvalidateCell(row, column);
        emit cellClicked(row, column);
        kbxlog::info(u"Database Pane:Click");
    }
    // The base class changes the selection here, after cellClicked, so a slot of that signal still
    // finds the previous row selected.
    QTableView::mousePressEvent(event);
    if (rowHeader_ && focusRow_ != oldRow && !viewport()->rect().contains(cellRect(focusRow_, focusColumn_)))
        EnsureCellVisible(focusColumn_, focusRow_);
}

// Outside the cells, row and column are -1; the focus cell then becomes none, no edit starts, and
// gridDoubleClicked is still emitted with those values. Its slots must expect that.
void CMiniGridCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at.y());
    const int column = columnAt(at.x());
    InvalidateCell(focusRow_, focusColumn_);
    focusRow_ = row;
    focusColumn_ = column;
    if (editable_ && row >= 0 && column >= 0 && event->button() == Qt::LeftButton)
        beginEdit(row, column);
    InvalidateCell(focusRow_, focusColumn_);
    emit gridDoubleClicked(row, column);
    event->accept();
}

void CMiniGridCtrl::mouseMoveEvent(QMouseEvent* event) {
    // Dragging across rows does not carry the selection away from the focus cell.
    if (event->buttons() & Qt::LeftButton) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

// Needs an existing cell, which the caller has checked. The editor is made on first use and then
// reused, so its signals are connected once.
void CMiniGridCtrl::beginEdit(int row, int column) {
    const QString text = model()->index(row, column).data(Qt::DisplayRole).toString();
    if (!editor_) {
        editor_ = new GridCellEdit(viewport());
        editor_->setObjectName(QString::number(kEditorId));
        editor_->setFont(font());
        connect(editor_, &GridCellEdit::focusLost, this, &CMiniGridCtrl::CommitEdit);
        connect(editor_, &GridCellEdit::finishRequested, this, &CMiniGridCtrl::finishEdit);
    }
    editor_->setGeometry(cellRect(row, column));
    editor_->show();
    editor_->setText(text);
    editor_->selectAll();
    // The editor needs the keyboard focus, because losing it is what commits the edit.
    editor_->setFocus(Qt::OtherFocusReason);
    kbxlog::info(u"Database Pane:Double Click");
}

void CMiniGridCtrl::finishEdit() {
    // Does not commit directly: taking the focus from the editor raises focusLost, which runs
    // CommitEdit.
    setFocus(Qt::OtherFocusReason);
    if (parentWidget())
        parentWidget()->update();
}

void CMiniGridCtrl::CommitEdit() {
    // A hidden editor means no edit is running. The committing_ flag stops a second entry when
    // hiding the editor makes it lose the focus again.
    if (!editor_ || committing_ || editor_->isHidden())
        return;
    committing_ = true;
    const QString text = editor_->text();
    // Copied so that the signal names the cell that was written, even if writing it moves the
    // focus cell.
    const int row = focusRow_;
    const int column = focusColumn_;
    SetCellText(row, column, text);
    editor_->hide();
    committing_ = false;
    // Sent last, with the editor hidden and the flag cleared, so a slot finds the edit finished.
    // It is sent even when the text did not change.
    emit cellEdited(row, column);
}

void CMiniGridCtrl::hideEditor() {
    // Hiding the editor takes its focus away, which commits what was typed.
    if (editor_ && editor_->isVisible()) {
        // Without the focus there is no focus loss to trigger the commit, so CommitEdit is called
        // directly.
        if (editor_->hasFocus())
            setFocus(Qt::OtherFocusReason);
        else
            CommitEdit();
    }
}

void CMiniGridCtrl::scrollContentsBy(int dx, int dy) {
    // The edit ends before the cells move, as the editor was placed for the cell's old position.
    hideEditor();
    QTableView::scrollContentsBy(dx, dy);
}
