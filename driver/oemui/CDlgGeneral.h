#pragma once
// The General Settings sub-page of the Document Settings page (template 105): initialise, speed, density,
// margin, direction, reduction and scale of the working device mode.

#include "DocSubPage.h"

class CMyComboBox;
class CMyEdit;
class QButtonGroup;
class QCheckBox;
class QSlider;
class QToolButton;

class CDlgGeneral : public DocSubPage {
public:
    static constexpr int kTemplate = 105;
    // Scroll codes of the track bars.
    static constexpr int SB_LINELEFT = 0, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_ENDSCROLL = 8;

    CDlgGeneral(QWidget* parent, DocSubPageHost* host, DocPageState* state);
    ~CDlgGeneral() override;

    int onInitDialog();
    int Reflect_SettingItem() override;
    int Update_DispItem() override;
    int Save_UISetting() override;
    int PresetChange();
    int onCmbSelChange(int id);
    int onBtnClicked(int id);
    int OnBnClickedSldBtn(int id);
    int OnHScroll(int code, QSlider* trackBar);
    // 1 to go on, 2 when the user refused.
    int Disp_ConfirmMsg(int id);

private:
    CommonUiUserData* userData() const { return m_pState ? m_pState->commonUserData() : nullptr; }

    QButtonGroup* m_initGroup = nullptr;
    CMyComboBox* m_cmbSpeed = nullptr;
    CMyComboBox* m_cmbMargin = nullptr;
    CMyComboBox* m_cmbDirection = nullptr;
    CMyComboBox* m_cmbReduction = nullptr;
    QCheckBox* m_chkSpecific = nullptr;
    QSlider* m_sldDensity = nullptr;
    QSlider* m_sldScale = nullptr;
    CMyEdit* m_edtDensity = nullptr;
    CMyEdit* m_edtScale = nullptr;
    int m_nCheckedRadio = -1;
    bool m_bConfirmOpen = false;
    bool m_bSettingSlider = false;
};
