#pragma once
// CDBCooperationDlg: the import dialog. It brings the rows of a CSV, TXT, workbook or database file into
// the current database: a preview, new database or merge into a destination, the first line as field names,
// the character code of text sources and the column-to-field menus. The state and the import itself are the
// ImportSession's; the dialog shows them and forwards its controls' actions. Control ids are object names.

#include "Models/core/Database/KbxImportSession.h"

#include <QDialog>

#include <functional>

class CDBCooperationGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

class CDBCooperationDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1993;
    enum ControlId {
        IdNewDatabase = 44680,
        IdMerge = 44681,
        IdDestination = 44682,
        IdFirstLine = 44683,
        IdGrid = 44684,
        IdOk = 44685,
        IdCancel = 44686,
        IdSelectAll = 44687,
        IdEncodingLabel = 44688,
        IdEncoding = 44689,
    };
    // The message name of the add-in hand-off on the per-user socket; wParam 0, 2, 4: the CSV file, 1, 3:
    // the TXT file.
    static constexpr char16_t kAddinMessage[] = u"KbxApp.ImportAddinData";

    explicit CDBCooperationDlg(QWidget* parent = nullptr);
    ~CDBCooperationDlg() override;

    // Asks for the source file; true when the dialog is to be run.
    bool OpenImportFile();
    // The folder the next import's open dialog starts in: that of the file last chosen in this run, empty
    // before the first.
    static QString& lastImportFolder();
    // The add-in hand-off files in the temporary folder: "KbxApp.txt" and "KbxApp.csv".
    void LoadAddinFile();
    void LoadAddinCsvFile();
    // Sets the hand-off file of an add-in message parameter; false for a parameter that names none.
    bool SetAddinSource(std::int64_t wParam);

    bool OnInitDialog();
    int exec() override;

    void OnOkClicked();
    void OnCancelClicked();
    void OnNewDatabaseClicked();
    void OnMergeClicked();
    void OnDestinationSelected(int index);
    void OnFirstLineClicked();
    void OnSelectAllClicked();
    void OnEncodingSelected(int index);
    void OnUpdateOk();
    void OnHeaderItemClick(int section);

    ImportSession& session() { return session_; }
    CDBCooperationGrid* grid() const { return grid_; }
    // The destination list's inputs; the default reads the settings and documents folders and the texts.
    static void setDestinationSourceHook(std::function<DestinationSources()> hook);

private:
    bool LoadImportFile();
    void refreshGrid();
    // Runs a change of mode or option; the selected rows keep their selection and move with their
    // data when the change hides the first line or puts it back (row 0 deleted or inserted).
    void changeKeepingSelection(const std::function<void()>& change);
    void showFieldRow(bool fieldRow);
    void reportDatabaseError(const std::u16string& message, QWidget* owner);
    // Tells how many rows of the sheet or table the preview does not hold, and why.
    void reportRowsLeftOut();

    ImportSession session_;
    std::u16string sourceFileName_;
    std::uint32_t encoding_ = 0;
    bool initialised_ = false;
    bool reselect_ = false;
    QRadioButton* newDatabase_;
    QRadioButton* merge_;
    QComboBox* destination_;
    QCheckBox* firstLine_;
    CDBCooperationGrid* grid_;
    QPushButton* selectAll_;
    QLabel* encodingLabel_;
    QComboBox* encodingCombo_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// The add-in hand-off as the main frame runs it: the dialog with the hand-off file of wParam, run modally;
// the dialog's result (QDialog::Accepted after an import), or -1 when wParam names no file.
int ImportAddinData(std::int64_t wParam, QWidget* parent);
// The add-in message as the per-user socket's handler takes it: the import of the hand-off file that wParam
// names is posted (the sender gets its answer at once, not after the user closed the dialog) and
// afterImport (the pane's rebuild) runs after an import. 1 when an import was posted, 0 for another wParam.
std::int64_t PostImportAddinData(std::int64_t wParam, QWidget* parent, std::function<void()> afterImport);
