/*
 * Runs a camera preview and turns its newest frame into the caller's picture. OnInitDialog creates
 * the source, lists the devices and passes a slot to chooseDevice, which starts the stream; each
 * frame lands in m_lastFrame, which both the preview area and OnOK use. m_current indexes
 * m_devices, and currentDevice() is the checked way to read it. The stream runs on until the
 * destructor, which stops it and stores the device's id for the next opening.
 */
#include "CCapturePictureDlg.h"

#include "EditingMessage.h"
#include "EditingText.h"
#include "ProfileString.h"

#include "Models/Common/KbxModelLog.h"

#include <QPainter>
#include <QPushButton>

namespace {

constexpr std::uint32_t kLogNoCaptureDevice = 0x1053;
constexpr char16_t kProfileSection[] = u"VaDOREDO";
constexpr char16_t kProfileKey[] = u"VideoDevice2";
constexpr std::size_t kProfileReadChars = 1023;
constexpr std::size_t kProfileWriteChars = 511;

// The preview area: paints the stream's last frame (the dialog's background before the first).
class PreviewArea : public QWidget {
public:
    // Keeps a reference to the dialog's m_lastFrame, so a new frame needs no handing over, just an
    // update().
    PreviewArea(const QImage& frame, QWidget* parent) : QWidget(parent), frame_(frame) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (frame_.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(rect(), frame_);
    }

private:
    const QImage& frame_;
};

} // namespace

CCapturePictureDlg::CCapturePictureDlg(QWidget* parent) : EditingDialog(parent) {
    // Written here, so that each opener (the select-image dialog, the picture page) has it once.
    kbxlog::debug(u"Camera Capture Dialog:Construct");
    setObjectName(QString::number(IDD));
    setWindowTitle(editing::text(IDD));
    // Works out to 320 x 250: 40 + 240 + 40 across and 20 + 180 + 50 down. The buttons sit at y
    // 212, OK from x 110 and Cancel from x 200, so Cancel ends at 280, level with the preview.
    setFixedSize(kPreviewLeft * 2 + kPictureWidth, kPreviewTop + kPictureHeight + 50);
    m_preview = new PreviewArea(m_lastFrame, this);
    m_preview->setGeometry(kPreviewLeft, kPreviewTop, kPictureWidth, kPictureHeight);
    auto* ok = new QPushButton(editing::text(IDC_OK), this);
    ok->setObjectName(QString::number(IDC_OK));
    ok->setDefault(true);
    auto* cancel = new QPushButton(editing::text(IDC_CANCEL), this);
    cancel->setObjectName(QString::number(IDC_CANCEL));
    const int top = kPreviewTop + kPictureHeight + 12;
    ok->setGeometry(kPreviewLeft + kPictureWidth - 170, top, 80, 26);
    cancel->setGeometry(kPreviewLeft + kPictureWidth - 80, top, 80, 26);
    connect(ok, &QPushButton::clicked, this, &CCapturePictureDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CCapturePictureDlg::OnCancel);
}

CCapturePictureDlg::~CCapturePictureDlg() {
    // The frame callback writes to m_lastFrame and m_preview, so the source goes first. Left to
    // member destruction it would outlast m_lastFrame, which is declared after it.
    stopPreview();
    m_source.reset();
    kbxlog::debug(u"Camera Capture Dialog:Destroy");
    // Runs after OK and Cancel alike. Without a current device nothing is written here and the
    // stored id stays.
    if (const CameraDevice* device = currentDevice()) {
        std::u16string name = device->id.toStdU16String();
        if (name.size() > kProfileWriteChars)
            name.resize(kProfileWriteChars);
        editing::writeProfileString(kProfileSection, kProfileKey, name);
    }
}

// Gives null before a choice, for a slot outside 0 to 4 and for an empty slot. The pointer looks
// into m_devices, so a new enumerateDevices() makes it invalid.
const CameraDevice* CCapturePictureDlg::currentDevice() const {
    if (m_current < 0 || m_current >= kMaxDevices || !m_devices[std::size_t(m_current)])
        return nullptr;
    return &*m_devices[std::size_t(m_current)];
}

int CCapturePictureDlg::enumerateDevices() {
    kbxlog::debug(u"Camera Capture Dialog:Device:Search");
    m_devices = {};
    if (!m_source)
        return -1;
    std::vector<CameraDevice> found;
    const int count = m_source->enumerate(found);
    if (count < 0)
        return -1;
    for (std::size_t i = 0; i < found.size() && i < std::size_t(kMaxDevices); ++i) {
        // A device without a name keeps its place empty.
        if (!found[i].friendlyName.isEmpty())
            m_devices[i] = found[i];
    }
    // Counts what was found, not the slots filled: 7 cameras give 7 with 5 slots, and a nameless
    // one counts too. OnInitDialog keeps 0, which closes the dialog, apart from -1, which leaves
    // it open without a preview.
    return int(found.size());
}

void CCapturePictureDlg::OnInitDialog() {
    kbxlog::debug(u"Camera Capture Dialog:Initialize");
    m_bCaptured = false;
    m_bPreviewBuilt = false;
    m_bPreviewing = false;
    m_current = -1;
    m_strDeviceName.clear();
    m_source = makeCameraSource();
    m_nDeviceCount = enumerateDevices();
    if (m_nDeviceCount == 0) {
        KBX_LOG_ERR(u"[1001] Failed to Find Capture Device", u"", kLogNoCaptureDevice);
        editing::showMessageById(editing::kNoCaptureDevice, this, editing::kMbOk | editing::kMbIconWarning);
        endDialog(editing::kIdCancel);
        if (m_pSourceData)
            m_pSourceData->flag = 1;
        return;
    }
    const QString remembered = QString::fromStdU16String(
        editing::getProfileString(kProfileSection, kProfileKey, u"", kProfileReadChars));
    int slot = -1;
    // Matching goes by id and not by position, so a camera that has moved from slot 0 to slot 2 is
    // still found. An id that matches no slot leads to slot 0.
    for (int i = 0; i < kMaxDevices && !remembered.isEmpty(); ++i) {
        if (m_devices[std::size_t(i)] && m_devices[std::size_t(i)]->id == remembered) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        if (m_nDeviceCount < 1)
            return; // the devices could not be listed: no preview
        slot = 0;
    }
    chooseDevice(slot);
}

void CCapturePictureDlg::chooseDevice(int slot) {
    if (slot == m_current)
        return;
    kbxlog::debug(u"Camera Capture Dialog:Device:Initialize");
    // The slot is recorded before the start, so a listed camera that fails to start is still the
    // current one and is remembered.
    m_current = slot;
    stopPreview();
    kbxlog::debug(u"Camera Capture Dialog:Filter:Initialize");
    const CameraDevice* device = currentDevice();
    if (!device || !m_source)
        return;
    m_strDeviceName = device->friendlyName.left(qsizetype(kMaxDeviceName));
    kbxlog::debug(u"Camera Capture Dialog:Preview Graph:Initialize");
    kbxlog::debug(u"Camera Capture Dialog:Preview:Start");
    const bool started = m_source->start(*device, [this](const QImage& frame) {
        m_lastFrame = frame;
        m_preview->update();
    });
    // A failed start leaves both flags false, so stopPreview() will not call stop() for it.
    m_bPreviewBuilt = started;
    m_bPreviewing = started;
}

void CCapturePictureDlg::stopPreview() {
    if (!m_bPreviewing)
        return;
    kbxlog::debug(u"Camera Capture Dialog:Preview:Stop");
    if (m_source)
        m_source->stop();
    m_bPreviewing = false;
    m_bPreviewBuilt = false;
}

void CCapturePictureDlg::OnOK() {
    kbxlog::info(u"Camera Capture:OK:Click");
    kbxlog::debug(u"Camera Capture Dialog:Preview Image:Save");
    QImage picture;
    // The frame is stretched to 240 x 180 without keeping its proportions, just as the preview
    // shows it: 640 x 480 keeps its shape, while 1280 x 720 is squeezed in width.
    if (!m_lastFrame.isNull()) {
        picture =
            m_lastFrame.scaled(kPictureWidth, kPictureHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
    } else {
        // No frame yet: the empty preview area as it shows.
        picture = QImage(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
        picture.fill(palette().color(QPalette::Window));
    }
    if (m_pSourceData && !picture.isNull())
        m_pSourceData->image = std::move(picture);
    m_bCaptured = true;
    endDialog(editing::kIdOk);
}

void CCapturePictureDlg::OnCancel() {
    kbxlog::info(u"Camera Capture:Cancel:Click");
    endDialog(editing::kIdCancel);
}

void CCapturePictureDlg::cancelRequested() {
    OnCancel();
}
