#pragma once
// The Font page's device-font settings sub-page (template 111): the international character set and the
// character code table from the model's lists.

#include "DocSubPage.h"

class CMyComboBox;

class CDlgLanguage : public DocSubPage {
public:
    static constexpr int kTemplate = 111;

    CDlgLanguage(QWidget* parent, DocSubPageHost* host, DocPageState* state);
    ~CDlgLanguage() override;

    int onInitDialog();
    int Reflect_SettingItem() override;
    int Save_UISetting() override;
    int PresetChange();
    int onCmbSelChange(int id);

private:
    CMyComboBox* m_cmbChar = nullptr;
    CMyComboBox* m_cmbTable = nullptr;
};
