#pragma once
// CTabReturnAddressDlg: the return-address page of address objects and of the default settings dialog. It
// offers the saved return addresses and the styled text with its format boxes as the return-address editor
// does, answers its container's default and apply requests instead of an OK of its own, and enables the
// container's OK while its text may be confirmed. Over several objects the list and the text are closed and
// apply restyles the text of the dialog's record with the boxes.

#include "ReturnAddressFormat.h"
#include "ReturnAddressList.h"
#include "ReturnAddressPageLogic.h"

#include "app/editing/property/CTabPage.h"
#include "app/editing/property/CommonFieldMask.h"

class CTabReturnAddressDlg : public CTabPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1849;
    static constexpr int kCaptionId = 15000;
    static constexpr int kContainerOk = 43001;
    static constexpr int IDC_LIST = 43501;
    static constexpr int IDC_TEXT = 43503;
    static constexpr int IDC_NEW = 43504;
    static constexpr int IDC_RENAME = 43505;
    static constexpr int IDC_DELETE = 43506;
    static constexpr int IDC_FACE = 43508;
    static constexpr int IDC_STYLE = 43510;
    static constexpr int IDC_SIZE = 43512;
    static constexpr int IDC_ALIGNMENT = 43514;
    static constexpr int IDC_CHARSET = 43518;

    // Null property and mask: the default settings dialog (the user default is edited).
    CTabReturnAddressDlg(AddressProperty* property, CommonFieldMask* mask, bool multipleObjects,
                         QWidget* parent = nullptr);
    ~CTabReturnAddressDlg() override;

    bool OnInitDialog() override;
    int OnDefaultRequest() override { return OnReturnAddressDefaults(); }
    int OnApplyRequest() override { return OnReturnAddressApply(); }
    int OnReturnAddressDefaults();
    int OnReturnAddressApply();
    void OnNewClicked();
    void OnTextChanged();
    void OnTextSelectionChanged();

    ReturnAddressList& entries() { return *entries_; }
    ReturnAddressFormat& format() { return *format_; }

private:
    void setContainerOk(bool on);
    // The boxes shown for the record: without reset a field that differs among the objects shows no value.
    void showFormatControls(bool reset);
    retaddrpage::Boxes boxes() const;
    std::uint32_t* maskWords() { return mask_ ? words_ : nullptr; }
    void storeMask();

    AddressProperty* property_;
    CommonFieldMask* mask_;
    bool multipleObjects_;
    std::uint32_t words_[2] = {0, 0};
    ReturnAddressFormat* format_;
    ReturnAddressList* entries_;
};
