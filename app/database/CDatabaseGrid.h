#pragma once
// CDatabaseGrid: the database pane's grid over the current database: one column per shown field, edits
// written into the records, sorting that reorders the records themselves, print marks in its row header, and
// field drags from its column headers onto the label.

#include "CMiniGridCtrl.h"
#include "DatabaseGridData.h"

#include <QPixmap>

#include <functional>

class CDBGridRowHeader;
class CDatabaseColumnHeader;
class DatabaseGridModel;
class QMimeData;

class CDatabaseGrid : public CMiniGridCtrl {
    Q_OBJECT
public:
    static constexpr int kGridId = 34103;
    static constexpr int kFieldColumnWidth = 160;
    static constexpr QPoint kDragHotSpot{16, 28};

    // Runs a drag of the payload (taking it over) with its image; the default is a QDrag.
    using DragStarter = std::function<void(QMimeData* payload, const QPixmap& image, QPoint hotSpot)>;

    explicit CDatabaseGrid(const DatabaseGridData& data = DatabaseGridData(), QWidget* parent = nullptr);

    const DatabaseGridData& gridData() const { return data_; }
    DatabaseGridModel* databaseModel() const { return model_; }
    CDatabaseColumnHeader* GetHeaderCtrl() const { return header_; }
    CDBGridRowHeader* databaseRowHeader() const;

    // Builds the columns from the current field layout: column 0 for the row header, then each shown field.
    void RebuildColumns();
    // Both lists' item counts (the grid's and the row header's).
    void SetRecordCount(int count);

    // The text becomes the value of the field shown in column, in record row (nothing for column 0 or a row
    // that is no record).
    void SetCellText(int row, int column, const QString& text) override;
    // Reorders the records by the column's field (column 0: by record number, always ascending).
    void Sort(int column, bool ascending, bool add) override;

    bool isDragging() const { return dragging_; }
    int draggedField() const { return draggedField_; }
    // The field dragged from column's header (the column index itself when no field is shown there).
    int fieldOfColumn(int column) const;
    void setDragStarter(DragStarter starter) { dragStarter_ = std::move(starter); }

protected:
    CMiniGridRowHeader* newRowHeader() override;
    void onColumnClick(int column) override;
    void layoutColumns() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void beginFieldDrag(int column);

    DatabaseGridData data_;
    DatabaseGridModel* model_;
    CDatabaseColumnHeader* header_;
    DragStarter dragStarter_;
    bool dragging_ = false;
    int draggedField_ = -1;
};
