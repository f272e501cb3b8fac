#pragma once
// CCapturePictureDlg: a still picture from a video camera. It lists the video input devices (up to five),
// opens the one used last (remembered in the user's profile) or the first, shows its live preview, and on
// OK hands the last video frame, scaled to 240 x 180, to the caller's PictureSourceData. The caller reads
// m_bCaptured after the modal run. With no camera at all it says so, closes with cancel and sets the
// record's flag.

#include "CameraSource.h"
#include "PictureSourceData.h"

#include "EditingDialog.h"
#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class CCapturePictureDlg : public EditingDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 2001;
    static constexpr int IDC_OK = 40950;
    static constexpr int IDC_CANCEL = 40951;
    static constexpr int kMaxDevices = 5;
    static constexpr int kPreviewLeft = 40;
    static constexpr int kPreviewTop = 20;
    static constexpr int kPictureWidth = 240;
    static constexpr int kPictureHeight = 180;
    static constexpr std::size_t kMaxDeviceName = 119;

    explicit CCapturePictureDlg(QWidget* parent = nullptr);
    ~CCapturePictureDlg() override;

    void OnInitDialog();
    void OnOK();
    void OnCancel();

    PictureSourceData* m_pSourceData = nullptr;
    bool m_bCaptured = false;
    std::int32_t m_nDeviceCount = 0;
    bool m_bPreviewBuilt = false;
    bool m_bPreviewing = false;
    QString m_strDeviceName;
    // The device in use (none: no preview).
    const CameraDevice* currentDevice() const;
    // The last frame the stream gave (null before the first).
    const QImage& lastFrame() const { return m_lastFrame; }

protected:
    void initDialog() override { OnInitDialog(); }
    void cancelRequested() override;

private:
    int enumerateDevices();
    void chooseDevice(int slot);
    void stopPreview();

    std::unique_ptr<CameraSource> m_source;
    std::array<std::optional<CameraDevice>, kMaxDevices> m_devices;
    int m_current = -1;
    QImage m_lastFrame;
    QWidget* m_preview = nullptr;
};
