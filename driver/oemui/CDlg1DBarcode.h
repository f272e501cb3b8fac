#pragma once
// The 1D barcode font settings of the Font page (template 112): the ten BarcodeFontSetting slots of the
// working device mode, and a test print of the selected slot.

#include "FontSubDialog.h"

class QPushButton;
class QRadioButton;

struct Barcode1DTypeRow {
    std::uint32_t captionId;
    BYTE value;
    const char16_t* testData;
    const char16_t* shortName;
};

// The System list's rows: 0 to 14 with the model's GS1 DataBar flag, else 0 to 10.
std::span<const Barcode1DTypeRow> Barcode1DTypeTable(BYTE modelFlags);

class CDlg1DBarcode : public QWidget {
public:
    CDlg1DBarcode(QWidget* parent, const FontPageLink& link);
    DWORD onInitDialog();

    DWORD Save_UISetting(int slot = -1);
    void Reflect_SettingItem();
    int selectedSlot() const;
    // The test print of the selected slot (Print, 1265).
    DWORD onBtnTestPrint();
    // The job's bytes for the selected slot and test data.
    BarcodeTestJob Build_TestJob(const QString& testData, int position, bool info);

protected:
    bool event(QEvent* e) override;

private:
    BarcodeFontSetting& slot(int n);
    void fill();
    void onCmbSelChange(QComboBox* list);
    void onEditCheck(QLineEdit* edit);
    void onHeightLeft();
    void SetControlLimit();
    void SetDefaultData();
    void Update_TestData();
    void Update_DispItem();
    int typeValue() const;
    const Barcode1DTypeRow* typeRow(int value) const;

    FontPageLink link_;
    QComboBox* fontName_ = nullptr;
    QComboBox* system_ = nullptr;
    QComboBox* start_ = nullptr;
    QComboBox* stop_ = nullptr;
    QComboBox* hri_ = nullptr;
    QComboBox* rotate_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QLineEdit* testData_ = nullptr;
    FontSpinEdit* widthSpin_ = nullptr;
    FontSpinEdit* heightSpin_ = nullptr;
    QRadioButton* hexOn_ = nullptr;
    QRadioButton* hexOff_ = nullptr;
    QRadioButton* position_[3] = {};
    QRadioButton* infoOn_ = nullptr;
    QRadioButton* infoOff_ = nullptr;
    QPushButton* print_ = nullptr;
    std::vector<QWidget*> codabarControls_;
    std::vector<QWidget*> rotateControls_;
    int hexChoice_ = -1;
    int lastData_[6] = {-1, -1, -1, -1, -1, -1};
    bool updating_ = false;
    bool ready_ = false;
};
