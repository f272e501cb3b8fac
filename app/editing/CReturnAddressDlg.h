#pragma once
// CReturnAddressDlg: the modal return-address editor. It edits a working copy of the saved return
// addresses (pick, create, rename, delete, edit the styled text) and on OK publishes it into the settings'
// list and writes the chosen entry and its font into the address property (or the user default).

#include "CRAComboEdit.h"
#include "EditingDialog.h"
#include "ReturnAddressFormat.h"
#include "ReturnAddressList.h"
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
    void OnNewClicked() { entries_->OnNewClicked(); }
    void OnRenameClicked() { entries_->OnRenameClicked(); }
    void OnDeleteClicked() { entries_->OnDeleteClicked(true); }
    void OnListDropDown() { entries_->OnListDropDown(); }
    void OnListSelected() { entries_->OnListSelected(); }
    void OnTextChanged();

    ReturnAddressEditMode editMode() const { return entries_->editMode; }
    int pendingIndex() const { return entries_->pendingIndex; }
    const std::vector<ReturnAddress>& workingList() const { return entries_->workingList; }
    ReturnAddressFormat& format() { return *format_; }
    CRAListBox* list() const { return entries_->list(); }

protected:
    void initDialog() override { OnInitDialog(); }
    void cancelRequested() override { OnCancel(); }

private:
    ReturnAddressFormat* format_;
    ReturnAddressList* entries_;
    QPushButton* ok_ = nullptr;
};
