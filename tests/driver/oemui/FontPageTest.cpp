// The Font page and its barcode sub-dialogs under the offscreen platform: controls by id, the sub-dialog of
// each tree item, the note when device fonts cannot be used, the enable rules per model flag, and the
// barcode records as the controls store them.

#include "DebugLog.h"
#include "FontPageFixture.h"

#include "driver/oemui/CDlg1DBarcode.h"
#include "driver/oemui/CDlg2DBarcode.h"
#include "driver/oemui/CDocFont.h"
#include "driver/oemui/MyPreview.h"
#include "driver/oemui/MySpriter.h"
#include "driver/oemui/MyTreeView.h"
#include "driver/oemui/OemUiResources.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace fonttest;

namespace {

// Typed over the whole text, as a user does after selecting it.
void type(QLineEdit* edit, const QString& text) {
    // Selecting the whole text makes the first key replace it. An empty string presses no key, so
    // clearing the edit takes the separate del.
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        edit->del();
    QTest::keyClicks(edit, text);
}

} // namespace

TEST_F(FontPageTest, TreeItemsShowTheirSubDialogs) {
    addPrinter();
    ASSERT_TRUE(openPage(kDlgFont));
    auto* font = dynamic_cast<CDocFont*>(page_);
    ASSERT_NE(font, nullptr);
    for (int id : {1047, 1287, 1050, 1133})
        EXPECT_NE(control<QWidget>(id), nullptr) << "control " << id;
    struct Row {
        int key;
        const char* subDialog;
        const char* caption;
    };
    static const Row rows[] = {
        {56, "111", "Device Font Settings"},
        {57, "112", "Barcode Font Settings"},
        {58, "113", "2D-Barcode Font Settings"},
        {59, "114", "ControlA Font Settings"},
    };
    // Nothing has been chosen yet, so this is the state a freshly opened page starts in.
    EXPECT_EQ(font->selectedItem(), 0u) << "every sheet opens on the first item";
    auto* tree = control<CMyTreeView>(1050);
    ASSERT_NE(tree, nullptr);
    for (const Row& r : rows) {
        const TreeViewItem* item = tree->Item(r.key);
        ASSERT_NE(item, nullptr) << r.key;
        // The item's distance from the start of the list is its list index, which is turned into
        // the row it has in the view. Row v of height h is clicked at v * h + h / 2, its middle,
        // and 2 pixels into the text.
        const int view = tree->Get_ViewIndexFromListIndex(int(item - tree->Items().data()));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(item->textX + 2, view * tree->RowHeight() + tree->RowHeight() / 2));
        QCoreApplication::processEvents();
        EXPECT_EQ(tree->Item(r.key)->selected, 1) << r.key;
        EXPECT_TRUE(page_->Widget()->findChild<QWidget*>(r.subDialog)->isVisible()) << r.key;
        // The note shares the place of the sub-dialogs, so it has to stay hidden while device
        // fonts are usable.
        EXPECT_FALSE(page_->Widget()->findChild<QWidget*>("122")->isVisible()) << r.key;
        EXPECT_EQ(control<QGroupBox>(1133)->title(), r.caption);
    }
    // 60 is one past the last item, 59. It is refused with 107, and the preview keeps the picture
    // for usable device fonts.
    EXPECT_EQ(font->Disp_SelectedPage(60), 107u);
    EXPECT_EQ(font->previewPicture(), 257u);
}

TEST_F(FontPageTest, SplitterDragMovesTheColumnAndIsKeptForTheWatermarkPage) {
    addPrinter();
    ASSERT_TRUE(openPage(kDlgFont));
    QCoreApplication::processEvents();
    auto* bar = control<CMySpriter>(1287);
    auto* preview = control<CMyPreview>(1047);
    auto* tree = control<CMyTreeView>(1050);
    ASSERT_TRUE(bar && preview && tree);
    EXPECT_EQ(preview->Bitmap().Width(), LoadOemUiPicture(257).width()) << "the preview shows picture 257";
    const int before = bar->y();
    // All three events are built before the first is sent, so their global points are taken with
    // the bar in its old place. The grip is 2 pixels inside the bar, and dy alone is the distance
    // travelled.
    const auto drag = [bar](int dy) {
        const QPointF grip(10, 2), moved(10, 2 + dy);
        QMouseEvent press(QEvent::MouseButtonPress, grip, bar->mapToGlobal(grip), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, moved, bar->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, moved, bar->mapToGlobal(moved), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        for (QMouseEvent* e : {&press, &move, &release})
            QCoreApplication::sendEvent(bar, e);
        QCoreApplication::processEvents();
    };
    drag(25);
    EXPECT_EQ(bar->y(), before + 25);
    EXPECT_EQ(preview->geometry().bottom() + 1, bar->y());
    EXPECT_EQ(tree->y(), bar->y() + bar->height());
    // The drag asks for far more than there is room for, which shows the upper stop.
    drag(-1000);
    EXPECT_EQ(bar->y(), preview->y() + 32) << "the bar stops 32 pixels below the preview's top";
    // The bar stands at its stop now, so the way back is the wanted position less the present one.
    // That leaves it at before + 25 again, the value the rest of the test expects.
    drag(before + 25 - bar->y());
    // Leaving the page is what puts the bar's position into the shared state. openPage then closes
    // this page and hands the same state to the Watermark page.
    page_->OnKillActive();
    EXPECT_EQ(state.splitterTop, before + 25);
    ASSERT_TRUE(openPage(kDlgWatermark));
    QCoreApplication::processEvents();
    EXPECT_EQ(control<CMySpriter>(1287)->y(), before + 25);
    EXPECT_EQ(control<QWidget>(1050)->y(), before + 25 + control<CMySpriter>(1287)->height());
}

TEST_F(FontPageTest, NoteReplacesTheSettingsWhileDeviceFontsCannotBeUsed) {
    addPrinter();
    struct Row {
        BYTE direction, reduction, watermark;
        int landscape;
        const char* line;
        const char* source;
    };
    // Each row sets exactly one of the four reasons and leaves the others at 0, so the line found
    // in the note belongs to that reason.
    static const Row rows[] = {
        {2, 0, 0, 0, "[Direction] : [Back to Front]", "Back to Front"},
        {0, 54, 0, 0, "[Reduction] : except [None]", "a reduction"},
        {0, 0, 1, 0, "[Image] : [NV Image]", "an NV watermark"},
        {0, 0, 0, 1, "[Orientation] : [Landscape]", "landscape on the Layout page"},
    };
    ASSERT_TRUE(openPage(kDlgFont));
    auto* font = dynamic_cast<CDocFont*>(page_);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // All four values are written for each row, so nothing of the row before remains.
        state.workOemDm.paperValue2 = r.direction;
        state.workOemDm.fitToWidth = r.reduction;
        state.workOemDm.watermarkMode = r.watermark;
        userData.isLandscape = r.landscape;
        for (int key = 56; key <= 59; ++key) {
            font->Disp_SelectedPage(key);
            // The state was changed behind the page's back; activating it makes it look again and
            // put the note in place of the sub-dialog.
            page_->OnSetActive();
            auto* note = page_->Widget()->findChild<QWidget*>("122");
            EXPECT_TRUE(note->isVisible()) << "row " << i << " key " << key;
            EXPECT_TRUE(note->findChild<QLabel*>("1288")->text().contains(r.line))
                << "row " << i << ": " << r.source;
        }
        // Picture 258 stands for unusable device fonts, 257 for usable ones.
        EXPECT_EQ(font->previewPicture(), 258u) << "row " << i;
        // The inner loop ended on key 59, so the caption is that of the ControlA item although the
        // note covers its settings.
        EXPECT_EQ(control<QGroupBox>(1133)->title(), "ControlA Font Settings")
            << "the caption follows the tree";
    }
    state.workOemDm.paperValue2 = 0;
    state.workOemDm.fitToWidth = 0;
    state.workOemDm.watermarkMode = 0;
    userData.isLandscape = 0;
    // With the four reasons gone, the next activation brings back the sub-dialog of the item still
    // chosen, 59, without another click in the tree.
    page_->OnSetActive();
    EXPECT_TRUE(page_->Widget()->findChild<QWidget*>("114")->isVisible());
    EXPECT_EQ(font->previewPicture(), 257u);
}

TEST_F(FontPageTest, WithoutPermissionEverySettingIsDisabled) {
    addPrinter();
    // Set before openPage, because the page is expected to be disabled as soon as it is open.
    state.canChange = 0;
    ASSERT_TRUE(openPage(kDlgFont));
    EXPECT_FALSE(control<QGroupBox>(1133)->isEnabled());
    // These controls belong to different sub-dialogs, most of them not on view. isEnabled also
    // counts a disabled parent, so it does not matter at which level the page switches them off.
    for (int id : {1117, 1118, 1030, 1265, 1123, 1124, 1089, 1245})
        EXPECT_FALSE(control<QWidget>(id)->isEnabled()) << "control " << id;
    EXPECT_TRUE(control<QWidget>(1050)->isEnabled()) << "the tree still works";
}

TEST_F(FontPageTest, MissingPrinterCancelsTheSheet) {
    addPrinter();
    // The state holds a valid pointer to a handle that was never opened, which is a different case
    // from a null pointer.
    platform::PrinterHandle closed;
    state.hPrinter = &closed;
    // No page comes back, so page_ stays null and TearDown has nothing to release.
    EXPECT_EQ(openPage(kDlgFont), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(sheet.pressed, std::vector<INT>{PSBTN_CANCEL});
    EXPECT_EQ(shown.size(), 1u) << "the code's message";
}

TEST_F(FontPageTest, BarcodeControlsFollowTheModelsFlags) {
    addPrinter();
    struct Row {
        BYTE flags;
        int systems1D, systems2D;
        bool rotate;
    };
    // The counts follow the bits. 0x01 adds four 1D and three 2D systems, 11 to 15 and 4 to 7;
    // 0x02 enables the rotate lists; 0x04 together with 0x01 adds one more 2D system, giving 8.
    // Thus 0x07 has 15, 8 and rotation.
    static const Row rows[] = {
        {0x00, 11, 4, false}, {0x01, 15, 7, false}, {0x02, 11, 4, true},
        {0x05, 15, 8, false}, {0x07, 15, 8, true},
    };
    for (const Row& r : rows) {
        // The model override has to be in place before the page is opened, since the lists are
        // filled from it.
        ModelVariant variant(r.flags);
        SetPageModelForTesting(&variant.model);
        ASSERT_TRUE(openPage(kDlgFont));
        EXPECT_EQ(control<QComboBox>(1118)->count(), r.systems1D) << "flags " << int(r.flags);
        EXPECT_EQ(control<QComboBox>(1124)->count(), r.systems2D) << "flags " << int(r.flags);
        EXPECT_EQ(control<QComboBox>(1122)->isEnabled(), r.rotate) << "flags " << int(r.flags);
        EXPECT_EQ(control<QComboBox>(1127)->isEnabled(), r.rotate) << "flags " << int(r.flags);
        // The variant lives for one turn of the loop, so the page is closed before it goes.
        closePage();
    }
}

TEST_F(FontPageTest, OneDimensionalSlotsInAndOut) {
    addPrinter();
    // 0x03 offers all fifteen systems, among them the GS1 type of the second row, and lets the
    // rotate list work.
    ModelVariant variant(0x03);
    SetPageModelForTesting(&variant.model);
    state.workOemDm.barcodes1D[3].type = 12; // a GS1 type
    ASSERT_TRUE(openPage(kDlgFont));
    showItem(57);
    auto* dialog = page_->Widget()->findChild<CDlg1DBarcode*>("112");
    auto* width = control<QLineEdit>(1030);
    auto* height = control<QLineEdit>(1263);

    struct Row {
        int slot, type, start, stop, width, height, hri, rotate, hex;
        BYTE storedHeight;
        const char* source;
    };
    // Only the GS1 row stores another height than the one typed: 4 wide needs at least 33 x 4 =
    // 132, so 100 becomes 132. The largest height, 255, just fits the BYTE it is stored in.
    static const Row rows[] = {
        {0, 6, 1, 3, 3, 80, 2, 1, 0, 80, "CODABAR with start B, stop D"},
        {1, 11, 0, 0, 4, 100, 0, 0, 1, 132, "GS1 Omni-directional: height raised to 33 x 4"},
        {2, 7, 0, 0, 2, 255, 6, 3, 0, 255, "CODE128 at the largest height"},
    };
    for (const Row& r : rows) {
        // The slot comes first because it decides which record the controls show and fill; the
        // type comes next because choosing it puts its defaults into the edits.
        pickItem(control<QComboBox>(1117), r.slot);
        pickItem(control<QComboBox>(1118), r.type);
        // Start and Stop apply to CODABAR, type 6, alone. The other rows leave them untouched and
        // expect 0 in the record.
        if (r.type == 6) {
            pickItem(control<QComboBox>(1119), r.start);
            pickItem(control<QComboBox>(1120), r.stop);
        }
        type(width, QString::number(r.width));
        type(height, QString::number(r.height));
        pickItem(control<QComboBox>(1121), r.hri);
        pickItem(control<QComboBox>(1122), r.rotate);
        control<QRadioButton>(r.hex ? 1048 : 1049)->click();
        // Typed values are not stored key by key, so the dialog is told to save before the record
        // is read and before the next row changes the slot.
        dialog->Save_UISetting();
        const BarcodeFontSetting& s = state.workOemDm.barcodes1D[std::size_t(r.slot)];
        EXPECT_EQ(s.type, r.type) << r.source;
        EXPECT_EQ(s.codabarStart, r.start) << r.source;
        EXPECT_EQ(s.codabarStop, r.stop) << r.source;
        EXPECT_EQ(s.moduleWidth, r.width) << r.source;
        EXPECT_EQ(s.height, r.storedHeight) << r.source;
        EXPECT_EQ(s.hriPosition, r.hri) << r.source;
        EXPECT_EQ(s.direction, r.rotate) << r.source;
        EXPECT_EQ(s.hexInput, r.hex) << r.source;
        EXPECT_EQ(s.wideNarrowRatio, 1) << r.source;
    }
    // Switching back shows what was stored.
    pickItem(control<QComboBox>(1117), 0);
    // The controls last held slot 2, so CODABAR and the width 3 can only have come from the stored
    // record of slot 0.
    EXPECT_EQ(control<QComboBox>(1118)->currentData().toInt(), 6);
    EXPECT_EQ(width->text(), "3");
    EXPECT_TRUE(control<QComboBox>(1119)->isVisible()) << "CODABAR shows Start and Stop";
    pickItem(control<QComboBox>(1117), 2);
    EXPECT_FALSE(control<QComboBox>(1119)->isVisible());
    EXPECT_GT(sheet.changed, 0);
}

TEST_F(FontPageTest, OneDimensionalEditsAreRoundedAndTypesTakeTheirDefaults) {
    addPrinter();
    ASSERT_TRUE(openPage(kDlgFont));
    showItem(57);
    auto* width = control<QLineEdit>(1030);
    auto* height = control<QLineEdit>(1263);
    auto* data = control<QLineEdit>(1264);
    struct Row {
        QLineEdit* edit;
        const char* typed;
        const char* shown;
    };
    // Widths run from 2 to 6 and heights from 1 to 255, and a value outside goes to the nearer
    // end. The table is not static because it holds pointers to the edits of this page.
    const Row rows[] = {{width, "9", "6"}, {width, "0", "2"}, {height, "300", "255"}, {height, "0", "1"}};
    for (const Row& r : rows) {
        type(r.edit, r.typed);
        EXPECT_EQ(r.edit->text(), r.shown) << "typed " << r.typed;
    }

    pickItem(control<QComboBox>(1118), 11); // GS1 Omni-directional
    EXPECT_EQ(width->text(), "2") << "the model's default module width";
    // The default height is well above the minimum for width 2, 33 x 2 = 66, so it stands as it is
    // until the width grows.
    EXPECT_EQ(height->text(), "162");
    EXPECT_EQ(data->text(), "1491234567890");
    type(width, "6");
    EXPECT_EQ(height->text(), "198") << "raised to 33 x 6 at once";
    type(width, "2");
    EXPECT_EQ(height->text(), "198") << "lowering the width leaves the height";
    // 40 is below the minimum of 66 but stays while it is being typed. Raising it at each key
    // would already turn the leading 4 into 66.
    type(height, "40");
    EXPECT_EQ(height->text(), "40");
    // The focus is not moved here, so the signal for leaving the edit is sent by hand.
    emit height->editingFinished();
    EXPECT_EQ(height->text(), "66") << "raised to 33 x 2 when the edit is left";

    // The text is rewritten as two hexadecimal digits and a space per character, with a space
    // after the last as well: 1 is 31, 4 is 34.
    control<QRadioButton>(1048)->click();
    EXPECT_EQ(data->text(), "31 34 39 31 32 33 34 35 36 37 38 39 30 ") << "the default in hexadecimal";
    type(data, "");
    EXPECT_FALSE(control<QPushButton>(1265)->isEnabled()) << "no data, no Print";
}

TEST_F(FontPageTest, OneDimensionalTypeOutsideTheModelsListIsStoredAsUpcA) {
    addPrinter();
    ModelVariant variant(0x00);
    SetPageModelForTesting(&variant.model);
    // With flags 0x00 the list has eleven systems and 13 is not among them, so the control falls
    // back to item data 0.
    state.workOemDm.barcodes1D[0].type = 13;
    ASSERT_TRUE(openPage(kDlgFont));
    EXPECT_EQ(control<QComboBox>(1118)->currentData().toInt(), 0);
    // The record is corrected when the page is left, as the controls are stored then. The
    // direction becomes 0xFF, the mark for no rotation.
    page_->OnKillActive();
    EXPECT_EQ(state.workOemDm.barcodes1D[0].type, 0);
    EXPECT_EQ(state.workOemDm.barcodes1D[0].direction, 0xFF)
        << "a model that cannot rotate keeps no rotation";
}

TEST_F(FontPageTest, TwoDimensionalSlotsInAndOut) {
    addPrinter();
    ModelVariant variant(0x07);
    SetPageModelForTesting(&variant.model);
    ASSERT_TRUE(openPage(kDlgFont));
    showItem(58);
    auto* dialog = page_->Widget()->findChild<CDlg2DBarcode*>("113");
    auto* system = control<QComboBox>(1124);
    auto* size = control<QComboBox>(1125);
    auto* second = control<QComboBox>(1126);
    auto* layer = control<QComboBox>(1367);
    auto* error = control<QComboBox>(1085);

    // QR Code to Aztec Code: the Aztec defaults and test data.
    pickItem(system, 7);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(size->currentData().toInt(), 6);
    EXPECT_EQ(second->currentText(), "Full-range");
    EXPECT_EQ(layer->currentText(), "Auto");
    EXPECT_EQ(error->currentText(), "Recommend");
    EXPECT_EQ(control<QLineEdit>(1073)->text(), "Sample Data");
    pickItem(second, 1); // Compact
    EXPECT_EQ(layer->count(), 5) << "Auto, 1 to 4";
    // The layer is picked after the second list, because choosing Compact rebuilds the layer list
    // with fewer entries.
    pickItem(layer, 3);
    pickItem(error, 50);
    // No Save_UISetting comes before these checks: what is picked in the lists reaches the record
    // on its own. The name refers to the record itself, so it shows each later change too.
    const Barcode2DFontSetting& aztec = state.workOemDm.barcodes2D[0];
    EXPECT_EQ(aztec.type, 7);
    EXPECT_EQ(aztec.mode, 1);
    EXPECT_EQ(aztec.columns, 3) << "layers";
    EXPECT_EQ(aztec.errorCorrection, 50);
    EXPECT_EQ(aztec.maxModuleSize, 16);
    EXPECT_EQ(aztec.maxDataLength, 1725u);

    struct Row {
        int type;
        int sizeData, secondData;
        BYTE rows, columns;
        bool sizeShown, errorShown;
        const char* source;
    };
    // A size of -1 means that the type has no size to pick. For Data Matrix the second list holds
    // the symbol sizes: item 30 stores 16 rows and 48 columns, item 0, Auto, stores 0 and 0.
    static const Row rows[] = {
        {2, 8, 30, 16, 48, true, false, "Data Matrix 16x48"},
        {2, 4, 0, 0, 0, true, false, "Data Matrix Auto"},
        {3, -1, 5, 0, 0, false, false, "MaxiCode mode 5 has no sizes"},
        {1, 5, 40, 0, 0, true, true, "PDF417 module height 40"},
    };
    for (const Row& r : rows) {
        // The system has to be picked first, since the lists for size and second value depend on
        // it.
        pickItem(system, r.type);
        if (r.sizeData >= 0)
            pickItem(size, r.sizeData);
        pickItem(second, r.secondData);
        dialog->Save_UISetting();
        const Barcode2DFontSetting& s = state.workOemDm.barcodes2D[0];
        EXPECT_EQ(s.type, r.type) << r.source;
        EXPECT_EQ(s.dataMatrixRows, r.rows) << r.source;
        EXPECT_EQ(s.dataMatrixColumns, r.columns) << r.source;
        EXPECT_EQ(size->isVisible(), r.sizeShown) << r.source;
        EXPECT_EQ(error->isVisible(), r.errorShown) << r.source;
        // MaxiCode keeps its second value as the mode and has no module size, so a different field
        // is checked for it.
        if (r.type == 3)
            EXPECT_EQ(s.mode, r.secondData) << r.source;
        else
            EXPECT_EQ(s.moduleSize, r.sizeData) << r.source;
    }
    // The last row was PDF417, and the test data has followed the type away from the Aztec text.
    EXPECT_EQ(control<QLineEdit>(1073)->text(), "ABC0123456789");
}

TEST_F(FontPageTest, TwoDimensionalRecordsAreRepairedWhenShown) {
    addPrinter();
    ModelVariant variant(0x07);
    SetPageModelForTesting(&variant.model);
    Barcode2DFontSetting& s = state.workOemDm.barcodes2D[0];
    // The record asks for an Aztec compact symbol with 20 layers and module size 40, both beyond
    // the limits. Opening the page is enough to repair it: the layers go to 0, which is Auto, and
    // the size to the Aztec default of 6.
    s.type = 7;
    s.mode = 1;
    s.columns = 20;
    s.moduleSize = 40;
    ASSERT_TRUE(openPage(kDlgFont));
    EXPECT_EQ(s.columns, 0) << "a compact symbol has at most 4 layers";
    EXPECT_EQ(s.moduleSize, 6) << "above the model's largest size";
    EXPECT_EQ(control<QComboBox>(1367)->currentText(), "Auto");
}

// A test print whose barcode the printer's rules refuse says so in the log, with what was asked.
TEST_F(FontPageTest, ARefusedTestPrintBarcodeIsLogged) {
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    addPrinter();
    ASSERT_TRUE(openPage(kDlgFont));
    showItem(57);
    auto* dialog = page_->Widget()->findChild<CDlg1DBarcode*>("112");
    ASSERT_NE(dialog, nullptr);
    pickItem(control<QComboBox>(1117), 0);
    pickItem(control<QComboBox>(1118), 2); // EAN13: digits only
    // The data is set after the type, because choosing a type puts its own default data into the
    // edit.
    control<QLineEdit>(1264)->setText("ABC");
    // Takes away what has been logged so far, so the next call returns only what the test print
    // writes.
    log.taken();
    EXPECT_EQ(dialog->onBtnTestPrint(), 21u);
    const std::string written = log.taken();
    // Only the fixed parts of the entry are looked for; the layout values between them are left
    // open.
    EXPECT_NE(written.find("] Failed to print barcode.[layout:"), std::string::npos) << written;
    EXPECT_NE(written.find(", err:21]"), std::string::npos) << written;
}

TEST_F(FontPageTest, GS1StackedTestDataMustBeAscii) {
    addPrinter();
    // 0x01 is needed for type 4 to be in the list, which has seven entries then.
    ModelVariant variant(0x01);
    SetPageModelForTesting(&variant.model);
    ASSERT_TRUE(openPage(kDlgFont));
    showItem(58);
    auto* dialog = page_->Widget()->findChild<CDlg2DBarcode*>("113");
    pickItem(control<QComboBox>(1124), 4);
    // The last character, U+00E9, is the one outside ASCII; the digits before it would pass.
    control<QLineEdit>(1073)->setText(QString::fromUtf16(u"149123456789\u00E9"));
    EXPECT_EQ(dialog->onBtnTestPrint(), 21u) << "refused before any job starts";
}

TEST_F(FontPageTest, ApplyStoresEverySubDialogAndReportsTheResult) {
    addPrinter();
    ASSERT_TRUE(openPage(kDlgFont));
    showItem(57);
    type(control<QLineEdit>(1030), "5");
    // Reading the old width here proves that the 5 found at the end was stored by OnApply and not
    // by the typing.
    EXPECT_EQ(state.workOemDm.barcodes1D[0].moduleWidth, 2) << "the edit is stored on leave or apply";
    EXPECT_EQ(page_->OnApply(), PSNRET_NOERROR);
    EXPECT_EQ(state.workOemDm.barcodes1D[0].moduleWidth, 5);
}
