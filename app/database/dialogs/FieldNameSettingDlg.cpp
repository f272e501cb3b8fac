/*
 * Shows each field's name and visibility for the first database of the current set and writes them
 * back on OK. The constructor builds one check box, edit box and line per field, and OnInitDialog
 * fills them from a FieldNameSettings copy of the table. OnBnClickedOk collects the controls into
 * a new FieldNameSettings and applies it in one step, so Cancel leaves the table untouched.
 */
#include "FieldNameSettingDlg.h"

#include "DialogSupport.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/Database/KbxFieldNameSettings.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace dbdialogs;

namespace {

// Returns null when the manager, its set or the first database is absent. The result points into
// the live database and is not a copy, so it is fetched again at each use and not stored in the
// dialog.
DatabaseTable* currentTable() {
    DatabaseManager* manager = DatabaseManager::GetInstance();
    DatabaseSet* set = manager ? manager->getDatabase() : nullptr;
    Database* database = set ? set->firstDatabase() : nullptr;
    return database ? &database->table : nullptr;
}

} // namespace

CFieldNameSettingDlg::CFieldNameSettingDlg(QWidget* parent) : QDialog(parent) {
    logDebug(u"Edit Field List Dialog:Construct");
    m_bShowField.fill(true);
    withId(this, kTemplate);
    setWindowTitle(captionText(kTemplate));
    auto* layout = new QGridLayout(this);
    layout->addWidget(withId(new QLabel(captionText(44800)), 44800), 0, 0);
    for (std::size_t i = 0; i < kCheckIds.size(); ++i) {
        // Row 0 holds the heading, and field i takes rows 2i+1 and 2i+2. Field 0 uses rows 1 and
        // 2, field 21 rows 43 and 44, so the buttons in row 46 lie below them all.
        const int row = static_cast<int>(i) * 2 + 1;
        // databaseFieldId is given i + 1 while the arrays count from 0.
        m_checks[i] =
            withId(new QCheckBox(fromU16(databaseFieldId(i + 1)) + QStringLiteral(" : ")), kCheckIds[i]);
        // Puts the box to the right of its text, next to the edit field.
        m_checks[i]->setLayoutDirection(Qt::RightToLeft);
        m_edtFieldName[i] = withId(new QLineEdit, kCheckIds[i] + 1);
        m_edtFieldName[i]->setFrame(false);
        onDialogFace(m_edtFieldName[i]);
        auto* line = withId(new QFrame, kCheckIds[i] + 2);
        line->setFrameShape(QFrame::HLine);
        layout->addWidget(m_checks[i], row, 0);
        layout->addWidget(m_edtFieldName[i], row, 1);
        layout->addWidget(line, row + 1, 1);
    }
    auto* ok = withId(new QPushButton(captionText(44873)), 44873);
    auto* cancel = withId(new QPushButton(captionText(44874)), 44874);
    ok->setDefault(true);
    layout->addWidget(ok, 46, 0);
    layout->addWidget(cancel, 46, 1);
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    OnInitDialog();
}

CFieldNameSettingDlg::~CFieldNameSettingDlg() {
    logDebug(u"Edit Field List Dialog:Destroy");
}

void CFieldNameSettingDlg::OnInitDialog() {
    logDebug(u"Edit Field List Dialog:Initialize:Start");
    const DatabaseTable* table = currentTable();
    const FieldNameSettings settings = table ? FieldNameSettings::fromTable(*table) : FieldNameSettings();
    for (std::size_t i = 0; i < m_edtFieldName.size(); ++i) {
        // Limits typing; a longer stored name is shown whole and kept unless edited.
        m_edtFieldName[i]->setMaxLength(32);
        const QString name = fromU16(settings.names[i]);
        // The limit has to be raised before setText, which cuts text to the maximum length. A name
        // of 40 units gets a limit of 40, one of 10 keeps 32.
        if (name.size() > 32)
            m_edtFieldName[i]->setMaxLength(static_cast<int>(name.size()));
        m_edtFieldName[i]->setText(name);
        // Without a table each field counts as shown.
        m_bShowField[i] = table ? settings.shown[i] : true;
        m_checks[i]->setChecked(m_bShowField[i]);
    }
    logDebug(u"Edit Field List Dialog:Initialize:End");
}

void CFieldNameSettingDlg::OnBnClickedOk() {
    logInfo(u"Configure Field Name:OK:Click");
    DatabaseTable* table = currentTable();
    FieldNameSettings settings;
    for (std::size_t i = 0; i < m_edtFieldName.size(); ++i) {
        m_bShowField[i] = m_checks[i]->isChecked();
        settings.names[i] = toU16(m_edtFieldName[i]->text());
        settings.shown[i] = m_bShowField[i];
        logDebug(u"Field Name  = " + settings.names[i]);
        logDebug(m_bShowField[i] ? u"Edit Field List Dialog:Show Field:ON"
                                 : u"Edit Field List Dialog:Show Field:OFF");
    }
    // Without a table the values are only logged, and the dialog still closes as accepted.
    if (table)
        settings.applyTo(*table);
    accept();
}

void CFieldNameSettingDlg::OnBnClickedCancel() {
    logInfo(u"Configure Field Name:Cancel:Click");
    reject();
}
