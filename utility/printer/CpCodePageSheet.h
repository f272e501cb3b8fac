#pragma once
// Tab 0 of the Codepage page: the code pages of the project (New, Open font data, Copy, Delete, Print, and
// in-place editing of form, type, name and international set) beside what the printer holds (Reload,
// Register, Delete from the printer, Print registered pages), with the printer work behind the progress
// dialog.

#include "utility/controls/CMyListEditCtrl.h"

#include <QWidget>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CCodePageListFunc;
class CCodePageManageDlg;
class CDlgCommunication;
class CMainApp;
class CMyRegistedFontList;
class QPushButton;

class CpCodePageSheet : public QWidget {
public:
    static constexpr int kDialogId = 313;
    explicit CpCodePageSheet(QWidget* parent = nullptr);

    CMainApp* app = nullptr;
    CCodePageManageDlg* page = nullptr;
    void* owner = nullptr;

    void Set_CodePageFunc(CCodePageListFunc* func);
    int OnInitDialog();
    // Shows a TIFF picture of the resource library in a picture control: 0, 104 without the control, or the
    // loader's code.
    int Set_Tiff(int controlId, int pictureId);
    int Update_RegistListView(int select, int append);
    int Update_DispItem();
    int Update_Parent();
    int Change_CodePageSelItem(int next);
    int Chnage_CodePageVal();
    int Save_CodePageList(int record);
    int Get_CountRegistListView() const;
    int Get_SelRegistListView() const;
    void Invalidate_RegistListView();
    int Update_DeviceFontItems();
    int Update_RegistedList(int fill);
    void Update_Memory();
    int Check_RegistedCodePage(std::vector<int>& held, std::vector<int>& notHeld, bool showMessage = true);

    // The buttons' handlers.
    int OnBnClickedCpmNewBtn();
    int OnBnClickedCpmOpenBtn(const std::u16string* chosen = nullptr);
    int OnBnClickedCpmCopyBtn();
    int OnBnClickedCpmDeleteBtn();
    int OnBnClickedCpmPrintBtn();
    int OnBnClickedCpmUpdateBtn();
    int OnBnClickedCpmRegistPrinterBtn();
    int OnBnClickedCpmRegistDelBtn();
    int OnBnClickedCpmPagePrintBtn();
    int OnMyListCheck(int code);

    CMyListEditCtrl* projectList() const { return list_; }
    CMyRegistedFontList* registedList() const { return registed_; }
    QPushButton* button(int id) const;
    // Selects exactly one row of the project list (-1: none).
    void selectRow(int row);
    // The sheet's controls that Tab stops at, in Tab order.
    std::vector<QWidget*> TabStops() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    int showResult(int code, const char16_t* insert = nullptr);
    void setFocusAfterDelete();
    void dropRows(const std::vector<int>& rows);
    // Fills the four cells of a row: 0, or 109 when a text of the cells is missing.
    int fillRow(int row);
    // The choices of a combo cell, with texts that live as long as the sheet.
    const std::vector<ContenComboItem>& choices(int column);
    // Places the two lists side by side with the pictures between them and each list's buttons below it.
    void layoutControls();
    int registedNameWidth() const;
    // The start-up steps of OnInitDialog: 0, or the code that ended them.
    int initialize();

    CCodePageListFunc* func_ = nullptr;
    CMyListEditCtrl* list_ = nullptr;
    CMyRegistedFontList* registed_ = nullptr;
    CDlgCommunication* communication_ = nullptr;
    int editCell_ = -1;
    bool filling_ = false;
    std::deque<std::u16string> choiceTexts_;
    std::vector<ContenComboItem> formChoices_, typeChoices_, setChoices_;
};
