/*
 * Edits user settings through check boxes. DoModal first runs OnInitDialog, which copies the
 * settings into four int members and from there into the boxes; OnClickedOk goes the opposite way.
 * DoDataExchange is the step between boxes and members in both directions. Nothing reaches the
 * settings before OK, so Cancel has nothing to undo.
 */
#include "app/frame/CSettingDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/editing/property/ModalRun.h"
#include "app/frame/LanguageLibrary.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CSettingDlg::CSettingDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kTemplate));
    setWindowTitle(resourceString(kTemplate));
    auto* layout = new QVBoxLayout(this);
    for (std::uint32_t id : {kFitWarningMessage, kFitWarningSound, kPostnetWarning, kAllowPostnet5}) {
        auto* check = new QCheckBox(resourceString(id), this);
        check->setObjectName(QString::number(id));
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
    }
    layout->addLayout(buttons);
}

// Depends on the object names set in the constructor; the callers do not check for null.
QCheckBox* CSettingDlg::box(std::uint32_t id) const {
    return findChild<QCheckBox*>(QString::number(id));
}

// Pairs each box with its member. A new option needs a row here, a box in the constructor, and its
// copies in OnInitDialog and OnClickedOk.
void CSettingDlg::DoDataExchange(bool save) {
    const std::pair<std::uint32_t, int*> rows[] = {{kFitWarningMessage, &m_bFitWarningMessage},
                                                   {kFitWarningSound, &m_bFitWarningSound},
                                                   {kPostnetWarning, &m_bPostnetWarning},
                                                   {kAllowPostnet5, &m_bAllowPostnet5}};
    for (const auto& [id, value] : rows) {
        if (save)
            *value = box(id)->isChecked() ? 1 : 0;
        else
            box(id)->setChecked(*value != 0);
    }
}

int CSettingDlg::DoModal() {
    OnInitDialog();
    return propertyui::runModal(*this) == QDialog::Accepted ? 1 : 2;
}

void CSettingDlg::OnInitDialog() {
    kbxlog::debug(u"Option Setting Dialog:Initialize");
    kbxlog::debug(u"Get Value of Setting Dialog:Call");
    // Without a settings manager the members keep the values they had, and the dialog still opens.
    if (const AppSettingManager* settings = AppSettingManager::GetInstance()) {
        const AppUserSettings& s = settings->userSettings;
        m_bFitWarningMessage = s.shrinkWarningMessage;
        m_bFitWarningSound = s.shrinkWarningSound;
        m_bPostnetWarning = s.postnet5Warning;
        m_bAllowPostnet5 = s.allowPostnet5;
    }
    // Hidden boxes still take part in DoDataExchange, which is how their options survive an OK; a
    // nonzero value comes back as 1.
    for (std::uint32_t id : {kPostnetWarning, kAllowPostnet5, kFitWarningSound})
        box(id)->hide();
    // Has to follow the reading of the settings, or the boxes would show the old members.
    DoDataExchange(false);
}

void CSettingDlg::OnClickedOk() {
    kbxlog::info(u"Option Settings:OK:Click");
    // Must come first: clicks on the boxes do not update the members, so until this call they hold
    // the values from the start.
    DoDataExchange(true);
    kbxlog::debug(u"Keep Show Order of Navigation Toolbar:Call");
    if (AppSettingManager* settings = AppSettingManager::GetInstance()) {
        AppUserSettings& s = settings->userSettings;
        s.shrinkWarningMessage = std::uint8_t(m_bFitWarningMessage != 0);
        s.shrinkWarningSound = std::uint8_t(m_bFitWarningSound != 0);
        s.postnet5Warning = std::uint8_t(m_bPostnetWarning != 0);
        s.allowPostnet5 = std::uint8_t(m_bAllowPostnet5 != 0);
    }
    done(QDialog::Accepted);
}

void CSettingDlg::OnClickedCancel() {
    kbxlog::info(u"Option Settings:Cancel:Click");
    done(QDialog::Rejected);
}
