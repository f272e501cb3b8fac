/*
 * Asks for confirmation and keeps the "don't show again" choice in the factory settings. DoModal
 * loads the stored choice into the check box before the loop runs; the OK handler writes it back
 * and the Cancel handler leaves the settings alone. Both handlers end the loop through done().
 */
#include "app/frame/CDNLWebsiteDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/editing/property/ModalRun.h"
#include "app/frame/LanguageLibrary.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDNLWebsiteDlg::CDNLWebsiteDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kTemplate));
    setWindowTitle(resourceString(kCaption));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(resourceString(kText), this);
    text->setObjectName(QString::number(kText));
    text->setWordWrap(true);
    layout->addWidget(text);
    check_ = new QCheckBox(resourceString(kDontShowAgain), this);
    check_->setObjectName(QString::number(kDontShowAgain));
    layout->addWidget(check_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (std::uint32_t id : {kOk, kCancel}) {
        // The captions have string ids of their own, while the object names are the result ids 1
        // and 2.
        auto* button = new QPushButton(resourceString(id == kOk ? 44994 : 44995), this);
        button->setObjectName(QString::number(id));
        button->setDefault(id == kOk);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                [this, id] { id == kOk ? OnClickedOk() : OnClickedCancel(); });
    }
    layout->addLayout(buttons);
}

int CDNLWebsiteDlg::DoModal() {
    OnInitDialog();
    // Any result other than Accepted counts as Cancel, so Escape gives 2 as well.
    return propertyui::runModal(*this) == QDialog::Accepted ? 1 : 2;
}

void CDNLWebsiteDlg::OnInitDialog() {
    kbxlog::debug(u"Website Dialog:Initialize");
    kbxlog::debug(u"Get Website Conf Message On/Off:Call");
    // Without a settings manager the member keeps its present value, 0 in a new dialog.
    if (const AppSettingManager* settings = AppSettingManager::GetInstance())
        m_bDontShowAgain = settings->factorySettings.websiteMessage;
    check_->setChecked(m_bDontShowAgain != 0);
}

void CDNLWebsiteDlg::OnClickedOk() {
    kbxlog::info(u"DNL Website:OK:Click");
    // The member is brought down to 0 or 1 here, so the narrowing to eight bits below loses
    // nothing.
    m_bDontShowAgain = check_->isChecked() ? 1 : 0;
    kbxlog::debug(u"Set Website Conf Message On/Off:Call");
    if (AppSettingManager* settings = AppSettingManager::GetInstance())
        settings->factorySettings.websiteMessage = std::uint8_t(m_bDontShowAgain);
    done(QDialog::Accepted);
}

void CDNLWebsiteDlg::OnClickedCancel() {
    kbxlog::info(u"DNL Website:Cancel:Click");
    done(QDialog::Rejected);
}
