/*
 * Shows the rows of the import session as a read-only preview with a numbered row header beside
 * it. The preview model copies no rows but reads the session at every request, and the label model
 * holds just a row count. A change of the session therefore has to be followed by refresh(), which
 * resets both models and then puts the selection back. The flag firstRowIsData exists twice, in
 * the preview model for colour and selection and in the row header for labels; setFirstRowIsData
 * keeps the two equal.
 */
#include "CDBCooperationGrid.h"

#include "DatabaseUiText.h"
#include "Models/core/Database/KbxImportSession.h"

#include <QBrush>
#include <QHeaderView>
#include <QItemSelectionModel>

namespace {
constexpr int kFieldRowLabel = 10216;
constexpr int kRowHeight = 32;
} // namespace

ImportPreviewModel::ImportPreviewModel(ImportSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {}

int ImportPreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(session_.rows.size());
}

// One column more than the session has, because column 0 lies under the row header: 3 source
// columns give 4 here. A session without columns gives 0, so that column 0 does not appear alone.
int ImportPreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || session_.columnCount == 0 ? 0 : session_.columnCount + 1;
}

// Grid column c shows entry c - 1 of the row, so column 1 reads entry 0. The row is checked
// against the session itself, since the session may have shrunk before refresh() told the view
// about it.
QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() == 0 ||
        static_cast<std::size_t>(index.row()) >= session_.rows.size())
        return {};
    if (role == Qt::DisplayRole) {
        // A row is read up to its entry 21; a column beyond that shows as empty text instead of
        // reading past the row.
        const std::size_t c = static_cast<std::size_t>(index.column() - 1);
        return c < 22 ? QString::fromStdU16String(session_.rows[static_cast<std::size_t>(index.row())][c])
                      : QString();
    }
    if (role == Qt::BackgroundRole)
        return QBrush(index.row() == 0 && !firstRowIsData ? QColor(200, 200, 200) : QColor(Qt::white));
    return {};
}

// The titles come from the column menus with the same shift by one: section 1 shows the title of
// menus[0]. A section without a menu gets an empty title.
QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section == 0)
        return {};
    const std::size_t menu = static_cast<std::size_t>(section - 1);
    return menu < session_.menus.size() ? QString::fromStdU16String(session_.menus[menu].title()) : QString();
}

// A full reset, because rows, columns and titles can all change at once. It also drops the view's
// selection, which CDBCooperationGrid::refresh therefore saves beforehand.
void ImportPreviewModel::refresh() {
    beginResetModel();
    endResetModel();
}

// A one-column model whose texts are made on demand by the owner's label(), so a change of
// firstRowIsData needs no new data, just a reset to have the labels read again.
class CDBCooperationGridRowHeader::LabelModel : public QAbstractTableModel {
public:
    explicit LabelModel(CDBCooperationGridRowHeader& owner) : QAbstractTableModel(&owner), owner_(owner) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole)
            return owner_.label(index.row());
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    void reset(int count) {
        beginResetModel();
        rows = count;
        endResetModel();
    }
    int rows = 0;

private:
    CDBCooperationGridRowHeader& owner_;
};

CDBCooperationGridRowHeader::CDBCooperationGridRowHeader(QWidget* parent)
    : CMiniGridRowHeader(parent), labels_(new LabelModel(*this)) {
    setModel(labels_);
}

void CDBCooperationGridRowHeader::SetupColumns(int width) {
    CMiniGridRowHeader::SetupColumns(width);
    horizontalHeader()->setEnabled(false);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
}

// While row 0 holds the field names the data rows count from 1 below it, so row 3 is labelled "3";
// when row 0 is data, the same row is labelled "4".
QString CDBCooperationGridRowHeader::label(int row) const {
    if (!firstRowIsData) {
        if (row == 0)
            return dbui::text(kFieldRowLabel);
        return QString::number(row);
    }
    return QString::number(row + 1);
}

void CDBCooperationGridRowHeader::setRowCount(int rows) {
    labels_->reset(rows);
}

void CDBCooperationGridRowHeader::Refresh() {
    labels_->reset(labels_->rows);
}

CDBCooperationGrid::CDBCooperationGrid(ImportSession& session, QWidget* parent)
    : CMiniGridCtrl2(parent), model_(new ImportPreviewModel(session, this)) {
    setObjectName(QString::number(kControlId));
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setDefaultSectionSize(80);
    QPalette face = palette();
    face.setColor(QPalette::Window, QColor(160, 160, 160));
    setPalette(face);
}

// The cast holds because newRowHeader creates this type. The result is null as long as no row
// header has been created.
CDBCooperationGridRowHeader* CDBCooperationGrid::cooperationRowHeader() const {
    return static_cast<CDBCooperationGridRowHeader*>(rowHeader());
}

// A row header created later starts with its own default of true and no rows, so it needs this
// call after its creation.
void CDBCooperationGrid::setFirstRowIsData(bool value) {
    model_->firstRowIsData = value;
    if (CDBCooperationGridRowHeader* header = cooperationRowHeader())
        header->firstRowIsData = value;
    // Row 0 is deselected before refresh() collects the selected rows; otherwise it would be among
    // those selected again.
    if (!value && selectionModel())
        selectionModel()->select(model_->index(0, 0),
                                 QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    refresh();
}

// The order matters: the selection is read before the reset clears it, and the labels are counted
// after the model has its new size. Rows are kept by position, not by content.
void CDBCooperationGrid::refresh() {
    const std::vector<std::size_t> kept = selectedRows();
    model_->refresh();
    if (CDBCooperationGridRowHeader* header = cooperationRowHeader())
        header->setRowCount(model_->rowCount());
    // Rows that no longer exist are dropped: with rows 2 and 9 selected and 5 rows left, row 2
    // alone is selected again.
    for (std::size_t row : kept) {
        if (static_cast<int>(row) < model_->rowCount())
            selectionModel()->select(model_->index(static_cast<int>(row), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

std::vector<std::size_t> CDBCooperationGrid::selectedRows() const {
    std::vector<std::size_t> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(static_cast<std::size_t>(index.row()));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CDBCooperationGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // The deselection below calls this method a second time; row 0 is no longer selected then, so
    // the recursion ends there.
    CMiniGridCtrl2::selectionChanged(selected, deselected);
    // The field-name row is never selected, however it was reached.
    if (!model_->firstRowIsData && selectionModel() && selectionModel()->isRowSelected(0, {}))
        selectionModel()->select(model_->index(0, 0),
                                 QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}
