/*
 * Changes the row count at the tail, between Qt's begin and end calls: going from 5 to 3 removes
 * rows 3 and 4.
 */
#include "VirtualGridModel.h"

void VirtualGridModel::setItemCount(int count) {
    count = count < 0 ? 0 : count;
    if (count > itemCount_) {
        beginInsertRows({}, itemCount_, count - 1);
        itemCount_ = count;
        endInsertRows();
    } else if (count < itemCount_) {
        beginRemoveRows({}, count, itemCount_ - 1);
        itemCount_ = count;
        endRemoveRows();
    }
}
