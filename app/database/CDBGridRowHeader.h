#pragma once
// CDBGridRowHeader: the database grid's row header: per record a print-mark check box and the row number,
// and above them a select-all check box and the number column, whose click sorts by record number.

#include "CMiniGridRowHeader.h"
#include "DatabaseGridData.h"

class CMiniGridColumnHeader;
class DBGridRowHeaderModel;

class CDBGridRowHeader : public CMiniGridRowHeader {
    Q_OBJECT
public:
    static constexpr int kCheckColumnWidth = 24;

    explicit CDBGridRowHeader(const DatabaseGridData& data, QWidget* parent = nullptr);

    CMiniGridColumnHeader* GetHeaderCtrl() const;
    DBGridRowHeaderModel* rowModel() const { return model_; }

    void SetupColumns(int width) override;
    bool IsOwnerData() const override { return true; }
    // A virtual list has nothing to refill.
    void Refresh() override {}
    // A hit on a row's check box inverts that record's print mark.
    void OnCellClick(Qt::KeyboardModifiers flags, int x, int y) override;
    // Only marks the header's sort state.
    void Sort(int column, bool ascending);

    // The select-all box.
    bool allMarked() const { return allMarked_; }
    void setAllMarked(bool marked);
    void setSelectAllEnabled(bool enabled);

    // Where row's check box is drawn and hit, in viewport coordinates.
    QRect checkBoxRect(int row) const;

signals:
    // The number column was clicked: the grid sorts by record number (its column 0).
    void numberColumnClicked();
    void printMarkToggled(int row, bool marked);

private:
    void onSelectAll(int section, bool checked);
    void onHeaderColumnClick(int section);

    DatabaseGridData data_;
    DBGridRowHeaderModel* model_;
    CMiniGridColumnHeader* header_;
    bool allMarked_ = false;
};
