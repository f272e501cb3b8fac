#pragma once
// Tab 1 of the Codepage page: the dot editor with the buttons that take the character of the cell selected
// in the all-characters view into it (overlay), write the edited one into that cell (apply), exchange the
// two (swap), clear, shift and undo the editor, and print the edited character.

#include <QWidget>

#include <cstdint>

class CCharacterView;
class CCodePageListFunc;
class CCodePageManageDlg;
class CMainApp;
class QPushButton;

class CCpCharViewSheet : public QWidget {
public:
    static constexpr int kDialogId = 101;
    explicit CCpCharViewSheet(QWidget* parent = nullptr);

    CMainApp* app = nullptr;
    CCodePageManageDlg* page = nullptr;
    void* owner = nullptr;

    void Set_CodePageFunc(CCodePageListFunc* func);
    void Set_DisplayForm(int form);
    int OnInitDialog();
    int Update_DispItem();

    int OnBnClickedReplaceBtn();
    int OnBnClickedOverBtn();
    int OnBnClickedApplyBtn();
    int OnBnClickedEdtPrintBtn();
    void OnBnClickedCAllClearBtn();
    void OnBnClickedUpBtn();
    void OnBnClickedDownBtn();
    void OnBnClickedLeftBtn();
    void OnBnClickedRightBtn();
    void OnBnClickedUndoBtn();

    CCharacterView* editor() const { return editor_; }
    QPushButton* button(int id) const;

private:
    int Get_CodePageSel() const;
    int Is_AllCharView_EnableCel() const;
    void Get_SelAllView(int& x, int& y) const;
    int Update_Parent();
    int readCell(std::uint8_t* bitmap, int index, int x, int y) const;
    int showError(int code);
    // The editor's dots one step in a direction (0 up, 1 down, 2 left, 3 right), with the line of the button.
    void moveEditor(int direction, const char16_t* line);

    CCodePageListFunc* func_ = nullptr;
    CCharacterView* editor_ = nullptr;
    int form_ = 0;
    int editorForm_ = -1;
};
