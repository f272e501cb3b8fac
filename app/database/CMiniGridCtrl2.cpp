/*
 * Keeps a pixel-scrolling list and its row header in step. On a model reset or a row change the
 * base view does its part first, then the row header is asked for a refresh; a reset also fixes
 * column 0 to the row header's width again.
 */
#include "CMiniGridCtrl2.h"

#include "CMiniGridRowHeader.h"

#include <QHeaderView>

CMiniGridCtrl2::CMiniGridCtrl2(QWidget* parent) : QTableView(parent) {
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

CMiniGridCtrl2::~CMiniGridCtrl2() {
    // The row header is a child of the grid's parent, so destroying the grid would leave it
    // behind. If the parent deleted it first, the QPointer is null and nothing happens.
    delete rowHeader_.data();
}

bool CMiniGridCtrl2::CreateRowHeader() {
    delete rowHeader_.data();
    CMiniGridRowHeader* header = newRowHeader();
    if (!header)
        return true;
    rowHeader_ = header;
    header->attachTo(this, kRowHeaderId, kRowHeaderWidth);
    layoutColumns();
    return true;
}

void CMiniGridCtrl2::layoutColumns() {
    if (rowHeader_)
        rowHeader_->fixGridColumn();
}

void CMiniGridCtrl2::refreshRowHeader() {
    if (!rowHeader_)
        return;
    // The base class only sets a flag here; the repaint requested next is what makes paintEvent
    // run Refresh.
    rowHeader_->RequestRefresh();
    rowHeader_->viewport()->update();
}

void CMiniGridCtrl2::reset() {
    QTableView::reset();
    layoutColumns();
    refreshRowHeader();
}

void CMiniGridCtrl2::rowsInserted(const QModelIndex& parent, int start, int end) {
    QTableView::rowsInserted(parent, start, end);
    refreshRowHeader();
}

void CMiniGridCtrl2::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QTableView::rowsAboutToBeRemoved(parent, start, end);
    refreshRowHeader();
}
