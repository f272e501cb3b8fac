/*
 * Connects the database grid to the records: edits, sorting and field drags are translated here
 * from grid columns to fields and passed on to data_. Column 0 stands for the record number, and
 * the columns from 1 on for the shown fields, so a column index is not a field index once a field
 * is hidden. Rows are positions in the record list, which sorting changes; a selection is
 * therefore carried over by record number. RebuildColumns and SetRecordCount must follow a change
 * of the fields or the number of records.
 */
#include "CDatabaseGrid.h"

#include "CDBGridRowHeader.h"
#include "CDatabaseColumnHeader.h"
#include "CMiniGridColumnHeader.h"
#include "DBGridRowHeaderModel.h"
#include "DatabaseGridModel.h"
#include "DatabaseUiText.h"
#include "FieldDragPayload.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>

CDatabaseGrid::CDatabaseGrid(const DatabaseGridData& data, QWidget* parent)
    : CMiniGridCtrl(parent), data_(data), model_(new DatabaseGridModel(data, this)),
      header_(new CDatabaseColumnHeader(this)) {
    setObjectName(QString::number(kGridId));
    setEditable(true);
    setHorizontalHeader(header_);
    setModel(model_);
    setAcceptDrops(true);
    connect(header_, &CDatabaseColumnHeader::columnClicked, this, &CDatabaseGrid::onColumnClick);
    connect(header_, &CDatabaseColumnHeader::fieldDragBegin, this, &CDatabaseGrid::beginFieldDrag);
    // An open cell editor would keep its old place and width when a column is resized.
    connect(header_, &QHeaderView::sectionResized, this, [this] { hideEditor(); });
}

// The cast relies on newRowHeader creating this type; the result is null before the row header
// exists.
CDBGridRowHeader* CDatabaseGrid::databaseRowHeader() const {
    return static_cast<CDBGridRowHeader*>(rowHeader());
}

CMiniGridRowHeader* CDatabaseGrid::newRowHeader() {
    auto* header = new CDBGridRowHeader(data_);
    // The number column is section 1 of the row header but column 0 of the grid, hence the fixed
    // 0.
    connect(header, &CDBGridRowHeader::numberColumnClicked, this, [this] { onColumnClick(0); });
    return header;
}

void CDatabaseGrid::RebuildColumns() {
    // One column is added for column 0: 5 shown fields make 6 columns.
    model_->setColumns(1 + data_.shownFieldCount());
    layoutColumns();
}

void CDatabaseGrid::layoutColumns() {
    for (int column = 1; column < model_->columnCount(); ++column)
        header_->resizeSection(column, kFieldColumnWidth);
    CMiniGridCtrl::layoutColumns();
}

// The two lists are separate views side by side, so both need the same count for their rows to
// match.
void CDatabaseGrid::SetRecordCount(int count) {
    SetRowCount(count);
    if (CDBGridRowHeader* header = databaseRowHeader()) {
        header->rowModel()->setItemCount(count);
        header->keepLevel();
    }
}

// Returns the field counted from 1, while data_ counts from 0: field 4 of data_ gives 5.
// SetCellText and Sort ask data_ directly and use the zero-based index.
int CDatabaseGrid::fieldOfColumn(int column) const {
    const int field = data_.fieldOfColumn(column);
    return field >= 0 ? field + 1 : column;
}

void CDatabaseGrid::SetCellText(int row, int column, const QString& text) {
    if (!data_.isRecord(row) || column < 1)
        return;
    const int field = data_.fieldOfColumn(column);
    if (field < 0)
        return;
    // The view points into the buffer of text and is valid for this call. Its length is passed
    // along, so no terminator is searched for.
    data_.setValue(row, field,
                   std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
    InvalidateCell(row, column);
}

void CDatabaseGrid::onColumnClick(int column) {
    if (column != 0) {
        // The sort marks are spread over two headers; sorting by a field has to take the mark off
        // the number column, or both would show one.
        if (CDBGridRowHeader* header = databaseRowHeader())
            header->GetHeaderCtrl()->removeSortColumn();
    }
    CMiniGridCtrl::onColumnClick(column);
}

void CDatabaseGrid::Sort(int column, bool ascending, bool /*add*/) {
    if (column == 0)
        ascending = true;
    markSorted(column, ascending);
    const int selected = selectedRow();
    // The number is read before the records move. If record 7 is selected in row 2 and sorting
    // brings it to row 0, rowOfNumber(7) finds it there and the selection follows. 0 stands for no
    // selection.
    const std::int32_t number = selected >= 0 ? data_.recordNumber(selected) : 0;
    if (column == 0) {
        data_.sortRecords(-1, true);
    } else {
        const int field = data_.fieldOfColumn(column);
        if (field >= 0)
            data_.sortRecords(field, ascending);
    }
    if (number > 0) {
        const int row = data_.rowOfNumber(number);
        if (row >= 0) {
            setFocusCell(row, focusColumn());
            selectRow(row);
        }
    }
    viewport()->update();
    // The row header is a view of its own and shows numbers and marks of the moved records, so it
    // is repainted as well.
    if (rowHeader())
        rowHeader()->viewport()->update();
}

// dragging_ and draggedField_ describe the drag while it runs. Both starters are expected to
// return when the drag is over, since the state is cleared right after them; QDrag::exec blocks
// until the drop or cancel.
void CDatabaseGrid::beginFieldDrag(int column) {
    dragging_ = true;
    draggedField_ = fieldOfColumn(column);
    // Fields count from 1 here, so field 1 has the first image.
    const QPixmap image = dbui::image(dbui::kFieldImageFirst + draggedField_ - 1);
    QMimeData* payload = dbui::makeFieldPayload(draggedField_);
    if (dragStarter_) {
        dragStarter_(payload, image, kDragHotSpot);
    } else {
        auto* drag = new QDrag(this);
        drag->setMimeData(payload);
        drag->setPixmap(image);
        drag->setHotSpot(kDragHotSpot);
        drag->exec(Qt::LinkAction | Qt::CopyAction, Qt::LinkAction);
    }
    dragging_ = false;
    draggedField_ = -1;
}

// Over the grid itself a field drag is allowed (it shows the arrow), and dropping it here does nothing.
void CDatabaseGrid::dragEnterEvent(QDragEnterEvent* event) {
    if (dbui::fieldOfPayload(event->mimeData()) > 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

// Qt asks again while the drag moves over the grid, so the answer has to agree with that of
// dragEnterEvent. A payload without a field is refused.
void CDatabaseGrid::dragMoveEvent(QDragMoveEvent* event) {
    if (dbui::fieldOfPayload(event->mimeData()) > 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void CDatabaseGrid::dropEvent(QDropEvent* event) {
    // IgnoreAction tells the drag's source that nothing was done with the field.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}
