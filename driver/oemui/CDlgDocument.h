#pragma once
// The Option Settings sub-page of the Document Settings page (template 104): the four command slots (print
// start, page start, page end, print end) with logo, drawer, feed, buzzers and the command bytes, which the
// user edits in the hex editor.

#include "DocSubPage.h"
#include "MySpinEdit.h"

#include <array>
#include <cstdint>

class CMyComboBox;
class CMyEdit;
class QButtonGroup;
class UpDownCtrl;

// The block the hex editor takes (48 bytes).
struct HexEditorParam {
    void* ownerWindow;
    std::int32_t anchor[4];
    std::int32_t placement; // 1 below the anchor, 2 above
    std::int32_t capacity;
    std::uint8_t* buffer;
    std::int32_t length;
    std::int32_t reserved;
};
static_assert(sizeof(HexEditorParam) == 48);
using PFNDLGHEXEDITOR = int (*)(HexEditorParam*);

class CDlgDocument : public DocSubPage {
public:
    static constexpr int kTemplate = 104;
    static constexpr int kEditButton = 1278;

    CDlgDocument(QWidget* parent, DocSubPageHost* host, DocPageState* state);
    ~CDlgDocument() override;

    int onInitDialog();
    int Get_DocumentOption() const;
    int Sel_DocumentOption(int index);
    int Reflect_SettingItem() override;
    int Update_DispItem() override;
    int Save_UISetting() override;
    int PresetChange();
    int onCmbSelChange(int id);
    int onBtnClicked(int id);
    int onMyEditCheck(unsigned wParam, CMyEdit* edit);
    int onVScroll(UpDownCtrl* spin);
    int OnBtnClickedEdit();

    void UI_Resize(int scale, const QFont& hostFont) override;

    // The hex editor the Edit button calls in place of the editor library's (tests).
    static void SetHexEditorOverride(PFNDLGHEXEDITOR editor);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int slot() const { return Get_DocumentOption(); }
    bool hasFlag(BYTE flag) const;
    int runEditor(PFNDLGHEXEDITOR editor);

    CMyComboBox* m_cmbLogo = nullptr;
    CMyComboBox* m_cmbKey1 = nullptr;
    CMyComboBox* m_cmbKey2 = nullptr;
    CMyComboBox* m_cmbDrawer = nullptr;
    CMyComboBox* m_cmbExBuzzer = nullptr;
    CMyEdit* m_edtOn = nullptr;
    CMyEdit* m_edtOff = nullptr;
    CMyEdit* m_edtFeed = nullptr;
    CMyEdit* m_edtCount = nullptr;
    CMyEdit* m_edtCommand = nullptr;
    std::array<UpDownCtrl*, 4> m_spins{};
    std::array<MySpinEdit, 4> m_spinEdits;
    QButtonGroup* m_slotGroup = nullptr;
    QButtonGroup* m_posGroup = nullptr;
    QButtonGroup* m_buzzerGroup = nullptr;
    int m_nPosButton = -1;
    int m_nBuzzerButton = -1;
    bool m_bBoxOpen = false;
};
