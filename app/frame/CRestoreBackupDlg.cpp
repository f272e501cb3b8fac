/*
 * Runs a dialog of five check boxes whose state lives in five int members, which can also be set
 * and read as a bit mask. The caller sets the mode and the members, directly or through SetParts,
 * before DoModal, because OnInitDialog derives the caption, the ticks and the enabled boxes from
 * them. Each click copies the boxes back to the members, and SelectedParts reads the members, not
 * the boxes.
 */
#include "app/frame/CRestoreBackupDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "app/editing/property/ModalRun.h"
#include "app/frame/LanguageLibrary.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {
// Element i belongs to element i of the member arrays below and to bit i of the parts mask, so a
// change of order must be made in all of them.
constexpr std::array<std::uint32_t, 5> kItems{
    CRestoreBackupDlg::kTemplates, CRestoreBackupDlg::kFieldLists, CRestoreBackupDlg::kReturnAddress,
    CRestoreBackupDlg::kAppSettings, CRestoreBackupDlg::kLabelTypes};
}

CRestoreBackupDlg::CRestoreBackupDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kTemplate));
    kbxlog::debug(u"Open Restore Backup Dialog:Construct ");
    auto* layout = new QVBoxLayout(this);
    for (std::uint32_t id : kItems) {
        auto* check = new QCheckBox(resourceString(id), this);
        check->setObjectName(QString::number(id));
        connect(check, &QCheckBox::clicked, this, [this] { OnItemClicked(); });
        layout->addWidget(check);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (std::uint32_t id : {kOk, kCancel}) {
        auto* button = new QPushButton(resourceString(id), this);
        button->setObjectName(QString::number(id));
        button->setDefault(id == kOk);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                [this, id] { id == kOk ? OnClickedOk() : OnClickedCancel(); });
        if (id == kOk)
            ok_ = button;
    }
    layout->addLayout(buttons);
}

CRestoreBackupDlg::~CRestoreBackupDlg() {
    kbxlog::debug(u"Open Restore Backup Dialog:Destroy ");
}

// Looks the box up by the decimal id the constructor gave it as object name; the callers use the
// result unchecked, so each id in kItems needs its box.
QCheckBox* CRestoreBackupDlg::box(std::uint32_t id) const {
    return findChild<QCheckBox*>(QString::number(id));
}

void CRestoreBackupDlg::DoDataExchange(bool save) {
    int* values[] = {&m_bTemplates, &m_bFieldLists, &m_bReturnAddress, &m_bAppSettings, &m_bLabelTypes};
    for (std::size_t i = 0; i < kItems.size(); ++i) {
        if (save)
            *values[i] = box(kItems[i])->isChecked() ? 1 : 0;
        else
            box(kItems[i])->setChecked(*values[i] != 0);
    }
}

// Only a value of exactly 1 sets its bit: templates and application settings give 1 | 8 = 9.
std::uint32_t CRestoreBackupDlg::SelectedParts() const {
    const int values[] = {m_bTemplates, m_bFieldLists, m_bReturnAddress, m_bAppSettings, m_bLabelTypes};
    std::uint32_t parts = 0;
    for (std::size_t i = 0; i < std::size(values); ++i)
        if (values[i] == 1)
            parts |= 1u << i;
    return parts;
}

void CRestoreBackupDlg::SetParts(std::uint32_t parts) {
    int* values[] = {&m_bTemplates, &m_bFieldLists, &m_bReturnAddress, &m_bAppSettings, &m_bLabelTypes};
    for (std::size_t i = 0; i < std::size(values); ++i)
        *values[i] = (parts >> i) & 1 ? 1 : 0;
}

int CRestoreBackupDlg::DoModal() {
    OnInitDialog();
    return propertyui::runModal(*this) == QDialog::Accepted ? 1 : 2;
}

void CRestoreBackupDlg::OnInitDialog() {
    setWindowTitle(resourceString(m_nMode == 1 ? kCaptionBackup : kCaptionRestore));
    DoDataExchange(false);
    // A part that starts at zero is greyed for the whole run; unticking one later does not grey
    // it, as this runs only at the start.
    const int values[] = {m_bTemplates, m_bFieldLists, m_bReturnAddress, m_bAppSettings, m_bLabelTypes};
    for (std::size_t i = 0; i < kItems.size(); ++i)
        box(kItems[i])->setEnabled(values[i] != 0);
}

void CRestoreBackupDlg::OnItemClicked() {
    DoDataExchange(true);
    ok_->setEnabled(SelectedParts() != 0);
}

void CRestoreBackupDlg::OnClickedOk() {
    DoDataExchange(true);
    done(QDialog::Accepted);
}

void CRestoreBackupDlg::OnClickedCancel() {
    // Clicks have already changed the members, so after a cancel the caller must go by DoModal's
    // 2.
    done(QDialog::Rejected);
}
