// The NV Image page on the real road: the page and its sheets, the utility's core, the SDK client library,
// the SDK service and the printer emulator, which keeps the NV graphics and prints them.

#include "UtilityOnService.h"

#include "utility/printer/DevInterface.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/NVImageControlDlg.h"
#include "utility/printer/NVImageConversion.h"
#include "utility/printer/NVImageEditSheet.h"
#include "utility/printer/NVImageRegistrySheet.h"
#include "utility/printer/UtlResources.h"

#include "utility/controls/CMyDibSection2.h"

#include "platform/paths/KnownFolders.h"
#include "utility/controls/CMyListEditCtrl.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/System/SysInfo.h"

#include "platform/codepage/CodePage.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using kbxfixture::Bitmap;

// Gives the utility's UTF-16 texts as UTF-8, so that the expectations can compare them with plain
// literals and print them readably when they fail.
std::string narrow(const std::u16string& s) {
    return platform::utf16ToUtf8(s);
}

// A picture with a frame and a diagonal, so that a shifted or mirrored copy does not match.
fs::path makePicture(const fs::path& folder, const char* name, int w, int h) {
    // The pixels of a new QImage are undefined, so the white ground has to be filled in before the
    // pattern is drawn.
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The term x * h - y * w is zero on the line between the top left and bottom right corners.
    // For a 300 x 120 picture the limit is 600, so in row 60 the columns 146 to 154 turn black.
    // Frame and diagonal win over the grey squares, which are four pixels wide and give the
    // conversion to black and white something to decide.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 3 || y < 3 || x >= w - 3 || y >= h - 3 || std::abs(x * h - y * w) < 2 * std::max(w, h))
                picture.setPixelColor(x, y, Qt::black);
            else if ((x / 4 + y / 4) % 2)
                picture.setPixelColor(x, y, QColor(90, 90, 90));
    // QImage takes the file format from the suffix, so "small.bmp" is written as a bitmap and the
    // others as PNG.
    const fs::path path = folder / name;
    // A function that returns a value cannot use ASSERT, so a failed save is only noted here and
    // the caller goes on with the path.
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string())));
    return path;
}

// The 1-bit form of an item as the utility registers it, in the emulator's terms.
Bitmap registeredForm(const NVImageItem& item, const NvConversionContext& context) {
    // The steps follow one image object: load the item's grey working file, convert it in place
    // with the item's settings, then ask for the packed size before fetching the data.
    CMyDibSection2 image;
    EXPECT_EQ(image.Load_FileImage(
                  QString::fromStdString(platform::nativePathOfText(item.GrayFilePath).string()), -1),
              0);
    EXPECT_EQ(Conv_NVImagePrint(&image, item, context), 0);
    // The three sizes come from the converted image, not from the item, because fitting and the
    // height limit can change them.
    int size = 0, w = 0, h = 0;
    EXPECT_EQ(CNVImageRegistrySheet::Get_ImgDataInfo(image, size, w, h), 0);
    // The buffer has to be as large as the size just reported, since Get_ImgData writes into it
    // through a bare pointer.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    EXPECT_EQ(CNVImageRegistrySheet::Get_ImgData(image, data.data(), size, w, h), 0);
    // A row is rounded up to whole bytes: 60 dots take (60 + 7) / 8 = 8 bytes, the last four bits
    // being padding.
    return Bitmap::fromPacked(w, h, (w + 7) / 8, data.data());
}

// Whether the page's picture holds the logo at its left edge somewhere down the page.
bool pageShows(const QImage& page, const Bitmap& logo) {
    // Tries the logo at each height where it still fits whole. A logo taller than the page never
    // enters the loop and counts as not shown.
    for (int y0 = 0; y0 + logo.height <= page.height(); ++y0) {
        // A logo wider than the page cannot match, and starting with false also keeps the pixel
        // reads below inside the page.
        bool same = logo.width <= page.width();
        for (int y = 0; y < logo.height && same; ++y)
            for (int x = 0; x < logo.width && same; ++x)
                same = (qGray(page.pixel(x, y0 + y)) < 128) == logo.black(x, y);
        // The flag also stops both inner loops at the first differing dot, so reaching this point
        // with true means that the whole logo agreed.
        if (same)
            return true;
    }
    // No height matched. The logo is looked for only at column 0, so one printed further to the
    // right ends here too.
    return false;
}

// Finds the PNG whose file name sorts last, which is the newest page as long as the names sort in
// printing order. An empty path has an empty file name, so the first PNG found replaces it.
fs::path latestLabel(const fs::path& folder) {
    fs::path latest;
    std::error_code ec;
    // With the error code a folder that cannot be opened gives no entries in place of an
    // exception; the empty path returned then loads as a null picture, which the caller checks.
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".png" && e.path().filename() > latest.filename())
            latest = e.path();
    return latest;
}

// Joins a real page to the emulated printer for each test. Message boxes and the file dialog are
// replaced by functions of the fixture: texts go to shown_, answers come from yes_ and ok_, and
// the chosen file comes from next_. Tests can therefore call the button handlers directly and
// check their results, the lists, the files and the emulator's memory.
class NvImageOnService : public ::testing::Test {
protected:
    // The order matters: the message presenter is in place before Init, so that an error there is
    // recorded and no box waits for a click, and the application is ready before the page is
    // created on it. A failed ASSERT leaves the rest undone and the test body does not run.
    void SetUp() override {
        ASSERT_EQ(env_.failure(), "");
        SetUsesOwnMessageBoxes(false);
        // The low four bits of a message box style choose its buttons, and 4 means Yes and No.
        // Such a box is answered with yes_, any other with ok_. The function holds a pointer to
        // the fixture, so TearDown has to remove it.
        SetMessageBoxPresenter([this](void*, std::u16string_view text, UINT style) {
            shown_.emplace_back(text);
            return (style & 0xF) == 0x4 ? yes_ : ok_;
        });
        ASSERT_EQ(app_.Init(env_.param(env_.model())), 0);
        resources_ = LoadDriverModule(u"KbxVqRes2.dll");
        SetResourceModule(&resources_);
        CDevInterface& dev = *app_.devInterface;
        ASSERT_EQ(dev.SetCallBackStatusFunction(), 0);
        const std::uint8_t on[3] = {0x1D, 0x61, 0xFF};
        ASSERT_EQ(dev.WriteCmd(on, 3), 0);
        page_ = std::make_unique<CNVImageControlDlg>();
        page_->mainApp = &app_;
        ASSERT_TRUE(page_->Create(CNVImageControlDlg::kDialogId, nullptr));
        // Create can return true while the page has noted a failure in result, so both are
        // checked. The first message shown is printed as the likely cause.
        ASSERT_EQ(page_->result, 0) << (shown_.empty() ? "" : narrow(shown_.front()));
        sheet_ = page_->registrySheet();
        // The lists are looked up by object name. findChild gives null when there is no such
        // child, hence the checks before a test uses them.
        images_ = sheet_->findChild<CMyListEditCtrl*>(QStringLiteral("1252"));
        registered_ = sheet_->findChild<CMyListEditCtrl*>(QStringLiteral("1364"));
        ASSERT_NE(images_, nullptr);
        ASSERT_NE(registered_, nullptr);
        // Stands in for the file dialog: it hands over the path that add() put into next_ and
        // returns 1, as for a file chosen. The tests that need another answer replace it.
        sheet_->chooseImageFile = [this](std::u16string& path) {
            path = next_;
            return 1;
        };
    }
    // Also runs after a SetUp that stopped early, so the device interface may not be there. The
    // status function is cleared before the page goes, and the page goes while the application and
    // the resource module it was given still exist.
    void TearDown() override {
        if (app_.devInterface)
            app_.devInterface->ClrCallBackStatusFunction();
        page_.reset();
        SetResourceModule(nullptr);
        SetMessageBoxPresenter(nullptr);
    }
    // Adds a picture the way a user does, through the open button's handler, and returns that
    // handler's result, 0 for success. An image added this way also becomes the selected one.
    int add(const fs::path& picture) {
        next_ = platform::pathTextOf(picture);
        return sheet_->OnBnClickedNvIOpenBtn();
    }
    // Replaces the selection by the given whole rows. It works on the selection model, so several
    // rows can be chosen without clicks or modifier keys, and the current item is not moved.
    static void selectRows(CMyListEditCtrl* list, std::initializer_list<int> rows) {
        list->clearSelection();
        for (int r : rows)
            list->selectionModel()->select(list->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Returns the selected row numbers by value, so that a test can compare them with a literal
    // vector.
    static std::vector<int> selected(const CMyListEditCtrl* list) {
        std::vector<int> rows;
        list->Get_SelectedItems(rows);
        return rows;
    }
    // A row that is not there gives "(no row)", so a list that is too short fails the comparison
    // with a readable text and does not crash the test.
    static std::string text(const CMyListEditCtrl* list, int row, int column) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        return item ? item->text(column).toStdString() : "(no row)";
    }
    // The newest message, or an empty text when none came. Tests clear shown_ before an action, so
    // that a message left from an earlier step cannot pass for its result.
    std::u16string lastShown() const { return shown_.empty() ? u"" : shown_.back(); }

    // Members are destroyed in reverse order. Being first, the environment outlives the
    // application, which was initialised with its parameters, and the page.
    UtilityOnService env_;
    CMainApp app_;
    platform::Module resources_;
    std::unique_ptr<CNVImageControlDlg> page_;
    // This pointer and the two lists below are borrowed from the page and must not be used once
    // page_ is reset.
    CNVImageRegistrySheet* sheet_ = nullptr;
    CMyListEditCtrl* images_ = nullptr;
    CMyListEditCtrl* registered_ = nullptr;
    // The path that the replaced file dialog gives next; add() writes it just before calling the
    // handler.
    std::u16string next_;
    std::vector<std::u16string> shown_;
    // Answer to Yes/No boxes: 6 is Yes, and a test sets 7 for No.
    int yes_ = 6;
    // Answer to the other boxes: 1 is OK, and a test sets 2 for Cancel.
    int ok_ = 1;
};

// Takes logos through their whole life in one test: registered from the project, printed, deleted
// and the memory defragmented. Each stage builds on what the printer holds after the one before,
// so the stages cannot be reordered. Both sides are compared throughout, the page's lists and
// memory figures with the emulator's own memory.
TEST_F(NvImageOnService, RegisterListPrintDeleteAndDefragment) {
    EXPECT_EQ(page_->Init_DispFunc_LoadImage(), 0);
    page_->Init_DispFunc();
    EXPECT_EQ(registered_->topLevelItemCount(), 0) << "an empty printer: the list stays empty";
    // The whole memory is free at the start. The later expectations subtract the cost of the
    // stored logos from this number.
    EXPECT_EQ(sheet_->RemainUserMem, 1048576);
    EXPECT_EQ(page_->memoryLabel(CNVImageControlDlg::kMemoryNow)->text().toStdString(), "1048576/1048576");

    // The folder lies under the environment's own root, so the pictures of one test do not meet
    // those of a test with another root.
    const fs::path folder = env_.env().root() / "pictures";
    fs::create_directories(folder);
    ASSERT_EQ(add(makePicture(folder, "wide.png", 300, 120)), 0);
    ASSERT_EQ(add(makePicture(folder, "small.bmp", 60, 60)), 0);
    ASSERT_EQ(add(makePicture(folder, "tall.png", 40, 500)), 0);
    // Checked with ASSERT because the lines below index the records.
    ASSERT_EQ(sheet_->records.size(), 3u);
    // Names count from 1 and keys from 0, so the third image is NV_003 with key 02.
    EXPECT_EQ(narrow(sheet_->records[2].KeyName), "NV_003");
    EXPECT_EQ(narrow(NvKeyText(sheet_->records[2].KeyNumber)), "02");
    EXPECT_EQ(text(images_, 1, 0), "NV_002");
    // The cell shows the two key characters and then their codes: '0' is 0x30 and '1' is 0x31.
    EXPECT_EQ(text(images_, 1, 1), "01 ( 0x30, 0x31 )");
    EXPECT_EQ(text(images_, 1, 2), std::to_string(sheet_->records[1].ImageSize) + " byte");
    EXPECT_EQ(selected(images_), std::vector<int>{2}) << "the image added last";

    // Register all three; their sizes differ.
    sheet_->records[1].PaperFitting = 0; // the small one as it is
    // The setting was changed straight in the record, so the working files are made again from the
    // full picture to agree with it before the image is registered.
    ASSERT_EQ(Create_NVImageFile(sheet_->records[1].FullFilePath, sheet_->records[1], 6,
                                 sheet_->conversionContext()),
              0);
    // The image added last is the only one selected so far; all three have to be selected to be
    // registered in one go.
    selectRows(images_, {0, 1, 2});
    // The number of bytes received so far marks where the registration starts, so the search for
    // its command further down does not look at earlier traffic.
    const std::size_t before = env_.env().received().size();
    shown_.clear();
    ASSERT_EQ(sheet_->OnBnClickedNvDRegistPrinterBtn(), 0) << narrow(lastShown());
    EXPECT_EQ(lastShown(), MyMessageText(1145));
    // A copy of the emulator's memory at this moment. It still gives the pictures and costs of all
    // three logos after one of them has been deleted in the printer.
    const kbxfixture::EmulatorNvMemory nv = env_.env().nvMemory();
    ASSERT_EQ(nv.images().size(), 3u);
    // Adds up what the emulator charges for each logo; the page's own figure for the free memory
    // has to come to the same.
    std::uint32_t cost = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& image = nv.images()[i];
        EXPECT_EQ(image.kc1, '0') << i;
        // The second key character counts up with the index: '0', '1', '2'.
        EXPECT_EQ(image.kc2, '0' + i) << i;
        // Compares dot by dot; firstDifference gives an empty text when the two pictures agree,
        // and otherwise something to print.
        EXPECT_EQ(kbxfixture::firstDifference(registeredForm(sheet_->records[i], sheet_->conversionContext()),
                                              image.picture),
                  "")
            << i;
        cost += image.cost;
    }
    EXPECT_EQ(nv.images()[0].picture.width, 432) << "fitted to the printable width";
    // With the fitting off, the 60 dots stay 60 and are not widened to 432.
    EXPECT_EQ(nv.images()[1].picture.width, 60);
    // Fitting 40 dots to 432 enlarges 10.8 times, which would make 500 rows into 5400; the limit
    // leaves 1624.
    EXPECT_EQ(nv.images()[2].picture.height, 1624) << "cut at the height limit";
    EXPECT_EQ(sheet_->RemainUserMem, static_cast<std::int32_t>(1048576 - cost));
    ASSERT_EQ(registered_->topLevelItemCount(), 3);
    EXPECT_EQ(text(registered_, 2, 0), "02 ( 0x30, 0x32 )");
    EXPECT_EQ(selected(registered_), std::vector<int>{2}) << "the last one registered";
    // Key 01, 60 x 60 dots: 8 bytes a row, 480 bytes, p = 491.
    EXPECT_TRUE(
        contains(env_.receivedSince(before), {0x1B, 0x40, 0x1D, 0x38, 0x4C, 0xEB, 0x01, 0x00, 0x00, 0x30,
                                              0x43, 0x30, '0',  '1',  0x01, 60,   0,    60,   0,    0x31}));

    // Print the registered logo 01: the printer's picture shows it.
    const int pages = env_.env().printedPages();
    // Only the middle logo is selected, so a page holding another one would show that the wrong
    // key was sent.
    selectRows(registered_, {1});
    ASSERT_EQ(sheet_->OnBnClickedNvDPrintBtn(), 0) << narrow(lastShown());
    // Printing goes on after the handler returns, so the test waits up to ten seconds for one page
    // more than before.
    ASSERT_GT(env_.env().waitForPages(pages + 1, std::chrono::seconds(10)), pages);
    const QImage printed(QString::fromStdString(latestLabel(env_.env().labelFolder()).string()));
    ASSERT_FALSE(printed.isNull());
    EXPECT_TRUE(pageShows(printed, nv.images()[1].picture)) << "the logo is on the page";
    // The counter-check: a logo that was not selected must not be found, which also shows that the
    // comparison can fail.
    EXPECT_FALSE(pageShows(printed, nv.images()[0].picture));

    // Delete 00: a hole until the memory is defragmented.
    selectRows(registered_, {0});
    shown_.clear();
    ASSERT_EQ(sheet_->OnBnClickedNvDRegistDelBtn(), 0) << narrow(lastShown());
    EXPECT_EQ(lastShown(), MyMessageText(1144));
    // Read anew, since the earlier copy does not follow the deletion.
    const kbxfixture::EmulatorNvMemory afterDelete = env_.env().nvMemory();
    ASSERT_EQ(afterDelete.images().size(), 2u);
    // With 00 gone, the first logo left is the one with key 01.
    EXPECT_EQ(afterDelete.images()[0].kc2, '1');
    EXPECT_EQ(registered_->topLevelItemCount(), 2);
    EXPECT_EQ(text(registered_, 0, 0), "01 ( 0x30, 0x31 )");
    EXPECT_EQ(selected(registered_), std::vector<int>{0}) << "the row in place of the deleted one";
    // Deleting alone frees nothing usable: the free memory is the same as before, and only the
    // figure for after a defragmentation grows, by the cost of logo 00.
    EXPECT_EQ(sheet_->RemainUserMem, static_cast<std::int32_t>(1048576 - cost));
    EXPECT_EQ(sheet_->RemainUserMemDefrag, static_cast<std::int32_t>(1048576 - cost + nv.images()[0].cost));

    shown_.clear();
    ASSERT_EQ(page_->OnBnClickedNVImageDefragBtn(), 0) << narrow(lastShown());
    EXPECT_EQ(lastShown(), MyMessageText(1141));
    // With the hole closed, the two figures of the page agree, and so do the emulator's two below.
    EXPECT_EQ(sheet_->RemainUserMem, sheet_->RemainUserMemDefrag);
    EXPECT_EQ(env_.env().nvMemory().freeMemory(), env_.env().nvMemory().freeAfterDefragment());
    EXPECT_TRUE(contains(env_.env().received(), {0x12, 0x2A, 0x31, 0x01}));
}

// A defragmentation whose progress stays at one value longer than the page waits fails with 150 and its
// message; with the same wait, one whose progress comes ends well.
TEST_F(NvImageOnService, ADefragmentationWhoseProgressStopsTimesOut) {
    EXPECT_EQ(page_->Init_DispFunc_LoadImage(), 0);
    page_->Init_DispFunc();
    const fs::path folder = env_.env().root() / "pictures";
    fs::create_directories(folder);
    ASSERT_EQ(add(makePicture(folder, "a.png", 60, 60)), 0);
    ASSERT_EQ(add(makePicture(folder, "b.png", 60, 60)), 0);
    // A deleted logo leaves a hole, so the progress has steps to go through.
    selectRows(images_, {0, 1});
    ASSERT_EQ(sheet_->OnBnClickedNvDRegistPrinterBtn(), 0) << narrow(lastShown());
    selectRows(registered_, {0});
    ASSERT_EQ(sheet_->OnBnClickedNvDRegistDelBtn(), 0) << narrow(lastShown());
    // Shortens the page's wait to one second, so that the stalled run ends soon.
    sheet_->defragmentTimeout = std::chrono::milliseconds(1000);
    struct Row {
        bool held;
        int result;
    } rows[] = {{true, 150}, {false, 0}};
    // The stalled run comes first, so the second run also shows that the page and the printer can
    // still defragment after a timeout.
    for (const Row& row : rows) {
        env_.env().holdDefragmentProgress(row.held);
        shown_.clear();
        EXPECT_EQ(page_->OnBnClickedNVImageDefragBtn(), row.result) << row.held;
        // The failed run shows the message with the number of its result, 150, and the good run
        // shows 1141.
        EXPECT_EQ(lastShown(), MyMessageText(row.result ? 150 : 1141)) << row.held;
    }
    env_.env().holdDefragmentProgress(false);
}

// Fills the printer's memory past the project, by sending rasters straight from the sheet, and
// then tries to register one more logo through the button. The refusal has to come before anything
// is sent, and the project's record and files have to survive it.
TEST_F(NvImageOnService, APrinterOutOfMemoryGivesItsMessageAndTheProjectStays) {
    // Eleven logos of the largest size fill the printer's memory up to 83 766 bytes.
    const std::vector<std::uint8_t> raster(54 * 1624, 0x55);
    // Eleven different keys: A0 to A9 and, for i = 10, the character after 9, a colon. They differ
    // from each other and start with A, so they do not meet the numeric keys of the project.
    for (int i = 0; i < 11; ++i) {
        const std::u16string key = {u'A', static_cast<char16_t>(u'0' + i)};
        ASSERT_EQ(sheet_->Set_NvImage(key, 432, 1624, raster.data()), 0);
    }
    // Each logo is 54 * 1624 = 87696 raster bytes with 18 command bytes around them, so 11 * 87714
    // = 964854 bytes have to arrive before the end of the writing is timed.
    ASSERT_TRUE(env_.env().waitForBytes(11 * (raster.size() + 18)));
    // The printer reports its flash write and its end: the wait ends by the status, not by its own poll.
    QElapsedTimer flash;
    flash.start();
    EXPECT_EQ(app_.devInterface->Wait_WritingEnd(), 0);
    EXPECT_LT(flash.elapsed(), 1900);
    const fs::path folder = env_.env().root() / "pictures";
    fs::create_directories(folder);
    ASSERT_EQ(add(makePicture(folder, "tall.png", 40, 500)), 0);
    // A copy, to be compared with the record after the refused registration.
    const NVImageItem kept = sheet_->records.at(0);
    QElapsedTimer t;
    t.start();
    // Waits up to five seconds for the emulator to hold all eleven logos. qWait lets the events
    // run meanwhile, which a plain sleep would not do.
    while (env_.env().nvMemory().images().size() < 11 && t.elapsed() < 5000)
        QTest::qWait(20);
    // A logo costs 87710 bytes, so 1048576 - 964810 = 83766 stay free. The tall picture, fitted to
    // 432 x 1624 dots, is as large as those already stored and does not fit.
    ASSERT_EQ(env_.env().nvMemory().freeMemory(), 1048576u - 11u * 87710u);
    selectRows(images_, {0});
    shown_.clear();
    EXPECT_EQ(sheet_->OnBnClickedNvDRegistPrinterBtn(), 182);
    EXPECT_EQ(lastShown(), MyMessageText(182));
    EXPECT_EQ(env_.env().nvMemory().images().size(), 11u) << "nothing was sent";
    // Checked before the record is indexed on the next line.
    ASSERT_EQ(sheet_->records.size(), 1u);
    EXPECT_EQ(sheet_->records[0], kept);
    for (const auto& p : {kept.FullFilePath, kept.GrayFilePath, kept.BWFilePath})
        EXPECT_TRUE(fs::exists(platform::nativePathOfText(p))) << narrow(p);
}

// Sends the list through its two stores, the project file with its image folder and the work file,
// and compares the records read back with a copy taken before. Refused files and a cancelled
// question are tried while the list is filled, so that a partly read project would show as a
// changed list.
TEST_F(NvImageOnService, ProjectAndWorkFilesKeepTheListAndDamagedOnesAreRefused) {
    const fs::path folder = env_.env().root() / "pictures";
    fs::create_directories(folder);
    ASSERT_EQ(add(makePicture(folder, "a.png", 120, 80)), 0);
    ASSERT_EQ(add(makePicture(folder, "b.png", 90, 200)), 0);
    // Both settings are put straight into the record, so the comparison with the saved copy also
    // covers them.
    sheet_->records[1].Dither = 4;
    sheet_->records[1].Contrast = 30;
    // Copied after the settings were changed; the later comparisons in this test use this state.
    const std::vector<NVImageItem> saved = sheet_->records;
    const std::u16string project = u"C:\\Logos\\Shop.snv";
    ASSERT_EQ(NvCreateFolderIfMissing(u"C:\\Logos\\"), 0);
    ASSERT_EQ(page_->Save_Proj(project), 0);
    // The images lie beside the project in a folder with the project's name and the ending
    // .nvFiles. The utility's Windows path is mapped to the real one before the file is looked
    // for.
    EXPECT_TRUE(fs::exists(platform::nativePathOfText(u"C:\\Logos\\Shop.nvFiles\\NV_001.png")));
    EXPECT_TRUE(fs::exists(platform::nativePathOfText(u"C:\\Logos\\Shop.nvFiles\\NV_002_bw.bmp")));

    // A damaged project is refused and the list stays.
    std::ofstream(platform::nativePathOfText(u"C:\\Logos\\Broken.snv"), std::ios::binary)
        << "SNX\nKeyName=NV_009\n\n";
    // The image folder is made so that the damaged text itself is refused, with 112; without a
    // folder the result would be 186, as the next case shows.
    ASSERT_EQ(NvCreateFolderIfMissing(u"C:\\Logos\\Broken.nvFiles\\"), 0);
    EXPECT_EQ(page_->Read_Proj(u"C:\\Logos\\Broken.snv"), 112);
    EXPECT_EQ(page_->Read_Proj(u"C:\\Logos\\Missing.snv"), 186) << "no image folder";
    // Neither refusal may have touched the list.
    EXPECT_EQ(sheet_->records, saved);

    // Opened again, the project gives the same items with their files made again; the open button asks
    // first, since a list is there.
    page_->chooseProjectFile = [&](std::u16string& path, bool open) {
        EXPECT_TRUE(open);
        path = project;
        return 1;
    };
    // 2 is Cancel: the question before the list is replaced is declined, and the handler returns
    // 10.
    ok_ = 2;
    shown_.clear();
    EXPECT_EQ(page_->OnBnClickedNVProjectOpenBtn(), 10);
    EXPECT_EQ(lastShown(), MyMessageText(1023));
    EXPECT_EQ(sheet_->records, saved);
    // The answer is put back to OK, and the same button now opens the project.
    ok_ = 1;
    ASSERT_EQ(page_->OnBnClickedNVProjectOpenBtn(), 0);
    std::u16string remembered;
    // Only the folder is remembered, with its closing backslash and without the file name.
    app_.profile.GetRegString(u"NVImageProjectFilePath", remembered);
    EXPECT_EQ(narrow(remembered), "C:\\Logos\\");
    ASSERT_EQ(sheet_->records.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sheet_->records[i], saved[i]) << i;
        EXPECT_TRUE(fs::exists(platform::nativePathOfText(sheet_->records[i].BWFilePath))) << i;
    }
    // The name counter comes back as well, so that the next image would be offered the name after
    // NV_002.
    EXPECT_EQ(sheet_->counters.nameCounter, 2);

    // The work file written at hiding brings the list back into a new page.
    ASSERT_EQ(page_->End_Save_NV_ImageData(1), 0);
    // A second page on the same application starts with an empty list, so whatever it shows after
    // loading comes from the work file.
    CNVImageControlDlg again;
    again.mainApp = &app_;
    ASSERT_TRUE(again.Create(CNVImageControlDlg::kDialogId, nullptr));
    // Starts at -1, which is no row, so the index expected below has to come from the call.
    int index = -1;
    ASSERT_EQ(again.Init_Load_NV_ImageData(index), 0);
    EXPECT_EQ(index, 1) << "the selected image";
    EXPECT_EQ(again.registrySheet()->records, saved);
    EXPECT_EQ(again.registrySheet()->counters.nameCounter, 2);
}

// Get_NextKeyNumber proposes keys with 0 and name numbers with 1. It continues from a counter and
// passes over what is taken, so the calls depend on one another: each proposal moves the counter
// on for the next.
TEST_F(NvImageOnService, KeyAndNameProposals) {
    // A fresh sheet proposes 00, 01...; a key the printer holds is passed over; a taken name too.
    EXPECT_EQ(sheet_->Get_NextKeyNumber(0), 0);
    sheet_->registeredKeys = {u"01 ( 0x30, 0x31 )"};
    // The call before gave 00; 01 is held by the printer, so the next free key is 02.
    EXPECT_EQ(sheet_->Get_NextKeyNumber(0), 2);
    NVImageItem named;
    named.KeyName = u"NV_002";
    named.KeyNumber = NvKeyNumber(u"03");
    sheet_->records = {named};
    sheet_->counters.nameCounter = 1;
    // After counter 1 the next name would be NV_002, which the record has, so 3 is proposed.
    EXPECT_EQ(sheet_->Get_NextKeyNumber(1), 3);
    EXPECT_EQ(sheet_->Get_NextKeyNumber(0), 4) << "03 is the project's";
    // The counter is set near its end, to see the step to 99 and then the return to 00.
    sheet_->counters.keyCounter = 98;
    EXPECT_EQ(sheet_->Get_NextKeyNumber(0), 99);
    EXPECT_EQ(sheet_->Get_NextKeyNumber(0), 0) << "after 99 comes 00";

    // A list that could not be read shows the placeholder, which can be neither printed nor deleted.
    sheet_->registeredKeys.clear();
    sheet_->Update_RegstedImgList(0, 0);
    ASSERT_EQ(registered_->topLevelItemCount(), 1);
    EXPECT_EQ(text(registered_, 0, 0), "-");
    EXPECT_EQ(selected(registered_), std::vector<int>{0});
    // The buttons follow the selection only when the items are updated, so this call comes before
    // they are checked.
    sheet_->Update_DispItem();
    EXPECT_FALSE(sheet_->button(CNVImageRegistrySheet::kDevicePrint)->isEnabled());
    EXPECT_FALSE(sheet_->button(CNVImageRegistrySheet::kDeviceDelete)->isEnabled());

    // A 21st image is refused before the file dialog opens.
    sheet_->records.assign(20, named);
    // Shows whether the file dialog was reached; it has to stay false when the list is full.
    bool asked = false;
    sheet_->chooseImageFile = [&](std::u16string&) {
        asked = true;
        return 1;
    };
    shown_.clear();
    EXPECT_EQ(sheet_->OnBnClickedNvIOpenBtn(), 40);
    EXPECT_FALSE(asked);
    EXPECT_EQ(lastShown(), MyMessageText(40, u"20"));
    sheet_->records.clear();
    EXPECT_EQ(add(env_.env().root() / "missing.png"), 244);
    EXPECT_TRUE(sheet_->records.empty());
}

// Drives the edit sheet's controls and looks for the effect in three places: in the other
// controls, in the selected record and in the working files. The steps share one image, so each
// starts from the scales and settings the step before left behind.
TEST_F(NvImageOnService, TheEditSheetFollowsTheSelectedImage) {
    const fs::path folder = env_.env().root() / "pictures";
    fs::create_directories(folder);
    CNVImageEditSheet& edit = *page_->editSheet();
    // Nothing has been added yet; with the selection cleared, the sheet has no image to edit and
    // its controls have to be off.
    images_->clearSelection();
    edit.Update_DispItem();
    for (QWidget* w :
         std::initializer_list<QWidget*>{edit.fitCombo(), edit.lock(), edit.rotateCombo(), edit.ditherCombo(),
                                         edit.slider(CNVImageEditSheet::kContrast)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString() << ": nothing selected";
    EXPECT_FALSE(page_->button(CNVImageControlDlg::kSave)->isEnabled()) << "an empty list is not saved";

    ASSERT_EQ(add(makePicture(folder, "wide.png", 864, 100)), 0);
    ASSERT_EQ(add(makePicture(folder, "other.png", 50, 50)), 0);
    EXPECT_TRUE(page_->button(CNVImageControlDlg::kSave)->isEnabled());
    EXPECT_TRUE(page_->button(CNVImageControlDlg::kLeft)->isEnabled()) << "two images";
    // The image added last is selected, so the first one is chosen again and the edit sheet
    // brought up to date by hand.
    ASSERT_EQ(sheet_->Set_ImgListSetIndex(0), 0);
    page_->UpdateImageEditSheet();
    // Fitted to 54 bytes (432 dots): both scales 50, the width 432 and the lock checked and disabled.
    EXPECT_EQ(edit.edit(CNVImageEditSheet::kScaleXText)->text().toStdString(), "50");
    EXPECT_EQ(edit.edit(CNVImageEditSheet::kScaleYText)->text().toStdString(), "50");
    EXPECT_EQ(edit.edit(CNVImageEditSheet::kWidthText)->text().toStdString(), "432");
    // The height follows the same scale: 100 rows at 50 % are 50.
    EXPECT_EQ(edit.edit(CNVImageEditSheet::kHeightText)->text().toStdString(), "50");
    EXPECT_TRUE(edit.lock()->isChecked());
    EXPECT_FALSE(edit.lock()->isEnabled());

    // The free entry: the lock can be changed, and while checked the Y scale follows the X scale.
    edit.fitCombo()->setCurrentIndex(edit.fitCombo()->findData(QVariant::fromValue<qlonglong>(255)));
    EXPECT_TRUE(edit.lock()->isEnabled());
    edit.slider(CNVImageEditSheet::kScaleX)->setValue(120);
    EXPECT_EQ(edit.slider(CNVImageEditSheet::kScaleY)->value(), 120);
    edit.lock()->setChecked(false);
    edit.slider(CNVImageEditSheet::kScaleX)->setValue(80);
    EXPECT_EQ(edit.slider(CNVImageEditSheet::kScaleY)->value(), 120) << "unlocked: Y stays";
    // The sliders' values are looked up in the record after the preview has been brought up to
    // date.
    edit.Update_Preview();
    // The free entry carries 255 in the box but is kept as 0 in the record.
    EXPECT_EQ(sheet_->records[0].PaperFitting, 0);
    EXPECT_EQ(sheet_->records[0].ScaleX, 80);
    // A step picture: one step and the preview at the click.
    auto* plusX = edit.findChild<QToolButton*>(QStringLiteral("1343"));
    ASSERT_NE(plusX, nullptr);
    // click() presses and releases at once, so the slider goes from 80 to 81.
    plusX->click();
    EXPECT_EQ(edit.slider(CNVImageEditSheet::kScaleX)->value(), 81);
    EXPECT_EQ(sheet_->records[0].ScaleX, 81);
    // The press itself steps and previews, before the button is let go; a release without repeats adds
    // nothing.
    QTest::mousePress(plusX, Qt::LeftButton);
    EXPECT_EQ(edit.slider(CNVImageEditSheet::kScaleX)->value(), 82) << "the press steps";
    EXPECT_EQ(sheet_->records[0].ScaleX, 82) << "and previews";
    QTest::mouseRelease(plusX, Qt::LeftButton);
    EXPECT_EQ(edit.slider(CNVImageEditSheet::kScaleX)->value(), 82) << "no repeat, no step at the release";
    // Another step takes the slider to 83; the next line sets a known 80 again for the size below.
    plusX->click();
    edit.slider(CNVImageEditSheet::kScaleX)->setValue(80);
    edit.Update_Preview();
    EXPECT_EQ(sheet_->records[0].ScaleY, 120);
    // 864 dots at 80 % are 691, cut to 432 dots or 54 bytes a row; 100 rows at 120 % are 120,
    // which makes 6480 bytes.
    EXPECT_EQ(sheet_->records[0].ImageSize, 54 * 120) << "80 % of 864 is cut at 432 dots; 120 rows";

    // A new dither remakes the black-and-white file.
    const auto before = fs::last_write_time(platform::nativePathOfText(sheet_->records[0].BWFilePath));
    // A short pause, so that a file written again gets a later time even where the file system's
    // clock is coarse.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Choosing the entry is enough here: the record and the file change without a separate call
    // for the preview.
    edit.ditherCombo()->setCurrentIndex(edit.ditherCombo()->findData(4));
    EXPECT_EQ(sheet_->records[0].Dither, 4);
    EXPECT_GT(fs::last_write_time(platform::nativePathOfText(sheet_->records[0].BWFilePath)), before);

    // The arrows go round.
    page_->OnBnClickedNVImageLeftBtn();
    EXPECT_EQ(sheet_->selectedRow, 1) << "left of the first is the last";
    page_->OnBnClickedNVImageRightBtn();
    EXPECT_EQ(sheet_->selectedRow, 0);
}

// The image list's columns and the registered list's one, which keeps a third of the list's width.
TEST_F(NvImageOnService, TheListsShowTheirHeadingsAndWidths) {
    // Each row gives a column, the string number of its heading and its width. The heading is
    // loaded by number, so the test does not depend on the language of the resources.
    const struct {
        int column;
        unsigned heading;
        int width;
    } columns[] = {{0, 201, 80}, {1, 200, 140}, {2, 476, 140}};
    ASSERT_EQ(images_->columnCount(), 3);
    for (const auto& c : columns) {
        EXPECT_EQ(images_->headerItem()->text(c.column), LoadResString(c.heading)) << c.column;
        EXPECT_EQ(images_->columnWidth(c.column), c.width) << c.column;
    }
    ASSERT_EQ(registered_->columnCount(), 1);
    EXPECT_EQ(registered_->headerItem()->text(0), LoadResString(200));
    // The widths follow the laid-out list, so the page is shown and its events are run before
    // measuring.
    page_->show();
    QApplication::processEvents();
    // First the page as it is, then 90 pixels wider, to see that the column follows a change of
    // size and is not set just once.
    for (int wider : {0, 90}) {
        page_->resize(page_->width() + wider, page_->height());
        QApplication::processEvents();
        // The room inside the frame, which takes its width on both sides. The division below drops
        // the remainder: 200 pixels give a column of 66.
        const int client = registered_->width() - 2 * registered_->frameWidth();
        EXPECT_GT(client, 0);
        EXPECT_EQ(registered_->columnWidth(0), client / 3) << wider;
    }
    page_->hide();
}

// The key cell opens by a double-click or F2 with the two key characters; what is typed, each character
// held between blank and 9, becomes the record's key and the row's text. The other cells open nothing.
TEST_F(NvImageOnService, TheKeyCellIsEditedInPlace) {
    const fs::path folder = env_.env().root() / "pictures";
    fs::create_directories(folder);
    ASSERT_EQ(add(makePicture(folder, "a.png", 40, 40)), 0);
    ASSERT_EQ(add(makePicture(folder, "b.png", 50, 40)), 0);
    page_->show();
    QApplication::processEvents();
    // The list's own edit field, used for each cell in turn; hidden means that no cell is being
    // edited.
    CMyEdit& edit = images_->m_edit;
    // Gives the middle of a cell in the viewport's coordinates. The rectangle counts from the
    // list's corner, so the offset of the viewport, which receives the clicks, is taken away.
    auto at = [this](int row, int column) {
        return images_->cellRect(row, column).center() - images_->viewport()->pos();
    };
    // The order counts: the third case opens with 95, the key the second one left in row 0. In
    // "A5" the letter lies above '9' and becomes 9; a single "7" gets 0 as its second character.
    const struct {
        const char* what;
        bool byF2;
        int row;
        const char* opened;
        const char* typed;
        const char* display;
    } cases[] = {
        {"double-click", false, 1, "01", "12", "12 ( 0x31, 0x32 )"},
        {"F2, a letter held at 9", true, 0, "00", "A5", "95 ( 0x39, 0x35 )"},
        {"one character, the second 0", false, 0, "95", "7", "70 ( 0x37, 0x30 )"},
    };
    for (const auto& c : cases) {
        if (c.byF2) {
            // The key press names no row, so the row to edit has to be the selected one first.
            ASSERT_EQ(sheet_->Set_ImgListSetIndex(c.row), 0);
            QTest::keyClick(images_, Qt::Key_F2);
        } else {
            QTest::mouseDClick(images_->viewport(), Qt::LeftButton, {}, at(c.row, 1));
        }
        ASSERT_FALSE(edit.isHidden()) << c.what;
        EXPECT_EQ(edit.text().toStdString(), c.opened) << c.what;
        // Selects the old key, so that the typed characters replace it; Return then ends the
        // editing.
        edit.selectAll();
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        QTest::keyClick(&edit, Qt::Key_Return);
        EXPECT_TRUE(edit.isHidden()) << c.what;
        EXPECT_EQ(text(images_, c.row, 1), c.display) << c.what;
        std::u16string display;
        // Builds the display text from the stored key number, so that the record is checked and
        // not just what the cell shows.
        Convert_DispHex(NvKeyText(sheet_->records[static_cast<std::size_t>(c.row)].KeyNumber), display);
        EXPECT_EQ(narrow(display), c.display) << c.what;
        EXPECT_EQ(selected(images_), std::vector<int>{c.row}) << c.what;
        EXPECT_EQ(sheet_->selectedRow, c.row) << c.what;
    }
    for (int column : {0, 2}) {
        QTest::mouseDClick(images_->viewport(), Qt::LeftButton, {}, at(1, column));
        EXPECT_TRUE(edit.isHidden()) << column;
    }
    // The double-clicks on the other columns have left the key from the first case in place.
    EXPECT_EQ(text(images_, 1, 1), "12 ( 0x31, 0x32 )");
    page_->hide();
}

// Deletes two rows that are not neighbours, so a deletion that forgot how rows move up would take
// the wrong images. The list, the records, the preview and the files on disk are checked together,
// then a declined deletion and one of the whole list.
TEST_F(NvImageOnService, DeletingProjectImagesTakesTheirRecordsAndFiles) {
    const fs::path folder = env_.env().root() / "pictures";
    fs::create_directories(folder);
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(add(makePicture(folder, ("p" + std::to_string(i) + ".png").c_str(), 30 + i, 30)), 0) << i;
    // Copies, because their file paths are needed after the records are gone.
    const NVImageItem third = sheet_->records[2], sixth = sheet_->records[5];
    selectRows(images_, {2, 5});
    ASSERT_EQ(sheet_->OnBnClickedNvIDeleteBtn(), 0);
    std::vector<std::string> names;
    for (const auto& r : sheet_->records)
        names.push_back(narrow(r.KeyName));
    EXPECT_EQ(names, (std::vector<std::string>{"NV_001", "NV_002", "NV_004", "NV_005"}));
    EXPECT_EQ(images_->topLevelItemCount(), 4);
    EXPECT_EQ(text(images_, 2, 0), "NV_004");
    // Row 2 was the first one deleted; the image that moved up into it, NV_004, is selected now.
    EXPECT_EQ(selected(images_), std::vector<int>{2});
    EXPECT_EQ(sheet_->selectedRow, 2) << "the first selected row";
    EXPECT_EQ(page_->preview()->count(), 4);
    for (const auto* gone : {&third, &sixth})
        for (const auto& p : {gone->FullFilePath, gone->GrayFilePath, gone->BWFilePath})
            EXPECT_FALSE(fs::exists(platform::nativePathOfText(p))) << narrow(p);
    // The counterpart to the loop above: the image that moved into row 2 keeps its files.
    EXPECT_TRUE(fs::exists(platform::nativePathOfText(sheet_->records[2].GrayFilePath)));

    // Declined: nothing goes. Then all of them.
    yes_ = 7;
    images_->selectAll();
    // The result for a declined question is 10, the same as for the cancelled project above.
    EXPECT_EQ(sheet_->OnBnClickedNvIDeleteBtn(), 10);
    EXPECT_EQ(sheet_->records.size(), 4u);
    yes_ = 6;
    images_->selectAll();
    ASSERT_EQ(sheet_->OnBnClickedNvIDeleteBtn(), 0);
    EXPECT_TRUE(sheet_->records.empty());
    EXPECT_EQ(page_->preview()->count(), 0);
    // The question mark would still be there if the call had not written the text.
    std::u16string current = u"?";
    app_.GetProfileStr(u"PRO_STR_NV_FILENAME", current);
    EXPECT_EQ(narrow(current), "");
}

// After a deletion the focus, with the default-button look, stays on Delete while images are left; with
// none left it goes to Delete in the printer when a registered image is selected, else to Reload.
TEST_F(NvImageOnService, DeletingProjectImagesMovesTheFocus) {
    const fs::path folder = env_.env().root() / "pictures";
    fs::create_directories(folder);
    page_->show();
    // Qt reports a focus widget only while a window of the application is active, so the test
    // waits for that before it goes on.
    QApplication::setActiveWindow(page_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page_.get()));
    QPushButton* del = sheet_->button(CNVImageRegistrySheet::kDelete);
    const struct {
        const char* what;
        int images;      // in the project before the deletion
        int row;         // deleted
        bool registered; // a registered image is selected
        int focus;       // button with the focus and the default look after it
        int current;     // the current row after it, -1 none
    } cases[] = {
        {"one of two: the row after it", 2, 0, false, CNVImageRegistrySheet::kDelete, 0},
        {"the last of two: the row before it", 2, 1, false, CNVImageRegistrySheet::kDelete, 0},
        {"the only one", 1, 0, false, CNVImageRegistrySheet::kReload, -1},
        {"the only one, a registered image selected", 1, 0, true, CNVImageRegistrySheet::kDeviceDelete, -1},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty project, so the rows in the table are the real row
        // numbers.
        sheet_->Clear_ImgListInfo();
        for (int i = 0; i < c.images; ++i)
            ASSERT_EQ(add(makePicture(folder, ("f" + std::to_string(i) + ".png").c_str(), 30 + i, 30)), 0)
                << c.what;
        // With two images, 1 - row is the other one: deleting row 0 keeps the name of row 1. The
        // name is copied before the deletion; with one image nothing is kept.
        const std::string kept = c.images > 1 ? narrow(sheet_->records[1 - c.row].KeyName) : "";
        // The registered list is filled by hand, both the widget and the keys behind it, so the
        // cases need nothing stored in the printer.
        registered_->clear();
        sheet_->registeredKeys.clear();
        if (c.registered) {
            sheet_->registeredKeys = {u"01"};
            registered_->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("01")}));
            selectRows(registered_, {0});
        }
        selectRows(images_, {c.row});
        // The user clicks Delete, which then has the focus.
        del->setFocus();
        // The handler is called directly and no click moves the focus, which is why Delete was
        // given it by hand before.
        ASSERT_EQ(sheet_->OnBnClickedNvIDeleteBtn(), 0) << c.what;
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, sheet_->button(c.focus))
            << c.what << ": " << (focus ? focus->objectName().toStdString() : "none");
        EXPECT_TRUE(sheet_->button(c.focus)->isDefault()) << c.what;
        EXPECT_EQ(sheet_->selectedRow, c.current) << c.what;
        // No current row goes with an empty selection, otherwise just that row is selected.
        EXPECT_EQ(selected(images_), c.current < 0 ? std::vector<int>{} : std::vector<int>{c.current})
            << c.what;
        std::u16string current = u"?";
        app_.GetProfileStr(u"PRO_STR_NV_FILENAME", current);
        // The profile's current name follows the deletion and names the image that is left.
        EXPECT_EQ(narrow(current), kept) << c.what;
        EXPECT_EQ(page_->preview()->count(), c.images - 1) << c.what;
    }
    page_->hide();
}

} // namespace

namespace {

// Dark pixels of the preview's front card, where the current image is drawn.
int darkOnFrontCard(CNVImageFadePreview& preview) {
    const CMyFadeThumbView2& strip = preview.m_thumbView;
    // The strip shows one to three cards however many images there are.
    const int layers = std::clamp(strip.count(), 1, 3);
    const int FW = strip.m_frame.Width(), FH = strip.m_frame.Height();
    // Cards are stepped by 6 pixels and the front one lies furthest right and down. With two cards
    // of width 100 in a strip of 206, the group starts at (206 - 12 - 100 + 6) / 2 = 50 and the
    // front card at 56. The formula has to agree with the strip's own drawing.
    const int x = std::max(0, (strip.Width() - 6 * layers - FW + 6) / 2) + 6 * layers - 6;
    // The same down the page, with the group 2 pixels above the middle; neither start goes below 0
    // in a small window.
    const int y = std::max(0, (strip.Height() - FH - 6 * layers + 6) / 2 - 2) + 6 * layers - 6;
    int dark = 0;
    // The limits of the drawing surface are checked too, so a card that reaches past its edge is
    // counted only as far as it is there.
    for (int row = y; row < y + FH && row < preview.m_root.Height(); ++row)
        for (int column = x; column < x + FW && column < preview.m_root.Width(); ++column) {
            // The bytes of a pixel lie in the order blue, green, red, so they are passed to qGray
            // from the last to the first.
            const BYTE* pixel = preview.m_root.Get_LinePtr(column, row);
            dark += qGray(pixel[2], pixel[1], pixel[0]) < 100;
        }
    return dark;
}

// Two pictures that differ strongly in darkness tell which one is on the front card. The selection
// is made before the page is shown and laid out, so the test sees whether a change of size keeps
// the images and the chosen one and whether the arrows still change the drawing.
TEST_F(NvImageOnService, ThePreviewShowsTheChosenImageAfterTheLayoutResizesIt) {
    const fs::path folder = env_.env().root() / "pictures";
    fs::create_directories(folder);
    QImage framed(60, 40, QImage::Format_RGB32), solid(60, 40, QImage::Format_RGB32);
    // One picture is white with a single black row of 60 pixels, the other black all over, so
    // counting dark pixels is enough to tell them apart.
    framed.fill(Qt::white);
    for (int x = 0; x < 60; ++x)
        framed.setPixelColor(x, 0, Qt::black);
    solid.fill(Qt::black);
    ASSERT_TRUE(framed.save(QString::fromStdString((folder / "framed.png").string())));
    ASSERT_TRUE(solid.save(QString::fromStdString((folder / "solid.png").string())));
    ASSERT_EQ(add(folder / "framed.png"), 0);
    ASSERT_EQ(add(folder / "solid.png"), 0);
    CNVImageFadePreview& preview = *page_->preview();
    // The picture added last is current, so the left arrow goes to the first and the right arrow
    // back to the second.
    page_->OnBnClickedNVImageLeftBtn();
    ASSERT_EQ(preview.current(), 0);
    page_->OnBnClickedNVImageRightBtn();
    ASSERT_EQ(preview.current(), 1) << "the right arrow from the first image";

    page_->show();
    QApplication::processEvents();
    const QSize first = preview.size();
    // A larger least size, as a larger font gives it: the page's layout makes the preview larger.
    preview.setMinimumSize(first + QSize(40, 30));
    // The new least size takes effect when the layout's events are handled, not at the call above.
    QApplication::processEvents();
    ASSERT_EQ(preview.size(), first + QSize(40, 30)) << "the layout gives the preview its new room";
    // Draws the next frame by hand, so the test does not wait for the timer and the surface has
    // its new size before it is measured.
    preview.TimerStep();
    EXPECT_EQ(preview.m_root.Width(), preview.width()) << "the drawing is made at the window's new size";
    EXPECT_EQ(preview.m_root.Height(), preview.height());
    EXPECT_EQ(preview.count(), 2);
    EXPECT_EQ(preview.current(), 1) << "the chosen image stays current";
    // Measured while the black picture is current; the same count is made again after the left
    // arrow and the next frame.
    const int solidDark = darkOnFrontCard(preview);

    page_->OnBnClickedNVImageLeftBtn();
    preview.TimerStep();
    const int framedDark = darkOnFrontCard(preview);
    // The lower bound also guards the comparison below: without it, two nearly empty cards could
    // not be told from a working preview.
    EXPECT_GT(solidDark, 1000) << "the black image covers the card";
    EXPECT_LT(framedDark, solidDark / 4) << "the white image with one black line leaves the card light";
    page_->hide();
}

} // namespace
