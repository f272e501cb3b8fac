#pragma once
// CTabDateDlg: the settings page of date-time objects: which moment the object shows (when the label is
// looked at, when it is printed, optionally pushed by an expiry offset, or a fixed moment), whether it shows
// the date, the time or both, and their styles, with a live preview of the resulting text.

#include "app/editing/property/CTabPage.h"
#include "app/editing/property/CommonFieldMask.h"

#include <QFont>

#include <vector>

class CMyEdit;
class DateTimeProperty;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;

class CTabDateDlg : public CTabPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1558;
    static constexpr int kCaptionId = 15000;
    static constexpr int kHourWordString = 10800;

    // Null property: the user default date-time property; null mask: a single record.
    CTabDateDlg(DateTimeProperty* property, CommonFieldMask* mask, QWidget* parent = nullptr);
    ~CTabDateDlg() override;

    bool OnInitDialog() override;
    int OnDefaultRequest() override;
    int OnApplyRequest() override;

    void OnTypeClicked();
    void OnShownClicked();
    void OnExpiryClicked();
    void OnStyleSelected(QComboBox* list);
    void OnUserEditChanged();
    void UpdatePreview();

    // The page's values (-1 none).
    int type = -1;
    bool expiry = false;
    int shown = -1;
    int dateStyle = 0;
    int timeStyle = 0;

private:
    DateTimeProperty* target(bool factory, bool userDefault) const;
    bool singleObject() const;
    bool hourWordOffered() const;
    void readControls();
    void writeControls();
    void applyTypeRules();
    void applyShownRules();
    void showExpiry(bool visible);
    void showUserValue(const DateTimeProperty& p, bool useMask);
    std::vector<CMyEdit*> userEdits() const;

    DateTimeProperty* property_;
    CommonFieldMask* mask_;
    QButtonGroup* types_;
    QButtonGroup* shownGroup_;
    QCheckBox* expiryBox_;
    CMyEdit* days_;
    CMyEdit* hours_;
    QLabel* daysLabel_;
    QLabel* hoursLabel_;
    CMyEdit* year_;
    CMyEdit* month_;
    CMyEdit* day_;
    CMyEdit* hour_;
    CMyEdit* minute_;
    QComboBox* dateList_;
    QComboBox* timeList_;
    QLabel* dateLabel_;
    QLabel* timeLabel_;
    QLabel* preview_;
    QFont previewFont_;
    bool correcting_ = false;
};
