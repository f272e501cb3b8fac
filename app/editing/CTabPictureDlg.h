#pragma once
// CTabPictureDlg: the settings page of picture objects: how the image is scaled into the object, its border
// line, whether the picture's size follows its frame, and where the image comes from. For a real picture a
// source choice fetches a new image (a file, the screen, the clipboard, clip art or a camera) into the page's
// PictureSourceData, which the picture controller turns into a change of the picture after OK; a default
// record only remembers the kind.

#include "PictureSourceData.h"

#include "app/editing/property/CTabPage.h"
#include "app/editing/property/CommonFieldMask.h"

#include <functional>

class PictureProperty;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;

class CTabPictureDlg : public CTabPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1553;
    static constexpr int kCaptionId = 15000;
    static constexpr int kCameraSettingsId = 43114;

    // Null property: the user default picture property; null mask: a single record.
    CTabPictureDlg(PictureProperty* property, CommonFieldMask* mask, QWidget* parent = nullptr);
    ~CTabPictureDlg() override;

    bool OnInitDialog() override;
    int OnDefaultRequest() override;
    int OnApplyRequest() override;
    void OnBorderSelected();
    void OnFitClicked();
    void OnSourceClicked(int controlId);
    void OnCameraSettingsClicked();

    // The image fetched on this page; its flag tells that one was delivered.
    PictureSourceData& sourceData() { return m_sourceData; }

    // The page's values (-1 none; the fit box 0 clear, 1 set, 2 mixed).
    int scaleMode = -1;
    int border = -1;
    int fit = 0;
    int source = -1;

    // The dialogs a source runs, replaceable by tests: each fills the record and says whether it did.
    struct SourceDialogs {
        std::function<bool(QWidget*, PictureSourceData&)> screen;
        std::function<bool(QWidget*, PictureSourceData&)> clipArt;
        std::function<bool(QWidget*, PictureSourceData&)> camera;
    };
    static void setSourceDialogs(SourceDialogs dialogs);

private:
    PictureProperty* target(bool factory, bool userDefault) const;
    void readControls();
    void writeControls();
    void restore(int previous);
    void delivered(int kind);
    bool fetchFile(int kind);
    bool fetchClipboard();

    PictureProperty* property_;
    CommonFieldMask* mask_;
    PictureSourceData m_sourceData;
    QButtonGroup* scales_;
    QComboBox* borders_;
    QCheckBox* fitBox_;
    QButtonGroup* sources_;
    QPushButton* cameraSettings_;
};
