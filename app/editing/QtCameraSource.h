#pragma once
// CameraSource over Qt Multimedia: QMediaDevices for the devices, a QCamera in a capture session whose video
// sink hands over each frame.

#include "CameraSource.h"

#include <memory>

class QtCameraSource : public CameraSource {
public:
    QtCameraSource();
    ~QtCameraSource() override;
    int enumerate(std::vector<CameraDevice>& out) override;
    bool start(const CameraDevice& device, FrameHandler onFrame) override;
    void stop() override;

private:
    struct Session;
    std::unique_ptr<Session> session_;
};
