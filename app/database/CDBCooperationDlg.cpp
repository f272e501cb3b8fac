/*
 * Runs the import dialog, from choosing a source file to handing the selected rows to the
 * database. A source is set first, by OpenImportFile() or SetAddinSource(); exec() then runs
 * OnInitDialog() once, which builds the destination list and loads the preview. The handlers share
 * session_: they change it, then refresh the grid, and the OK button is worked out again from the
 * session and the number of selected rows. The add-in functions at the end take the same path with
 * fixed files in the temp folder.
 */
#include "CDBCooperationDlg.h"

#include "CDBCooperationGrid.h"
#include "DatabaseUiText.h"
#include "ImportDialogHooks.h"
#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/Database/KbxOdbc.h"
#include "Models/core/KbxAppSettingManager.h"
#include "applog/Kbx6log.h"
#include "platform/filedialog/FileDialog.h"
#include "platform/paths/KnownFolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

constexpr int kStringNone = 10213;
constexpr int kStringFilter = 10214;
constexpr int kStringDatabaseError = 10215;
constexpr int kStringAnsi = 10222;
constexpr int kStringUtf8 = 10223;
constexpr int kStringGeneral = 10203;
// Field names stand at base + 1 to base + 22: 10225 to 10246 for the general template and 10247 to
// 10268 for the address one. The address base is therefore also the id of the last general field.
constexpr int kStringGeneralFieldBase = 10224;
constexpr int kStringAddress = 10204;
constexpr int kStringAddressFieldBase = 10246;
constexpr int kStringTooManyRecords = 11003;
constexpr int kStringTextCut = 11004;
constexpr int kStringRowsLeftOut = 11020;
// reportDatabaseError() picks one of these three by the kind of source and by whether a table name
// is known yet.
constexpr std::uint32_t kLogCatalogError = 0x20001110;
constexpr std::uint32_t kLogSheetError = 0x20001120;
constexpr std::uint32_t kLogTableError = 0x20001130;

// Captions of the dialog's own controls.
struct Caption {
    int id;
    const char* text;
};
constexpr Caption kCaptions[] = {
    {CDBCooperationDlg::IdNewDatabase, "New database"},
    {CDBCooperationDlg::IdMerge, "Merge into the destination database:"},
    {CDBCooperationDlg::IdFirstLine, "Use the first line as field names"},
    {CDBCooperationDlg::IdSelectAll, "Select All"},
    {CDBCooperationDlg::IdEncodingLabel, "Code:"},
    {CDBCooperationDlg::IdOk, "OK"},
    {CDBCooperationDlg::IdCancel, "Cancel"},
    {CDBCooperationDlg::IDD, "Import Database"},
};

// An id without a row in the table gives an empty caption, with no message.
QString caption(int id) {
    for (const Caption& row : kCaptions) {
        if (row.id == id)
            return QString::fromUtf8(row.text);
    }
    return {};
}

// A text by id; a missing one shows the error box with string 15405 and counts as empty.
QString dialogText(int id, QWidget* owner) {
    const QString text = dbui::text(id);
    if (text.isEmpty())
        dbimport::showMessage(owner, dbui::text(dbui::kStringMissing), dbimport::kIconError);
    return text;
}

// The control's number becomes its object name, so it can be found by that number. The same
// pointer comes back, which lets the constructor create, name and store a control in one
// expression.
template <class W> W* withId(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// Empty until setDestinationSourceHook() fills it. Being a local static, it is built on first use
// and shared by all dialogs.
std::function<DestinationSources()>& destinationHook() {
    static std::function<DestinationSources()> hook;
    return hook;
}

// Gathers what buildDestinationList() needs when no hook is set. A folder that cannot be found
// leaves its path as it was initialised, and the rest is still filled in.
DestinationSources defaultSources(QWidget* owner) {
    DestinationSources sources;
    std::u16string folder;
    if (getAppDataFolder(folder) && !folder.empty())
        sources.settingsDatabaseFolder = folder + u"\\Database";
    // Emptied so that the test below speaks for the documents folder alone and not for the path
    // left from the call above.
    folder.clear();
    if (getDocumentsFolder(folder) && !folder.empty())
        sources.documentsDatabaseFolder = folder + u"\\Database";
    sources.generalName = dialogText(kStringGeneral, owner).toStdU16String();
    // Field names are read with dbui::text() and not dialogText(), so a missing one stays empty
    // without an error box for each of the 22.
    for (int f = 0; f < 22; ++f)
        sources.generalFieldNames[static_cast<std::size_t>(f)] =
            dbui::text(kStringGeneralFieldBase + f + 1).toStdU16String();
    sources.addressName = dialogText(kStringAddress, owner).toStdU16String();
    for (int f = 0; f < 22; ++f)
        sources.addressFieldNames[static_cast<std::size_t>(f)] =
            dbui::text(kStringAddressFieldBase + f + 1).toStdU16String();
    // The two templates are offered while the settings hold their default databases.
    if (AppSettingManager* settings = AppSettingManager::existingInstance()) {
        if (const Database* general =
                settings->generalDatabase ? settings->generalDatabase->firstDatabase() : nullptr) {
            sources.generalHeld = true;
            sources.generalRecords = static_cast<std::int32_t>(general->records.size());
        }
        if (const Database* address =
                settings->addressDatabase ? settings->addressDatabase->firstDatabase() : nullptr) {
            sources.addressHeld = true;
            sources.addressRecords = static_cast<std::int32_t>(address->records.size());
        }
    }
    return sources;
}

// While logging is on, the source goes into the log folder under its kind's fixed name first.
void copyToLog(const std::u16string& path, std::int32_t kind) {
    if (kind != 0)
        KbxOutputLog_Copy_File_Rename(path.c_str(), kind, OutputLogSwitch);
}

// The folder comes in Windows form, so the name is joined with a backslash; session_.path is kept
// in this form and turned into a native path where a reader needs it.
std::u16string tempFile(const char16_t* name) {
    std::u16string path = platform::knownFolderWindowsPath(platform::KnownFolder::Temp);
    path += u'\\';
    path += name;
    return path;
}

// Qt keeps override cursors on a stack, so these objects may nest, as when OnInitDialog() calls
// LoadImportFile(). Each one must pop exactly what it pushed, on early returns too; a copy would
// pop twice, hence no copying.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// Takes effect for dialogs initialised afterwards. The hook's answer replaces defaultSources() as
// a whole; passing an empty function brings the defaults back.
void CDBCooperationDlg::setDestinationSourceHook(std::function<DestinationSources()> hook) {
    destinationHook() = std::move(hook);
}

// Only builds and connects the controls. Nothing is loaded here, because the source is set on the
// finished object and read when exec() runs.
CDBCooperationDlg::CDBCooperationDlg(QWidget* parent) : QDialog(parent) {
    kbxlog::debug(u"Import Database Dialog:Construct");
    setObjectName(QString::number(IDD));
    setWindowTitle(caption(IDD));
    newDatabase_ = withId(new QRadioButton(caption(IdNewDatabase), this), IdNewDatabase);
    merge_ = withId(new QRadioButton(caption(IdMerge), this), IdMerge);
    destination_ = withId(new QComboBox(this), IdDestination);
    firstLine_ = withId(new QCheckBox(caption(IdFirstLine), this), IdFirstLine);
    grid_ = new CDBCooperationGrid(session_, this);
    selectAll_ = withId(new QPushButton(caption(IdSelectAll), this), IdSelectAll);
    encodingLabel_ = withId(new QLabel(caption(IdEncodingLabel), this), IdEncodingLabel);
    encodingCombo_ = withId(new QComboBox(this), IdEncoding);
    ok_ = withId(new QPushButton(caption(IdOk), this), IdOk);
    cancel_ = withId(new QPushButton(caption(IdCancel), this), IdCancel);
    ok_->setDefault(true);
    newDatabase_->setChecked(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(newDatabase_, 0, 0);
    layout->addWidget(merge_, 1, 0);
    layout->addWidget(destination_, 1, 1, 1, 2);
    layout->addWidget(firstLine_, 1, 3, 1, 2);
    layout->addWidget(grid_, 2, 0, 1, 5);
    layout->addWidget(encodingLabel_, 3, 2, Qt::AlignRight);
    layout->addWidget(encodingCombo_, 3, 3);
    layout->addWidget(selectAll_, 3, 4);
    layout->addWidget(ok_, 4, 3);
    layout->addWidget(cancel_, 4, 4);
    resize(950, 540);

    // clicked and activated are not sent when code calls setChecked() or setCurrentIndex(), so the
    // setup can set the controls without running these handlers. selectionChanged is different: it
    // also fires when the code changes the selection.
    connect(ok_, &QPushButton::clicked, this, [this] { OnOkClicked(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancelClicked(); });
    connect(newDatabase_, &QRadioButton::clicked, this, [this] { OnNewDatabaseClicked(); });
    connect(merge_, &QRadioButton::clicked, this, [this] { OnMergeClicked(); });
    connect(destination_, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { OnDestinationSelected(index); });
    connect(firstLine_, &QCheckBox::clicked, this, [this] { OnFirstLineClicked(); });
    connect(selectAll_, &QPushButton::clicked, this, [this] { OnSelectAllClicked(); });
    connect(encodingCombo_, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { OnEncodingSelected(index); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { OnHeaderItemClick(section); });
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnUpdateOk(); });
}

CDBCooperationDlg::~CDBCooperationDlg() {
    kbxlog::debug(u"Import Database Dialog:Destroy");
}

// Lives as long as the process and is shared by all dialogs. It is handed out by reference so that
// OpenImportFile() can assign to it.
QString& CDBCooperationDlg::lastImportFolder() {
    static QString folder;
    return folder;
}

// Returns true when the dialog may be opened on the chosen file. The problems found here are
// reported before returning, so the caller has no message to add.
bool CDBCooperationDlg::OpenImportFile() {
    // The pairs keep their places (CSV, TXT, then one per driver): the chosen pair's index decides the kind.
    QStringList filters = platform::fileDialogFilters(dialogText(kStringFilter, nullptr));
    // Padded or cut to exactly two, so that the first driver stands at index 2 whatever the filter
    // text holds.
    while (filters.size() < 2)
        filters << QString();
    filters = filters.mid(0, 2);
    const std::vector<std::u16string> drivers = importDriverNames(odbc::installedDriverNames());
    for (const std::u16string& name : drivers) {
        const QStringList pair =
            platform::fileDialogFilters(QString::fromStdU16String(name) + u'|' +
                                        QString::fromStdU16String(driverFilePattern(name)) + u'|');
        // A driver without a usable pair still gets an empty entry; skipping it would shift the
        // later ones against drivers. With the places kept, index 3 means drivers[1].
        filters << (pair.isEmpty() ? QString() : pair.front());
    }
    // The folder of the last import, while it is there; the first time the desktop.
    QString folder = lastImportFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        platform::createFolders(platform::knownFolderPath(platform::KnownFolder::Desktop)); // may be missing
        folder = QString::fromStdString(platform::knownFolderPath(platform::KnownFolder::Desktop).string());
    }
    const std::optional<dbimport::ChosenFile> chosen = dbimport::chooseOpenFile(nullptr, filters, folder);
    if (!chosen) {
        session_.path.clear();
        kbxlog::info(u"Import Database:Open File:Cancel:Click");
        return false;
    }
    kbxlog::info(u"Import Database:Open File:Open:Click");
    lastImportFolder() = QFileInfo(chosen->path).absolutePath();
    const std::filesystem::path native = chosen->path.toStdString();
    session_.path = platform::toWindowsPath(native);
    // A path with no Windows form is kept as chosen. LoadImportFile() has the matching fallback
    // when it turns the path back.
    if (session_.path.empty())
        session_.path = chosen->path.toStdU16String();
    kbxlog::debug(u"File Path = " + session_.path);
    sourceFileName_ = QFileInfo(chosen->path).fileName().toStdU16String();
    const std::u16string extension = QFileInfo(chosen->path).suffix().toLower().toStdU16String();
    // For the first two filters the filter alone decides, not the extension: a file data.txt
    // picked under the CSV filter is loaded as CSV.
    if (chosen->filterIndex == 0) {
        session_.kind = ImportSourceCsv;
        kbxlog::debug(u"Output Import_LogOut.csv");
        copyToLog(session_.path, 7);
        return true;
    }
    if (chosen->filterIndex == 1) {
        session_.kind = ImportSourceTxt;
        kbxlog::debug(u"Output Import_LogOut.txt");
        copyToLog(session_.path, 6);
        return true;
    }
    const std::size_t driver = static_cast<std::size_t>(chosen->filterIndex - 2);
    // An index outside the list gives an empty driver name. That covers a negative one too, since
    // the cast to an unsigned type makes it very large.
    session_.driverName = driver < drivers.size() ? drivers[driver] : std::u16string();
    session_.kind = importKindFor(session_.driverName, extension);
    if (session_.kind == ImportSourceNone) {
        dbimport::showMessage(nullptr, dbui::text(dbui::kStringMissing), dbimport::kIconWarning);
        kbxlog::debug(u"File Path = " + session_.path);
        return false;
    }
    kbxlog::debug(u"Output " + importLogCopyName(session_.kind));
    copyToLog(session_.path, static_cast<std::int32_t>(importLogCopyKind(session_.kind)));
    std::u16string message;
    // The catalogue is read before the dialog is shown, so that an unreadable file is reported
    // while the user is still choosing.
    const TabularResult catalog = session_.readCatalog(native, message);
    if (catalog == TabularResult::NotSupported) {
        // Binary workbooks have no reader here: said plainly, the dialog is not opened.
        dbimport::showMessage(nullptr, dbui::text(dbui::kBinaryWorkbookRefused), dbimport::kIconWarning);
        return false;
    }
    if (catalog != TabularResult::Ok) {
        reportDatabaseError(message.empty() ? u"No sheet or table was found" : message, nullptr);
        // The error has been shown by now. A spreadsheet still goes on to the dialog, while a
        // database file ends the import here.
        return isSpreadsheetKind(session_.kind);
    }
    return true;
}

// The add-in leaves its data under a fixed name in the temp folder, so no file is chosen. Path,
// kind and file name are set together, as OpenImportFile() does for a chosen file.
void CDBCooperationDlg::LoadAddinFile() {
    session_.path = tempFile(u"KbxApp.txt");
    kbxlog::debug(u"File Path = " + session_.path);
    kbxlog::debug(u"Output Addin_LogOut.txt");
    copyToLog(session_.path, 14);
    session_.kind = ImportSourceTxt;
    sourceFileName_ = u"KbxApp.txt";
}

void CDBCooperationDlg::LoadAddinCsvFile() {
    session_.path = tempFile(u"KbxApp.csv");
    kbxlog::debug(u"File Path = " + session_.path);
    kbxlog::debug(u"Output Addin_LogOut.csv");
    copyToLog(session_.path, 15);
    session_.kind = ImportSourceCsv;
    sourceFileName_ = u"KbxApp.csv";
}

// Even numbers up to 4 mean the CSV file, 1 and 3 the text file. For other numbers the session
// stays untouched and the caller must not open the dialog.
bool CDBCooperationDlg::SetAddinSource(std::int64_t wParam) {
    switch (wParam) {
    case 0:
    case 2:
    case 4:
        LoadAddinCsvFile();
        return true;
    case 1:
    case 3:
        LoadAddinFile();
        return true;
    default:
        return false;
    }
}

// The setup runs on the first call only; a second call shows the dialog with the session as it was
// left.
int CDBCooperationDlg::exec() {
    if (!initialised_)
        OnInitDialog();
    return QDialog::exec();
}

// The result is true even when the file could not be loaded: the dialog then opens with an empty
// preview, after the message.
bool CDBCooperationDlg::OnInitDialog() {
    kbxlog::debug(u"Import Database Dialog:Initialize:Start");
    initialised_ = true;
    WaitCursor wait;
    destination_->setEnabled(merge_->isChecked());
    encodingCombo_->clear();
    // The order matters: OnEncodingSelected() takes entry 0 as ANSI and entry 1 as UTF-8, and
    // LoadImportFile() selects by the same places.
    encodingCombo_->addItem(dialogText(kStringAnsi, this));
    encodingCombo_->addItem(dialogText(kStringUtf8, this));
    encodingCombo_->setCurrentIndex(0);
    // This text and the destinations must be in the session before LoadImportFile() runs, as that
    // builds the column menus and gives up when there are no destinations.
    session_.noneText = dialogText(kStringNone, this).toStdU16String();
    DatabaseManager* manager = DatabaseManager::GetInstance();
    const DestinationSources sources = destinationHook() ? destinationHook()() : defaultSources(this);
    if (manager) {
        kbxlog::debug(u"Database Load:Start");
        session_.destinations = buildDestinationList(*manager, sources);
        kbxlog::debug(u"Database Load:End");
    }
    destination_->clear();
    // One combo entry for each destination in the same order, so the combo's index can be used
    // directly as the index into session_.destinations.
    for (const DBMENU_ST& entry : session_.destinations)
        destination_->addItem(QString::fromStdU16String(entry.name));
    destination_->setCurrentIndex(session_.destinations.empty() ? -1 : 0);
    LoadImportFile();
    // The character code has a meaning only for text sources; for workbooks and database files the
    // label and the combo are hidden.
    const bool text = session_.kind == ImportSourceTxt || session_.kind == ImportSourceCsv;
    encodingLabel_->setEnabled(text);
    encodingCombo_->setEnabled(text);
    encodingLabel_->setVisible(text);
    encodingCombo_->setVisible(text);
    newDatabase_->setChecked(true);
    firstLine_->setChecked(false);
    OnUpdateOk();
    kbxlog::debug(u"Import Database Dialog:Initialize:End");
    return true;
}

// Loads the source into the session and shows it as a new database, the mode the dialog starts in.
// With no destinations it stops before reading the file.
bool CDBCooperationDlg::LoadImportFile() {
    kbxlog::debug(u"Import Database Dialog:Load Import File:Start");
    grid_->CreateRowHeader();
    grid_->setFirstRowIsData(true);
    if (session_.destinations.empty())
        return false;
    bool loaded = false;
    {
        WaitCursor wait;
        DatabaseManager* manager = DatabaseManager::GetInstance();
        if ((session_.kind == ImportSourceTxt || session_.kind == ImportSourceCsv) && manager) {
            // Starts from 0, which asks for no particular encoding, and is looked at again after
            // the load to set the combo.
            encoding_ = 0;
            loaded = session_.loadTextFile(*manager, encoding_);
            if (!loaded) {
                dbimport::showMessage(this, dbui::text(dbui::kStringMissing), dbimport::kIconWarning);
                kbxlog::info(u"Open File Error:OK:Click");
            } else {
                // 0 leaves the combo without a choice, 1 selects UTF-8, and any other value
                // selects ANSI.
                encodingCombo_->setCurrentIndex(encoding_ == 0 ? -1 : encoding_ == 1 ? 1 : 0);
            }
        } else if (isSpreadsheetKind(session_.kind) || isDatabaseFileKind(session_.kind)) {
            // The reader's own lines frame its work, the report of a failed read included.
            const bool sheet = isSpreadsheetKind(session_.kind);
            kbxlog::debug(sheet ? u"Import Database Dialog:Load Excel File:Start"
                                : u"Import Database Dialog:Load Access File:Start");
            std::u16string message;
            const std::filesystem::path native = platform::toNativePath(session_.path);
            const TabularResult result = session_.loadTabular(
                native.empty() ? std::filesystem::path(QString::fromStdU16String(session_.path).toStdString())
                               : native,
                message);
            loaded = result == TabularResult::Ok;
            // One report at most is shown: a refused workbook has its own text, other failures
            // show the reader's message or a general one, and a good load speaks up only if rows
            // were left out.
            if (result == TabularResult::NotSupported)
                dbimport::showMessage(this, dbui::text(dbui::kBinaryWorkbookRefused), dbimport::kIconWarning);
            else if (!loaded)
                reportDatabaseError(message.empty() ? u"No sheet or table was found" : message, this);
            else if (session_.rowsPastLimit > 0 || session_.blankRowsLeftOut > 0)
                reportRowsLeftOut();
            kbxlog::debug(sheet ? u"Import Database Dialog:Load Excel File:End"
                                : u"Import Database Dialog:Load Access File:End");
        }
    }
    if (!loaded) {
        // Clears what a failed read may have left in the session, so that the grid shows no
        // partial rows.
        session_.clearPreview();
        refreshGrid();
        return false;
    }
    session_.buildMenusForNew();
    refreshGrid();
    kbxlog::debug(u"Import Database Dialog:Load Import File:End");
    return true;
}

// Works with the session as it stands at the failure: a spreadsheet kind decides the log code
// first, and for the others an empty table name means that the catalogue was being read.
void CDBCooperationDlg::reportDatabaseError(const std::u16string& message, QWidget* owner) {
    QString text = dbui::text(kStringDatabaseError);
    const QString detail = QString::fromStdU16String(message).left(255);
    // The message, cut to 255 characters, goes in place of %s. If the text is missing or has no
    // %s, the message is shown alone, so the cause is never lost.
    text = text.contains(QLatin1String("%s")) ? text.replace(QLatin1String("%s"), detail) : detail;
    dbimport::showMessage(owner, text, dbimport::kIconError);
    const std::uint32_t code = isSpreadsheetKind(session_.kind) ? kLogSheetError
                               : session_.tableName.empty()     ? kLogCatalogError
                                                                : kLogTableError;
    KBX_LOG_ERR(u"[1003] Failed to Read the Office File", text.toStdU16String(), code);
}

void CDBCooperationDlg::reportRowsLeftOut() {
    // The text carries the two counts in this order: rows past the limit, blank rows.
    QString text = dialogText(kStringRowsLeftOut, this);
    // Each pass replaces the first %d still left. With 5 rows past the limit and 2 blank ones, the
    // first %d becomes 5, and the second pass then finds the other and makes it 2.
    for (const std::size_t count : {session_.rowsPastLimit, session_.blankRowsLeftOut}) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at >= 0)
            text.replace(at, 2, QString::number(count));
    }
    if (!text.isEmpty())
        dbimport::showMessage(this, text, dbimport::kIconInformation);
    kbxlog::info(u"Import Database Dialog:Rows Left Out");
}

// Session changes go through here to the screen, since they can alter whether OK is allowed even
// when the selection stays the same.
void CDBCooperationDlg::refreshGrid() {
    grid_->refresh();
    OnUpdateOk();
}

// Runs a change that may hide or show the first line and keeps the same records selected. Hiding
// the line moves the others up by one: of selected rows 0 and 3, row 0 is dropped and 3 becomes 2;
// showing it again turns 2 back into 3. The hidden state must therefore be read both before and
// after the change.
void CDBCooperationDlg::changeKeepingSelection(const std::function<void()>& change) {
    const std::vector<std::size_t> kept = grid_->selectedRows();
    const bool wasHidden = session_.firstLineHidden;
    // Cleared before the change, because the old row numbers may stand for other records
    // afterwards.
    grid_->clearSelection();
    change();
    refreshGrid();
    const bool hidden = session_.firstLineHidden;
    for (std::size_t row : kept) {
        std::size_t now = row;
        if (hidden && !wasHidden) {
            if (row == 0)
                continue; // the first line went with its row
            now = row - 1;
        } else if (wasHidden && !hidden) {
            now = row + 1;
        }
        // The change may leave fewer rows than before; numbers past the end are dropped.
        if (static_cast<int>(now) < grid_->model()->rowCount())
            grid_->selectionModel()->select(grid_->model()->index(static_cast<int>(now), 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    OnUpdateOk();
}

// The grid's setting has the opposite sense: a row of field names on top means that the first row
// is not data.
void CDBCooperationDlg::showFieldRow(bool fieldRow) {
    grid_->setFirstRowIsData(!fieldRow);
}

void CDBCooperationDlg::OnNewDatabaseClicked() {
    kbxlog::info(u"Import Database:New Database:Click");
    // clicked also comes when the button is already checked; going on would set the mode again and
    // lose the column choices made so far.
    if (session_.mode == ImportSession::Mode::NewDatabase)
        return;
    destination_->setEnabled(false);
    // Both settings are made inside the change, as the grid is refreshed right after it and must
    // see them together.
    changeKeepingSelection([this] {
        session_.setMode(ImportSession::Mode::NewDatabase);
        showFieldRow(false);
    });
    grid_->setFocus();
}

void CDBCooperationDlg::OnMergeClicked() {
    kbxlog::info(u"Import Database:Merge Destination Database:Click");
    if (session_.mode == ImportSession::Mode::Merge)
        return;
    destination_->setEnabled(true);
    // An empty combo reports -1, which is raised to 0. The index is stored before the mode
    // changes, so that setMode() finds the destination already in place.
    session_.selectedDestination = std::max(destination_->currentIndex(), 0);
    changeKeepingSelection([this] {
        session_.setMode(ImportSession::Mode::Merge);
        showFieldRow(session_.row0IsFieldNames());
    });
    grid_->setFocus();
}

void CDBCooperationDlg::OnDestinationSelected(int index) {
    kbxlog::info(u"Import Database:Merge Destination:Select");
    session_.selectDestination(std::max(index, 0));
    refreshGrid();
    grid_->setFocus();
}

// Hiding the first line drops row 0 from the selection, and changeKeepingSelection() cannot bring
// it back later. reselect_ remembers it across clicks. With rows 0 and 3 selected, ticking the box
// leaves row 2 if the line is hidden; unticking it makes that row 3 again, and the flag adds row
// 0.
void CDBCooperationDlg::OnFirstLineClicked() {
    kbxlog::info(u"Import Database:Use first line as field name:Click");
    const std::vector<std::size_t> selected = grid_->selectedRows();
    const bool was = session_.firstLineAsNames;
    if (!selected.empty() && selected.front() == 0 && !was)
        reselect_ = true;
    changeKeepingSelection([this] {
        session_.setFirstLineAsNames(firstLine_->isChecked());
        showFieldRow(session_.row0IsFieldNames());
    });
    // Waits for the click that turns the setting off, which may come much later than the one that
    // set the flag.
    if (reselect_ && !session_.firstLineAsNames) {
        grid_->selectionModel()->select(grid_->model()->index(0, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        reselect_ = false;
    }
    grid_->setFocus();
}

void CDBCooperationDlg::OnSelectAllClicked() {
    kbxlog::info(u"Import Database:Select All:Click");
    grid_->selectAll();
    grid_->setFocus();
}

// Reads the text file again in the chosen encoding. UTF-8 is code 1; for ANSI the code follows the
// system language, so language index 9 gives 4 and an unlisted one gives 11.
void CDBCooperationDlg::OnEncodingSelected(int index) {
    kbxlog::info(u"Import Database:Character Code:Select");
    const std::vector<std::size_t> kept = grid_->selectedRows();
    std::uint32_t code = 1;
    if (index == 0) {
        switch (getSystemLanguageIndex()) {
        case 2:
            code = 3;
            break;
        case 9:
            code = 4;
            break;
        case 10:
            code = 9;
            break;
        case 11:
            code = 10;
            break;
        default:
            code = 11;
            break;
        }
    }
    DatabaseManager* manager = DatabaseManager::GetInstance();
    WaitCursor wait;
    if (!manager || !session_.loadTextFile(*manager, code)) {
        dbimport::showMessage(this, dbui::text(dbui::kStringMissing), dbimport::kIconWarning);
        kbxlog::info(u"Open File Error:OK:Click");
        // After a failed read the preview is emptied, while encoding_ keeps its former value
        // because it is set only after a good load.
        session_.clearPreview();
        refreshGrid();
        return;
    }
    encoding_ = code;
    // The titles were made from the first line as decoded before, so they are made anew from the
    // text just read.
    if (session_.mode == ImportSession::Mode::NewDatabase && session_.firstLineAsNames)
        session_.buildTitlesFromFirstLine();
    refreshGrid();
    // Rows are selected again by number alone, without the shift used in changeKeepingSelection(),
    // as the first-line setting is not changed here. Another encoding may split the text into
    // fewer rows, hence the check.
    for (std::size_t row : kept) {
        if (static_cast<int>(row) < grid_->model()->rowCount())
            grid_->selectionModel()->select(grid_->model()->index(static_cast<int>(row), 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// The one place that enables OK. It runs on every selection change and after every refresh.
void CDBCooperationDlg::OnUpdateOk() {
    ok_->setEnabled(session_.okEnabled(grid_->selectedRows().size()));
}

// Section 0 has no menu, so section 1 belongs to menus[0]: with 5 menus, sections 1 to 5 are
// accepted and section 3 opens menus[2].
void CDBCooperationDlg::OnHeaderItemClick(int section) {
    if (!session_.menusOpen || section < 1 || static_cast<std::size_t>(section) > session_.menus.size())
        return;
    const std::size_t index = static_cast<std::size_t>(section - 1);
    const ColumnMenuEntry& entry = session_.menus[index];
    const std::vector<bool> taken = session_.takenItems(index);
    QMenu menu(this);
    for (std::size_t i = 0; i < entry.items.size(); ++i) {
        QAction* action = menu.addAction(QString::fromStdU16String(entry.items[i]));
        // The item's index travels with the action, and choose() below expects the popup's answer
        // in the same numbering.
        action->setData(static_cast<int>(i));
        action->setCheckable(true);
        action->setChecked(static_cast<int>(i) == entry.chosen);
        // An item marked as taken stays visible but cannot be picked. takenItems() must give one
        // flag for each item of the column, as both are read with the same index.
        action->setEnabled(!taken[i]);
    }
    const QHeaderView* header = grid_->horizontalHeader();
    // Opens the menu at the start of the clicked section, along the header's lower edge. The
    // viewport position takes horizontal scrolling into account.
    const QPoint at = header->mapToGlobal(QPoint(header->sectionViewportPosition(section), header->height()));
    const int item = dbimport::popupMenu(menu, at);
    // Negative means that nothing was picked; the column keeps its choice.
    if (item < 0)
        return;
    session_.choose(index, item);
    refreshGrid();
}

void CDBCooperationDlg::OnOkClicked() {
    kbxlog::info(u"Import Database:OK:Click");
    DatabaseManager* manager = DatabaseManager::GetInstance();
    // Without a manager nothing can be imported, and the dialog simply stays open.
    if (!manager)
        return;
    // Stays empty when the application data folder cannot be found; importRows() is called all the
    // same.
    std::u16string generalPath;
    if (getAppDataFolder(generalPath) && !generalPath.empty())
        generalPath += u"\\Database\\KXCDefaultGeneral.kxdb";
    WaitCursor wait;
    const ImportSession::ImportResult result =
        session_.importRows(*manager, grid_->selectedRows(), generalPath);
    // The dialog stays open here, so that the user can select fewer rows and try again.
    if (result == ImportSession::ImportResult::TooManyRecords) {
        dbimport::showMessage(this, dialogText(kStringTooManyRecords, this), dbimport::kIconWarning);
        kbxlog::info(u"Overflow Record Number:OK:Click");
        return;
    }
    // The rows are already imported by this time. The warning only tells that some text was
    // shortened, and the dialog closes afterwards.
    if (result == ImportSession::ImportResult::Imported && (session_.valueCut || session_.nameCut)) {
        dbimport::showMessage(this, dialogText(kStringTextCut, this), dbimport::kIconWarning);
        kbxlog::info(u"Overflow Record Number:OK:Click");
    }
    accept();
}

void CDBCooperationDlg::OnCancelClicked() {
    kbxlog::info(u"Import Database:Cancel:Click");
    reject();
}

// Runs the dialog to its end before returning. An unknown number gives -1, which differs from both
// dialog results, 0 for rejected and 1 for accepted.
int ImportAddinData(std::int64_t wParam, QWidget* parent) {
    CDBCooperationDlg dialog(parent);
    if (!dialog.SetAddinSource(wParam))
        return -1;
    return dialog.exec();
}

// Queues the import and returns at once: 1 means that it was queued, not that anything was
// imported, and 0 that the number was refused. The range must match the cases in SetAddinSource().
std::int64_t PostImportAddinData(std::int64_t wParam, QWidget* parent, std::function<void()> afterImport) {
    if (wParam < 0 || wParam > 4)
        return 0;
    QPointer<QWidget> owner(parent);
    // The zero timer runs the import once control is back in the event loop, so the caller is not
    // held up by the dialog. The parent may be destroyed before that; the QPointer is then null
    // and the dialog opens without a parent. afterImport is moved into the lambda, as this
    // function has returned by the time it is called.
    QTimer::singleShot(0, qApp, [wParam, owner, afterImport = std::move(afterImport)] {
        if (ImportAddinData(wParam, owner.data()) == QDialog::Accepted && afterImport)
            afterImport();
    });
    return 1;
}
