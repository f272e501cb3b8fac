#pragma once
// CTabTextSetupDlg: the postal code page of text objects: the database field whose value a postal barcode
// encodes, its symbology, its place above or below the text, and for the USPS Intelligent Mail barcode the
// tracking code (barcode identifier, service type, mailer id, serial number).

#include "app/editing/property/CTabPage.h"
#include "app/editing/property/CommonFieldMask.h"

#include <QString>

class CMyComboBox;
class CMyEdit;
class TextProperty;

class CTabTextSetupDlg : public CTabPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1550;
    static constexpr int kCaptionId = 15173;

    // Null property: the user default text property.
    CTabTextSetupDlg(TextProperty* property, CommonFieldMask* mask);

    bool OnInitDialog() override;
    int OnDefaultRequest() override;
    int OnApplyRequest() override;

    void UpdatePostalControls();
    void OnMailerIdUpdate() { digitsOnly(mailer_, lastMailer_); }
    void OnSerialNumberUpdate() { digitsOnly(serial_, lastSerial_); }

private:
    TextProperty* target(bool factory, bool userDefault) const;
    bool singleObject() const;
    void show(const TextProperty& p, bool useMask);
    void digitsOnly(CMyEdit* edit, QString& last);

    TextProperty* property_;
    CommonFieldMask* mask_;
    CMyComboBox* link_;
    CMyComboBox* position_;
    CMyComboBox* symbology_;
    CMyComboBox* identifier_;
    CMyComboBox* service_;
    CMyEdit* mailer_;
    CMyEdit* serial_;
    QString lastMailer_, lastSerial_;
};
