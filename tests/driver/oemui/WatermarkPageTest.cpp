// The Watermark page under the offscreen platform: its controls by id, the device mode's watermark fields in
// and out, the confirmation before device fonts are given up, the summary with its change marks, the
// preview's placement and the position grid's keys.

#include "FontPageFixture.h"

#include "driver/oemui/CDocWaterMark.h"
#include "driver/oemui/MyRadBtn.h"
#include "driver/oemui/MyTreeView.h"
#include "driver/oemui/OemUiResources.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace fonttest;

class WatermarkPageTest : public FontPageTest {
protected:
    // Adds the printer and opens the page in one go, for tests that start from the default device
    // mode. Tests that preset fields call addPrinter() themselves and change the state before
    // openPage(). The result is null when the page is of another class.
    CDocWaterMark* open() {
        addPrinter();
        return dynamic_cast<CDocWaterMark*>(openPage(kDlgWatermark));
    }
    // The three helpers read the summary tree by key and use the item without a check, so the key
    // must exist in the tree.
    QString treeText(int key) { return control<CMyTreeView>(1050)->Item(key)->text; }
    std::uint32_t treeMark(int key) { return control<CMyTreeView>(1050)->Item(key)->textColor; }
    bool treeShown(int key) { return control<CMyTreeView>(1050)->Item(key)->show != 0; }
};

TEST_F(WatermarkPageTest, NewDeviceModeShowsOnlyTheKind) {
    auto* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(control<QComboBox>(1306)->currentData().toInt(), 0);
    for (int id : {1356, 1357, 1315, 1323, 1353, 1354, 1355})
        EXPECT_FALSE(control<QWidget>(id)->isVisible()) << "control " << id;
    EXPECT_EQ(treeText(61), "Image: None");
    EXPECT_FALSE(treeShown(62));
    EXPECT_FALSE(treeShown(64));
    EXPECT_EQ(page->paperPicture(), 196);
    // Static texts show their access keys unmarked.
    EXPECT_EQ(control<QLabel>(1305)->text(), "Image");
    EXPECT_EQ(control<QLabel>(1313)->text(), "Position");
}

TEST_F(WatermarkPageTest, ChoosingNvImageAsksFirstWhileDeviceFontsAreUsable) {
    auto* page = open();
    ASSERT_NE(page, nullptr);
    // A paper preset is chosen first, so that the loss of it after OK can be told from a field
    // that was never set.
    state.workOemDm.paperId = 54;
    // The reply the message box is to give; shown collects the boxes that appeared.
    answers = {kIdCancel};
    pickItem(control<QComboBox>(1306), 1);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(control<QComboBox>(1306)->currentData().toInt(), 0) << "Cancel returns to None";
    EXPECT_EQ(state.workOemDm.watermarkMode, 0);
    EXPECT_EQ(state.workOemDm.paperId, 54);
    EXPECT_EQ(sheet.changed, 0);

    answers = {kIdOk};
    pickItem(control<QComboBox>(1306), 1);
    EXPECT_EQ(state.workOemDm.watermarkMode, 1);
    EXPECT_EQ(state.workOemDm.paperId, -1) << "the preset becomes the user setting";
    EXPECT_EQ(userData.deviceFontUsable, 0);
    EXPECT_TRUE(control<QWidget>(1356)->isVisible());
    EXPECT_EQ(sheet.changed, 1);
    EXPECT_EQ(treeMark(61), 255u) << "changed against the applied copy";

    // Going back to None opens no box. The count of 3 is made up of the cancelled question, the
    // accepted one and the one asked here.
    pickItem(control<QComboBox>(1306), 0);
    pickItem(control<QComboBox>(1306), 1);
    EXPECT_EQ(shown.size(), 3u) << "fonts were usable again after None, so it asks again";
}

TEST_F(WatermarkPageTest, SettingsInAndOut) {
    // Position is an index from 0 to 8, row by row in a grid of three: 5 is the right end of the
    // middle row, 7 the middle of the bottom row. The markers follow the same grid, with 36 about
    // halfway between the left column's 6 and the right column's 67. In the second row the blank
    // before the 9 is the first key itself.
    struct Row {
        int key1, key2, position;
        const char* keyText;
        const char* positionText;
        QPoint marker;
    };
    static const Row rows[] = {
        {'1', '2', 5, "Keycode: 12 ( 0x31, 0x32 )", "Position: Right", {67, 68}},
        {' ', '9', 0, "Keycode:  9 ( 0x20, 0x39 )", "Position: Top Left", {6, 20}},
        {'0', '0', 7, "Keycode: 00 ( 0x30, 0x30 )", "Position: Bottom Center", {36, 117}},
    };
    auto* page = open();
    ASSERT_NE(page, nullptr);
    userData.deviceFontUsable = 0; // no confirmation
    pickItem(control<QComboBox>(1306), 1);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        pickItem(control<QComboBox>(1356), r.key1);
        pickItem(control<QComboBox>(1357), r.key2);
        // The nine position buttons have consecutive ids, so the id is 1315 plus the index.
        control<QRadioButton>(1315 + r.position)->click();
        EXPECT_EQ(state.workOemDm.watermarkKey[0], r.key1) << "row " << i;
        EXPECT_EQ(state.workOemDm.watermarkKey[1], r.key2) << "row " << i;
        EXPECT_EQ(state.workOemDm.watermarkPosition, r.position) << "row " << i;
        EXPECT_EQ(treeText(62), r.keyText) << "row " << i;
        EXPECT_EQ(treeText(63), r.positionText) << "row " << i;
        EXPECT_EQ(WatermarkMarkerPosition(r.position, 72, 33), r.marker) << "row " << i;
    }
    page->onApply();
    // 7 is the position of the last row above: apply copies the working settings into the applied
    // ones.
    EXPECT_EQ(state.initialOemDm.watermarkPosition, 7);
    // The marks are worked out again when the page becomes active; with both copies equal, none is
    // left.
    page->OnSetActive();
    EXPECT_EQ(treeMark(61), 0u) << "no marks after apply";
    EXPECT_EQ(treeMark(62), 0u);
    EXPECT_EQ(treeMark(63), 0u);
}

TEST_F(WatermarkPageTest, StoredValuesOutsideTheListsAreRepairedOnTheNextChange) {
    addPrinter();
    state.workOemDm.watermarkMode = 1;
    // 0x7A is not in the list of first keys, while 0x31 is valid for the second. Position 12 lies
    // beyond the last index, 8.
    state.workOemDm.watermarkKey = {0x7A, 0x31};
    state.workOemDm.watermarkPosition = 12;
    state.workOemDm.watermarkValue = 0;
    ASSERT_TRUE(openPage(kDlgWatermark));
    // Opening the page falls back to the first entry of each list, the top left position and the
    // blank key.
    EXPECT_TRUE(control<QRadioButton>(1315)->isChecked());
    EXPECT_EQ(control<QComboBox>(1356)->currentText(), " ");
    // Changing one box writes all the page's values back, so the fallback values replace the
    // stored ones although just the second key was picked.
    pickItem(control<QComboBox>(1357), '5');
    EXPECT_EQ(state.workOemDm.watermarkKey[0], 0x20);
    EXPECT_EQ(state.workOemDm.watermarkPosition, 0);
    EXPECT_EQ(state.workOemDm.watermarkValue, 1) << "the image density kept in range";
}

TEST_F(WatermarkPageTest, ImageFileWatermarkIsKeptUntilTheKindIsPicked) {
    addPrinter();
    state.workOemDm.watermarkMode = 2;
    state.workOemDm.watermarkScale = 250;
    state.workOemDm.watermarkPath[0] = u'/';
    // Both copies are made equal, so the mark expected below does not come from a difference
    // between them. It comes from the page showing None for a kind that it has no entry for.
    state.initialOemDm = state.workOemDm;
    auto* page = dynamic_cast<CDocWaterMark*>(openPage(kDlgWatermark));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(control<QComboBox>(1306)->currentData().toInt(), 0);
    EXPECT_EQ(treeMark(61), 255u);
    // Applying without a choice must not write the displayed None into the device mode, or the
    // image file setting would be lost just by visiting the page.
    page->onApply();
    EXPECT_EQ(state.workOemDm.watermarkMode, 2);
    EXPECT_EQ(state.workOemDm.watermarkScale, 250);
    // None is already displayed, but picking it counts as a choice and sets the kind to 0.
    pickItem(control<QComboBox>(1306), 0);
    EXPECT_EQ(state.workOemDm.watermarkMode, 0);
    EXPECT_EQ(state.workOemDm.watermarkScale, 250) << "the image file's fields stay";
}

TEST_F(WatermarkPageTest, ArrowKeysWrapAroundTheGrid) {
    addPrinter();
    state.workOemDm.watermarkMode = 1;
    auto* page = dynamic_cast<CDocWaterMark*>(openPage(kDlgWatermark));
    ASSERT_NE(page, nullptr);
    struct Row {
        int key;
        int from, to;
    };
    // Right and Left go along the rows, Down and Up along the columns, both round the whole grid.
    static const Row rows[] = {{Qt::Key_Right, 1323, 1315},
                               {Qt::Key_Down, 1321, 1316},
                               {Qt::Key_Left, 1315, 1323},
                               {Qt::Key_Up, 1315, 1323},
                               {Qt::Key_Right, 1317, 1318}};
    // Traced by index: Right from 8 wraps to 0, and from 2 goes on to 3 in the next row. Down from
    // 6, the foot of the first column, continues at 1, the head of the second. Left and Up from 0
    // both end at 8.
    for (const Row& r : rows) {
        auto* from = control<CMyRadBtn>(r.from);
        ASSERT_NE(from, nullptr) << "the position buttons are the page's radio buttons";
        from->setChecked(true);
        // The key goes to a focused, checked button, as in real use; the move must take both the
        // check and the focus along.
        from->setFocus();
        QTest::keyClick(from, Qt::Key(r.key));
        QCoreApplication::processEvents();
        EXPECT_TRUE(control<QRadioButton>(r.to)->isChecked()) << r.key << " from " << r.from;
        EXPECT_TRUE(control<QRadioButton>(r.to)->hasFocus()) << r.key << " from " << r.from;
        EXPECT_EQ(state.workOemDm.watermarkPosition, r.to - 1315);
    }
    // Position buttons run from 1315 to 1323, so 1300 is refused with 107 instead of being turned
    // into an index.
    EXPECT_EQ(page->movePosition(CMyRadBtn::WM_RADBTN_UP, 1300), 107u) << "not a position button";
}

TEST_F(WatermarkPageTest, PaperAngleFollowsDirectionAndOrientation) {
    struct Row {
        int direction;
        bool landscape;
        int angle;
    };
    // Landscape adds one quarter turn and wraps after four: direction 2 gives 3, and direction 3
    // gives 4, which is 0 again. Direction 7 is out of range and counts as 0; it is not reduced to
    // 3.
    static const Row rows[] = {{0, false, 0}, {2, true, 3}, {3, true, 0}, {1, false, 1}, {7, false, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(Get_PaperAngle(r.direction, r.landscape), r.angle) << r.direction << " " << r.landscape;
    addPrinter();
    state.workOemDm.paperValue2 = 2;
    userData.isLandscape = 1;
    auto* page = dynamic_cast<CDocWaterMark*>(openPage(kDlgWatermark));
    ASSERT_NE(page, nullptr);
    // Direction 2 in landscape is angle 3, and the picture is three above the 196 of the unturned
    // page.
    EXPECT_EQ(page->paperPicture(), 199);
}

TEST_F(WatermarkPageTest, WithoutPermissionOnlyTheLeftColumnWorks) {
    addPrinter();
    state.canChange = 0;
    state.workOemDm.watermarkMode = 1;
    ASSERT_TRUE(openPage(kDlgWatermark));
    // The state forbids changes, so one control of each kind on the watermark side is checked,
    // although mode 1 would otherwise make them usable.
    for (int id : {1306, 1356, 1315, 1355})
        EXPECT_FALSE(control<QWidget>(id)->isEnabled()) << "control " << id;
    for (int id : {1047, 1287, 1050})
        EXPECT_TRUE(control<QWidget>(id)->isEnabled()) << "control " << id;
}

// The grid picture keeps its own size at 96 dpi: a control larger than it shows it centred, not stretched
// over the control.
TEST_F(WatermarkPageTest, ThePositionGridIsDrawnAtItsOwnSize) {
    addPrinter();
    state.workOemDm.watermarkMode = 1;
    ASSERT_TRUE(openPage(kDlgWatermark));
    auto* grid = control<QWidget>(1218);
    // The check compares pixel by pixel, so it holds only where the picture is not scaled for the
    // screen.
    ASSERT_EQ(grid->logicalDpiX(), 96);
    // Both images are brought to the same format, because a difference in format or alpha alone
    // would make equal pictures compare as different.
    const QImage picture = LoadOemUiPicture(155).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    // Twenty pixels more in each direction leave a border of 10 on every side when the picture is
    // centred, which is why the comparison below cuts out the area from (10, 10).
    grid->resize(picture.width() + 20, picture.height() + 20);
    const QImage shown = grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), grid->size());
    EXPECT_EQ(shown.copy(QRect(QPoint(10, 10), picture.size())), picture);
}
