/*
 * Answers each cell of the row header from the records at the moment of asking, so a changed mark
 * needs only a repaint. Rows past the item count get empty answers.
 */
#include "DBGridRowHeaderModel.h"

QVariant DBGridRowHeaderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= itemCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 1 ? QVariant(QString::number(index.row() + 1)) : QVariant();
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return data_.printMark(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default:
        return {};
    }
}

QVariant DBGridRowHeaderModel::headerData(int /*section*/, Qt::Orientation orientation, int role) const {
    return orientation == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
}

Qt::ItemFlags DBGridRowHeaderModel::flags(const QModelIndex& index) const {
    // Without the user-checkable flag the view only draws the check box; a click does not toggle
    // it through the delegate, but arrives at the row header's OnCellClick.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
