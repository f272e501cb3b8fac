#pragma once
// The Test Print page: the user composes a list of printer commands (or starts from one of the model's
// presets), keeps it in command files and prints it through the device interface's spool buffer. The
// page owns the controls and the page state; the lists are CCmdListFunc. Controls carry their dialog ids
// as object names.

#include "CmdListFunc.h"
#include "UtilityPage.h"

#include <cstdint>
#include <string>
#include <vector>

class CMyListBox;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

struct TestPrintDispItem {
    int kind = -1;
    int index = -1; // the first command of the line in the working list; -1 for the end line
    std::u16string text;
};

class CTestPrintDlg : public CUtilityPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 146;

    explicit CTestPrintDlg(int pageIndex);
    ~CTestPrintDlg() override;

    bool Create(int dialogId, QWidget* parent) override;
    // The page's start; 0 or the code it showed (the page then stays disabled).
    int OnInitDialog();

    // The handlers, by control.
    void OnBnClickedTpPrinterInitRad();
    void OnBnClickedTpPosBtn();
    void OnBnClickedTpCharInputBtn();
    void OnBnClickedChangeLineBtn();
    void OnBnClickedTpBarcodeBtn();
    void OnBnClickedTpImageBtn();
    void OnBnClickedTpCutBtn();
    void OnBnClickedTpDoroaOpenBtn();
    void OnBnClickedTpCustomBtn();
    void OnBnClickedHexEditBtn();
    void OnBnClickedImageRefBtn();
    void OnBnClickedClearBtn();
    void OnBnClickedAllClearBtn();
    void OnBnClickedOpenBtn();
    void OnBnClickedSaveBtn();
    void OnBnClickedTpTestPrintBtn();
    void OnCbnSelchangeTpPresetCmb();
    void OnCbnSelchangeTpBarcodeCmb();
    void OnCbnSelchangeTpImageCmb();
    void OnLbnDbClickCmdLstBox();

    // What the open and save buttons do once a file is chosen; 0, 10 (cancelled) or the failure shown.
    int OpenCommandFile(const std::u16string& path);
    int SaveCommandFile(const std::u16string& path);
    // 0, 10 (cancelled), 109 or 244: the image file dialog.
    int OnFuncImageRefBtn();

    int Check_BarcodeVal(int kind);
    void Set_Bcd_SampleText();
    void Update_DispItem();
    int Get_CmdNo(int line) const;
    // A drawer time as the page keeps it: rounded up to even, 2 to 510; 2 for a text that is no number.
    static int NormalizeDrawerTime(const QString& text);

    const CCmdListFunc& workingList() const { return working_; }
    const CCmdListFunc& userList() const { return user_; }
    const std::vector<TestPrintDispItem>& dispItems() const { return disp_; }
    std::uint32_t codePage() const { return codePage_; }
    int codeTable() const { return codeTable_; }
    int dotWidth() const { return dotWidth_; }
    std::u16string imagePath;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    template <class W> W* control(int id) const { return findChild<W*>(QString::number(id)); }
    void buildControls();
    int Set_ProfileData_To_UI();
    int Set_UI_To_ProfileData();
    int OnRegist_CmdData(int kind, int position);
    void Updata_CustomCmd_Items(int selection);
    void Set_DispCmdItem();
    void Update_CmdListView(int selection);
    // The add buttons' common road: kinds at the selected position, then the selection n lines on.
    void addAtSelection(std::initializer_list<int> kinds, int linesAdded);
    void showCode(int code);
    int ask(int code, unsigned style);
    void readCodeTable();
    void rememberFolder(const char16_t* valueName, const std::u16string& file);
    bool chooseCommandFile(int open, std::u16string& path);

    CCmdListFunc presets_[3];
    CCmdListFunc user_;
    CCmdListFunc working_;
    std::vector<TestPrintDispItem> disp_;
    std::uint32_t codePage_ = 0;
    int codeTable_ = -1;
    int dotWidth_ = 0;
    int lastPreset_ = -1;
    int lastBarcodeKind_ = -1;
    int lastImageSource_ = -1;
    bool initialised_ = false;
    CMyListBox* list_ = nullptr;
};

// The character code table of a printer's device mode (the driver's private part, found by its signature),
// -1 when there is none.
int CodeTableOfDevMode(const std::vector<std::uint8_t>& devMode);
