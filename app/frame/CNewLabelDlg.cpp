/*
 * Runs the new-label dialog: DoModal() loads the starting choices into the controls and enters the
 * modal loop, which the OK or Cancel handler ends. The orientation and form members change meaning
 * on the way: they are set to 0 or 1 for the controls, and hold the orientation and form codes
 * once OK has been handled.
 */
#include "app/frame/CNewLabelDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelTypeList.h"

#include <QComboBox>
#include <QPushButton>

const CLabelTypeDialog::Ids CNewLabelDlg::kIds{
    kTemplate, 41011, 41012, 41010, 41013, 41000, 41001, 41002,
    41003,     41004, 41005, 41006, 41007, 41008, 41009, u"New Label:Category:Click"};

CNewLabelDlg::CNewLabelDlg(QWidget* parent) : CLabelTypeDialog(kIds, parent) {
    connect(okButton(), &QPushButton::clicked, this, [this] { OnClickedOk(); });
    connect(findChild<QPushButton*>(QString::number(kIds.cancel)), &QPushButton::clicked, this,
            [this] { OnClickedCancel(); });
}

int CNewLabelDlg::DoModal() {
    if (!OnInitDialog())
        return QDialog::Rejected;
    return exec();
}

bool CNewLabelDlg::OnInitDialog() {
    kbxlog::debug(u"Get User Default of Label Property:Call");
    const AppSettingManager* settings = AppSettingManager::GetInstance();
    const LabelProperty* defaults = settings ? settings->userDefaults.label.get() : nullptr;
    // Used when the settings or their label defaults are absent; it must outlive the reference
    // below, which may be bound to it.
    const LabelProperty fallback;
    const LabelProperty& start = defaults ? *defaults : fallback;
    m_strArea = profileArea();
    FillAreaList();
    m_nCategory = std::uint32_t(start.labelTypeAttributes);
    FillCategoryList();
    m_nLabelTypeId = std::int32_t(start.labelTypeId);
    FillLabelTypeList();
    ShowFormGroup();
    m_nOrientationChoice = start.orientation == kbx::kOrientationPortrait ? 1 : 0;
    m_nFormChoice = start.labelForm == kbx::kLabelFormFolded ? 1 : 0;
    transferToControls();
    return true;
}

void CNewLabelDlg::OnClickedOk() {
    kbxlog::info(u"New Label:OK:Click");
    transferFromControls();
    // The modal loop returns only after this handler does, so the controls can still be read below
    // and the caller of DoModal() sees the finished members.
    done(QDialog::Accepted);
    m_nOrientationChoice = portraitChosen() ? kbx::kOrientationPortrait : kbx::kOrientationLandscape;
    m_nLabelTypeId = selectedData(labelTypeBox());
    // A linerless type gets the normal form even if folded was chosen.
    const bool linerless = (getLabelTypeCategory(std::uint32_t(m_nLabelTypeId)) & kLinerless) != 0;
    m_nFormChoice =
        linerless ? kbx::kLabelFormNormal : (foldedChosen() ? kbx::kLabelFormFolded : kbx::kLabelFormNormal);
    SaveArea();
}

void CNewLabelDlg::OnClickedCancel() {
    kbxlog::info(u"New Label:Cancel:Click");
    // Not reject(), whose override would call this handler again.
    done(QDialog::Rejected);
}
