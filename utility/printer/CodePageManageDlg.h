#pragma once
// The Codepage page of the utility: the code page list sheet and the character edit sheet on an inner tab
// strip, the all-characters view of the selected page over its labelled background, the form and type of
// that page, arrows through the list, the printer's free user memory now and after a defragmentation, the
// defragmentation itself, and opening and saving projects. It owns the code page data the sheets share.

#include "CodePageListFunc.h"
#include "UtilityPage.h"

#include <QRect>

class CAllCharacterView;
class CCodePageManageDlg;
class CCpCharViewSheet;
class CDlgCommunication;
class CpCodePageSheet;
class QComboBox;
class QLabel;
class CMemoryIndicator;
class QPushButton;
class QTabWidget;

// The background of the character area: panel, frame, the row and column labels and the file name.
class CMyBackPreview : public QWidget {
public:
    explicit CMyBackPreview(QWidget* parent = nullptr);
    CMainApp* app = nullptr;
    CCodePageManageDlg* page = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CCodePageManageDlg : public CUtilityPage {
public:
    static constexpr int kDialogId = 141;
    CCodePageManageDlg();
    ~CCodePageManageDlg() override;

    bool Create(int dialogId, QWidget* parent) override;
    void Init_DispFunc() override;
    bool PreTranslateTab(bool backwards) override;

    int OnInitDialog();
    int Set_DispItem();
    int UpdateDispItem();
    void Update_Memory(int show);
    void Update_TabContent(int tab);
    int Do_DefragProc();
    int Disp_Memory();
    int thread_DefragFunc(CDlgCommunication& dialog);

    int OnBnClickedCpmDefragBtn();
    int OnBnClickedCpmRightBtn();
    int OnBnClickedCpmLeftBtn();
    int OnBnClickedCpmProjectOpenBtn(const std::u16string* chosen = nullptr);
    int OnBnClickedCpmProjectSaveBtn(const std::u16string* chosen = nullptr);
    int OnCbnSelchangeCpmCharDispformCmb();
    int OnCbnSelchangeCpmCharTypeCmb();
    int OnMyAllCharViewCheck();

    CCodePageListFunc& codePages() { return func_; }
    CpCodePageSheet* listSheet() const { return listSheet_; }
    CCpCharViewSheet* editSheet() const { return editSheet_; }
    CAllCharacterView* allView() const { return view_; }
    QComboBox* formCombo() const { return formCombo_; }
    QComboBox* typeCombo() const { return typeCombo_; }
    QTabWidget* tabs() const { return tabs_; }
    const QRect& largeRect() const { return large_; }
    const QRect& smallRect() const { return small_; }
    QLabel* memoryText(int which) const { return which ? afterText_ : beforeText_; }
    CMemoryIndicator* memoryBar(int which) const { return which ? afterBar_ : beforeBar_; }
    QPushButton* button(int id) const;
    // The inner tab control as the keyboard reaches it.
    QWidget* tabControl() const;
    // Ctrl+Tab, also with Shift: the next inner tab (after the last the first), with the focus on the tabs.
    void NextInnerTab();

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // Ctrl+Tab reaches the page before the control that has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int showError(int code);
    int comboChanged(QComboBox* combo, const char16_t* setting);

    CCodePageListFunc func_;
    QTabWidget* tabs_ = nullptr;
    CpCodePageSheet* listSheet_ = nullptr;
    CCpCharViewSheet* editSheet_ = nullptr;
    CAllCharacterView* view_ = nullptr;
    CMyBackPreview* preview_ = nullptr;
    QComboBox* formCombo_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    CMemoryIndicator* beforeBar_ = nullptr;
    CMemoryIndicator* afterBar_ = nullptr;
    QLabel* beforeText_ = nullptr;
    QLabel* afterText_ = nullptr;
    CDlgCommunication* communication_ = nullptr;
    QRect large_, small_;
    bool initialised_ = false;
};
