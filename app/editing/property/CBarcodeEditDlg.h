#pragma once
// CBarcodeEditDlg: the settings page of barcode objects, and, run alone, the barcode edit dialog: the
// symbology, bar height, ratio, the data with its field links (at most 3 in an object, 22 in the label),
// the readable-text switch, the 2D mode and security with their clamps, and the MaxiCode carrier fields.

#include "app/editing/property/CTabPage.h"
#include "app/editing/property/CommonFieldMask.h"

#include "Models/core/Label/KbxProperty.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CMyComboBox;
class CMyEdit;
class UpDownControl;
class CMyRichEditCtrl;
class QCheckBox;
class QLabel;
class QPushButton;
class QTextDocument;

// One row of the symbology list.
struct SymbologyInfo {
    int nameId;
    std::int32_t type; // the stored type code
    bool multiLine;
    bool digitsOnly;
    int maxLength;
    bool readableText;
    int ratioGroup; // 0 fixed, 1 Code 39 and Codabar, 2 Interleaved 2 of 5
};

class CBarcodeEditDlg : public CTabPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1802;
    static constexpr int kCaptionId = 15000;
    static constexpr int kSymbologyCount = 20;
    static const SymbologyInfo kSymbologies[kSymbologyCount];

    // The field links of the whole label (the document's count); tests and the frame install it.
    using LabelFieldLinkCounter = std::function<int()>;
    static void setLabelFieldLinkCounter(LabelFieldLinkCounter counter);

    // Null property: the user default of the barcode kind.
    CBarcodeEditDlg(BarcodeProperty* property, CommonFieldMask* mask);
    ~CBarcodeEditDlg() override;

    // The page alone as the barcode edit dialog over the record: IDOK (1) once it stored, else 2.
    static int RunStandalone(BarcodeProperty* property);

    std::int32_t standalone = 0;

    bool OnInitDialog() override;
    bool SetInitialFocus() override;
    int OnDefaultRequest() override;
    int OnApplyRequest() override;
    bool IsDataTooLong() const override;
    int SymbologyIndex() const override;

    void OnSymbologyChanged();
    void OnInsertFieldLink(int field);
    void OnDataChanged(bool multiLine);
    void OnShowHriClicked();
    void CheckModeValue(bool focusLost);
    void CheckSecurityValue(bool focusLost);
    void OnCarrierLinkChanged();
    void StoreBarcodeSettings();
    // Standalone: OK checks the length, stores and ends the dialog.
    void OnOkClicked();

    // The list index of a stored type code (Code 39 for an unknown one).
    static int indexOfType(std::int32_t type);
    CMyRichEditCtrl* dataBox() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The edited record (or the user default without one); the user default or the factory default.
    BarcodeProperty* target(bool factory = false, bool userDefault = false) const;
    void ApplySymbologyLayout();
    void ShowSymbologyOptions(const BarcodeProperty& p, bool useMask);
    void resetOptions();
    void fillRatio(int group);
    void loadData(const BarcodeProperty& p, bool show);
    void switchDataBox(bool toMultiLine);
    bool known(std::uint32_t lowBit, std::uint32_t highBit) const;
    bool singleObject() const;
    int labelLinksElsewhere() const;
    void setDataFilter();
    std::pair<int, int> modeRange() const;
    std::pair<int, int> securityRange() const;
    void updateCarrierControls();

    BarcodeProperty* property_;
    CommonFieldMask* mask_;
    int previousIndex_ = -1;
    int ratioGroup_ = -1;
    bool multiLine_ = false;
    // The last state of each data box that kept the field-link limits.
    std::unique_ptr<QTextDocument> lastGood_[2];
    bool restoring_ = false;
    QString lastMode_, lastSecurity_;
    int ownLinks_ = 0;

    CMyComboBox* symbology_;
    CMyComboBox* ratio_;
    CMyRichEditCtrl* oneLine_;
    CMyRichEditCtrl* multi_;
    CMyComboBox* barHeight_;
    CMyComboBox* fieldLink_;
    QCheckBox* readable_;
    CMyEdit* mode_;
    CMyEdit* security_;
    UpDownControl* modeSpin_;
    UpDownControl* securitySpin_;
    std::vector<QWidget*> modeRow_, securityRow_;
    CMyComboBox* postalLink_;
    CMyEdit* postalText_;
    CMyComboBox* countryLink_;
    CMyEdit* countryText_;
    CMyComboBox* serviceLink_;
    CMyEdit* serviceText_;
    std::vector<QWidget*> carrier_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
