#pragma once
// The video input devices of the camera capture dialog and the live stream of one of them. The dialog sees
// only this interface; QtCameraSource is the Qt Multimedia one, tests give their own.

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct CameraDevice {
    QString id;           // the device's stable name (what is remembered between runs)
    QString friendlyName; // empty when the device gave none
};

// One setting a device offers (brightness, exposure, white balance, ...), as its settings pages show it.
struct CameraSetting {
    enum class Kind { Number, Switch, Choice, Action };
    quint32 id = 0;
    QString name;
    Kind kind = Kind::Number;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;
    int value = 0;
    bool readOnly = false;
    std::vector<std::pair<int, QString>> choices; // Choice: value and text of each entry
};

class CameraSource {
public:
    using FrameHandler = std::function<void(const QImage& frame)>;

    virtual ~CameraSource() = default;
    // The video input devices in the system's order; -1 when the devices cannot be listed.
    virtual int enumerate(std::vector<CameraDevice>& out) = 0;
    // Opens a device and starts its stream; every frame goes to the handler on this thread. False when the
    // device cannot be opened or started.
    virtual bool start(const CameraDevice& device, FrameHandler onFrame) = 0;
    virtual void stop() = 0;
    // The device's own settings with their current values; false when the device cannot be opened for them.
    virtual bool settings(const CameraDevice& device, std::vector<CameraSetting>& out) {
        (void)device;
        out.clear();
        return false;
    }
    // Gives one setting a new value; false when the device refused it.
    virtual bool changeSetting(const CameraDevice& device, quint32 id, int value) {
        (void)device, (void)id, (void)value;
        return false;
    }
};

using CameraSourceFactory = std::function<std::unique_ptr<CameraSource>()>;
// The source every camera dialog made afterwards uses (an empty factory restores Qt Multimedia's).
void setCameraSourceFactory(CameraSourceFactory factory);
std::unique_ptr<CameraSource> makeCameraSource();
