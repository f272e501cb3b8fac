/*
 * Asks where a picture comes from and runs the sources that need a file or a dialog of their own
 * before it closes. OK reads the checked radio into m_nSourceIndex and branches on it; a branch
 * that fails or is abandoned closes the dialog as cancelled and returns. The others reach a shared
 * end that stores the source kind, sets m_nDone and closes with OK. One index serves as button id,
 * switch case and stored kind, so the radio order and the cases must stay in step.
 */
#include "CPictureDlg.h"

#include "CCapturePictureDlg.h"
#include "CClipArtDlg.h"
#include "EditingMessage.h"
#include "EditingSeams.h"
#include "EditingText.h"
#include "ImageFiles.h"

#include "Models/Common/KbxModelLog.h"
#include "platform/paths/KnownFolders.h"

#include <filesystem>

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr std::uint32_t kLogReadImageFailed = 0x3700;

QString id(int value) {
    return QString::number(value);
}

} // namespace

CPictureDlg::CPictureDlg(PictureSourceData* data, QWidget* parent) : EditingDialog(parent), m_pData(data) {
    auto* group = new QGroupBox(editing::text(IDC_SOURCE_GROUP), this);
    group->setObjectName(id(IDC_SOURCE_GROUP));
    auto* radios = new QVBoxLayout(group);
    sources_ = new QButtonGroup(this);
    // The text id, object name and button id all follow from index: 3 gives 40904, the clipboard
    // radio, and case 3 in OnOK.
    for (int index = 0; index < 6; ++index) {
        auto* radio = new QRadioButton(editing::text(IDC_EMBEDDED_FILE + index), group);
        radio->setObjectName(id(IDC_EMBEDDED_FILE + index));
        sources_->addButton(radio, index);
        radios->addWidget(radio);
    }
    const Buttons buttons = layOut(IDD, {group}, IDC_OK, IDC_CANCEL);
    connect(buttons.ok, &QPushButton::clicked, this, &CPictureDlg::OnOK);
    connect(buttons.cancel, &QPushButton::clicked, this, &CPictureDlg::OnCancel);
}

CPictureDlg::~CPictureDlg() {
    kbxlog::debug(u"Select Image Dialog:Destroy");
}

// Copies the choice one way per call. With no radio checked, checkedId gives -1, which ends in
// OnOK's default case; a stored kind outside 0 to 5 finds no button and checks nothing.
void CPictureDlg::updateData(bool fromControls) {
    if (fromControls) {
        m_nSourceIndex = sources_->checkedId();
        return;
    }
    if (QAbstractButton* radio = sources_->button(m_nSourceIndex))
        radio->setChecked(true);
}

void CPictureDlg::OnInitDialog() {
    kbxlog::debug(u"Select Image Dialog:Initialize");
    m_nDone = 0;
    m_nSourceIndex = m_pData ? m_pData->sourceKind : 0;
    updateData(false);
    if (QAbstractButton* radio = sources_->checkedButton())
        radio->setFocus();
}

void CPictureDlg::OnCancel() {
    kbxlog::info(u"Select Image:Cancel:Click");
    endDialog(editing::kIdCancel);
}

QString CPictureDlg::initialImageFolder() {
    const std::u16string roaming = platform::knownFolderWindowsPath(platform::KnownFolder::RoamingAppData);
    // The first two characters are taken as the drive, so a roaming path starting with D: gives
    // D:\Users\Public\Pictures\.
    std::u16string folder = roaming.substr(0, 2);
    folder += u"\\Users\\Public\\Pictures\\";
    std::filesystem::path start = platform::toNativePath(folder);
    // Linux has no shared pictures folder: the user's own pictures folder stands in for it.
    std::error_code ec;
    // With an error code passed in, is_directory answers false instead of throwing, so a folder
    // that cannot be examined also takes the fallback.
    if (!std::filesystem::is_directory(start, ec)) {
        start = platform::knownFolderPath(platform::KnownFolder::Pictures);
        platform::createFolders(start);
    }
    return QString::fromStdString(start.string());
}

int CPictureDlg::askImageFile(QWidget* owner, QString& path, QImage& image) {
    editing::OpenFileRequest request;
    // The filter is joined from every text id between the two constants, so these ids must stay
    // consecutive and in the order wanted in the filter list.
    for (int stringId = editing::kFilterAllImages; stringId <= editing::kFilterGif; ++stringId)
        request.filter += editing::loadText(stringId, owner);
    request.title = editing::loadText(editing::kImportImageTitle, owner);
    request.initialFolder = initialImageFolder();
    request.flags = editing::kOfnFileMustExist | editing::kOfnHideReadOnly;
    QString chosen;
    if (!editing::getOpenFileName(nullptr, request, chosen))
        return 0;
    std::u16string logText = u"File Path = ";
    logText += chosen.toStdU16String();
    kbxlog::debug(logText);
    QImage loaded;
    if (!editing::loadImageFile(chosen, loaded)) {
        KBX_LOG_ERR(u"[3001] Failed to Read Image File", logText, kLogReadImageFailed);
        editing::showMessageById(editing::kCannotOpenFile, owner, editing::kMbOk | editing::kMbIconWarning);
        return -1;
    }
    path = chosen;
    image = std::move(loaded);
    return 1;
}

bool CPictureDlg::selectImageFile() {
    QString chosen;
    QImage image;
    const int result = askImageFile(this, chosen, image);
    // A cancelled file choice and an unreadable file both close this dialog as cancelled; the
    // unreadable file alone also sets flag in the record.
    if (result <= 0) {
        if (result < 0 && m_pData)
            m_pData->flag = 1;
        endDialog(editing::kIdCancel);
        return false;
    }
    // The record takes the path and the image only together: a file that does not load changes neither.
    if (m_pData) {
        m_pData->filePath = chosen;
        m_pData->image = std::move(image);
    }
    return true;
}

void CPictureDlg::OnOK() {
    kbxlog::info(u"Select Image:OK:Click");
    updateData(true);
    switch (m_nSourceIndex) {
    // Embedded and linked files are loaded alike here; they differ in the kind stored at the end,
    // 0 or 1.
    case 0:
    case 1:
        kbxlog::debug(m_nSourceIndex == 0 ? u"Select Image Dialog:Source:Embedded File"
                                          : u"Select Image Dialog:Source:Link to File");
        // selectImageFile has already ended the dialog when it returns false, so nothing more may
        // be done here.
        if (!selectImageFile())
            return;
        break;
    case 2:
        kbxlog::debug(u"Select Image Dialog:Source:Screen Capture");
        break;
    case 3:
        kbxlog::debug(u"Select Image Dialog:Source:Clipboard");
        break;
    // The clip art dialog works on the same record, and its m_bChosen, not the result of DoModal,
    // decides whether to go on. Index 4 becomes 0 before the shared end, so this branch stores
    // kind 0.
    case 4: {
        kbxlog::debug(u"Select Image Dialog:Source:ClipArt");
        CClipArtDlg clipArt(m_pData);
        clipArt.DoModal();
        if (!clipArt.m_bChosen) {
            endDialog(editing::kIdCancel);
            return;
        }
        // The chosen clip art is embedded like an image file.
        m_nSourceIndex = 0;
        break;
    }
    case 5: {
        kbxlog::debug(u"Select Image Dialog:Source:Capture from Camera");
        CCapturePictureDlg camera; // which writes its own construction line
        // The record must be handed over before DoModal, since the camera dialog does not get it
        // through its constructor.
        camera.m_pSourceData = m_pData;
        camera.DoModal();
        if (!camera.m_bCaptured) {
            endDialog(editing::kIdCancel);
            return;
        }
        break;
    }
    default:
        return; // no radio chosen: nothing to do yet
    }
    // The kind is written last, so a source given up in its own dialog does not reach this
    // assignment.
    if (m_pData)
        m_pData->sourceKind = m_nSourceIndex;
    m_nDone = 1;
    endDialog(editing::kIdOk);
}

void CPictureDlg::cancelRequested() {
    OnCancel();
}
