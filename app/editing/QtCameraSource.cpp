/*
 * Delivers camera frames as images to a handler and decides which camera source callers get, an
 * installed factory taking precedence over the Qt one. Device ids handed out by enumerate are
 * looked up again in start, and everything a running capture needs sits in one Session that stop
 * or the destructor ends.
 */
#include "QtCameraSource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <utility>

// Members are destroyed in reverse order, so the camera goes before the sink and the capture
// session it feeds.
struct QtCameraSource::Session {
    QMediaCaptureSession capture;
    QVideoSink sink;
    std::unique_ptr<QCamera> camera;
};

namespace {

CameraSourceFactory& factory() {
    static CameraSourceFactory installed;
    return installed;
}

} // namespace

void setCameraSourceFactory(CameraSourceFactory replacement) {
    factory() = std::move(replacement);
}

std::unique_ptr<CameraSource> makeCameraSource() {
    if (factory())
        return factory()();
    return std::make_unique<QtCameraSource>();
}

QtCameraSource::QtCameraSource() = default;

QtCameraSource::~QtCameraSource() {
    stop();
}

int QtCameraSource::enumerate(std::vector<CameraDevice>& out) {
    out.clear();
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        out.push_back({QString::fromUtf8(device.id()), device.description()});
    return int(out.size());
}

bool QtCameraSource::start(const CameraDevice& device, FrameHandler onFrame) {
    // A running capture ends first, even when the new device then turns out to be absent.
    stop();
    for (const QCameraDevice& candidate : QMediaDevices::videoInputs()) {
        if (QString::fromUtf8(candidate.id()) != device.id)
            continue;
        auto session = std::make_unique<Session>();
        session->camera = std::make_unique<QCamera>(candidate);
        session->capture.setCamera(session->camera.get());
        session->capture.setVideoSink(&session->sink);
        // The sink is also the connection's context, so the handler moved into the lambda lives no
        // longer than the session.
        QObject::connect(&session->sink, &QVideoSink::videoFrameChanged, &session->sink,
                         [handler = std::move(onFrame)](const QVideoFrame& frame) {
                             if (handler && frame.isValid())
                                 handler(frame.toImage());
                         });
        session->camera->start();
        if (session->camera->error() != QCamera::NoError)
            return false;
        session_ = std::move(session);
        return true;
    }
    return false;
}

void QtCameraSource::stop() {
    if (session_ && session_->camera)
        session_->camera->stop();
    session_.reset();
}
