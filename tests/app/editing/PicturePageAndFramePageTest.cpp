// The picture source page (each source's result, failures keeping the last good image, the default and
// several-picture forms) and the frame page (initial selection, apply, the hidden keep-aspect flag).

#include "EditingTestSupport.h"
#include "app/editing/CFrameDlg.h"
#include "app/editing/CTabFrameDlg.h"
#include "app/editing/CTabPictureDlg.h"
#include "app/editing/CameraSource.h"
#include "app/editing/EditingPages.h"
#include "app/editing/ProfileString.h"
#include "app/editing/property/CDefaultSettingDialog.h"
#include "app/editing/property/ModalRun.h"
#include "app/editing/property/PageFactories.h"
#include "app/editing/property/PropertyText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include <fstream>
#include <optional>

using namespace editingtest;
using namespace fieldmask;

namespace {

// Camera double whose answers a test scripts through plain fields. The factory builds one and
// hands it over as a unique_ptr, so a test sets the fields inside the factory and sees the results
// through the changes pointer. Its start() refuses, so no frame is ever delivered.
struct Cameras : CameraSource {
    std::vector<CameraDevice> devices;
    bool opens = true;
    std::vector<CameraSetting> offered;
    // Borrowed pointer to a log owned by the test, which therefore has to outlive the source; null
    // means changes are answered but not recorded.
    std::vector<std::pair<quint32, int>>* changes = nullptr;
    // The id changeSetting answers false for. The offered settings use ids 1 to 3, so the initial
    // 0 refuses none of them.
    quint32 refused = 0;
    int enumerate(std::vector<CameraDevice>& out) override {
        out = devices;
        return int(devices.size());
    }
    bool start(const CameraDevice&, FrameHandler) override { return false; }
    void stop() override {}
    bool settings(const CameraDevice&, std::vector<CameraSetting>& out) override {
        // The list is copied out even when opens is false; the return value alone says the camera
        // could not be opened.
        out = offered;
        return opens;
    }
    bool changeSetting(const CameraDevice&, quint32 id, int value) override {
        // The attempt is logged before the answer is worked out, so a refused change appears in
        // the log too. With refused = 3, sending {3, 2} is recorded and still returns false.
        if (changes)
            changes->emplace_back(id, value);
        return id != refused;
    }
};

QImage filled(QSize size, QColor colour) {
    // QImage leaves the pixels of a new image uninitialised, so fill() is needed before the image
    // is used. The tests tell the sources apart by size, not by colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct PicturePageFixture : EditingFixture {
    // Path the file dialog hands back; no value stands for a cancelled dialog.
    std::optional<QString> fileAnswer;
    int fileDialogs = 0;
    bool dialogOk = true; // what the capture, clip-art and camera dialogs answer

    void SetUp() override {
        EditingFixture::SetUp();
        ASSERT_NE(AppSettingManager::GetInstance(), nullptr);
        // The hook replaces the real file dialog, so no test blocks on one. It reads fileAnswer at
        // the moment of the call, which lets a test change the answer between two clicks, and it
        // counts calls even when the answer is a cancel.
        editing::setOpenFileHook([this](QWidget*, const editing::OpenFileRequest&, QString& chosen) {
            ++fileDialogs;
            if (!fileAnswer)
                return false;
            chosen = *fileAnswer;
            return true;
        });
        // Builds one source dialog answer. The inner lambda copies size and name, since it is
        // called long after SetUp has returned, but reaches dialogOk through this, so a row can
        // switch the answer after the dialogs are installed. On a refusal it leaves data
        // untouched.
        const auto answer = [this](QSize size, const char* name) {
            return [this, size, name](QWidget*, PictureSourceData& data) {
                if (!dialogOk)
                    return false;
                data.image = filled(size, Qt::red);
                if (name)
                    data.filePath = QString::fromLatin1(name);
                return true;
            };
        };
        // The order is capture, clip art, camera, matching radios 2, 4 and 5. The sizes 3x3, 4x4
        // and 5x5 show which of them delivered the picture, and the clip-art answer alone carries
        // a file name.
        CTabPictureDlg::setSourceDialogs(
            {answer({3, 3}, nullptr), answer({4, 4}, "cat.jpg"), answer({5, 5}, nullptr)});
        // The clipboard is shared by the whole process, so an image left there by an earlier test
        // would make the clipboard source succeed.
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        // The installed answers and the camera factory are kept outside the fixture and may
        // capture it or a test's locals, so they are dropped before the fixture goes away.
        CTabPictureDlg::setSourceDialogs({});
        setCameraSourceFactory({});
        EditingFixture::TearDown();
    }
};

// One click on a source radio of a fresh page and the state expected after it.
struct SourceRow {
    // Offset added to control id 43108, so 5 is control 43113. A successful row also expects it as
    // the sourceKind of the new data.
    int radio;        // 0 .. 5
    // Null and "" both leave fileAnswer without a value; "dir" is mapped to the folder dir.png.
    const char* file; // the file dialog's answer ("" cancels; "dir" a folder)
    bool clipboardImage;
    bool dialogOk;
    // Equals radio on success. On failure it is 1, the kind the page was opened with, because the
    // page puts the earlier choice back.
    int shownAfter;     // the radio shown afterwards
    std::uint32_t flag; // image changed
    // Left as {} when no image is expected. That is an invalid QSize of -1 by -1, which the test
    // turns into 0x0, the size a null QImage reports.
    QSize image;
    int message; // 0 none
    bool cameraSettings;
};

// The page starts on a picture of kind 1 (file link).
const SourceRow kSources[] = {
    {0, "photo.png", false, true, 0, 1, {7, 5}, 0, false},
    {1, "photo.png", false, true, 1, 1, {7, 5}, 0, false},
    {0, "", false, true, 1, 0, {}, 0, false},
    {0, "text.png", false, true, 1, 0, {}, 15402, false},
    {0, "dir", false, true, 1, 0, {}, 15402, false}, // not a regular file: never opened
    {2, nullptr, false, true, 2, 1, {3, 3}, 0, false},
    {2, nullptr, false, false, 1, 0, {}, 0, false},
    {3, nullptr, true, true, 3, 1, {6, 2}, 0, false},
    {3, nullptr, false, true, 1, 0, {}, 15400, false},
    {4, nullptr, false, true, 4, 1, {4, 4}, 0, false},
    {4, nullptr, false, false, 1, 0, {}, 0, false},
    {5, nullptr, false, true, 5, 1, {5, 5}, 0, true},
    {5, nullptr, false, false, 1, 0, {}, 0, false},
};

TEST_F(PicturePageFixture, EachSourceDeliversItsImageOrRestoresTheRadio) {
    writeImage(root.path() / "photo.png", {7, 5}, Qt::blue, "PNG");
    // The name has a picture extension but the content is text, so the 15402 message has to come
    // from decoding and not from the name. The temporary stream closes at the end of the
    // statement, so the file is complete before the loop reads it.
    std::ofstream(root.path() / "text.png") << "not an image";
    fs::create_directories(root.path() / "dir.png");
    // Rows are independent: property, page, clipboard and dialog answers are set anew in each
    // pass. Row 1 clicks the radio that is already checked, and the file dialog must still open
    // and replace the picture.
    for (std::size_t i = 0; i < std::size(kSources); ++i) {
        const SourceRow& r = kSources[i];
        // The log of message boxes grows across rows, and the count below expects exactly one or
        // none for the current row.
        boxes.clear();
        dialogOk = r.dialogOk;
        if (!r.file || !*r.file)
            fileAnswer.reset();
        else
            fileAnswer = QString::fromStdString(
                (root.path() / (std::string(r.file) == "dir" ? "dir.png" : r.file)).string());
        if (r.clipboardImage)
            QApplication::clipboard()->setImage(filled({6, 2}, Qt::green));
        else
            QApplication::clipboard()->clear();
        PictureProperty p;
        // Starting on kind 1 is what makes radio 1 the one to return to. Row 6, for example,
        // clicks radio 2 with dialogOk false and expects radio 1 checked, flag 0 and no image.
        p.imageSource = 1;
        CTabPictureDlg page(&p, nullptr);
        page.initializeOnce();
        control<QRadioButton>(page, 43108 + r.radio)->click();
        EXPECT_EQ(page.source, r.shownAfter) << "row " << i;
        // The stored source and the checked button are compared separately, because a failed click
        // has already moved the check mark and the page must move it back.
        EXPECT_TRUE(control<QRadioButton>(page, 43108 + r.shownAfter)->isChecked()) << "row " << i;
        EXPECT_EQ(page.sourceData().flag, r.flag) << "row " << i;
        EXPECT_EQ(page.sourceData().image.size(), r.image.isValid() ? r.image : QSize(0, 0)) << "row " << i;
        // sourceKind is compared only where an image arrived; after a failure just the flag and
        // the empty image are checked.
        if (r.flag) {
            EXPECT_EQ(page.sourceData().sourceKind, r.radio) << "row " << i;
        }
        // Count and id together rule out a second box beside the expected one. A cancelled dialog
        // must stay silent, while a bad file or an empty clipboard must speak up.
        EXPECT_EQ(boxes.size(), r.message ? 1u : 0u) << "row " << i;
        if (r.message) {
            EXPECT_TRUE(boxShown(r.message)) << "row " << i;
        }
        // The camera settings button follows the source finally shown, not the one clicked: row 11
        // ends on the camera and enables it, row 12 falls back to the file link and leaves it
        // disabled.
        EXPECT_EQ(control<QPushButton>(page, 43114)->isEnabled(), r.cameraSettings) << "row " << i;
    }
}

TEST_F(PicturePageFixture, AFailedSecondFileKeepsTheFirstImage) {
    writeImage(root.path() / "photo.png", {7, 5}, Qt::blue, "PNG");
    std::ofstream(root.path() / "broken.jpg") << "nope";
    PictureProperty p;
    CTabPictureDlg page(&p, nullptr);
    page.initializeOnce();
    fileAnswer = QString::fromStdString((root.path() / "photo.png").string());
    // Control 43109 is radio 1, so the first good image is taken as source 1. That makes 1 the
    // state the failing click on radio 0 has to return to.
    control<QRadioButton>(page, 43109)->click();
    fileAnswer = QString::fromStdString((root.path() / "broken.jpg").string());
    control<QRadioButton>(page, 43108)->click();
    // The fallback is the last successful choice with its path, image and changed flag intact, not
    // the state the page was opened with.
    EXPECT_EQ(page.source, 1);
    EXPECT_EQ(page.sourceData().filePath, QString::fromStdString((root.path() / "photo.png").string()));
    EXPECT_EQ(page.sourceData().image.size(), QSize(7, 5));
    EXPECT_EQ(page.sourceData().flag, 1u);
    page.SendMessage(CTabPage::kApplyRequest);
    // Apply must write the source that delivered the image; the failed click on radio 0 leaves no
    // trace in the property.
    EXPECT_EQ(p.imageSource, 1);
}

TEST_F(PicturePageFixture, TheDefaultPageOnlyRemembersTheSourceKind) {
    // A null property puts the page in its defaults form, where a source radio is a mere
    // preference: no dialog opens and no image is fetched.
    CTabPictureDlg page(nullptr, nullptr);
    page.initializeOnce();
    control<QRadioButton>(page, 43113)->click();
    EXPECT_EQ(fileDialogs, 0);
    // Choosing the camera still enables its settings button, although no picture was taken.
    EXPECT_TRUE(control<QPushButton>(page, 43114)->isEnabled());
    control<QRadioButton>(page, 43108)->click();
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_EQ(page.sourceData().flag, 0u);
    // 43110 is offset 2, so Apply is expected to store 2 in the user defaults. It also moves the
    // radio off 0, which makes the return to 43108 after the default request a visible change.
    control<QRadioButton>(page, 43110)->click();
    page.SendMessage(CTabPage::kApplyRequest);
    EXPECT_EQ(AppSettingManager::GetInstance()->userDefaults.picture->imageSource, 2);
    // The factory record: keep the aspect and fit, no border, fit clear, embedded.
    page.SendMessage(CTabPage::kDefaultRequest);
    EXPECT_TRUE(control<QRadioButton>(page, 43103)->isChecked());
    EXPECT_EQ(control<QComboBox>(page, 43105)->currentIndex(), 0);
    EXPECT_TRUE(control<QRadioButton>(page, 43108)->isChecked());
}

TEST_F(PicturePageFixture, SeveralPicturesShareNoSourceAndAMixedFitSteps) {
    PictureProperty p;
    p.imageSource = 4;
    p.borderStyle = 2;
    // A bit set in the mask marks a field the selected pictures have in common; a clear bit marks
    // a mixed one. Here only the scale mode is common, so source, border and fit have no single
    // value to show.
    CommonFieldMask mask{kScaleMode, 0};
    CTabPictureDlg page(&p, &mask);
    page.initializeOnce();
    // The range covers the six source radios, 43108 to 43113, and the camera settings button
    // 43114.
    for (int id = 43108; id <= 43114; ++id)
        EXPECT_FALSE(control<QWidget>(page, id)->isEnabled()) << "control " << id;
    // The property holds border style 2, but with the border bit clear the box shows no selection
    // instead of one picture's value.
    EXPECT_EQ(control<QComboBox>(page, 43105)->currentIndex(), -1);
    auto* fit = control<QCheckBox>(page, 43106);
    EXPECT_EQ(fit->checkState(), Qt::PartiallyChecked);
    // The mixed box steps to unchecked and then to checked. Qt's own three-state cycle would go
    // from unchecked back to partially checked, so the page must keep the mixed state from
    // returning once the user has chosen.
    fit->click();
    EXPECT_EQ(fit->checkState(), Qt::Unchecked);
    fit->click();
    EXPECT_EQ(fit->checkState(), Qt::Checked);
    // The page was loaded with source 4. Changing the property behind its back exposes a write: if
    // Apply stored the source, this 0 would be overwritten.
    p.imageSource = 0;
    page.SendMessage(CTabPage::kApplyRequest);
    // After Apply the mask tells which fields were given a value. The fit was clicked, so its bit
    // is now set, while border and picture stay clear and the property keeps border style 2.
    EXPECT_EQ(mask.low & (kTrackSize | kBorder | kSinglePicture), kTrackSize);
    EXPECT_EQ(p.trackImageSize, 1);
    EXPECT_EQ(p.borderStyle, 2);
    EXPECT_EQ(p.imageSource, 0);
}

TEST_F(PicturePageFixture, CameraSettingsChooseAndRememberAnAttachedCamera) {
    // Attached cameras are named cam0, cam1 and so on. With two attached, a remembered cam1 is
    // kept, while "gone" matches none and gives way to cam0.
    struct Row {
        int attached;
        const char16_t* remembered;
        const char16_t* chosen; // null: no camera, the message
    };
    // Only the first five cameras count: a remembered sixth is replaced by the first.
    const Row rows[] = {
        {0, u"", nullptr}, {2, u"cam1", u"cam1"}, {2, u"gone", u"cam0"}, {6, u"cam5", u"cam0"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        boxes.clear();
        std::vector<CameraDevice> devices;
        for (int d = 0; d < rows[i].attached; ++d)
            devices.push_back({QStringLiteral("cam%1").arg(d), QStringLiteral("Camera %1").arg(d)});
        // The device list is captured by value because the factory stays installed after this pass
        // of the loop has destroyed its local vector. The list is copied into each source made.
        setCameraSourceFactory([devices] {
            auto source = std::make_unique<Cameras>();
            source->devices = devices;
            return source;
        });
        // Seeds the remembered camera before the button is pressed, which also overwrites what the
        // previous row left in the profile.
        editing::writeProfileString(u"VaDOREDO", u"VideoDevice2", rows[i].remembered);
        PictureProperty p;
        // Opening on source 5 has the settings button enabled from the start; clicking a disabled
        // button would do nothing.
        p.imageSource = 5;
        CTabPictureDlg page(&p, nullptr);
        page.initializeOnce();
        QString title;
        // Queued only where the pages open (a pending act outlives the test); a dialog that opened where none
        // should would hang the test.
        if (rows[i].chosen)
            kbxtest::whenModal([&title](QWidget* modal) {
                title = modal->windowTitle();
                static_cast<QDialog*>(modal)->reject();
            });
        // The click does not return until the modal pages are closed, so the act that closes them
        // has to be queued beforehand.
        control<QPushButton>(page, 43114)->click();
        const std::u16string now = editing::getProfileString(u"VaDOREDO", u"VideoDevice2", u"", 1024);
        if (!rows[i].chosen) {
            EXPECT_TRUE(boxShown(15401)) << "row " << i;
            // Finding no camera must leave the remembered name alone. The empty title confirms
            // that no window was opened.
            EXPECT_EQ(now, rows[i].remembered) << "row " << i;
            EXPECT_TRUE(title.isEmpty()) << "row " << i;
        } else {
            EXPECT_TRUE(boxes.empty()) << "row " << i;
            // The pages were rejected, yet the chosen camera is stored: remembering depends on the
            // pages opening, not on how they are closed.
            EXPECT_EQ(now, rows[i].chosen) << "row " << i;
            // The last character of the name is the camera's index, so cam1 must give the title
            // "Camera 1". This works as long as the indexes have one digit.
            EXPECT_EQ(title,
                      QStringLiteral("Camera %1").arg(QString::fromStdU16String(rows[i].chosen).back()))
                << "row " << i << ": the chosen camera's pages";
        }
    }
}

// The camera's settings pages show its settings and send the changed ones on Apply and OK, never on Cancel;
// a refused value goes back to the device's. A camera that cannot be opened for them shows no pages and is
// not remembered.
TEST_F(PicturePageFixture, CameraSettingsPagesSendChangesOnlyOnApplyAndOk) {
    std::vector<std::pair<quint32, int>> changes;
    // Captured by reference and copied into a source when it is made, so flipping it later takes
    // effect with the next source the factory builds.
    bool opens = true;
    setCameraSourceFactory([&changes, &opens] {
        auto source = std::make_unique<Cameras>();
        source->devices = {{QStringLiteral("/dev/video7"), QStringLiteral("Desk camera")}};
        source->opens = opens;
        source->changes = &changes;
        // Id 3 is the power line choice; the device keeps reporting 1 for it while changes to the
        // other two settings are accepted.
        source->refused = 3;
        CameraSetting brightness{
            1, QStringLiteral("Brightness"), CameraSetting::Kind::Number, 0, 255, 1, 128, 100, false, {}};
        CameraSetting autoFocus{
            2, QStringLiteral("Focus, Auto"), CameraSetting::Kind::Switch, 0, 1, 1, 1, 1, false, {}};
        CameraSetting power{
            3, QStringLiteral("Power Line Frequency"), CameraSetting::Kind::Choice, 0, 2, 1, 1, 1, false, {}};
        power.choices = {
            {0, QStringLiteral("Disabled")}, {1, QStringLiteral("50 Hz")}, {2, QStringLiteral("60 Hz")}};
        source->offered = {brightness, autoFocus, power};
        return source;
    });
    PictureProperty p;
    p.imageSource = 5;
    CTabPictureDlg page(&p, nullptr);
    page.initializeOnce();

    struct Step {
        int button; // 12321 Apply, 1 OK, 2 Cancel
        std::vector<std::pair<quint32, int>> sent;
    };
    std::vector<Step> seen;
    // Apply and Cancel are both driven inside one opening of the pages. The editors are found by
    // object names made of "setting" and the setting's id, the buttons by their control ids.
    kbxtest::whenModal([&seen, &changes](QWidget* modal) {
        modal->findChild<QSlider*>(QStringLiteral("setting1"))->setValue(140);
        modal->findChild<QCheckBox*>(QStringLiteral("setting2"))->setChecked(false);
        auto* power = modal->findChild<QComboBox*>(QStringLiteral("setting3"));
        power->setCurrentIndex(2);
        modal->findChild<QAbstractButton*>(QStringLiteral("12321"))->click();
        // Stores a copy of the log, since it is cleared below to show that the later Cancel adds
        // nothing.
        seen.push_back({12321, changes});
        EXPECT_EQ(power->currentData().toInt(), 1) << "the refused choice shows the device's value again";
        changes.clear();
        modal->findChild<QSlider*>(QStringLiteral("setting1"))->setValue(150);
        modal->findChild<QAbstractButton*>(QStringLiteral("2"))->click();
    });
    control<QPushButton>(page, 43114)->click();
    // Must stop the test on failure: if the pages never opened, seen is empty and seen[0] would be
    // read out of range.
    ASSERT_EQ(seen.size(), 1u);
    // One entry per changed setting in the order offered: slider 140, unchecked box as 0, and the
    // choice by its value 2. The refused third change is listed because the double logs it before
    // refusing.
    EXPECT_EQ(seen[0].sent, (std::vector<std::pair<quint32, int>>{{1, 140}, {2, 0}, {3, 2}}));
    EXPECT_TRUE(changes.empty()) << "Cancel sends nothing";
    // The device path is remembered, not the readable title, and it stays remembered although the
    // pages were cancelled.
    EXPECT_EQ(editing::getProfileString(u"VaDOREDO", u"VideoDevice2", u"", 1024), u"/dev/video7");

    kbxtest::whenModal([](QWidget* modal) {
        modal->findChild<QSlider*>(QStringLiteral("setting1"))->setValue(90);
        modal->findChild<QAbstractButton*>(QStringLiteral("1"))->click();
    });
    control<QPushButton>(page, 43114)->click();
    // The log was empty after Cancel, so this holds just the OK. The untouched switch and choice
    // are not sent along.
    EXPECT_EQ(changes, (std::vector<std::pair<quint32, int>>{{1, 90}})) << "OK sends what changed";

    // Emptied so that a camera wrongly remembered after the failed opening would show up in the
    // last check.
    editing::writeProfileString(u"VaDOREDO", u"VideoDevice2", u"");
    opens = false;
    control<QPushButton>(page, 43114)->click(); // no pages: a dialog here would hang the test
    EXPECT_EQ(editing::getProfileString(u"VaDOREDO", u"VideoDevice2", u"", 1024), u"");
}

TEST_F(FrameFixture, TheFrameOfTheObjectIsSelectedAndApplied) {
    packages(4);
    struct Row {
        const char16_t* current;
        // The value ~0 selects a null mask pointer, meaning one object. The third row passes a
        // mask without the frame name's bit, so Frame13p, which sits at index 3, is not selected
        // and the page falls back to 0.
        std::uint32_t maskLow; // ~0: no mask
        int selected;
    };
    const Row rows[] = {
        {u"Frame12p.kxdc", ~0u, 2}, {u"Gone.kxdc", ~0u, 0}, {u"Frame13p.kxdc", kFrameKeepAspect, 0}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        DecoProperty p;
        p.frameName.assign(rows[i].current);
        p.keepAspect = 1;
        CommonFieldMask mask{rows[i].maskLow, 0};
        CTabFrameDlg page(&p, rows[i].maskLow == ~0u ? nullptr : &mask);
        page.initializeOnce();
        EXPECT_EQ(page.view()->grid().selection, rows[i].selected) << "row " << i;
        // isHidden() reports an explicit hide. isVisible() would be false for this control in any
        // case, because the page itself is never shown.
        EXPECT_TRUE(control<QCheckBox>(page, 43302)->isHidden()) << "row " << i;
        // Sets the choice directly in the grid, whose selection Apply reads; index 3 then has to
        // come back as the name Frame13p.kxdc.
        page.view()->grid().selection = 3;
        page.SendMessage(CTabPage::kApplyRequest);
        EXPECT_EQ(std::u16string(p.frameName.get()), u"Frame13p.kxdc") << "row " << i;
        // The keep-aspect box is out of the user's reach, so Apply must carry the object's own
        // value through unchanged.
        EXPECT_EQ(p.keepAspect, 1) << "row " << i;
    }
}

TEST_F(FrameFixture, WithoutFramesApplyKeepsTheNameAndDefaultsSelectTheFirst) {
    DecoProperty p;
    p.frameName.assign(u"Frame11p.kxdc");
    {
        CTabFrameDlg page(&p, nullptr);
        page.initializeOnce();
        // With no frame packages there is nothing to choose from, and Apply must not replace the
        // existing name with an empty one.
        page.SendMessage(CTabPage::kApplyRequest);
        EXPECT_EQ(std::u16string(p.frameName.get()), u"Frame11p.kxdc");
    }
    packages(3);
    CTabFrameDlg defaults(nullptr, nullptr);
    defaults.initializeOnce();
    // Moves the selection away from 0 first, so the default request has something to change.
    defaults.view()->grid().selection = 2;
    defaults.SendMessage(CTabPage::kDefaultRequest);
    EXPECT_EQ(defaults.view()->grid().selection, 0);
}

TEST_F(FrameFixture, TheRegisteredPagesJoinTheirDialogs) {
    RegisterEditingPages();
    const propertyui::PageFactories& made = propertyui::pageFactories();
    // The factories are called straight afterwards, and calling an empty std::function throws, so
    // a missing one ends the test here.
    ASSERT_TRUE(made.pictureSource && made.frame && made.pictureContents);
    std::unique_ptr<CTabPage> picture = made.pictureSource(nullptr, nullptr);
    EXPECT_EQ(picture->objectName(), QStringLiteral("1553"));
    // A page without a new image records no change of contents.
    bool recorded = false;
    // The recorder captures a local by reference and is installed globally, so it is taken out
    // again before the test ends. Its lambda both notes the call and returns true.
    setPictureContentsRecorder([&](LabelObject*, PictureSourceData&) { return recorded = true; });
    EXPECT_TRUE(made.pictureContents(*picture, nullptr));
    EXPECT_FALSE(recorded);
    // The cast is valid because this factory makes a CTabPictureDlg. Setting the flag by hand
    // stands for a newly fetched image. The contents function returns true with and without one,
    // so only the recorder shows the difference.
    static_cast<CTabPictureDlg&>(*picture).sourceData().flag = 1;
    EXPECT_TRUE(made.pictureContents(*picture, nullptr));
    EXPECT_TRUE(recorded);
    setPictureContentsRecorder({});

    // The default settings dialog shows each kind's pages, those of this library among them.
    CDefaultSettingDialog dialog;
    // Pages are added before the dialog runs, since the runner below counts tabs as soon as it is
    // called.
    AddDefaultSettingPages(dialog);
    // The runner takes the place of the modal loop: DoModal calls it, it clicks through the kinds
    // and cancels, and nothing waits for a user. Each pair is a radio's control id and the number
    // of tabs expected for it, so 45112 must show two.
    propertyui::setModalRunner([&](QDialog&) {
        const std::pair<int, int> kinds[] = {{45112, 2}, {45114, 1}, {45115, 1}, {45116, 2}, {45117, 1}};
        for (const auto& [radio, tabs] : kinds) {
            dialog.findChild<QAbstractButton*>(QString::number(radio))->click();
            EXPECT_EQ(dialog.tabControl()->count(), tabs) << "kind " << radio;
        }
        dialog.cancelButton()->click();
    });
    dialog.DoModal();
    // The runner captures this test's locals and the page factories are global, so both are
    // emptied for the tests that follow.
    propertyui::setModalRunner({});
    propertyui::setPageFactories({});
}

} // namespace
