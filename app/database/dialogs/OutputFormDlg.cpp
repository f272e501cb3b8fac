/*
 * Exports the marked records of the current database to a CSV file picked in a save dialog.
 * OnInitDialog finds out once whether a marked record exists, and OnUpdateOk combines that with
 * the field-name check box to enable OK. OnBnClickedOk then chooses the file, completes its name,
 * converts it to a Windows path and exports. It closes the dialog on success or when the file
 * choice is cancelled, and leaves it open on an export error.
 */
#include "OutputFormDlg.h"

#include "DialogSupport.h"
#include "Models/core/Database/KbxDatabaseExport.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "app/frame/MessageBoxes.h"
#include "platform/paths/KnownFolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dbdialogs;

COutputFormDlg::COutputFormDlg(QWidget* parent) : QDialog(parent) {
    logDebug(u"Export Database Dialog:Construct");
    withId(this, kTemplate);
    setWindowTitle(captionText(kTemplate));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(captionText(44692)));
    m_cmbOutputFormat = withId(new QComboBox, 44690);
    layout->addWidget(m_cmbOutputFormat);
    m_firstLine = withId(new QCheckBox(captionText(44691)), 44691);
    layout->addWidget(m_firstLine);
    m_ok = withId(new QPushButton(captionText(44693)), 44693);
    auto* cancel = withId(new QPushButton(captionText(44694)), 44694);
    m_ok->setDefault(true);
    layout->addWidget(m_ok);
    layout->addWidget(cancel);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    connect(m_firstLine, &QCheckBox::toggled, this, [this] { OnUpdateOk(); });
    OnInitDialog();
}

COutputFormDlg::~COutputFormDlg() {
    logDebug(u"Export Database Dialog:Destroy");
}

void COutputFormDlg::OnInitDialog() {
    logDebug(u"Export Database Dialog:Initialize:Start");
    m_cmbOutputFormat->addItem(dialogText(10201, this));
    m_cmbOutputFormat->setCurrentIndex(0);
    DatabaseManager* manager = DatabaseManager::GetInstance();
    const DatabaseSet* set = manager ? manager->getDatabase() : nullptr;
    m_bMarkedRecord = set && hasMarkedRecord(*set);
    // The check box starts unchecked and has sent no toggled signal yet, so the state of OK is
    // worked out here for the first time.
    OnUpdateOk();
    logDebug(u"Export Database Dialog:Initialize:End");
}

// Whether OK is allowed depends on both values, so this has to run after a change to either of
// them.
void COutputFormDlg::OnUpdateOk() {
    m_bFirstLineFieldName = m_firstLine->isChecked();
    m_ok->setEnabled(exportEnabled(m_bFirstLineFieldName, m_bMarkedRecord));
}

void COutputFormDlg::OnBnClickedOk() {
    logInfo(u"Export Database:OK:Click");
    m_bFirstLineFieldName = m_firstLine->isChecked();
    logDebug(m_bFirstLineFieldName ? u"Export Database Dialog:Use first line as field name:ON"
                                   : u"Export Database Dialog:Use first line as field name:OFF");
    // The folder is created before the chooser opens, because it is the chooser's start folder.
    platform::createFolders(platform::knownFolderPath(platform::KnownFolder::Desktop)); // may be missing
    const QString desktop =
        QString::fromStdString(platform::knownFolderPath(platform::KnownFolder::Desktop).string());
    std::optional<QString> chosen =
        chooseSaveFile(this, QStringLiteral("CSV File (*.csv)"), desktop, QStringLiteral("csv"));
    // Cancelling the file choice rejects the whole dialog, which is why two cancel lines are
    // logged.
    if (!chosen) {
        logInfo(u"Export Database:Save File:Cancel:Click");
        logInfo(u"Export Database:Cancel:Click");
        reject();
        return;
    }
    logInfo(u"Export Database:Save File:Save:Click");
    // A replacement chooser may ignore the default suffix, so it is checked here too: "list"
    // becomes "list.csv", while "list.txt" is kept.
    if (QFileInfo(*chosen).suffix().isEmpty())
        *chosen += QStringLiteral(".csv");
    DatabaseManager* manager = DatabaseManager::GetInstance();
    const std::u16string path = windowsPathOf(*chosen);
    // 0 means success. A missing manager or an empty path, as for a file outside the mapped
    // folders, gives 1 without an export and so ends in the same error box as a failed write.
    const std::uint32_t result =
        manager && !path.empty() ? manager->exportCsvUtf8(path.c_str(), m_bFirstLineFieldName ? 1 : 0) : 1;
    if (result == 0) {
        accept();
        return;
    }
    const QString text = dialogText(11009, this);
    const QString caption = dialogText(kStringProductName, this);
    // Neither accept nor reject follows, so the user can press OK again and choose another file.
    messageBoxProvider().show(this, text, caption, mb::OK | mb::ICONERROR);
}

void COutputFormDlg::OnBnClickedCancel() {
    logInfo(u"Export Database:Cancel:Click");
    reject();
}
