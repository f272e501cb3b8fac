#pragma once
// The 2D barcode font settings of the Font page (template 113): the five Barcode2DFontSetting slots of the
// working device mode, and a test print of the selected slot.

#include "FontSubDialog.h"

class QLabel;
class QPushButton;
class QRadioButton;

struct Barcode2DTypeRow {
    std::uint32_t captionId;
    BYTE value;
    const char16_t* testData; // MaxiCode: three parts separated by tabs
    const char16_t* shortName;
};

// The System list's rows: all eight with the Aztec flag, 0 to 6 with the GS1 DataBar flag, else 0 to 3.
std::span<const Barcode2DTypeRow> Get_2DTypeTable(BYTE modelFlags);

class CDlg2DBarcode : public QWidget {
public:
    CDlg2DBarcode(QWidget* parent, const FontPageLink& link);
    DWORD onInitDialog();

    DWORD Save_UISetting(int slot = -1);
    DWORD Reflect_SettingItem();
    int selectedSlot() const;
    DWORD onBtnTestPrint();
    BarcodeTestJob Build_TestJob(const QString& testData, int position, bool info);

protected:
    bool event(QEvent* e) override;

private:
    Barcode2DFontSetting& slot(int n);
    int typeValue() const;
    void refillForType(int type, int storedMode);
    void Update_SizeContent(int type);
    void Update_HeightContent(int type);
    void Update_ErrLevelContent(int type);
    void Update_LayerContent(int type, int storedMode);
    DWORD SetDefaultData();
    void Update_TestData();
    void Update_DispItem();
    void onCmbSelChange(QComboBox* list);
    void rememberSelections();
    void setShown(std::initializer_list<QWidget*> controls, bool shown);

    FontPageLink link_;
    QComboBox* fontName_ = nullptr;
    QComboBox* system_ = nullptr;
    QComboBox* size_ = nullptr;
    QComboBox* second_ = nullptr;
    QComboBox* errorLevel_ = nullptr;
    QComboBox* rotate_ = nullptr;
    QComboBox* layer_ = nullptr;
    QLabel* secondLabel_ = nullptr;
    QLabel* secondUnit_ = nullptr;
    std::vector<QWidget*> sizeControls_, secondControls_, layerControls_, errorControls_, rotateControls_;
    QLineEdit* testData_ = nullptr;
    QRadioButton* hexOn_ = nullptr;
    QRadioButton* hexOff_ = nullptr;
    QRadioButton* position_[3] = {};
    QRadioButton* infoOn_ = nullptr;
    QRadioButton* infoOff_ = nullptr;
    QPushButton* print_ = nullptr;
    int hexChoice_ = -1;
    int lastData_[7] = {-1, -1, -1, -1, -1, -1, -1};
    bool updating_ = false;
    bool ready_ = false;
};
