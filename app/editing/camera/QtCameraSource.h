#pragma once
// CameraSource over Qt Multimedia: QMediaDevices for the devices, a QCamera in a capture session whose video
// sink hands over each frame. The device's settings are its video node's controls.

#include "app/editing/CameraSource.h"

#include <memory>

class QtCameraSource : public CameraSource {
public:
    QtCameraSource();
    ~QtCameraSource() override;
    int enumerate(std::vector<CameraDevice>& out) override;
    bool start(const CameraDevice& device, FrameHandler onFrame) override;
    void stop() override;
    // The device's controls, where Qt names the device by its video node (/dev/videoN).
    bool settings(const CameraDevice& device, std::vector<CameraSetting>& out) override;
    bool changeSetting(const CameraDevice& device, quint32 id, int value) override;

private:
    struct Session;
    std::unique_ptr<Session> session_;
};
