#pragma once
// The paper feed and cut sub-page of the Document Settings page (template 103): paper cut, feed to the cut
// position, the form feed of marked paper and its position correction, offered by the model's cutter and
// marked-paper flags.

#include "DocSubPage.h"
#include "MySpinEdit.h"

class CMyComboBox;
class CMyEdit;
class QButtonGroup;
class UpDownCtrl;

class CDlgCutMark : public DocSubPage {
public:
    static constexpr int kTemplate = 103;

    CDlgCutMark(QWidget* parent, DocSubPageHost* host, DocPageState* state);
    ~CDlgCutMark() override;

    int onInitDialog();
    int Reflect_SettingItem() override;
    int Update_DispItem() override;
    int Save_UISetting() override;
    int PresetChange();
    int onCmbSelChange(int id);
    int onBtnClicked(int id);
    int onMyEditCheck(unsigned wParam, CMyEdit* edit);
    int onVScroll(UpDownCtrl* spin);

private:
    bool hasCutter() const;
    bool hasMarkedPaper() const;
    int minOffset() const;

    CMyComboBox* m_cmbCut = nullptr;
    CMyComboBox* m_cmbMark = nullptr;
    CMyEdit* m_edtOffset = nullptr;
    UpDownCtrl* m_spnOffset = nullptr;
    QButtonGroup* m_feedGroup = nullptr;
    MySpinEdit m_spin;
    int m_nCheckedRadio = -1;
};
