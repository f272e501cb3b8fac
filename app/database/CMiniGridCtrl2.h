#pragma once
// CMiniGridCtrl2: the reduced grid (the import dialog's): a plain list with a row header over its column 0
// that scrolls with it; no focus cell, no editing, no drawing of its own.

#include <QPointer>
#include <QTableView>

class CMiniGridRowHeader;

class CMiniGridCtrl2 : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeaderId = 2013;
    static constexpr int kRowHeaderWidth = 80;

    explicit CMiniGridCtrl2(QWidget* parent = nullptr);
    ~CMiniGridCtrl2() override;

    // As the full grid's: false only when the row header's window cannot be made.
    bool CreateRowHeader();
    CMiniGridRowHeader* rowHeader() const { return rowHeader_; }

protected:
    // The row header this grid makes; null: none.
    virtual CMiniGridRowHeader* newRowHeader() { return nullptr; }
    void reset() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    void layoutColumns();
    void refreshRowHeader();

    QPointer<CMiniGridRowHeader> rowHeader_;
};
