#pragma once
// DBGridRowHeaderModel: the row header's rows, a print-mark check box (column 0) and the row number
// (column 1), read from the records when drawn. The number is the row's position, not the record's number.

#include "DatabaseGridData.h"
#include "VirtualGridModel.h"

class DBGridRowHeaderModel : public VirtualGridModel {
    Q_OBJECT
public:
    explicit DBGridRowHeaderModel(const DatabaseGridData& data, QObject* parent = nullptr)
        : VirtualGridModel(parent), data_(data) {}

    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    DatabaseGridData data_;
};
