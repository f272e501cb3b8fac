/*
 * Serves cameras in two separate ways: Qt Multimedia delivers the pictures, while settings are
 * read and written with V4L2 ioctls on the device's video node. start builds a Session joining
 * camera, capture session and sink, and hands valid frames to the caller's handler as images; stop
 * ends it. settings and changeSetting open and close the node on each call and need no running
 * session.
 */
#include "QtCameraSource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <new>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

// Members are destroyed last to first, so the camera goes while the capture session and the sink
// it feeds still exist. Keep this order.
struct QtCameraSource::Session {
    QMediaCaptureSession capture;
    QVideoSink sink;
    std::unique_ptr<QCamera> camera;
};

// The module's one entry: the design application loads this library when a camera dialog first needs a
// camera, so that its start maps neither Qt Multimedia nor the sound and codec libraries behind it.
extern "C" __attribute__((visibility("default"))) CameraSource* KbxCameraCreateSource() {
    // A failed allocation gives null instead of an exception. No pointer is kept here, so freeing
    // the object is up to the caller.
    return new (std::nothrow) QtCameraSource;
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
    // Releases the former camera before another is opened; a failed start therefore leaves no
    // session at all.
    stop();
    for (const QCameraDevice& candidate : QMediaDevices::videoInputs()) {
        // The id must be decoded just as in enumerate to match. The devices are listed afresh, so
        // one unplugged since then is not found and start returns false.
        if (QString::fromUtf8(candidate.id()) != device.id)
            continue;
        auto session = std::make_unique<Session>();
        session->camera = std::make_unique<QCamera>(candidate);
        session->capture.setCamera(session->camera.get());
        session->capture.setVideoSink(&session->sink);
        // With the sink as context the handler runs in the sink's thread, and the connection ends
        // when the Session is destroyed. Moving onFrame inside the loop works because each path
        // from here on returns.
        QObject::connect(&session->sink, &QVideoSink::videoFrameChanged, &session->sink,
                         [handler = std::move(onFrame)](const QVideoFrame& frame) {
                             if (handler && frame.isValid())
                                 handler(frame.toImage());
                         });
        session->camera->start();
        // An error known at this point drops the local session, and session_ stays empty.
        if (session->camera->error() != QCamera::NoError)
            return false;
        session_ = std::move(session);
        return true;
    }
    return false;
}

void QtCameraSource::stop() {
    // Does nothing without a session, so it can be called repeatedly.
    if (session_ && session_->camera)
        session_->camera->stop();
    session_.reset();
}

namespace {

// The video node of a device, or -1 when its name is none (an open descriptor to close otherwise).
int openNode(const CameraDevice& device) {
    const QByteArray path = device.id.toLocal8Bit();
    if (!path.startsWith("/dev/video"))
        return -1;
    // O_CLOEXEC keeps the descriptor from being inherited by programs the process starts.
    return ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

// Repeats a call that a signal interrupted; any other failure returns a negative value with errno
// set.
int controlIo(int fd, unsigned long request, void* arg) {
    int r;
    do
        r = ::ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// The name sits in a fixed array, so the length search stops at the array's end even without a
// terminating zero.
QString controlName(const __u8* name, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(name),
                             qsizetype(::strnlen(reinterpret_cast<const char*>(name), size)));
}

} // namespace

// Returns false only when the node cannot be opened, with out already emptied. A device without
// usable controls gives true and an empty list.
bool QtCameraSource::settings(const CameraDevice& device, std::vector<CameraSetting>& out) {
    out.clear();
    const int fd = openNode(device);
    if (fd < 0)
        return false;
    v4l2_queryctrl query{};
    // With this flag the driver returns the next control above the given id and writes that
    // control's own id into query. The call fails after the last one, which ends the loop.
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (controlIo(fd, VIDIOC_QUERYCTRL, &query) == 0) {
        const bool shown = !(query.flags & V4L2_CTRL_FLAG_DISABLED) &&
                           (query.type == V4L2_CTRL_TYPE_INTEGER || query.type == V4L2_CTRL_TYPE_BOOLEAN ||
                            query.type == V4L2_CTRL_TYPE_MENU || query.type == V4L2_CTRL_TYPE_INTEGER_MENU ||
                            query.type == V4L2_CTRL_TYPE_BUTTON);
        if (shown) {
            CameraSetting s;
            s.id = query.id;
            s.name = controlName(query.name, sizeof query.name);
            s.minimum = query.minimum;
            s.maximum = query.maximum;
            // Keeps the step at 1 or more, even when the driver reports 0.
            s.step = std::max(1, query.step);
            s.defaultValue = query.default_value;
            // A grabbed control is one the driver has locked for the moment, so it counts as
            // read-only too.
            s.readOnly = (query.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED)) != 0;
            s.kind = query.type == V4L2_CTRL_TYPE_BOOLEAN   ? CameraSetting::Kind::Switch
                     : query.type == V4L2_CTRL_TYPE_BUTTON  ? CameraSetting::Kind::Action
                     : query.type == V4L2_CTRL_TYPE_INTEGER ? CameraSetting::Kind::Number
                                                            : CameraSetting::Kind::Choice;
            if (s.kind == CameraSetting::Kind::Choice) {
                for (int index = query.minimum; index <= query.maximum; ++index) {
                    v4l2_querymenu item{};
                    item.id = query.id;
                    item.index = __u32(index);
                    // Menus may have gaps: with a range of 0 to 3 where only 1 and 3 exist, the
                    // choices are 1 and 3. Each choice therefore keeps the driver's index, not its
                    // place in the list.
                    if (controlIo(fd, VIDIOC_QUERYMENU, &item) != 0)
                        continue;
                    s.choices.emplace_back(index, query.type == V4L2_CTRL_TYPE_MENU
                                                      ? controlName(item.name, sizeof item.name)
                                                      : QString::number(qlonglong(item.value)));
                }
            }
            // Buttons have no value and write-only controls cannot be read, so both are left out.
            // A failed read falls back to the default.
            if (s.kind != CameraSetting::Kind::Action && !(query.flags & V4L2_CTRL_FLAG_WRITE_ONLY)) {
                v4l2_control current{};
                current.id = query.id;
                s.value = controlIo(fd, VIDIOC_G_CTRL, &current) == 0 ? current.value : s.defaultValue;
            }
            out.push_back(std::move(s));
        }
        // The driver has replaced the id, flag included. Without setting the flag again the same
        // control would be returned forever, so skipped controls must reach this line too.
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    ::close(fd);
    return true;
}

// True means the driver accepted the call. Drivers may adjust a value outside the range instead of
// refusing it, so read settings again to learn the value in force.
bool QtCameraSource::changeSetting(const CameraDevice& device, quint32 id, int value) {
    const int fd = openNode(device);
    if (fd < 0)
        return false;
    v4l2_control control{};
    control.id = id;
    control.value = value;
    const bool ok = controlIo(fd, VIDIOC_S_CTRL, &control) == 0;
    ::close(fd);
    return ok;
}
