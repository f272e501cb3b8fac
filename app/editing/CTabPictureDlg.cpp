/*
 * Edits a picture record's scaling, border, fit flag and image source, and fetches a new image
 * when the user clicks a source. The public values are the page's state: readControls and
 * writeControls move them between members and widgets, and OnApplyRequest writes them into the
 * record. A fetched image goes into m_sourceData instead, and delivered marks it as present. A
 * source that yields no image sets the radio buttons back, so the shown choice matches the last
 * good one.
 */
#include "CTabPictureDlg.h"

#include "CCameraSettingsDlg.h"
#include "CCapturePictureDlg.h"
#include "CClipArtDlg.h"
#include "CPictureDlg.h"
#include "CScreenCaptureDlg.h"
#include "CameraSource.h"
#include "EditingMessage.h"
#include "EditingText.h"
#include "ProfileString.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/editing/property/PageControls.h"
#include "app/editing/property/PropertyText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace fieldmask;

namespace {

constexpr int kFirstSource = 43108;
constexpr std::uint32_t kLogNoCaptureDevice = 0x1053;
constexpr char16_t kProfileSection[] = u"VaDOREDO";
constexpr char16_t kProfileKey[] = u"VideoDevice2";

const char16_t* const kSourceLogs[] = {u"Image Object Property:Setting:Source:Embedded File",
                                       u"Image Object Property:Setting:Source:File Link",
                                       u"Image Object Property:Setting:Source:Screen Capture",
                                       u"Image Object Property:Setting:Source:Clipboard",
                                       u"Image Object Property:Setting:Source:ClipArt",
                                       u"Image Object Property:Setting:Source:Capture from Camera"};

// One set of replacements serves all pages. An empty member means that the real dialog runs.
CTabPictureDlg::SourceDialogs& sourceDialogs() {
    static CTabPictureDlg::SourceDialogs dialogs;
    return dialogs;
}

// The three run functions share this signature so that OnSourceClicked can pick one by its index.
// An installed replacement takes precedence over the dialog.
bool runScreenCapture(QWidget* owner, PictureSourceData& data) {
    if (sourceDialogs().screen)
        return sourceDialogs().screen(owner, data);
    CScreenCaptureDlg dialog(&data);
    dialog.DoModal();
    return dialog.m_nCaptured != 0;
}

bool runClipArt(QWidget* owner, PictureSourceData& data) {
    if (sourceDialogs().clipArt)
        return sourceDialogs().clipArt(owner, data);
    CClipArtDlg dialog(&data, owner);
    dialog.DoModal();
    return dialog.m_bChosen;
}

bool runCamera(QWidget* owner, PictureSourceData& data) {
    if (sourceDialogs().camera)
        return sourceDialogs().camera(owner, data);
    CCapturePictureDlg dialog(owner);
    dialog.m_pSourceData = &data;
    dialog.DoModal();
    return dialog.m_bCaptured;
}

int message(int stringId, QWidget* owner) {
    return editing::showMessageById(stringId, owner, editing::kMbOk | editing::kMbIconWarning);
}

} // namespace

void CTabPictureDlg::setSourceDialogs(SourceDialogs dialogs) {
    sourceDialogs() = std::move(dialogs);
}

CTabPictureDlg::CTabPictureDlg(PictureProperty* property, CommonFieldMask* mask, QWidget* parent)
    : CTabPage(parent), property_(property), mask_(mask) {
    kbxlog::debug(u"Image Object Property:Setting:Construct");
    setObjectName(propertyui::idName(kTemplateId));
    const auto named = [](auto* w, int id) {
        w->setObjectName(propertyui::idName(id));
        return w;
    };
    auto* scaleGroup = named(new QGroupBox(propertyui::text(43100), this), 43100);
    scales_ = new QButtonGroup(this);
    auto* scaleColumn = new QVBoxLayout(scaleGroup);
    for (int i = 0; i < 3; ++i) {
        auto* radio = named(new QRadioButton(propertyui::text(43101 + i), scaleGroup), 43101 + i);
        // The button id is the scale mode itself, 0 to 2, so checkedId needs no conversion.
        scales_->addButton(radio, i);
        scaleColumn->addWidget(radio);
    }
    auto* borderGroup = named(new QGroupBox(propertyui::text(43104), this), 43104);
    borders_ = named(new QComboBox(borderGroup), 43105);
    (new QVBoxLayout(borderGroup))->addWidget(borders_);
    fitBox_ = named(new QCheckBox(propertyui::text(43106), this), 43106);
    auto* sourceGroup = named(new QGroupBox(propertyui::text(43107), this), 43107);
    sources_ = new QButtonGroup(this);
    auto* sourceGrid = new QGridLayout(sourceGroup);
    for (int i = 0; i < 6; ++i) {
        auto* radio =
            named(new QRadioButton(propertyui::text(kFirstSource + i), sourceGroup), kFirstSource + i);
        // These buttons use their control ids, from 43108 up, while source counts from 0;
        // readControls and writeControls convert between the two.
        sources_->addButton(radio, kFirstSource + i);
        // The buttons fill two columns of three. The camera, index 5, lands in row 2 of column 1,
        // directly above its settings button in row 3.
        sourceGrid->addWidget(radio, i % 3, i / 3);
    }
    cameraSettings_ =
        named(new QPushButton(propertyui::text(kCameraSettingsId), sourceGroup), kCameraSettingsId);
    sourceGrid->addWidget(cameraSettings_, 3, 1);
    auto* layout = new QGridLayout(this);
    layout->addWidget(scaleGroup, 0, 0);
    layout->addWidget(borderGroup, 0, 1);
    layout->addWidget(fitBox_, 1, 0, 1, 2);
    layout->addWidget(sourceGroup, 2, 0, 1, 2);
    layout->setRowStretch(3, 1);
    // The activated and clicked signals come from the user's actions and not from setCurrentIndex
    // or a changed check state, so writeControls can update the widgets without calling these
    // handlers again.
    connect(borders_, qOverload<int>(&QComboBox::activated), this, [this] { OnBorderSelected(); });
    connect(fitBox_, &QCheckBox::clicked, this, [this] { OnFitClicked(); });
    connect(sources_, &QButtonGroup::idClicked, this, [this](int id) { OnSourceClicked(id); });
    connect(cameraSettings_, &QPushButton::clicked, this, [this] { OnCameraSettingsClicked(); });
}

CTabPictureDlg::~CTabPictureDlg() {
    kbxlog::debug(u"Image Object Property:Setting:Destroy");
}

PictureProperty* CTabPictureDlg::target(bool factory, bool userDefault) const {
    return propertyui::pageRecord(property_, factory, userDefault, &ObjectDefaults::picture, u"Picture");
}

// The fit box is left out because OnFitClicked keeps its three-way state in fit. Without a checked
// button the ids are -1: button 43110 gives source 2, none gives -1.
void CTabPictureDlg::readControls() {
    scaleMode = scales_->checkedId();
    border = borders_->currentIndex();
    const int checked = sources_->checkedId();
    source = checked < 0 ? -1 : checked - kFirstSource;
}

void CTabPictureDlg::writeControls() {
    propertyui::checkRadio(scales_, scaleMode);
    borders_->setCurrentIndex(border);
    propertyui::setBoxState(fitBox_, fit);
    propertyui::checkRadio(sources_, source < 0 ? -1 : kFirstSource + source);
}

bool CTabPictureDlg::OnInitDialog() {
    kbxlog::debug(u"Image Object Property:Setting:Initialize");
    const PictureProperty* p = target(false, false);
    fitBox_->setTristate(true);
    // A null mask means one record with all fields known. Under a mask, a clear bit shows the
    // field as undecided: no scale or border selected, and the fit box mixed.
    const auto known = [this](std::uint32_t bit) { return !mask_ || (mask_->low & bit); };
    if (p) {
        source = p->imageSource;
        scaleMode = known(kScaleMode) ? p->scaleMode : -1;
        border = known(kBorder) ? p->borderStyle : -1;
        fit = known(kTrackSize) ? (p->trackImageSize ? 1 : 0) : 2;
    }
    // The items must exist before writeControls runs, because an index cannot be selected in an
    // empty box. Their order gives the border style, so the first item is style 0.
    for (int id : {15107, 15108, 15109})
        borders_->addItem(propertyui::text(id));
    cameraSettings_->setEnabled(source == 5);
    // Without the single-picture bit no source can be chosen. The ids 43107 to 43114 run over the
    // group box, its six buttons and the camera settings button. Source -1 leaves all buttons
    // unchecked and keeps OnApplyRequest from storing a source.
    if (mask_ && !(mask_->low & kSinglePicture)) {
        for (int id = 43107; id <= kCameraSettingsId; ++id)
            if (auto* w = findChild<QWidget*>(propertyui::idName(id)))
                w->setEnabled(false);
        source = -1;
    }
    writeControls();
    return true;
}

void CTabPictureDlg::OnBorderSelected() {
    kbxlog::info(u"Image Property:Settings:Image Frame:Click");
    readControls();
}

void CTabPictureDlg::OnFitClicked() {
    kbxlog::info(u"Image Property:Settings:Fit Picture Size to Frame:Click");
    // writeControls below rewrites all controls, so the current scale, border and source are read
    // first or they would fall back to old values.
    readControls();
    // Qt has already moved the box to its own next state when the click arrives. The page steps
    // from its own value instead and writes the result over Qt's.
    fit = propertyui::steppedState(fit);
    writeControls();
}

void CTabPictureDlg::restore(int previous) {
    source = previous;
    writeControls();
}

// Call this after the image is stored, since the flag tells the reader of sourceData that an image
// is there. The settings button is enabled for the camera, kind 5, alone.
void CTabPictureDlg::delivered(int kind) {
    m_sourceData.sourceKind = kind;
    m_sourceData.flag = 1;
    cameraSettings_->setEnabled(kind == 5);
}

// Serves both file sources, 0 and 1, which differ here just in the kind recorded. On failure or
// cancel m_sourceData is untouched.
bool CTabPictureDlg::fetchFile(int kind) {
    QString chosen;
    QImage image;
    // Only a regular file under the size cap is read; anything else counts as unreadable.
    if (CPictureDlg::askImageFile(this, chosen, image) <= 0)
        return false;
    m_sourceData.filePath = chosen;
    m_sourceData.image = std::move(image);
    delivered(kind);
    return true;
}

bool CTabPictureDlg::fetchClipboard() {
    const QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    QImage image = data && data->hasImage() ? clipboard->image() : QImage();
    // Covers a clipboard without an image as well as one whose image cannot be read. Both show the
    // message and keep the previous image.
    if (image.isNull()) {
        message(editing::kCannotProcessImage, this);
        return false;
    }
    m_sourceData.image = std::move(image);
    delivered(3);
    return true;
}

void CTabPictureDlg::OnSourceClicked(int controlId) {
    kbxlog::info(u"Image Property:Settings:Image Source:Click");
    // The clicked button is already checked, so the old source must be saved before readControls
    // overwrites it. If source is 0 and a click on 43112 opens the clip art dialog that is then
    // cancelled, source becomes 4 for the time of the dialog and goes back to 0, with button 43108
    // checked again.
    const int previous = source;
    readControls();
    const int i = controlId - kFirstSource;
    // The user default has no picture to change, so nothing is fetched. The source just read stays
    // in the page until OnApplyRequest stores it.
    if (!property_) {
        kbxlog::debug(u"Get User Default of Picture Property:Call");
        cameraSettings_->setEnabled(i == 5);
        return;
    }
    if (i < 0 || i > 5)
        return;
    kbxlog::debug(kSourceLogs[i]);
    bool ok = false;
    switch (i) {
    case 0:
    case 1:
        ok = fetchFile(i);
        break;
    case 2:
    case 4:
    case 5: {
        // The dialog works on a copy so that a cancelled run leaves the last good image in place.
        PictureSourceData trial = m_sourceData;
        const auto run = i == 2 ? runScreenCapture : i == 4 ? runClipArt : runCamera;
        // A dialog may report success without having filled in an image, so both are tested before
        // the good image is replaced.
        ok = run(this, trial) && !trial.image.isNull();
        if (ok) {
            // Of these three sources clip art alone hands over a file path.
            if (i == 4)
                m_sourceData.filePath = trial.filePath;
            m_sourceData.image = std::move(trial.image);
            delivered(i);
        }
        break;
    }
    case 3:
        ok = fetchClipboard();
        break;
    default:
        break;
    }
    // Covers cancelled dialogs, unreadable files and an unusable clipboard alike.
    if (!ok)
        restore(previous);
}

void CTabPictureDlg::OnCameraSettingsClicked() {
    kbxlog::info(u"Image Property:Settings:Camera Capture:Settings:Click");
    kbxlog::debug(u"Image Object Property:Setting:Device:Search");
    std::unique_ptr<CameraSource> camera = makeCameraSource();
    std::vector<CameraDevice> found;
    // No camera source at all counts as -1 and ends quietly below, while a working search that
    // finds nothing, 0, is logged and reported to the user.
    const int count = camera ? camera->enumerate(found) : -1;
    if (count == 0) {
        KBX_LOG_ERR(u"[1001] Failed to Find Capture Device", u"", kLogNoCaptureDevice);
        message(editing::kNoCaptureDevice, this);
        return;
    }
    if (count < 0)
        return;
    kbxlog::debug(u"Image Object Property:Setting:Filter:Initialize");
    if (found.size() > std::size_t(CCapturePictureDlg::kMaxDevices))
        found.resize(std::size_t(CCapturePictureDlg::kMaxDevices));
    kbxlog::debug(u"Image Object Property:Setting:Preview Graph:Initialize");
    const QString remembered =
        QString::fromStdU16String(editing::getProfileString(kProfileSection, kProfileKey, u"", 1024));
    // The first device is the fallback when none is remembered or the remembered one is not in the
    // list. This relies on a positive count coming with a filled list. The pointer goes into
    // found, which must not be resized after this.
    const CameraDevice* chosen = &found.front();
    for (const CameraDevice& d : found)
        if (!remembered.isEmpty() && d.id == remembered)
            chosen = &d;
    // A device that cannot be opened for its settings ends here, as a capture filter that cannot be built.
    std::vector<CameraSetting> settings;
    if (!camera->settings(*chosen, settings))
        return;
    kbxlog::debug(u"Image Object Property:Setting:Property Page:Initialize");
    CCameraSettingsDlg pages(*camera, *chosen, std::move(settings));
    pages.move(0, 0);
    pages.exec();
    // The device is remembered once the dialog closes, whatever its result, and is the one
    // preselected here next time.
    editing::writeProfileString(kProfileSection, kProfileKey, chosen->id.toStdU16String());
}

int CTabPictureDlg::OnDefaultRequest() {
    kbxlog::debug(u"Image Object Property:Setting:Default Setting");
    // A page on a real picture takes the user default, a page on the user default takes the
    // factory default. The values go to the controls only; the record changes in OnApplyRequest.
    const PictureProperty* d = target(property_ == nullptr, property_ != nullptr);
    if (!d)
        return 0;
    readControls();
    scaleMode = d->scaleMode;
    border = d->borderStyle;
    fit = d->trackImageSize ? 1 : 0;
    source = d->imageSource;
    if (mask_ && !(mask_->low & kSinglePicture) && source != 5)
        cameraSettings_->setEnabled(false);
    writeControls();
    return 0;
}

int CTabPictureDlg::OnApplyRequest() {
    readControls();
    PictureProperty* p = target(false, false);
    if (!p)
        return 0;
    // A decided value adds its bit, and no bit is removed. With an empty mask, scale mode 2,
    // border -1 and fit 2, only kScaleMode is set, so below only the scale mode is written and
    // each picture keeps its border and fit flag.
    if (mask_) {
        if (scaleMode != -1)
            mask_->low |= kScaleMode;
        if (border != -1)
            mask_->low |= kBorder;
        if (fit != 2)
            mask_->low |= kTrackSize;
    }
    const auto chosen = [this](std::uint32_t bit) { return !mask_ || (mask_->low & bit); };
    if (chosen(kScaleMode) && scaleMode >= 0)
        p->scaleMode = scaleMode;
    if (chosen(kBorder) && border >= 0)
        p->borderStyle = border;
    if (chosen(kTrackSize))
        p->trackImageSize = fit == 1 ? 1 : 0;
    // For several pictures the missing bit blocks this write even if OnDefaultRequest has put a
    // source into the page.
    if (chosen(kSinglePicture) && source >= 0)
        p->imageSource = source;
    return 0;
}
