#pragma once
// CReturnAddressDlg: the modal return-address editor. It edits a working copy of the saved return
// addresses (pick, create, rename, delete, edit the styled text) and on OK publishes it into the settings'
// list and writes the chosen entry and its font into the address property (or the user default).

#include "CRAComboEdit.h"
#include "EditingDialog.h"
#include "ReturnAddressFormat.h"
#include "ReturnAddressPageLogic.h"

#include "Models/core/Label/KbxProperty.h"

#include <QString>

#include <vector>

class QPushButton;

class CReturnAddressDlg : public EditingDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1804;
    static constexpr int IDC_LIST = 40801;
    static constexpr int IDC_TEXT = 40803;
    static constexpr int IDC_NEW = 40804;
    static constexpr int IDC_RENAME = 40805;
    static constexpr int IDC_DELETE = 40806;
    static constexpr int IDC_FACE = 40808;
    static constexpr int IDC_STYLE = 40810;
    static constexpr int IDC_SIZE = 40812;
    static constexpr int IDC_ALIGNMENT = 40814;
    static constexpr int IDC_CHARSET = 40818;
    static constexpr int IDC_OK = 40819;
    static constexpr int IDC_CANCEL = 40820;

    // property: the record edited; null: the user default.
    explicit CReturnAddressDlg(AddressProperty* property, QWidget* parent = nullptr);
    ~CReturnAddressDlg() override;

    // 1 when a new object is being made (its saved entry is selected and shown), 0 when an object's contents
    // are edited (its own text is shown, nothing selected). Set before DoModal.
    int selectOnOpen = 1;

    void OnInitDialog();
    void OnOK();
    void OnCancel();
    void OnNewClicked();
    void OnRenameClicked();
    void OnDeleteClicked();
    void OnListDropDown();
    void OnListSelected();
    void OnTextChanged();

    ReturnAddressEditMode editMode() const { return editMode_; }
    int pendingIndex() const { return pendingIndex_; }
    const std::vector<ReturnAddress>& workingList() const { return workingList_; }
    ReturnAddressFormat& format() { return *format_; }
    CRAListBox* list() const { return list_; }

protected:
    void initDialog() override { OnInitDialog(); }
    void cancelRequested() override { OnCancel(); }

private:
    void showEntry(int index);
    void setListButtons(bool newOn, bool renameOn, bool deleteOn);
    void setNameEditable(bool on);
    void clearSettingsList();
    ReturnAddress readEntry(const QString& name);

    ReturnAddressFormat* format_;
    ReturnAddressEditMode editMode_ = ReturnAddressEditMode::None;
    std::vector<ReturnAddress> workingList_;
    QString newEntryName_;
    int pendingIndex_ = -1;

    CRAListBox* list_;
    QPushButton* new_;
    QPushButton* rename_;
    QPushButton* delete_;
    QPushButton* ok_;
};
