#pragma once
// VirtualGridModel: the model of a virtual grid. Like a virtual list it has an item count that its owner sets
// and no stored cells: every text is produced on demand from the data behind it, for the cells being drawn.
// Column 0 is the row header's column.

#include <QAbstractTableModel>

class VirtualGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : itemCount_; }
    int itemCount() const { return itemCount_; }
    // Grows or shrinks the rows at the end; the views keep their scroll position and current row.
    void setItemCount(int count);

private:
    int itemCount_ = 0;
};
