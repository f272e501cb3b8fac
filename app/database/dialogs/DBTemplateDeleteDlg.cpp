/*
 * Lets the user pick one stored template name and removes the files under it after a yes/no
 * question. The constructor builds and connects the controls first and calls OnInitDialog last,
 * because filling the list and setting the button need both to exist. The folder found there stays
 * in m_folder and is used again for the removal. The OK button follows the list selection
 * throughout.
 */
#include "DBTemplateDeleteDlg.h"

#include "DialogSupport.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/Database/KbxFieldListTemplates.h"
#include "app/frame/MessageBoxes.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dbdialogs;

CDBTemplateDeleteDlg::CDBTemplateDeleteDlg(QWidget* parent) : QDialog(parent) {
    logDebug(u"Delete Field List Dialog:Construct");
    withId(this, kTemplate);
    setWindowTitle(captionText(kTemplate));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(captionText(44670)));
    m_lstFieldList = withId(new QListWidget, 44671);
    layout->addWidget(m_lstFieldList);
    m_ok = withId(new QPushButton(captionText(44672)), 44672);
    auto* cancel = withId(new QPushButton(captionText(44673)), 44673);
    m_ok->setDefault(true);
    layout->addWidget(m_ok);
    layout->addWidget(cancel);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    connect(m_lstFieldList, &QListWidget::itemSelectionChanged, this, [this] { OnLbnSelchangeFieldList(); });
    OnInitDialog();
}

CDBTemplateDeleteDlg::~CDBTemplateDeleteDlg() {
    logDebug(u"Delete Field List Dialog:Destroy");
}

void CDBTemplateDeleteDlg::OnInitDialog() {
    logDebug(u"Delete Field List Dialog:Initialize:Start");
    m_pDatabaseManager = DatabaseManager::GetInstance();
    // Without a manager or a template folder the list stays empty, and so OK stays disabled.
    if (m_pDatabaseManager && fieldlist::templateFolder(m_folder))
        for (const fieldlist::UserTemplate& entry :
             fieldlist::scanUserTemplates(*m_pDatabaseManager, m_folder))
            m_lstFieldList->addItem(fromU16(entry.name));
    m_lstFieldList->setCurrentRow(-1);
    m_lstFieldList->clearSelection();
    // Called directly because itemSelectionChanged is not sent when the selection was already
    // empty, as with an empty list; OK would then keep its enabled default.
    OnLbnSelchangeFieldList();
    logDebug(u"Delete Field List Dialog:Initialize:End");
}

void CDBTemplateDeleteDlg::OnLbnSelchangeFieldList() {
    m_ok->setEnabled(!m_lstFieldList->selectedItems().isEmpty());
}

void CDBTemplateDeleteDlg::OnBnClickedOk() {
    logInfo(u"Delete Field List:OK:Click");
    const QList<QListWidgetItem*> selected = m_lstFieldList->selectedItems();
    // Closes as accepted without removing anything, so an accepted result does not prove that a
    // template was deleted.
    if (selected.isEmpty() || !m_pDatabaseManager) {
        accept();
        return;
    }
    const QString question = dialogText(10218, this);
    const QString caption = dialogText(kStringProductName, this);
    // Only Yes goes on. With another answer the dialog stays open and the selection is kept.
    if (messageBoxProvider().show(this, question, caption, mb::YESNO | mb::ICONWARNING) != mb::IDYES) {
        logInfo(u"Delete Field List:No:Click");
        return;
    }
    logInfo(u"Delete Field List:Yes:Click");
    fieldlist::removeTemplatesNamed(*m_pDatabaseManager, m_folder, toU16(selected.front()->text()));
    accept();
}

void CDBTemplateDeleteDlg::OnBnClickedCancel() {
    logInfo(u"Delete Field List:Cancel:Click");
    reject();
}
