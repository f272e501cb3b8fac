#pragma once
// CDatabasePane: the main frame's database pane. A tool row (edit records, insert, delete, a search box and
// Search) above the database grid. The pane keeps no copy of the records: it reads the manager's current
// database afresh for every paint and command, and sets the save-needed flag after every change it makes.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class CDatabaseGrid;
class Database;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

class CDatabasePane : public QWidget {
    Q_OBJECT
public:
    enum ControlId {
        IdEdit = 45042,
        IdInsert = 45043,
        IdDelete = 45044,
        IdSearchBox = 45045,
        IdSearch = 45046,
    };
    static constexpr int kMaxRecords = 9999;
    static constexpr int kSearchTextLimit = 32;

    // What the pane needs of the frame and of the record dialog (both above this library).
    struct Hooks {
        // WM_PREVIEW_RECORD to the active view (-1: none), which is repainted.
        std::function<void(int record)> previewRecord;
        // The frame's show-the-pane-once.
        std::function<void()> showPaneOnce;
        // The record dialog over a working copy, starting on index; true on OK with index the current record.
        std::function<bool(QWidget* owner, Database& workingCopy, std::int32_t& index)> recordDialog;
    };

    explicit CDatabasePane(QWidget* parent = nullptr);
    ~CDatabasePane() override;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    CDatabaseGrid* grid() const { return grid_; }
    // The pane's height that shows the tool row, the field names and this many records.
    int heightForRows(int rows) const;
    QLineEdit* searchBox() const { return searchBox_; }

    // The rebuilds the frame calls.
    void RebuildGrid();
    // True when a file was chosen and loaded.
    bool OpenDatabase();
    void RebuildGridModified();
    void RebuildGridAfterImport();
    // Loads path into the grid and selects the found row and field; the path becomes the pane's only when
    // it loaded. False (a warning shown, the grid showing the data still held) when it did not.
    bool ReloadDatabase(const std::u16string& path);
    // A label with its own database was opened.
    void OnReloadLabelDatabase();

    // The pane's commands.
    void OnEditRecords();
    void OnInsertRecord();
    void OnDeleteRecords();
    void OnSearchRecord();
    // Enables the tool row as the current database allows.
    void UpdateCommandStates();
    bool commandEnabled(int id) const;

    // The database file the grid's data came from: the one target of the database saves.
    std::u16string m_strFilePath;
    std::int32_t m_nFoundRow = -1;
    std::int32_t m_nFoundField = -1;

    std::uint16_t lastHitRow() const { return lastHitRow_; }
    std::uint16_t lastHitColumn() const { return lastHitColumn_; }
    const QString& rememberedSearchText() const { return rememberedSearch_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* makeButton(int id, int tooltip);
    void layoutToolRow();
    void clearGrid();
    void buildColumns();
    void resetLastHit();
    void uncheckSelectAll();
    void markSaveNeeded();
    void preview(int record);
    void showOnce();
    QString paneText(int id);
    void onCellEdited(int row, int column);
    void onDoubleClick(int row, int column);

    CDatabaseGrid* grid_;
    QToolButton* edit_;
    QToolButton* insert_;
    QToolButton* delete_;
    QLineEdit* searchBox_;
    QPushButton* search_;
    QTimer* updateTimer_;
    Hooks hooks_;
    bool newRecord_ = false;
    std::uint16_t lastHitRow_ = 0;
    std::uint16_t lastHitColumn_ = 1;
    QString rememberedSearch_;
};
