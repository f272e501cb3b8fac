/*
 * Asks for a name and writes the current field list as a template under it, replacing a user
 * template of the same name once the user agrees. OnInitDialog finds the folder and counts its
 * files, and each change of the text then decides from the name and that count whether OK is
 * enabled. OnBnClickedOk runs in a fixed order: check the name, look for an existing file, ask,
 * remove it, write the new one.
 */
#include "DBTemplateRegisterDlg.h"

#include "DialogSupport.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/Database/KbxFieldListTemplates.h"
#include "app/frame/MessageBoxes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dbdialogs;

CDBTemplateRegisterDlg::CDBTemplateRegisterDlg(QWidget* parent) : QDialog(parent) {
    logDebug(u"Register Field List Dialog:Construct");
    withId(this, kTemplate);
    setWindowTitle(captionText(kTemplate));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(captionText(44661)));
    m_edtFieldListName = withId(new QLineEdit, 44660);
    layout->addWidget(m_edtFieldListName);
    m_ok = withId(new QPushButton(captionText(44662)), 44662);
    auto* cancel = withId(new QPushButton(captionText(44663)), 44663);
    m_ok->setDefault(true);
    layout->addWidget(m_ok);
    layout->addWidget(cancel);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    connect(m_edtFieldListName, &QLineEdit::textChanged, this, [this] { OnEnChangeFieldListName(); });
    OnInitDialog();
}

CDBTemplateRegisterDlg::~CDBTemplateRegisterDlg() {
    logDebug(u"Register Field List Dialog:Destroy");
}

void CDBTemplateRegisterDlg::OnInitDialog() {
    logDebug(u"Register Field List Dialog:Initialize:Start");
    m_edtFieldListName->setMaxLength(static_cast<int>(fieldlist::kMaxNameLength));
    // The count is taken once, when the dialog opens, and stays 0 when there is no template
    // folder.
    if (fieldlist::templateFolder(m_folder))
        m_nFileCount = fieldlist::countTemplateFiles(m_folder);
    // The name box starts empty and sends no textChanged until something is typed, so OK has to be
    // disabled here.
    m_ok->setEnabled(false);
    logDebug(u"Register Field List Dialog:Initialize:End");
}

void CDBTemplateRegisterDlg::OnEnChangeFieldListName() {
    // Names with path separators or control characters are refused: they cannot stand in a file list.
    m_ok->setEnabled(fieldlist::registerEnabled(toU16(m_edtFieldListName->text()), m_nFileCount));
}

void CDBTemplateRegisterDlg::OnBnClickedOk() {
    logInfo(u"Resist Field List:OK:Click");
    const std::u16string name = toU16(m_edtFieldListName->text());
    DatabaseManager* manager = DatabaseManager::GetInstance();
    // The name is checked again because this public method can also be called without the button.
    // The return leaves the dialog open.
    if (!manager || !fieldlist::isValidTemplateName(name))
        return;
    // An empty result means that the name is free, and the question is skipped.
    const std::u16string existing = fieldlist::findUserTemplate(
        *manager, m_folder, name, [](const std::u16string& path) { logDebug(u"File Path = " + path); });
    if (!existing.empty()) {
        // The typed name stands directly before the resource text, which therefore has to continue
        // a sentence begun by the name.
        QString question = fromU16(name);
        question += dialogText(10219, this);
        const QString caption = dialogText(kStringProductName, this);
        const int answer = messageBoxProvider().show(this, question, caption, mb::YESNO | mb::ICONWARNING);
        if (answer != mb::IDYES) {
            logInfo(u"Overwrite File:No:Click");
            return;
        }
        logInfo(u"Overwrite File:Yes:Click");
        // The old file is removed by the path just found, before the new one is written.
        fieldlist::removeUserTemplate(m_folder, existing);
    }
    fieldlist::registerTemplate(*manager, name);
    accept();
}

void CDBTemplateRegisterDlg::OnBnClickedCancel() {
    logInfo(u"Resist Field List:Cancel:Click");
    reject();
}
