/*
 * Offers the available field lists in a combo box and applies the picked one through the database
 * manager. OnInitDialog collects the entries once and fills the combo in the same order, so a
 * combo index is also an index into m_entries and neither may be sorted or changed alone. OK
 * closes the dialog as accepted whether or not the choice could be applied; afterLoad runs only
 * when it was.
 */
#include "DBTemplateChooseDlg.h"

#include "DialogSupport.h"
#include "Models/core/Database/KbxDatabaseManager.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dbdialogs;

CDBTemplateChooseDlg::CDBTemplateChooseDlg(QWidget* parent) : QDialog(parent) {
    logDebug(u"Select Field List Dialog:Construct");
    withId(this, kTemplate);
    setWindowTitle(captionText(kTemplate));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(captionText(44650)));
    m_cmbFieldList = withId(new QComboBox, 44651);
    layout->addWidget(m_cmbFieldList);
    auto* ok = withId(new QPushButton(captionText(44652)), 44652);
    auto* cancel = withId(new QPushButton(captionText(44653)), 44653);
    ok->setDefault(true);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    // Qt sends activated for the user's choices only, so the initial selection set in OnInitDialog
    // is not logged as one.
    connect(m_cmbFieldList, &QComboBox::activated, this,
            [] { logInfo(u"Select Field List:Field List:Select"); });
    OnInitDialog();
}

CDBTemplateChooseDlg::~CDBTemplateChooseDlg() {
    logDebug(u"Select Field List Dialog:Destroy");
}

void CDBTemplateChooseDlg::OnInitDialog() {
    logDebug(u"Select Field List Dialog:Initialize:Start");
    m_pDatabaseManager = DatabaseManager::GetInstance();
    // Without a manager or a template folder m_entries stays empty; the combo is then empty too,
    // and OK closes the dialog without applying anything.
    if (m_pDatabaseManager && fieldlist::templateFolder(m_folder)) {
        const bool general = fieldlist::defaultExists(m_folder, fieldlist::kGeneralFile);
        const bool address = fieldlist::defaultExists(m_folder, fieldlist::kAddressFile);
        // A default list whose file is absent is passed on with an empty text.
        const QString generalText = general ? dialogText(fieldlist::kStringGeneral, this) : QString();
        const QString addressText = address ? dialogText(fieldlist::kStringAddress, this) : QString();
        m_entries =
            fieldlist::chooseList(*m_pDatabaseManager, m_folder, toU16(generalText), toU16(addressText));
    }
    for (const fieldlist::ChooseEntry& entry : m_entries)
        m_cmbFieldList->addItem(fromU16(entry.text));
    m_cmbFieldList->setCurrentIndex(m_entries.empty() ? -1 : 0);
    logDebug(u"Select Field List Dialog:Initialize:End");
}

void CDBTemplateChooseDlg::OnBnClickedOk() {
    logInfo(u"Select Field List:OK:Click");
    const int selected = m_cmbFieldList->currentIndex();
    if (selected < 0 || static_cast<std::size_t>(selected) >= m_entries.size() || !m_pDatabaseManager) {
        accept();
        return;
    }
    const fieldlist::ChooseEntry& entry = m_entries[static_cast<std::size_t>(selected)];
    std::vector<std::u16string> names;
    // The two default lists take their field names from the string table; for a user's own list
    // the names stay empty.
    if (entry.kind != fieldlist::ChooseEntry::User) {
        const std::uint32_t base = entry.kind == fieldlist::ChooseEntry::General
                                       ? fieldlist::kGeneralFieldNameBase
                                       : fieldlist::kAddressFieldNameBase;
        // Name ids start one above the base, so names[0] comes from base + 1 and belongs to the
        // first field.
        for (std::uint32_t i = 1; i <= kDatabaseFieldCount; ++i)
            names.push_back(toU16(dialogText(base + i, this)));
    }
    // The order matters: afterLoad is considered only once applyChoice has reported success, and
    // it is skipped when none is set.
    if (fieldlist::applyChoice(*m_pDatabaseManager, m_folder, entry, names) && afterLoad)
        afterLoad();
    accept();
}

void CDBTemplateChooseDlg::OnBnClickedCancel() {
    logInfo(u"Select Field List:Cancel:Click");
    reject();
}
