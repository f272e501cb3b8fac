#pragma once
// CPictureDlg: where a picture object's image comes from. The file sources run the file-open dialog and load
// the file here; clip art and camera run their own dialogs; screen capture and clipboard are only recorded,
// the picture's creation performs them after this dialog.

#include "PictureSourceData.h"

#include "EditingDialog.h"

#include <cstdint>

class QButtonGroup;

class CPictureDlg : public EditingDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1800;
    static constexpr int IDC_SOURCE_GROUP = 40900;
    static constexpr int IDC_EMBEDDED_FILE = 40901; // the radios follow in source order
    static constexpr int IDC_LINKED_FILE = 40902;
    static constexpr int IDC_SCREEN_CAPTURE = 40903;
    static constexpr int IDC_CLIPBOARD = 40904;
    static constexpr int IDC_CLIP_ART = 40905;
    static constexpr int IDC_CAMERA = 40906;
    static constexpr int IDC_OK = 40907;
    static constexpr int IDC_CANCEL = 40908;

    explicit CPictureDlg(PictureSourceData* data, QWidget* parent = nullptr);
    ~CPictureDlg() override;

    void OnInitDialog();
    void OnOK();
    void OnCancel();

    // The folder the file-open dialog starts in: the public pictures folder of the drive of the user's
    // roaming application data.
    static QString initialImageFolder();
    // The file-open dialog for an image: 1 with the path and the decoded image, 0 when cancelled, -1 when
    // the file cannot be read (logged and told; path and image unchanged).
    static int askImageFile(QWidget* owner, QString& path, QImage& image);

    std::int32_t m_nSourceIndex = 0;
    std::int32_t m_nDone = 0;

protected:
    void initDialog() override { OnInitDialog(); }
    void cancelRequested() override;

private:
    // Sources 0 and 1: false when the dialog has been closed with IDCANCEL.
    bool selectImageFile();
    void updateData(bool fromControls);

    PictureSourceData* m_pData;
    QButtonGroup* sources_ = nullptr;
};
