#pragma once
// The import dialog's preview: CDBCooperationGrid (the reduced grid over the import session's rows, column 0
// under the row header, columns 1 to the column count), its row header CDBCooperationGridRowHeader ("1",
// "2", ... or the field-name label on row 0) and the model both read the session through. Row 0 is drawn
// grey and can never stay selected while it is the field-name row.

#include "CMiniGridCtrl2.h"
#include "CMiniGridRowHeader.h"

#include <QAbstractTableModel>

class ImportSession;

class ImportPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ImportPreviewModel(ImportSession& session, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The session changed: rows, columns and titles read again.
    void refresh();
    bool firstRowIsData = true;

private:
    ImportSession& session_;
};

class CDBCooperationGridRowHeader : public CMiniGridRowHeader {
    Q_OBJECT
public:
    explicit CDBCooperationGridRowHeader(QWidget* parent = nullptr);
    void SetupColumns(int width) override;
    void Refresh() override;
    bool firstRowIsData = true;
    // The label of a row: "%d" from 1, or the field-name label on row 0 while it is the field-name row.
    QString label(int row) const;
    void setRowCount(int rows);

private:
    class LabelModel;
    LabelModel* labels_;
};

class CDBCooperationGrid : public CMiniGridCtrl2 {
    Q_OBJECT
public:
    static constexpr int kControlId = 44684;
    explicit CDBCooperationGrid(ImportSession& session, QWidget* parent = nullptr);
    ImportPreviewModel* previewModel() const { return model_; }
    CDBCooperationGridRowHeader* cooperationRowHeader() const;
    // Both flags of grid and row header, relabelled and redrawn.
    void setFirstRowIsData(bool value);
    // Rows, columns, titles and labels read again from the session.
    void refresh();
    // The selected rows in ascending order.
    std::vector<std::size_t> selectedRows() const;

protected:
    CMiniGridRowHeader* newRowHeader() override { return new CDBCooperationGridRowHeader; }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    ImportPreviewModel* model_;
};
