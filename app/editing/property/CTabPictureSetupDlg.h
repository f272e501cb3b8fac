#pragma once
// CTabPictureSetupDlg: the gray-scale page of picture objects: keep the picture's brightness or shift it,
// keep its contrast or change it, and the dithering that turns the gray image into black and white.

#include "app/editing/property/CTabPage.h"
#include "app/editing/property/CommonFieldMask.h"

#include <cstdint>

class PictureProperty;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QSlider;

class CTabPictureSetupDlg : public CTabPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1554;
    static constexpr int kCaptionId = 15003;

    // Null property: the user default picture property; null mask: a single record.
    CTabPictureSetupDlg(PictureProperty* property, CommonFieldMask* mask, QWidget* parent = nullptr);
    ~CTabPictureSetupDlg() override;

    bool OnInitDialog() override;
    int OnDefaultRequest() override;
    int OnApplyRequest() override;
    void OnKeepBrightnessClicked();
    void OnKeepContrastClicked();
    void OnTrackBarMoved(QSlider* bar);

    // Radio index of a stored dithering code (-1 outside 0 .. 3), and back.
    static int ditherIndex(std::int32_t code);
    static std::int32_t ditherCode(int index);

    // The page's values: boxes 0 clear, 1 set, 2 mixed; track bars -5 .. 5; radio index or -1.
    int keepBrightness = 1;
    int brightness = 0;
    int keepContrast = 1;
    int contrast = 0;
    int dither = -1;

private:
    PictureProperty* target(bool factory, bool userDefault) const;
    void readControls();
    void writeControls();

    PictureProperty* property_;
    CommonFieldMask* mask_;
    QCheckBox* keepBrightnessBox_;
    QCheckBox* keepContrastBox_;
    QSlider* brightnessBar_;
    QSlider* contrastBar_;
    QLabel* brighter_;
    QLabel* darker_;
    QLabel* less_;
    QLabel* more_;
    QButtonGroup* dithers_;
};
