#pragma once
// The lower sheet of the NV Image page: the selected image's paper fitting, scale lock, horizontal and
// vertical scale, rotation, dither kind and tone values, every change applied at once to the image and its
// preview, and a print button for the selected image.

#include "NVImageItem.h"

#include <QElapsedTimer>
#include <QWidget>

class CMainApp;
class CNVImageControlDlg;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

class CNVImageEditSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDialogId = 315;
    enum Control {
        kFit = 1293,
        kLock = 1285,
        kScaleX = 1277,
        kScaleY = 1275,
        kScaleXText = 1279,
        kScaleYText = 1276,
        kWidthText = 1284,
        kHeightText = 1282,
        kRotate = 1286,
        kDither = 1287,
        kContrast = 1288,
        kLightness = 1290,
        kContrastText = 1289,
        kLightnessText = 1291,
        kPrint = 1247
    };

    CNVImageEditSheet(CMainApp* app, CNVImageControlDlg* page, QWidget* parent);

    bool OnInitDialog();
    int Load_ProfileDispItem();
    void Update_LastSelImageParam(const NVImageItem& item);
    int Update_DispItem();
    // Without a record the record is built from the controls.
    void Update_Preview(const NVImageItem* item = nullptr);
    int Get_ImgListSelIndex() const;
    void MySetRedrawEdit(int on);
    int OnBnClickedPrintBtn();
    // The record the controls describe.
    NVImageItem ControlsRecord() const;

    QComboBox* fitCombo() const { return fit_; }
    QSlider* slider(int id) const;
    QLineEdit* edit(int id) const;
    QCheckBox* lock() const { return lock_; }
    QComboBox* rotateCombo() const { return rotate_; }
    QComboBox* ditherCombo() const { return dither_; }

private:
    void setControls(const NVImageItem& item);
    void refresh();
    void couple(int movedId);
    // The trackbar step of a step picture.
    void stepBy(const QToolButton* picture);
    // The repeat of a held step picture.
    void OnTimer();

    static constexpr int kRepeatTickMs = 100, kFirstRepeatMs = 1000;

    CMainApp* app_;
    CNVImageControlDlg* page_;
    QComboBox* fit_ = nullptr;
    QCheckBox* lock_ = nullptr;
    QComboBox* rotate_ = nullptr;
    QComboBox* dither_ = nullptr;
    QPushButton* print_ = nullptr;
    bool setting_ = false;
    int lastRotation_ = 0;
    QTimer* repeat_ = nullptr;
    QToolButton* held_ = nullptr; // the step picture held down, if any
    QElapsedTimer lastStep_;
    bool repeated_ = false;
    bool firstRepeatPending_ = false;
};
