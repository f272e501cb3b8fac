/*
 * Runs the database pane: a tool row to edit, insert, delete and search above a grid of the
 * current database's records. Edit, insert and delete change the Database in place, then bring the
 * grid's count, focus and selection into line, flag the data for saving and report a record to the
 * preview hook. A record's position in records is its grid row, its index is its number; sorting
 * makes the two differ, so edit and delete follow a record by number. Loads and imports rebuild
 * the grid through clearGrid and buildColumns.
 */
#include "CDatabasePane.h"

#include "CDBGridRowHeader.h"
#include "CDatabaseGrid.h"
#include "DBGridRowHeaderModel.h"
#include "DatabaseGridModel.h"
#include "DatabaseUiText.h"
#include "ImportDialogHooks.h"
#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Database/KbxDatabase.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "platform/paths/KnownFolders.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kStringSearchCaption = 10208;
constexpr int kStringDatabaseFilter = 10212;
constexpr std::uint32_t kIconNone = 0x00, kOkCancel = 0x01;
constexpr int kIdOk = 1;
constexpr int kFieldCount = 22;

struct ToolButtonRow {
    int id;
    int tooltip;
    const char* glyph;
};
// The constructor takes the tooltips by position, so the order edit, insert, delete must stay. The
// glyph is the button's text when its image cannot be loaded.
constexpr ToolButtonRow kToolButtons[] = {
    {CDatabasePane::IdEdit, 10205, "\xE2\x9C\x8E"},
    {CDatabasePane::IdInsert, 10206, "+"},
    {CDatabasePane::IdDelete, 10207, "\xE2\x88\x92"},
};

DatabaseManager* manager() {
    return DatabaseManager::GetInstance();
}

// Null when the manager, its set or the first database is absent. The methods here ask anew each
// time and keep no pointer, as a load may replace the data.
Database* currentDatabase() {
    DatabaseManager* m = manager();
    DatabaseSet* set = m ? m->getDatabase() : nullptr;
    return set ? set->firstDatabase() : nullptr;
}

} // namespace

CDatabasePane::CDatabasePane(QWidget* parent)
    : QWidget(parent), grid_(new CDatabaseGrid(DatabaseGridData(), this)), updateTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("DatabasePane"));
    setContextMenuPolicy(Qt::PreventContextMenu);
    kbxlog::debug(u"Database Pane:Construct");
    // Done before the first UpdateCommandStates, which also sets the row header's select-all box.
    grid_->CreateRowHeader();
    edit_ = makeButton(IdEdit, kToolButtons[0].tooltip);
    insert_ = makeButton(IdInsert, kToolButtons[1].tooltip);
    delete_ = makeButton(IdDelete, kToolButtons[2].tooltip);
    searchBox_ = new QLineEdit(this);
    searchBox_->setObjectName(QString::number(IdSearchBox));
    searchBox_->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    searchBox_->setMaxLength(kSearchTextLimit);
    // Everything but line breaks and tabs may be searched for.
    searchBox_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\r\\n\\t]*")), searchBox_));
    searchBox_->installEventFilter(this);
    search_ = new QPushButton(paneText(kStringSearchCaption), this);
    search_->setObjectName(QString::number(IdSearch));
    const QFontMetrics metrics(search_->font());
    search_->resize(metrics.horizontalAdvance(search_->text()) + 26, metrics.height() + 6);

    connect(edit_, &QToolButton::clicked, this, &CDatabasePane::OnEditRecords);
    connect(insert_, &QToolButton::clicked, this, &CDatabasePane::OnInsertRecord);
    connect(delete_, &QToolButton::clicked, this, &CDatabasePane::OnDeleteRecords);
    connect(search_, &QPushButton::clicked, this, &CDatabasePane::OnSearchRecord);
    connect(searchBox_, &QLineEdit::textChanged, this, &CDatabasePane::UpdateCommandStates);
    connect(grid_, &CMiniGridCtrl::cellEdited, this, &CDatabasePane::onCellEdited);
    // A click into the grid ends the running search, so the next one starts at the top again.
    connect(grid_, &CMiniGridCtrl::cellClicked, this, [this] { rememberedSearch_.clear(); });
    connect(grid_, &CMiniGridCtrl::gridDoubleClicked, this, &CDatabasePane::onDoubleClick);
    // The connection is to the selection model the grid has now; giving the grid another model
    // would replace it and silence the preview.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { preview(current.isValid() ? current.row() : -1); });
    // Print marks change in the row header; the enabling rules follow on the next tick.
    connect(updateTimer_, &QTimer::timeout, this, &CDatabasePane::UpdateCommandStates);
    updateTimer_->start(250);
    UpdateCommandStates();
}

CDatabasePane::~CDatabasePane() {
    kbxlog::debug(u"Database Pane:Destroy");
}

QToolButton* CDatabasePane::makeButton(int id, int tooltip) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::number(id));
    button->setAutoRaise(true);
    const QPixmap image = dbui::image(id == IdEdit ? 500 : id == IdInsert ? 501 : 502);
    if (!image.isNull())
        button->setIcon(QIcon(image));
    else
        for (const ToolButtonRow& row : kToolButtons)
            if (row.id == id)
                button->setText(QString::fromUtf8(row.glyph));
    button->setToolTip(paneText(tooltip));
    button->resize(26, 24);
    return button;
}

// A missing text is reported to the user but still returned as an empty string, so callers go on
// with an empty caption or filter.
QString CDatabasePane::paneText(int id) {
    const QString text = dbui::text(id);
    if (text.isEmpty())
        dbimport::showMessage(this, dbui::text(dbui::kStringMissing), dbimport::kIconError);
    return text;
}

void CDatabasePane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutToolRow();
}

// Places the controls from the right edge inwards with gaps of 10. In a pane 600 wide with an 80
// wide search button, the button starts at 510, the search box at 356, and delete, insert and edit
// at 320, 284 and 248. The grid takes the rest, and its size is held at 0 when the pane is smaller
// than the tool row.
void CDatabasePane::layoutToolRow() {
    const QRect client = rect();
    grid_->setGeometry(client.left() + 1, client.top() + 29, std::max(0, client.width() - 2),
                       std::max(0, client.height() - 30));
    const int y = client.top() + 2;
    // QRect::right() is the last pixel inside, left + width - 1, so 1 is added to get the edge.
    int right = client.right() + 1 - 10;
    search_->setGeometry(right - search_->width(), y, search_->width(), 26);
    right = search_->x() - 10;
    searchBox_->setGeometry(right - 144, y, 144, 24);
    right = searchBox_->x() - 10;
    for (QToolButton* button : {delete_, insert_, edit_}) {
        button->setGeometry(right - button->width(), y, button->width(), 24);
        right = button->x() - 10;
    }
    grid_->viewport()->update();
}

// The reverse of layoutToolRow: its 29 pixels above the grid and 1 below make the 30. Room for a
// horizontal scroll bar is always included, so the last row stays visible when one appears.
int CDatabasePane::heightForRows(int rows) const {
    const int scrollBar = grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_);
    return 30 + 2 * grid_->frameWidth() + grid_->horizontalHeader()->sizeHint().height() +
           rows * grid_->verticalHeader()->defaultSectionSize() + scrollBar;
}

void CDatabasePane::focusInEvent(QFocusEvent*) {
    grid_->setFocus();
}

bool CDatabasePane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == searchBox_ && event->type() == QEvent::FocusOut)
        rememberedSearch_.clear();
    return QWidget::eventFilter(watched, event);
}

// The single place of the enabling rules. Without a database records is 0, so every command is
// off; an empty database still allows inserting. Delete depends on print marks, not on the
// selected row.
bool CDatabasePane::commandEnabled(int id) const {
    const Database* db = currentDatabase();
    const int records = db ? static_cast<int>(db->records.size()) : 0;
    switch (id) {
    case IdEdit:
        return records > 0;
    case IdInsert:
        return db && records < kMaxRecords;
    case IdDelete:
        return db && std::any_of(db->records.begin(), db->records.end(),
                                 [](const DatabaseRecord& r) { return r.printMark != 0; });
    case IdSearch:
        return records > 0 && !searchBox_->text().isEmpty();
    case IdSearchBox:
        return records > 0;
    default:
        return false;
    }
}

// Runs on the timer as well as after changes, so it has to stay cheap and may be called at any
// time.
void CDatabasePane::UpdateCommandStates() {
    edit_->setEnabled(commandEnabled(IdEdit));
    insert_->setEnabled(commandEnabled(IdInsert));
    delete_->setEnabled(commandEnabled(IdDelete));
    search_->setEnabled(commandEnabled(IdSearch));
    const bool hasRecords = commandEnabled(IdSearchBox);
    searchBox_->setEnabled(hasRecords);
    if (CDBGridRowHeader* header = grid_->databaseRowHeader()) {
        header->setSelectAllEnabled(hasRecords);
        // With no records left a checked select-all box would claim marks that do not exist.
        if (!hasRecords && header->allMarked())
            header->setAllMarked(false);
    }
}

void CDatabasePane::clearGrid() {
    grid_->SetRecordCount(0);
    // One column remains, the one under the row header.
    grid_->databaseModel()->setColumns(1);
}

// Columns come first, then the record count, then the refresh, so the cells are read again when
// both dimensions fit the current database. Without a database the count is 0.
void CDatabasePane::buildColumns() {
    grid_->RebuildColumns();
    const Database* db = currentDatabase();
    grid_->SetRecordCount(db ? static_cast<int>(db->records.size()) : 0);
    grid_->databaseModel()->refresh();
    UpdateCommandStates();
}

// Row 0 and column 1 are the first record and its first shown field.
void CDatabasePane::resetLastHit() {
    lastHitRow_ = 0;
    lastHitColumn_ = 1;
}

void CDatabasePane::uncheckSelectAll() {
    if (CDBGridRowHeader* header = grid_->databaseRowHeader(); header && header->allMarked())
        header->setAllMarked(false);
}

void CDatabasePane::markSaveNeeded() {
    if (DatabaseManager* m = manager())
        m->setSaveNeeded(1);
}

// -1 stands for no record. Without a hook the call does nothing.
void CDatabasePane::preview(int record) {
    if (hooks_.previewRecord)
        hooks_.previewRecord(record);
}

void CDatabasePane::showOnce() {
    if (hooks_.showPaneOnce)
        hooks_.showPaneOnce();
}

// Drops the file path, so the data shown has no file as its save target. Neither the save flag nor
// the preview is touched.
void CDatabasePane::RebuildGrid() {
    m_strFilePath.clear();
    resetLastHit();
    clearGrid();
    buildColumns();
}

// False after a cancel as well as after a failed load. In both cases the grid and m_strFilePath
// stay as they were; just the last search hit is reset.
bool CDatabasePane::OpenDatabase() {
    resetLastHit();
    const QString filter = paneText(kStringDatabaseFilter);
    std::u16string documents;
    QString folder;
    if (getDocumentsFolder(documents) && !documents.empty())
        folder = QString::fromStdString(platform::toNativePath(documents + u"\\Database").string());
    const std::optional<dbimport::ChosenFile> chosen =
        dbimport::chooseOpenFile(this, QStringList{filter + QStringLiteral(" (*.kxdb)")}, folder);
    if (!chosen) {
        kbxlog::info(u"Open Database:Cancel:Click");
        return false;
    }
    kbxlog::info(u"Open Database:Open:Click");
    std::u16string path = platform::toWindowsPath(chosen->path.toStdString());
    // A path without a Windows form is used as the dialog gave it.
    if (path.empty())
        path = chosen->path.toStdU16String();
    kbxlog::debug(u"File Path = " + path);
    kbxlog::debug(u"Database Load:Start");
    DatabaseManager* m = manager();
    // Without a manager the result is 1 and is handled like a failed load.
    const std::uint32_t result = m ? m->loadDatabase(path.c_str()) : 1;
    kbxlog::debug(u"Database Load:End");
    if (result != 0) {
        // The data shown is still the former file's: that file stays the save target.
        dbimport::showMessage(this, dbui::text(dbui::kStringMissing), dbimport::kIconWarning);
        markSaveNeeded();
        return false;
    }
    m_strFilePath = path;
    clearGrid();
    uncheckSelectAll();
    buildColumns();
    showOnce();
    preview(-1);
    return true;
}

// For changed data of the same file: unlike RebuildGrid it keeps m_strFilePath, so saving still
// goes to that file.
void CDatabasePane::RebuildGridModified() {
    clearGrid();
    buildColumns();
    markSaveNeeded();
}

// Imported data belongs to no file yet, so the path is cleared and the data is flagged for saving
// at once.
void CDatabasePane::RebuildGridAfterImport() {
    m_strFilePath.clear();
    resetLastHit();
    clearGrid();
    buildColumns();
    uncheckSelectAll();
    markSaveNeeded();
    showOnce();
    preview(-1);
}

// Loads path and returns to the cell held in m_nFoundRow and m_nFoundField. In contrast to
// OpenDatabase the grid is rebuilt before the result is looked at, and a failure does not set the
// save flag.
bool CDatabasePane::ReloadDatabase(const std::u16string& path) {
    resetLastHit();
    kbxlog::debug(u"Database Load:Start");
    DatabaseManager* m = manager();
    const std::uint32_t result = m ? m->loadDatabase(path.c_str()) : 1;
    kbxlog::debug(u"Database Load:End");
    clearGrid();
    buildColumns();
    if (result != 0) {
        // The manager still holds the former data: the grid shows it and its file stays the target.
        dbimport::showMessage(this, dbui::text(dbui::kStringMissing), dbimport::kIconWarning);
        return false;
    }
    m_strFilePath = path;
    const DatabaseGridData data;
    // isRecord guards against a row that the newly loaded data no longer has.
    if (m_nFoundRow != -1 && data.isRecord(m_nFoundRow)) {
        grid_->selectRow(m_nFoundRow);
        if (m_nFoundField > 0 && m_nFoundField <= kFieldCount && data.fieldShown(m_nFoundField - 1)) {
            int column = 0;
            // Turns the field, counted from 1, into a grid column by counting the shown fields up
            // to it. If the second field is hidden, field 3 counts the first and third and gives
            // column 2.
            for (int f = 0; f < m_nFoundField; ++f)
                column += data.fieldShown(f) ? 1 : 0;
            grid_->setFocusCell(m_nFoundRow, column);
            grid_->EnsureCellVisible(column, m_nFoundRow);
        }
    }
    grid_->setFocus();
    return true;
}

void CDatabasePane::OnReloadLabelDatabase() {
    m_strFilePath.clear();
    resetLastHit();
    clearGrid();
    buildColumns();
    uncheckSelectAll();
    preview(-1);
}

void CDatabasePane::onCellEdited(int row, int) {
    markSaveNeeded();
    preview(row);
}

void CDatabasePane::onDoubleClick(int row, int) {
    // A double click on a record is not handled here; one outside the records, reported as a
    // negative row, adds a record.
    if (row >= 0 || !currentDatabase())
        return;
    // OnEditRecords reads this flag, so it must be reset afterwards, or the edit button would add
    // a record too.
    newRecord_ = true;
    OnEditRecords();
    newRecord_ = false;
}

void CDatabasePane::OnEditRecords() {
    kbxlog::info(u"Database Pane:Edit:Click");
    Database* db = currentDatabase();
    if (!db || !hooks_.recordDialog)
        return;
    // The dialog works on a copy, so a cancel leaves the database untouched, including an appended
    // new record.
    Database copy;
    copy.setTable(db->table);
    copy.name = db->name;
    CopyRecordVector(copy.records, db->records);
    // The dialog gets the records in number order, whatever order the grid is sorted in. A
    // position in the copy is therefore not a grid row, and the start record is found by its
    // number.
    std::stable_sort(copy.records.begin(), copy.records.end(),
                     [](const DatabaseRecord& a, const DatabaseRecord& b) { return a.index < b.index; });
    kbxlog::debug(u"Edit Record Dialog:Construct");
    std::int32_t startNumber = 0;
    // With 5 records the new one gets number 6 and the dialog starts there. When the limit is
    // reached nothing is added and the dialog starts at the last number instead.
    if (newRecord_ && copy.records.size() < std::size_t(kMaxRecords)) {
        DatabaseRecord fresh;
        fresh.index = static_cast<std::int32_t>(copy.records.size()) + 1;
        copy.records.push_back(std::move(fresh));
        startNumber = static_cast<std::int32_t>(copy.records.size());
    } else if (newRecord_) {
        startNumber = static_cast<std::int32_t>(copy.records.size());
    } else if (const int row = grid_->selectedRow(); row >= 0 && std::size_t(row) < db->records.size()) {
        startNumber = db->records[std::size_t(row)].index;
    }
    // Rows showing the numbers 3, 1, 2 with row 0 selected give startNumber 3, which is position 2
    // in the sorted copy. If no record carries startNumber, the dialog starts at position 0.
    std::int32_t index = 0;
    for (std::size_t i = 0; i < copy.records.size(); ++i)
        if (copy.records[i].index == startNumber) {
            index = static_cast<std::int32_t>(i);
            break;
        }
    if (!hooks_.recordDialog(this, copy, index))
        return;
    copy.numberRecords();
    // The records now stand in the copy's order, so index is a grid row from here on, and a former
    // sort by a field no longer applies; resetSortState below takes its mark away.
    db->records = std::move(copy.records);
    preview(-1);
    preview(index);
    grid_->SetRecordCount(static_cast<int>(db->records.size()));
    grid_->setFocusCell(index, grid_->focusColumn());
    grid_->selectRow(index);
    grid_->resetSortState();
    grid_->databaseModel()->refresh();
    showOnce();
    markSaveNeeded();
    UpdateCommandStates();
}

void CDatabasePane::OnInsertRecord() {
    kbxlog::info(u"Database Pane:Insert Record:Click");
    Database* db = currentDatabase();
    // The enabling rule keeps the limit; a command that reaches here anyway adds nothing.
    if (!db || db->records.size() >= std::size_t(kMaxRecords))
        return;
    const int sel = grid_->selectedRow();
    uncheckSelectAll();
    int index;
    // Without a selection the record is appended, otherwise it goes in before the selected row.
    if (sel < 0 || std::size_t(sel) > db->records.size()) {
        index = static_cast<int>(db->records.size());
        db->records.emplace_back();
    } else {
        index = sel;
        db->records.insert(db->records.begin() + sel, DatabaseRecord());
    }
    // The new record takes the number of its row, and the numbers from there on move up by one, so
    // none occurs twice. Rows numbered 3, 1, 2 with row 1 selected become 4, 2, 1, 3. The new
    // record is recognised by position, because its number is not set before this loop reaches it.
    const std::int32_t number = index + 1;
    for (std::size_t i = 0; i < db->records.size(); ++i) {
        DatabaseRecord& record = db->records[i];
        if (int(i) == index)
            record.index = number;
        else if (record.index >= number)
            ++record.index;
    }
    grid_->SetRecordCount(static_cast<int>(db->records.size()));
    grid_->setFocusCell(index, 1);
    grid_->selectRow(index);
    grid_->setFocus();
    grid_->databaseModel()->refresh();
    markSaveNeeded();
    preview(index);
    UpdateCommandStates();
}

void CDatabasePane::OnDeleteRecords() {
    kbxlog::info(u"Database Pane:Delete Record:Click");
    Database* db = currentDatabase();
    if (!db)
        return;
    const QString question = paneText(dbui::kDeleteRecordsQuestion);
    // Any answer but OK leaves the records as they are.
    if (dbimport::showMessage(this, question, kOkCancel | dbimport::kIconWarning) != kIdOk)
        return;
    kbxlog::info(u"Delete Record:Yes:Click");
    const int selected = grid_->selectedRow();
    // The selected record is remembered by number, as rows shift during the deletion. If it is
    // marked itself, there is nothing to return to.
    std::int32_t selectedNumber = 0;
    bool selectedKept = false;
    if (selected >= 0 && std::size_t(selected) < db->records.size()) {
        selectedNumber = db->records[std::size_t(selected)].index;
        selectedKept = db->records[std::size_t(selected)].printMark == 0;
    }
    // Runs backwards, so an erase shifts just rows already visited. Each removal closes the gap in
    // the numbers: for 3, 1, 4, 2 with rows 1 and 3 marked, removing 2 leaves 2, 1, 3 and removing
    // 1 leaves 1, 2. A selected record numbered 4 goes to 3, then 2, and is found again in row 1.
    for (std::size_t i = db->records.size(); i-- > 0;) {
        if (db->records[i].printMark == 0)
            continue;
        // Copied before the loop, which changes the numbers it is compared with.
        const std::int32_t removed = db->records[i].index;
        for (DatabaseRecord& record : db->records)
            if (record.index > removed)
                --record.index;
        if (selectedKept && selectedNumber > removed)
            --selectedNumber;
        db->records.erase(db->records.begin() + static_cast<std::ptrdiff_t>(i));
    }
    grid_->SetRecordCount(static_cast<int>(db->records.size()));
    grid_->databaseModel()->refresh();
    int row = -1;
    if (selectedKept)
        for (std::size_t i = 0; i < db->records.size(); ++i)
            if (db->records[i].index == selectedNumber) {
                row = static_cast<int>(i);
                break;
            }
    if (row >= 0) {
        grid_->setFocusCell(row, grid_->focusColumn());
        grid_->selectRow(row);
    } else {
        // The selected record was deleted or there was none: focus and selection are cleared, so
        // no neighbouring record takes its place.
        grid_->setFocusCell(-1, -1);
        grid_->selectRow(-1);
    }
    if (db->records.empty() || row < 0)
        preview(-1);
    markSaveNeeded();
    preview(grid_->selectedRow());
    uncheckSelectAll();
    UpdateCommandStates();
}

// Searches row by row, and within a row from left to right. A fresh search starts at the top; a
// repeated one goes on behind the last hit, so pressing the button again and again walks through
// the matches.
void CDatabasePane::OnSearchRecord() {
    kbxlog::info(u"Database Pane:Search Record:Click");
    const QString text = searchBox_->text();
    int startRow;
    if (rememberedSearch_.isEmpty()) {
        rememberedSearch_ = text;
        startRow = -1;
    } else {
        startRow = grid_->selectedRow();
    }
    bool isNew = false;
    if (rememberedSearch_ != text) {
        rememberedSearch_ = text;
        isNew = true;
        resetLastHit();
    }
    const DatabaseGridModel* model = grid_->databaseModel();
    const int rows = DatabaseGridData().recordCount();
    const int columns = model->columnCount();
    int row = 0;
    int column = 1;
    if (startRow == -1) {
        grid_->selectRow(-1);
        grid_->setFocusCell(-1, -1);
    } else {
        row = startRow;
        // If the last hit still has the focus, the search goes on one column further: after a hit
        // in row 4, column 2 it starts at row 4, column 3. Behind the last column the inner loop
        // finds nothing and the search moves to row 5.
        if (grid_->isFocusCell(lastHitRow_, lastHitColumn_)) {
            column = grid_->focusColumn() + 1;
        } else if (isNew) {
            row = 0;
            column = lastHitColumn_;
        } else {
            // The user has moved the focus since the last hit, so the focused cell itself is
            // searched too.
            column = grid_->focusColumn();
        }
    }
    const std::u16string needle = text.toStdU16String();
    // The start column applies to the first row alone; later rows begin at column 1.
    for (; row < rows; ++row, column = 1) {
        for (int c = std::max(column, 1); c < columns; ++c) {
            const char16_t* value = model->cellValue(row, c);
            // The text may stand anywhere in the value and must match exactly, upper and lower
            // case included. Hidden fields have no column and are not searched.
            if (!value || !*value || std::u16string_view(value).find(needle) == std::u16string_view::npos)
                continue;
            lastHitRow_ = static_cast<std::uint16_t>(row);
            lastHitColumn_ = static_cast<std::uint16_t>(c);
            grid_->setFocusCell(row, c);
            grid_->selectRow(row);
            grid_->EnsureCellVisible(c, row);
            grid_->setFocus();
            grid_->viewport()->update();
            return;
        }
    }
    // There is no wrap to the top. The remembered text stays, so a new start needs a click into
    // the grid or a visit to the search box.
    dbimport::showMessage(this, paneText(dbui::kSearchEnded), kIconNone);
    grid_->setFocus();
}
