#pragma once
// DatabaseGridModel: the database grid's cells, read in place from the current database's records for the
// cells being drawn. Column 0 is the row header's; column k shows the k-th shown field.

#include "DatabaseGridData.h"
#include "VirtualGridModel.h"

class DatabaseGridModel : public VirtualGridModel {
    Q_OBJECT
public:
    explicit DatabaseGridModel(const DatabaseGridData& data, QObject* parent = nullptr);

    const DatabaseGridData& gridData() const { return data_; }

    // The columns the grid was built with (column 0 included).
    void setColumns(int count);
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }

    // The cell's value where the record holds it, or null (no record, no field in the column, no value).
    const char16_t* cellValue(int row, int column) const;
    // "FLD03:Address": the field's label and name.
    static QString fieldHeading(int fieldNumber, const char16_t* name);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Repaints every view of the model (the records changed under it).
    void refresh();

private:
    DatabaseGridData data_;
    int columns_ = 1;
};
