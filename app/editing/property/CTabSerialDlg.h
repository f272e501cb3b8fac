#pragma once
// CTabSerialDlg: the serialization page of text and barcode objects: a replacement string inside the text or
// data that printing replaces by a running number (start, increment, optional leading zeros to a number of
// digits, optionally asked for before printing). The page edits only these settings of the record.

#include "app/editing/property/CTabPage.h"
#include "app/editing/property/CommonFieldMask.h"

#include <cstdint>

class CMyEdit;
class CommonProperty;
class QCheckBox;
class QLabel;
class QLineEdit;

class CTabSerialDlg : public CTabPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1552;
    static constexpr int kCaptionId = 15002;
    static constexpr std::uint32_t kText = 1, kBarcode = 2;

    // Null property: the user default of the kind.
    CTabSerialDlg(CommonProperty* property, CommonFieldMask* mask);

    std::uint32_t objectKind = kText;

    bool OnInitDialog() override;
    int OnDefaultRequest() override;
    int OnApplyRequest() override;

    void OnEnableSerialClicked();
    void OnLeadingZerosClicked();
    void OnPromptClicked();
    void OnSerialNumberTextUpdate(CMyEdit* edit);
    void UpdateSerialControls();

private:
    CommonProperty* target(bool factory, bool userDefault) const;
    bool singleObject() const;
    template <typename R> void show(const R& p, bool useMask);
    template <typename R> void store(R& p) const;

    CommonProperty* property_;
    CommonFieldMask* mask_;
    QCheckBox* enable_;
    QLineEdit* replace_;
    CMyEdit* start_;
    CMyEdit* increment_;
    CMyEdit* digits_;
    QCheckBox* prompt_;
    QCheckBox* zeros_;
    QLabel* digitsLabel_;
};
