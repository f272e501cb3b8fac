#pragma once
// The Watermark page (template 120): the NV image watermark of a job (its key code and one of nine
// positions) in the working device mode, with a preview, a summary tree with change marks, and a test print
// of the stored logo. The image-file watermark's fields are kept as they are stored.

#include "FontSubDialog.h"

#include <QImage>

class CMyPreview;
class CMyRadBtn;
class CMySpriter;
class CMyTreeView;
class QGroupBox;
class QLabel;
class QPushButton;

// Where the NV marker (w x h) of a position 0 to 8 sits in the 146 x 169 preview.
QPoint WatermarkMarkerPosition(int position, int w, int h);
// The paper's angle in quarter turns: the direction, turned once more in landscape; 0 for values beyond 3.
int Get_PaperAngle(int direction, bool landscape);

class CDocWaterMark : public QWidget, public IPropSheetPage {
public:
    CDocWaterMark(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page);
    DWORD onInitDialog();

    QWidget* Widget() override { return this; }
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    LONG OnApply() override;
    void OnReset() override {}
    void Release() override;

    DWORD Init_TreeView();
    DWORD Reflect_SettingItem();
    void Update_DispItem();
    DWORD Update_Preview();
    DWORD Update_TreeView();
    DWORD Save_UISetting();
    DWORD OnProcClicked(int id);
    DWORD OnProcCbnSelChange(int id);
    DWORD OnBnClickedTestPrintBtn();
    DWORD Check_FromatSetting();
    // An arrow key (1654 Up, 1655 Down, 1656 Left, 1657 Right) on the position button of that id.
    DWORD movePosition(UINT key, int buttonId);
    void onApply();

    const QImage& previewImage() const { return previewImage_; }
    int paperPicture() const { return paperPicture_; }

protected:
    bool event(QEvent* e) override;

private:
    int checkedPosition() const;
    // Shows the code's message; the fatal codes cancel the sheet.
    void report(DWORD code);

    IPropSheetSite* sheet_;
    const PROPSHEETPAGEW* page_;
    FontPageLink link_;
    QComboBox* kind_ = nullptr;
    QComboBox* key1_ = nullptr;
    QComboBox* key2_ = nullptr;
    CMyRadBtn* positions_[9] = {};
    QRadioButton* infoOn_ = nullptr;
    QRadioButton* infoOff_ = nullptr;
    QPushButton* print_ = nullptr;
    std::vector<QWidget*> nvControls_;
    CMyPreview* preview_ = nullptr;
    CMySpriter* splitter_ = nullptr;
    CMyTreeView* tree_ = nullptr;
    QImage background_;
    QImage marker_;
    QImage previewImage_;
    int paperPicture_ = 0;
    int confirming_ = 0;
    int permission_ = 1;
    bool ready_ = false;
};
