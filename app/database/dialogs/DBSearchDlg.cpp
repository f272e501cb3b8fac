/*
 * Searches a folder's database files for a keyword on a worker thread while a modal progress
 * window keeps the event loop turning. A timer moves the worker's results into m_arrDBFile and the
 * database list, where row i of the list is entry i of the array; the record list pairs with
 * m_arrDBData the same way. Selecting a file loads it and lists its matches for the keyword of the
 * last search, not for the text now in the edit. The worker is stopped and joined before a new run
 * starts and before the dialog goes away.
 */
#include "DBSearchDlg.h"

#include "DBSearchProgressDlg.h"
#include "DialogSupport.h"
#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Database/KbxDatabaseManager.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <new>

using namespace dbdialogs;

namespace {
constexpr char16_t kAllocFailed[] = u"[1005] Failed to Allocate Memory";
}

CDBSearchDlg::CDBSearchDlg(QWidget* parent) : QDialog(parent) {
    logDebug(u"Search Database:Construct");
    withId(this, kTemplate);
    setWindowTitle(captionText(kTemplate));
    auto* layout = new QGridLayout(this);
    auto* group = withId(new QGroupBox, 44884);
    auto* rows = new QGridLayout(group);
    rows->addWidget(withId(new QLabel(captionText(44892)), 44892), 0, 0);
    m_folder = withId(new QLabel, 44889);
    m_folder->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    rows->addWidget(m_folder, 0, 1);
    auto* refer = withId(new QPushButton(captionText(44890)), 44890);
    rows->addWidget(refer, 0, 2);
    rows->addWidget(withId(new QLabel(captionText(44891)), 44891), 1, 0);
    m_editKeyword = withId(new QLineEdit, 44885);
    rows->addWidget(m_editKeyword, 1, 1);
    m_search = withId(new QPushButton(captionText(44886)), 44886);
    rows->addWidget(m_search, 1, 2);
    layout->addWidget(group, 0, 0, 1, 2);
    layout->addWidget(withId(new QLabel(captionText(44880)), 44880), 1, 0);
    layout->addWidget(withId(new QLabel(captionText(44882)), 44882), 1, 1);
    m_listDatabase = withId(new QListWidget, 44881);
    m_listRecord = withId(new QListWidget, 44883);
    onDialogFace(m_listRecord);
    layout->addWidget(m_listDatabase, 2, 0);
    layout->addWidget(m_listRecord, 2, 1);
    m_open = withId(new QPushButton(captionText(44888)), 44888);
    auto* close = withId(new QPushButton(captionText(44887)), 44887);
    close->setDefault(true);
    layout->addWidget(m_open, 3, 0, Qt::AlignRight);
    layout->addWidget(close, 3, 1, Qt::AlignRight);

    connect(refer, &QPushButton::clicked, this, [this] { OnBnClickedRefer(); });
    connect(m_search, &QPushButton::clicked, this, [this] { OnBnClickedSearch(); });
    connect(m_open, &QPushButton::clicked, this, [this] { OnBnClickedOpenDatabase(); });
    connect(close, &QPushButton::clicked, this, [this] { OnBnClickedClose(); });
    connect(m_listDatabase, &QListWidget::currentRowChanged, this, [this] { OnLbnSelchangeDatabase(); });
    connect(m_editKeyword, &QLineEdit::textChanged, this, [this] { updateControls(); });
    m_editKeyword->installEventFilter(this);
    m_dlgSearching = std::make_unique<DBSearchProgressDlg>(this);
    // The stop is asked for as the window ends, so the walk reads no further file meanwhile.
    connect(m_dlgSearching.get(), &QDialog::finished, this, [this] { m_worker.stop(); });
    // Comes last because it fills and enables the widgets created above.
    OnInitDialog();
}

// The worker's callback captures this dialog and its progress window, so the thread has to end
// before either is destroyed. stop only asks; join waits.
CDBSearchDlg::~CDBSearchDlg() {
    m_worker.stop();
    m_worker.join();
    logDebug(u"Search Database:Destroy");
}

void CDBSearchDlg::OnInitDialog() {
    logDebug(u"Search Database:Initialize:Start");
    std::u16string documents;
    getDocumentsFolder(documents);
    m_strReferFolder = documents;
    m_strReferFolder += u"\\Database";
    m_folder->setText(fromU16(m_strReferFolder));
    m_editKeyword->setMaxLength(32);
    m_pDatabaseManager = DatabaseManager::GetInstance();
    updateControls();
    logDebug(u"Search Database:Initialize:End");
}

// Has to run after a change of folder, keyword or selected file, since the two buttons depend on
// them: Search needs a folder and a keyword, Open needs a current row in the database list.
void CDBSearchDlg::updateControls() {
    m_search->setEnabled(!m_strReferFolder.empty() && !m_editKeyword->text().isEmpty());
    m_open->setEnabled(m_listDatabase->currentRow() >= 0);
}

bool CDBSearchDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editKeyword && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With an empty keyword the key goes on to the usual handling, and no search starts.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_editKeyword->text().isEmpty()) {
            // Taken here, so that the default button (Close) does not end the dialog after the search.
            OnBnClickedSearch();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CDBSearchDlg::OnBnClickedRefer() {
    logInfo(u"Search Database:Refer:Click");
    const QString title = dialogText(10217, this);
    // The folder is kept in its Windows spelling; it is converted to a native path for the
    // chooser, and the choice is converted back below.
    const std::optional<QString> chosen = chooseFolder(this, title, nativePathOf(m_strReferFolder));
    if (!chosen) {
        logInfo(u"Search Database:Folder Select:Cancel:Click");
        return;
    }
    logInfo(u"Search Database:Folder Select:OK:Click");
    // A folder outside the mapped folders has no path text: the former folder stays.
    const std::u16string path = windowsPathOf(*chosen);
    if (!path.empty()) {
        m_strReferFolder = path;
        m_folder->setText(fromU16(m_strReferFolder));
    }
    updateControls();
}

// The worker hands over its whole list, and the size of m_arrDBFile tells how much of it was taken
// before. With 3 entries kept and 5 found, entries 3 and 4 are appended. This relies on the array
// being emptied when a run starts and on nothing else adding to it.
void CDBSearchDlg::takeResults() {
    const std::vector<UDBFILE_ST> found = m_worker.results();
    for (std::size_t i = m_arrDBFile.size(); i < found.size(); ++i) {
        // The array grows before the list, so a selection signal raised by addItem already finds
        // its entry.
        m_arrDBFile.push_back(found[i]);
        m_listDatabase->addItem(fromU16(found[i].strDatabaseName));
    }
}

void CDBSearchDlg::OnBnClickedSearch() {
    logInfo(u"Search Database:Search:Click");
    if (!m_pDatabaseManager)
        return;
    // Kept as a member because OnLbnSelchangeDatabase needs it again long after the search, when
    // the edit may hold other text.
    m_strKeyword = toU16(m_editKeyword->text());
    m_bSearchStop = 0;
    // The former thread has to be gone before its results are discarded and the worker is started
    // again.
    m_worker.stop();
    m_worker.join();
    // Emptied before the list widget: a selection change raised by clearing the widget then fails
    // the range check in OnLbnSelchangeDatabase and loads no file.
    m_arrDBFile.clear();
    m_listDatabase->clear();
    m_arrDBData.clear();
    m_listRecord->clear();
    DBSearchProgressDlg* progress = m_dlgSearching.get();
    // The callback captures this number by value. A request queued by run 4 that is delivered
    // during run 5 finds 5 in m_searchRun and leaves the new window open.
    const std::uint64_t run = ++m_searchRun;
    m_searching = true;
    // Queued to the window: a close request that comes before the window runs still ends it; one of an
    // earlier run, or one that comes after the window is gone, is dropped.
    m_worker.start(*m_pDatabaseManager, m_strReferFolder, m_strKeyword, [this, progress, run] {
        QMetaObject::invokeMethod(
            progress,
            [this, progress, run] {
                if (m_searching && run == m_searchRun)
                    progress->closeRequest();
            },
            Qt::QueuedConnection);
    });
    // The timer fires inside the event loop of exec below, so the list is filled on the window's
    // own thread, about every 50 ms.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [this] { takeResults(); });
    poll.start(50);
    // Blocks here until Cancel or the worker's close request ends the window; both paths continue
    // with the same clean-up.
    progress->exec();
    poll.stop();
    m_bSearchStop = 1;
    // The file being read when Cancel came is finished and kept; nothing found is lost.
    m_worker.stop();
    m_worker.join();
    // Collects what was found after the last timer tick. It has to follow join, because only then
    // can the worker add nothing more.
    takeResults();
    m_searching = false;
    updateControls();
}

void CDBSearchDlg::OnLbnSelchangeDatabase() {
    const int selected = m_listDatabase->currentRow();
    updateControls();
    // No row is current after the list is cleared, which gives -1; the former matches then stay as
    // they are.
    if (selected < 0 || static_cast<std::size_t>(selected) >= m_arrDBFile.size())
        return;
    // Cleared before loading, so a file that fails to load shows an empty record list and not the
    // matches of the file selected before.
    m_arrDBData.clear();
    m_listRecord->clear();
    std::unique_ptr<DatabaseSet> set(new (std::nothrow) DatabaseSet());
    if (!set) {
        KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
        return;
    }
    // Any result other than 0 counts as a failed load and ends here without a message from this
    // dialog.
    if (!m_pDatabaseManager ||
        m_pDatabaseManager->loadDatabaseFile(
            m_arrDBFile[static_cast<std::size_t>(selected)].strFilePath.c_str(), set.get()) != 0)
        return;
    const Database* database = set->firstDatabase();
    if (!database)
        return;
    // The shown numbering starts at 1 while rows start at 0: the match in row 0 is formatted with
    // number 1.
    std::int32_t counter = 1;
    for (const UDBDATA_ST& match : matchingFields(*database, m_strKeyword)) {
        m_listRecord->addItem(fromU16(matchListItem(counter++, *database, match)));
        // The loaded set lives only for this call, so the matches are copied into the array for
        // the caller to read after the dialog ends.
        m_arrDBData.push_back(match);
    }
}

void CDBSearchDlg::OnBnClickedOpenDatabase() {
    logInfo(u"Search Database:Open Database:Click");
    // Both rows are stored before accept, for the caller to use as indexes into the public arrays.
    // The record row is -1 when a file was chosen without a record, so the caller has to allow for
    // that.
    m_nSelectDatabase = m_listDatabase->currentRow();
    m_nSelectRecord = m_listRecord->currentRow();
    accept();
}

void CDBSearchDlg::OnBnClickedClose() {
    logInfo(u"Search Database:Close:Click");
    reject();
}
