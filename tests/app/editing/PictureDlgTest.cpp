// The select-image dialog by control id: the source choices as a table (files, clip art, camera, screen and
// clipboard), the file-open dialog's request, and the clip-art browser and camera capture dialogs it runs.

#include "EditingTestSupport.h"
#include "app/editing/CCapturePictureDlg.h"
#include "app/editing/CClipArtDlg.h"
#include "app/editing/CPictureDlg.h"
#include "app/editing/CTabPictureDlg.h"
#include "app/editing/CameraSource.h"
#include "app/editing/ObjectContents.h"
#include "app/editing/ProfileString.h"

#include "platform/module/Module.h"
#include "platform/paths/InstalledFolders.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <optional>

using namespace editingtest;

namespace {

// A camera source with scripted devices; started devices send one frame at once.
struct FakeCameras {
    int count = 0; // how many of the devices are listed; -1: the devices cannot be listed
    std::vector<CameraDevice> devices;
    QImage frame;
    std::vector<QString> started;
};

// Refers to the fixture's script instead of copying it. A test can change the devices between two
// dialogs without a new factory, and the list of started devices survives the source that wrote
// it.
class FakeCameraSource : public CameraSource {
public:
    explicit FakeCameraSource(FakeCameras& script) : script_(script) {}
    int enumerate(std::vector<CameraDevice>& out) override {
        // Tested before the cast below, which would turn -1 into a huge unsigned count.
        if (script_.count < 0)
            return -1;
        // The smaller number wins: a count of 1 with two devices lists the first, and a count of 1
        // with no devices lists none.
        const std::size_t listed = std::min(std::size_t(script_.count), script_.devices.size());
        out.assign(script_.devices.begin(), script_.devices.begin() + std::ptrdiff_t(listed));
        return int(out.size());
    }
    bool start(const CameraDevice& device, FrameHandler onFrame) override {
        script_.started.push_back(device.id);
        // The frame arrives inside start() itself, so a dialog has its picture before start()
        // returns and no test has to wait for one. With a null frame the device starts but
        // delivers nothing.
        if (!script_.frame.isNull())
            onFrame(script_.frame);
        return true;
    }
    void stop() override {}

private:
    FakeCameras& script_;
};

struct PictureFixture : EditingFixture {
    FakeCameras cameras;
    fs::path clipart;
    std::vector<editing::OpenFileRequest> requests;
    std::optional<QString> fileAnswer; // none: the file dialog is cancelled

    void SetUp() override {
        EditingFixture::SetUp();
        // The factory captures the fixture, so TearDown has to take it out before the fixture is
        // gone. Each call makes a new source over the same script.
        setCameraSourceFactory([this] { return std::make_unique<FakeCameraSource>(cameras); });
        editing::setOpenFileHook([this](QWidget*, const editing::OpenFileRequest& request, QString& chosen) {
            // Recorded before the answer is looked at, so a cancelled file dialog leaves its
            // request behind too.
            requests.push_back(request);
            if (!fileAnswer)
                return false;
            chosen = *fileAnswer;
            return true;
        });
        ASSERT_NE(AppSettingManager::GetInstance(), nullptr);
        // Only the fixture's own pictures: the clip art a first start delivered is taken away.
        clipart = settings() / "Clipart";
        fs::remove_all(clipart);
        fs::create_directories(clipart);
        // The manager may have read its list before the folder was emptied, so the list is read
        // again.
        reloadClipArt();
    }
    void TearDown() override {
        // The open-file hook captures the fixture as well; the base class clears that one.
        setCameraSourceFactory({});
        EditingFixture::TearDown();
    }
    void reloadClipArt() { AppSettingManager::GetInstance()->loadClipArtList(); }
    fs::path scratch(const char* name) const { return root.path() / name; }
};

// Each row runs a new dialog on a new record, picks one source and presses OK. The record starts
// with values that a failed or cancelled choice has to leave alone.
TEST_F(PictureFixture, SourceChoices) {
    writeImage(scratch("photo.png"), {7, 5}, Qt::blue, "PNG");
    std::ofstream(scratch("text.png")) << "not an image at all";
    writeImage(clipart / "cat.jpg", {12, 9}, Qt::green, "JPG");
    cameras.devices = {{QStringLiteral("cam0"), QStringLiteral("Camera")}};
    // Deliberately not 240 x 180: the camera row expects that size, so the picture cannot be the
    // raw frame.
    cameras.frame = QImage(64, 48, QImage::Format_RGB32);
    cameras.frame.fill(Qt::red);

    struct Row {
        int radio;
        const char* file; // answer of the file dialog, "" cancels it
        bool clipArtOk;   // clip art: OK (else Cancel) in its dialog
        int cameraCount;
        int wantResult;
        int wantKind; // -1: unchanged
        // Set to 1 in the rows where the source fails with a message, and 0 where the user cancels
        // or the choice succeeds.
        std::uint32_t wantFlag;
        QSize wantImage; // empty: no image
        int wantBox;     // string id of a message box, 0 none
        const char* why;
    };
    // The expected sizes tell the sources apart: 7 x 5 is photo.png, 12 x 9 is cat.jpg and 240 x
    // 180 is the camera. Screen capture and clipboard expect no image, since at OK only their kind
    // is stored.
    const Row rows[] = {
        {CPictureDlg::IDC_EMBEDDED_FILE,
         "photo.png",
         false,
         1,
         editing::kIdOk,
         0,
         0,
         {7, 5},
         0,
         "embedded file"},
        {CPictureDlg::IDC_LINKED_FILE, "photo.png", false, 1, editing::kIdOk, 1, 0, {7, 5}, 0, "linked file"},
        {CPictureDlg::IDC_EMBEDDED_FILE,
         "",
         false,
         1,
         editing::kIdCancel,
         -1,
         0,
         {},
         0,
         "file dialog cancelled"},
        {CPictureDlg::IDC_EMBEDDED_FILE,
         "text.png",
         false,
         1,
         editing::kIdCancel,
         -1,
         1,
         {},
         editing::kCannotOpenFile,
         "unreadable image: warning, keep-object flag, cancel"},
        {CPictureDlg::IDC_EMBEDDED_FILE,
         "missing.png",
         false,
         1,
         editing::kIdCancel,
         -1,
         1,
         {},
         editing::kCannotOpenFile,
         "a file that is gone"},
        {CPictureDlg::IDC_SCREEN_CAPTURE,
         "",
         false,
         1,
         editing::kIdOk,
         2,
         0,
         {},
         0,
         "screen capture is recorded"},
        {CPictureDlg::IDC_CLIPBOARD, "", false, 1, editing::kIdOk, 3, 0, {}, 0, "clipboard is recorded"},
        {CPictureDlg::IDC_CLIP_ART,
         "",
         true,
         1,
         editing::kIdOk,
         0,
         0,
         {12, 9},
         0,
         "clip art comes back as kind 0"},
        {CPictureDlg::IDC_CLIP_ART, "", false, 1, editing::kIdCancel, -1, 0, {}, 0, "no clip art chosen"},
        {CPictureDlg::IDC_CAMERA,
         "",
         false,
         1,
         editing::kIdOk,
         5,
         0,
         {240, 180},
         0,
         "camera picture 240 x 180"},
        {CPictureDlg::IDC_CAMERA,
         "",
         false,
         0,
         editing::kIdCancel,
         -1,
         1,
         {},
         editing::kNoCaptureDevice,
         "no camera: message, keep-object flag, cancel"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        boxes.clear();
        requests.clear();
        reloadClipArt();
        cameras.count = r.cameraCount;
        // Without this, a row that cancels the file dialog would inherit the file of the row
        // before. An empty name leaves the answer unset, which the hook reports as a cancel.
        fileAnswer.reset();
        if (*r.file)
            fileAnswer = QString::fromStdString(scratch(r.file).string());
        PictureSourceData data;
        // Kind 3 is the clipboard, so its radio must come up checked, and 3 is also what an
        // unchanged record still holds. The clipboard row wants 3 as well; there the result shows
        // that the choice was taken.
        data.sourceKind = 3;
        data.filePath = QStringLiteral("before.png");
        CPictureDlg dialog(&data);
        dialog.show();
        EXPECT_TRUE(control<QRadioButton>(dialog, CPictureDlg::IDC_CLIPBOARD)->isChecked())
            << "row " << i << ": the record's kind selects its radio";
        control<QRadioButton>(dialog, r.radio)->click();
        // The click has to be arranged before OK is pressed, because OK runs the inner dialog and
        // does not return until that one closes.
        if (r.radio == CPictureDlg::IDC_CLIP_ART)
            clickWhenModal(r.clipArtOk ? CClipArtDlg::IDC_OK : CClipArtDlg::IDC_CANCEL);
        // With no camera listed the inner dialog ends by itself after its message, so no click is
        // arranged for it.
        if (r.radio == CPictureDlg::IDC_CAMERA && r.cameraCount > 0)
            clickWhenModal(CCapturePictureDlg::IDC_OK);
        control<QPushButton>(dialog, CPictureDlg::IDC_OK)->click();
        EXPECT_EQ(dialog.result(), r.wantResult) << "row " << i << ": " << r.why;
        EXPECT_EQ(data.sourceKind, r.wantKind < 0 ? 3 : r.wantKind) << "row " << i << ": " << r.why;
        EXPECT_EQ(data.flag, r.wantFlag) << "row " << i << ": " << r.why;
        // A null QImage reports 0 x 0, but the table's {} is QSize(), which is -1 x -1, so a null
        // image is mapped to QSize() before comparing.
        EXPECT_EQ(data.image.isNull() ? QSize() : data.image.size(), r.wantImage)
            << "row " << i << ": " << r.why;
        EXPECT_EQ(boxes.size(), r.wantBox ? 1u : 0u) << "row " << i << ": " << r.why;
        // The size check above does not stop the test, so the emptiness test guards boxes[0].
        if (r.wantBox && !boxes.empty()) {
            EXPECT_TRUE(boxShown(r.wantBox)) << "row " << i;
            // The mask keeps the icon bits only, so the set of buttons does not affect the
            // comparison.
            EXPECT_EQ(boxes[0].type & 0xF0, editing::kMbIconWarning) << "row " << i;
        }
        EXPECT_EQ(dialog.m_nDone, r.wantResult == editing::kIdOk ? 1 : 0) << "row " << i;
        if (r.radio == CPictureDlg::IDC_CLIP_ART && r.clipArtOk) {
            // A clip art is stored by name without its folder, while the dialog's own list holds
            // full paths.
            EXPECT_EQ(data.filePath, QStringLiteral("cat.jpg"))
                << "row " << i << ": the clip art's bare name";
        }
    }
}

TEST_F(PictureFixture, FileDialogStartsInThePublicPicturesOfTheAppDataDrive) {
    const std::u16string roaming = platform::knownFolderWindowsPath(platform::KnownFolder::RoamingAppData);
    // The first two characters are the drive and its colon: a roaming folder on C: gives
    // C:\Users\Public\Pictures\.
    std::u16string shared = roaming.substr(0, 2);
    shared += u"\\Users\\Public\\Pictures\\";
    const std::filesystem::path publicPictures = platform::toNativePath(shared);
    const std::filesystem::path ownPictures = platform::knownFolderPath(platform::KnownFolder::Pictures);
    // Without the shared folder (as on Linux) the user's pictures folder, made when missing; with it, it.
    std::filesystem::remove_all(publicPictures);
    // With both folders gone, the first case also shows that the dialog creates the user's own
    // folder. That folder then still exists in the second case, where the public one must win over
    // it.
    std::filesystem::remove_all(ownPictures);
    const std::filesystem::path expected[] = {ownPictures, publicPictures};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        if (i == 1)
            std::filesystem::create_directories(publicPictures);
        requests.clear();
        // No answer means a cancelled file dialog, which is enough because the request is recorded
        // anyway. No radio is clicked either: the default record already leads to the file dialog.
        fileAnswer.reset();
        PictureSourceData data;
        CPictureDlg dialog(&data);
        dialog.show();
        control<QPushButton>(dialog, CPictureDlg::IDC_OK)->click();
        ASSERT_EQ(requests.size(), 1u) << "case " << i;
        EXPECT_EQ(std::filesystem::path(requests[0].initialFolder.toStdString()).lexically_normal(),
                  expected[i].lexically_normal())
            << "case " << i;
        EXPECT_TRUE(std::filesystem::is_directory(expected[i])) << "case " << i;
        EXPECT_EQ(requests[0].flags, 0x1004u);
        EXPECT_EQ(requests[0].title, editing::text(editing::kImportImageTitle));
        // Qt separates filters with two semicolons, so six pieces mean six filters.
        EXPECT_EQ(editing::qtFileFilter(requests[0].filter).split(QStringLiteral(";;")).size(), 6);
        EXPECT_TRUE(editing::qtFileFilter(requests[0].filter)
                        .contains(QStringLiteral("(*.bmp *.jpg *.gif *.tiff *.png)")));
    }
}

TEST_F(PictureFixture, ClipArtBrowsing) {
    // 22 readable clip arts (five rows), one broken one, and names the list leaves out.
    for (int i = 0; i < 22; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "c%02d.jpg", i);
        // Each picture has its own width, 8 + i, so the size of the chosen image reveals which
        // file was loaded.
        writeImage(clipart / name, {8 + i, 6}, QColor(i * 10, 0, 0), "JPG");
    }
    std::ofstream(clipart / "broken.jpeg") << "no jpeg";
    writeImage(clipart / "other.png", {4, 4}, Qt::black, "PNG");
    reloadClipArt();

    PictureSourceData data;
    CClipArtDlg dialog(&data);
    dialog.resize(600, 500);
    dialog.show();
    // Of 24 files, the broken one and the PNG drop out. The PNG is a good image, so its extension
    // is what excludes it.
    EXPECT_EQ(dialog.m_fileList.size(), 22) << "the broken file is left out";
    auto* view = control<CMyClipartView>(dialog, CClipArtDlg::IDC_VIEW);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->verticalScrollBar()->isEnabled()) << "five rows need the scroll bar";
    // 22 items at five to a row make five rows; four are in view, which leaves one row of
    // scrolling.
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 1);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->grid().selection, 21);
    EXPECT_EQ(view->verticalScrollBar()->value(), 1) << "the fifth row is reached";
    // A click below the last thumbnail keeps the selection; one on a thumbnail takes it.
    const QSize client = view->viewport()->size();
    // The same five by four division as the view's grid. The clicks below add 2 pixels to land
    // just inside a cell.
    const QSize cell(client.width() / 5, client.height() / 4);
    // Visible row 3 is list row 4 after scrolling by one, so column 3 means item 4 * 5 + 3 = 23,
    // past the last index, 21.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(cell.width() * 3 + 2, cell.height() * 3 + 2));
    EXPECT_EQ(view->grid().selection, 21);
    // Same row, column 1: 4 * 5 + 1 = 21, the last item.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(cell.width() + 2, cell.height() * 3 + 2));
    EXPECT_EQ(view->grid().selection, 21) << "row 4 of the list, second column: item 21";
    // Visible row 0 is list row 1, so the first column is item 1 * 5 + 0 = 5.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(view->grid().selection, 5) << "first visible row is row 1";
    control<QPushButton>(dialog, CClipArtDlg::IDC_OK)->click();
    EXPECT_TRUE(dialog.m_bChosen);
    EXPECT_EQ(data.filePath, QStringLiteral("c05.jpg"));
    // Item 5 is c05.jpg, written 8 + 5 = 13 pixels wide.
    EXPECT_EQ(data.image.size(), QSize(13, 6));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PictureFixture, ClipArtWithAnEmptyFolderOrCancelChoosesNothing) {
    reloadClipArt();
    PictureSourceData data;
    {
        CClipArtDlg dialog(&data);
        dialog.show();
        EXPECT_FALSE(
            control<CMyClipartView>(dialog, CClipArtDlg::IDC_VIEW)->verticalScrollBar()->isEnabled());
        control<QPushButton>(dialog, CClipArtDlg::IDC_OK)->click();
        EXPECT_FALSE(dialog.m_bChosen);
        // OK on an empty list still ends with the OK result, so the result alone does not tell
        // whether a picture was chosen; m_bChosen does.
        EXPECT_EQ(dialog.result(), editing::kIdOk);
    }
    writeImage(clipart / "a.jpg", {4, 4}, Qt::black, "JPG");
    reloadClipArt();
    CClipArtDlg dialog(&data);
    dialog.show();
    control<QPushButton>(dialog, CClipArtDlg::IDC_CANCEL)->click();
    EXPECT_FALSE(dialog.m_bChosen);
    // The record served both dialogs, so this shows that neither of them put an image into it.
    EXPECT_TRUE(data.image.isNull());
}

TEST_F(PictureFixture, AClipArtThatNoLongerLoadsOnOkChangesNothing) {
    writeImage(clipart / "a.jpg", {4, 4}, Qt::black, "JPG");
    reloadClipArt();
    PictureSourceData data;
    // The record starts with a path and an image, so that a half-done change to either would show.
    data.filePath = QStringLiteral("old.jpg");
    data.image = QImage(2, 2, QImage::Format_RGB32);
    data.image.fill(Qt::red);
    // QImage shares its pixels until one side is modified, so this copy keeps the old picture even
    // if the record's image is changed.
    const QImage before = data.image;
    CClipArtDlg dialog(&data);
    dialog.show();
    ASSERT_EQ(dialog.m_fileList.size(), 1);
    // The file is damaged after the dialog has listed it, so it passed the check on opening and
    // fails only when OK loads it again.
    std::ofstream(clipart / "a.jpg", std::ios::trunc) << "damaged since";
    control<QPushButton>(dialog, CClipArtDlg::IDC_OK)->click();
    EXPECT_FALSE(dialog.m_bChosen);
    EXPECT_TRUE(boxShown(editing::kCannotOpenFile));
    EXPECT_EQ(data.filePath, QStringLiteral("old.jpg"));
    EXPECT_EQ(data.image, before);
}

TEST_F(PictureFixture, ClipArtNamesMustBeBareFilesOfTheFolder) {
    writeImage(scratch("outside.jpg"), {4, 4}, Qt::black, "JPG");
    // A folder named like a picture: its name alone would pass, so the dialog has to look at what
    // the entry is.
    fs::create_directories(clipart / "folder.jpg");
    reloadClipArt();
    // Added after the load, so it is the dialog that has to drop the entry.
    AppSettingManager::GetInstance()->clipArtList.emplace_back(u"..\\outside.jpg");
    PictureSourceData data;
    CClipArtDlg dialog(&data);
    dialog.show();
    for (const QString& path : dialog.m_fileList)
        EXPECT_FALSE(path.endsWith(QStringLiteral("outside.jpg"))) << path.toStdString();
    EXPECT_FALSE(dialog.m_fileList.contains(QString::fromStdString((clipart / "folder.jpg").string())));
}

TEST_F(PictureFixture, CameraNoneFound) {
    cameras.count = 0;
    PictureSourceData data;
    CCapturePictureDlg dialog;
    dialog.m_pSourceData = &data;
    // No click is arranged, so DoModal has to return by itself; if the dialog stayed open, the
    // test would hang here.
    EXPECT_EQ(dialog.DoModal(), editing::kIdCancel);
    EXPECT_FALSE(dialog.m_bCaptured);
    EXPECT_EQ(data.flag, 1u);
    EXPECT_TRUE(boxShown(editing::kNoCaptureDevice));
    EXPECT_TRUE(cameras.started.empty());
}

// Whichever dialog opens it, the camera dialog's construction and destruction are written once each, inside
// the select-image dialog's.
TEST_F(PictureFixture, TheCameraDialogIsLoggedOnceByEitherOpener) {
    cameras.count = 0; // the camera dialog ends at once
    std::vector<std::string> lines;
    PictureSourceData data;
    // Kind 5 is the camera, so its radio is already selected and pressing OK in the select-image
    // dialog opens the camera dialog.
    data.sourceKind = 5;
    if (!dialogLifeLines(
            [&] {
                clickWhenModal(CPictureDlg::IDC_OK);
                // False because the camera dialog ends without a picture, which cancels the
                // select-image dialog around it.
                EXPECT_FALSE(GetPictureImage(data));
            },
            lines))
        GTEST_SKIP() << "no test root: the log is the user's own";
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Select Image Dialog:Construct", "Camera Capture Dialog:Construct",
                                        "Camera Capture Dialog:Destroy", "Select Image Dialog:Destroy"}));
    PictureProperty picture;
    picture.imageSource = 1;
    CTabPictureDlg page(&picture, nullptr);
    page.initializeOnce();
    // On the page, a click on the radio opens the camera dialog directly, without the select-image
    // dialog, so its own two lines are all that is expected.
    ASSERT_TRUE(dialogLifeLines([&] { control<QRadioButton>(page, 43113)->click(); }, lines));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Camera Capture Dialog:Construct", "Camera Capture Dialog:Destroy"}))
        << "from the picture page";
}

// Built on the plain editing fixture, which sets no camera factory, so the dialog uses its real
// source and not the scripted one.
TEST_F(EditingFixture, CameraThroughQtMultimediaWithoutDevicesSaysNoneFound) {
    // The dialogs' own camera is the camera module's, found beside the suite's libraries.
    const platform::Module module = platform::Module::load(
        platform::suiteLibraryFolder() / platform::moduleFileName("KbxCamera"), nullptr, true);
    // Checked first, so that a module that fails to load is not mistaken for a machine without a
    // camera.
    ASSERT_TRUE(module.isLoaded());
    ASSERT_NE(module.symbol("KbxCameraCreateSource"), nullptr);
    // With a real camera the dialog would stay open, and nothing here is arranged to close it.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    PictureSourceData data;
    CCapturePictureDlg dialog;
    dialog.m_pSourceData = &data;
    EXPECT_EQ(dialog.DoModal(), editing::kIdCancel);
    EXPECT_EQ(dialog.m_nDeviceCount, 0);
    EXPECT_EQ(data.flag, 1u);
    EXPECT_TRUE(boxShown(editing::kNoCaptureDevice));
}

TEST_F(PictureFixture, CameraOpensTheRememberedDeviceAndRemembersIt) {
    cameras.devices = {{QStringLiteral("cam0"), QStringLiteral("First")},
                       {QStringLiteral("cam1"), QStringLiteral("Second")}};
    cameras.count = 2;
    cameras.frame = QImage(640, 480, QImage::Format_RGB32);
    cameras.frame.fill(Qt::yellow);
    // The device is remembered by its id, not its displayed name. The second of the two is stored,
    // so simply starting the first would fail the test.
    ASSERT_TRUE(editing::writeProfileString(u"VaDOREDO", u"VideoDevice2", u"cam1"));
    {
        PictureSourceData data;
        CCapturePictureDlg dialog;
        dialog.m_pSourceData = &data;
        clickWhenModal(CCapturePictureDlg::IDC_OK);
        EXPECT_EQ(dialog.DoModal(), editing::kIdOk);
        EXPECT_EQ(cameras.started, std::vector<QString>{QStringLiteral("cam1")});
        EXPECT_EQ(dialog.m_strDeviceName, QStringLiteral("Second"));
        EXPECT_TRUE(dialog.m_bCaptured);
        // 640 x 480 comes out as 240 x 180, the same size that the 64 x 48 frame of the source
        // table gives.
        ASSERT_EQ(data.image.size(), QSize(240, 180)) << "whatever the camera's resolution";
        EXPECT_EQ(data.image.depth(), 32);
        EXPECT_EQ(data.image.pixelColor(120, 90), QColor(Qt::yellow)) << "the last video frame";
    }
    // Unplugged: the first camera is used and becomes the remembered one.
    cameras.devices.erase(cameras.devices.begin() + 1);
    cameras.count = 1;
    // The record of started devices belongs to the fixture and would otherwise still hold cam1
    // from the first dialog.
    cameras.started.clear();
    {
        // This dialog gets no source record; it is only cancelled, and what counts is the device
        // it starts.
        CCapturePictureDlg dialog;
        clickWhenModal(CCapturePictureDlg::IDC_CANCEL);
        EXPECT_EQ(dialog.DoModal(), editing::kIdCancel);
        EXPECT_EQ(cameras.started, std::vector<QString>{QStringLiteral("cam0")});
        EXPECT_FALSE(dialog.m_bCaptured);
    }
    // The stored id changed from cam1 to cam0 although the dialog was cancelled: remembering the
    // device does not depend on OK.
    EXPECT_EQ(editing::getProfileString(u"VaDOREDO", u"VideoDevice2", u"", 1023), u"cam0");
}

TEST_F(PictureFixture, CameraConsidersFiveDevicesAtMost) {
    for (int i = 0; i < 7; ++i)
        cameras.devices.push_back({QStringLiteral("cam%1").arg(i), QStringLiteral("Camera %1").arg(i)});
    cameras.count = 7;
    // The remembered cam6 is the seventh device, outside the five considered (cam0 to cam4), so
    // the dialog falls back to the first as if it were unplugged.
    ASSERT_TRUE(editing::writeProfileString(u"VaDOREDO", u"VideoDevice2", u"cam6"));
    CCapturePictureDlg dialog;
    clickWhenModal(CCapturePictureDlg::IDC_CANCEL);
    dialog.DoModal();
    EXPECT_EQ(cameras.started, std::vector<QString>{QStringLiteral("cam0")})
        << "the sixth and seventh are not seen";
}

} // namespace
