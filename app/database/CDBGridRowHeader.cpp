/*
 * Draws and runs the print-mark check boxes and record numbers beside the database grid. A click
 * on a box writes the mark through data_ and then brings the select-all box into line; a click on
 * the select-all box goes the other way and writes its state to the rows. The select-all state is
 * held in allMarked_ and in the header's check state, which setAllMarked sets together. A click on
 * the number column marks the sort here and leaves the sorting to whoever receives
 * numberColumnClicked.
 */
#include "CDBGridRowHeader.h"

#include "CMiniGridColumnHeader.h"
#include "DBGridRowHeaderModel.h"

#include "Models/Common/KbxModelLog.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Both the painting and the hit test use this rectangle, so a box is hit exactly where it is
// drawn. In a cell 24 pixels wide starting at 0, a 13 pixel indicator begins at 11 - 6 = 5.
QRect indicatorIn(const QRect& cell, const QStyle* style, const QWidget* widget) {
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
    return QRect(cell.center().x() - w / 2, cell.center().y() - h / 2, w, h);
}

// Column 0: the check box alone, centred (where a click hits it); column 1: the centred number.
class RowHeaderDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != 0) {
            QStyleOptionViewItem plain = option;
            // Without these states the number is painted plain, so a selected or focused row does
            // not stand out in the row header.
            plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
            QStyledItemDelegate::paint(painter, plain, index);
            return;
        }
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (!style)
            return;
        QStyleOptionButton box;
        box.rect = indicatorIn(option.rect, style, widget);
        box.state =
            QStyle::State_Enabled |
            (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    }
};

} // namespace

CDBGridRowHeader::CDBGridRowHeader(const DatabaseGridData& data, QWidget* parent)
    : CMiniGridRowHeader(parent), data_(data), model_(new DBGridRowHeaderModel(data, this)),
      header_(new CMiniGridColumnHeader(this)) {
    setHorizontalHeader(header_);
    setModel(model_);
    setItemDelegate(new RowHeaderDelegate(this));
    connect(header_, &CMiniGridColumnHeader::itemStateIconClick, this, &CDBGridRowHeader::onSelectAll);
    connect(header_, &CMiniGridColumnHeader::columnClick, this, &CDBGridRowHeader::onHeaderColumnClick);
}

CMiniGridColumnHeader* CDBGridRowHeader::GetHeaderCtrl() const {
    return header_;
}

// Sets the whole layout up again and starts with the select-all state cleared. The number column
// gets what the check column leaves: a width of 80 is split into 24 and 56.
void CDBGridRowHeader::SetupColumns(int width) {
    allMarked_ = false;
    setShowGrid(true);
    // Must come before the resizing: the header does not make a section narrower than its minimum,
    // and the style's own minimum may exceed the check column's width.
    header_->setMinimumSectionSize(1);
    header_->resizeSection(0, kCheckColumnWidth);
    header_->resizeSection(1, width - kCheckColumnWidth);
    header_->setItemFormat(0,
                           CMiniGridColumnHeader::kFormatCheckBox | CMiniGridColumnHeader::kFormatFixedWidth);
    header_->setItemFormat(1, CMiniGridColumnHeader::kFormatFixedWidth |
                                  CMiniGridColumnHeader::kFormatSortDown |
                                  CMiniGridColumnHeader::kFormatSortUp);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, QColor(0xE6, 0xE6, 0xE6));
    setPalette(palette);
    resize(width, height());
}

// An empty rectangle for a row outside the list; it contains no point, so OnCellClick needs no
// check of its own for the upper end.
QRect CDBGridRowHeader::checkBoxRect(int row) const {
    if (row < 0 || row >= model_->itemCount())
        return {};
    return indicatorIn(visualRect(model_->index(row, 0)), style(), this);
}

void CDBGridRowHeader::OnCellClick(Qt::KeyboardModifiers /*flags*/, int x, int y) {
    const int row = rowAt(y);
    if (row < 0 || !checkBoxRect(row).contains(x, y) || !data_.isRecord(row))
        return;
    const bool marked = !data_.printMark(row);
    data_.setPrintMark(row, marked);
    viewport()->update();
    kbxlog::info(u"Database Pane:Select:Click");
    // Clearing one mark unchecks the select-all box but leaves the other rows marked; setting the
    // last missing mark checks it. The test of allMarked() must follow setPrintMark, or the record
    // just clicked would not count.
    if (!marked && header_->isChecked(0))
        setAllMarked(false);
    else if (marked && data_.allMarked())
        setAllMarked(true);
    emit printMarkToggled(row, marked);
}

void CDBGridRowHeader::Sort(int column, bool ascending) {
    header_->setSortColumn(column, ascending);
    header_->viewport()->update();
}

// Changes the box alone, not the print marks of the rows; onSelectAll is what writes those.
void CDBGridRowHeader::setAllMarked(bool marked) {
    allMarked_ = marked;
    header_->setChecked(0, marked);
}

void CDBGridRowHeader::setSelectAllEnabled(bool enabled) {
    header_->setItemEnabled(0, enabled);
}

void CDBGridRowHeader::onSelectAll(int section, bool checked) {
    if (section != 0)
        return;
    // Just the member is set here, not the header's check state, because the new state comes from
    // the header's own signal. printMarkToggled is not emitted for the rows changed here.
    allMarked_ = checked;
    const int rows = model_->itemCount();
    for (int row = 0; row < rows; ++row)
        data_.setPrintMark(row, checked);
    viewport()->update();
}

void CDBGridRowHeader::onHeaderColumnClick(int section) {
    if (section != 1)
        return;
    // The direction is fixed, so another click on the number column does not turn the order round.
    Sort(1, true);
    emit numberColumnClicked();
}
