// The Document Settings page made by its creation function: the preset box and the common dialog's form and
// orientation, the tree's texts and change marks, the preview, the splitter shared through the page state,
// the page without permission and Apply.

#include "DocPageFixture.h"

#include "driver/oemui/CDlgCutMark.h"
#include "driver/oemui/CDlgDocument.h"
#include "driver/oemui/CDlgGeneral.h"
#include "driver/oemui/CDocFormatSet.h"
#include "driver/oemui/MyPreview.h"
#include "driver/oemui/MySpriter.h"
#include "driver/oemui/MyTreeView.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/System/SysInfo.h"
#include "utility/controls/CMyComboBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

using doctest::DocPageFixture;
using doctest::settle;

namespace {

// Gives up the page's reference first and then destroys the widget. This is right only as long as
// Release leaves the object alive; a Release that freed the page would make this a double delete.
struct PageDeleter {
    void operator()(DocSettingsPage* p) const {
        p->Release();
        delete p;
    }
};
using PagePtr = std::unique_ptr<DocSettingsPage, PageDeleter>;

// The page is built through its creation callback, and the cast relies on that callback handing
// back a DocSettingsPage. Declare the fixture before the page in a test: locals die in reverse
// order, so the page goes while the sheet and the state it was given still exist.
PagePtr makePage(DocPageFixture& f) {
    const PROPSHEETPAGEW description = f.page();
    auto* page = static_cast<DocSettingsPage*>(CallBackFormatProc(&f.sheet, nullptr, &description));
    page->show();
    settle();
    return PagePtr(page);
}

// The choice is reported by emitting the box's selection signal by hand, even when the index stays
// the same, which lets a test choose one preset twice. A preset the box does not list gives
// findData's -1, which would clear the selection.
void choosePreset(DocSettingsPage& page, std::int16_t preset) {
    auto* box = FindControl<CMyComboBox>(&page, CDocFormatSet::kPresetBox);
    box->setCurrentIndex(box->findData(preset));
    emit box->CBN_SELCHANGE(CDocFormatSet::kPresetBox);
    settle();
}

// A missing row reads as a marker text instead of a null access, so a table of expected texts can
// also state that a row is absent. The page itself must have its object.
QString text(const DocSettingsPage& page, int key) {
    const TreeViewItem* item = page.Object()->Tree()->Item(key);
    return item ? item->text : QStringLiteral("<absent>");
}

// The key has to be in the tree, as a missing item is not caught here. Red is the lowest byte: 255
// is pure red, 0 black.
std::uint32_t colour(const DocSettingsPage& page, int key) {
    return page.Object()->Tree()->Item(key)->textColor;
}

} // namespace

TEST(DocSettingsPage, ThePresetBoxListsTheModelsPresetsAndShowsTheWorkingOne) {
    DocPageFixture f;
    PagePtr page = makePage(f);
    ASSERT_NE(page->Object(), nullptr);
    auto* box = page->Object()->PresetBox();
    ASSERT_EQ(box->count(), 7);
    const char* names[] = {"58mm Receipt Setting",
                           "40mm Receipt Setting",
                           "40mm Marked Paper Setting",
                           "58mm Marked Paper Setting (Label)",
                           "A4->58mm Reduction Setting",
                           "A4->40mm Reduction Setting",
                           "User Setting"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(box->itemText(i).toStdString(), names[i]) << i;
    // The item data is the preset number itself, not a position in the list, so it can be compared
    // with paperId directly.
    EXPECT_EQ(box->Get_SelectItemData(), f.state.workOemDm.paperId);
    EXPECT_EQ(f.userData.hDocSettingsPage, page.get());
}

TEST(DocSettingsPage, TheResourceLibraryNamesEachPresetsFormAsTheModelOffersIt) {
    const platform::Module resources = LoadDriverModule(u"KbxVqRes.dll");
    ASSERT_TRUE(resources.isLoaded()) << "the driver folder holds KbxVqRes";
    using ResourceString = const char16_t* (*)(std::uint32_t id);
    const auto load = resources.function<ResourceString>("KbxResourceString");
    ASSERT_NE(load, nullptr);
    struct Row {
        std::uint32_t id;
        const char16_t* form; // null: no preset of the model has that form
    };
    static const Row rows[] = {{10012, u"A4"},
                               {10022, u"58 mm(54x3276mm)"},
                               {10034, u"58 mm(52x3276mm)"},
                               {10040, u"40 mm(36x3276mm)"},
                               {10020, nullptr},
                               {10011, nullptr}};
    const ModelDefinition* model = ModelList().front().definition;
    for (const Row& r : rows) {
        const char16_t* text = load(r.id);
        if (!r.form) {
            EXPECT_EQ(text, nullptr) << r.id;
            continue;
        }
        ASSERT_NE(text, nullptr) << r.id;
        EXPECT_EQ(std::u16string(text), r.form) << r.id;
        // Forms are matched by content, since two char16_t pointers would compare as addresses. An
        // entry may have no name, so the name is tested first.
        bool offered = false;
        for (const PaperFormEntry& form : model->paper->forms)
            offered = offered || (form.name && std::u16string(form.name) == text);
        EXPECT_TRUE(offered) << r.id << ": the model's forms hold every preset's form";
    }
}

TEST(DocSettingsPage, APresetSetsTheFormPortraitAndTheSubPagesDefaults) {
    DocPageFixture f;
    // The start is the user setting with the NV watermark on and landscape in both places, so the
    // 40 and the zeros checked for them below have to come from the preset.
    f.state.workOemDm.paperId = -1;
    f.state.workOemDm.watermarkMode = 1;
    f.orientationItem().Sel = 1;
    f.userData.isLandscape = 1;
    PagePtr page = makePage(f);
    choosePreset(*page, 40);
    EXPECT_EQ(f.stored(0x0E, 2, true), 40);
    EXPECT_EQ(f.stored(0x482, 1), 0) << "a preset clears the NV watermark";
    EXPECT_EQ(f.formItem().Sel, 2) << "40 mm(36x3276mm)";
    EXPECT_EQ(f.orientationItem().Sel, 0);
    // The size is asserted because the two entries are indexed next. Their order is fixed too:
    // form, then orientation.
    ASSERT_EQ(f.driverUi.updates.size(), 2u);
    EXPECT_EQ(f.driverUi.updates[0].pubId, DMPUB_FORMNAME);
    EXPECT_EQ(f.driverUi.updates[1].pubId, DMPUB_ORIENTATION);
    EXPECT_EQ(f.userData.isLandscape, 0);
    EXPECT_EQ(f.stored(0x1A, 1), 1) << "a receipt's cut";
    EXPECT_EQ(f.stored(0x30 + 8, 1), 1) << "a receipt's drawer";
    EXPECT_EQ(f.sheet.changed, 1);
    choosePreset(*page, 40);
    EXPECT_EQ(f.sheet.changed, 1) << "the preset already chosen changes nothing";
}

TEST(DocSettingsPage, AReductionPresetAsksWhileDeviceFontsAreUsable) {
    DocPageFixture f;
    PagePtr page = makePage(f);
    const std::int16_t before = f.state.workOemDm.paperId;
    // 2 is the Cancel button's id. The first box uses it up; a later one would be answered with 1.
    f.answers = {2};
    choosePreset(*page, 566);
    EXPECT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0], MyMessageText(1020));
    EXPECT_EQ(f.state.workOemDm.paperId, before) << "Cancel keeps the preset";
    // choosePreset had already moved the box to 566, so the page has to move it back.
    EXPECT_EQ(page->Object()->PresetBox()->Get_SelectItemData(), before);
    // Direction 2 is back to front, under which device fonts cannot be used, so there is nothing
    // to ask about and the same choice goes through.
    f.state.workOemDm.paperValue2 = 2;
    choosePreset(*page, 566);
    EXPECT_EQ(f.boxes.size(), 1u) << "with a turned print it asks nothing";
    EXPECT_EQ(f.state.workOemDm.paperId, 566);
    EXPECT_EQ(f.stored(0x16, 1), 54);
}

TEST(DocSettingsPage, TheCommonDialogsLandscapeTurnsThePresetIntoTheUserSetting) {
    DocPageFixture f;
    PagePtr page = makePage(f);
    f.userData.landscapeConfirmed = 1;
    QEvent event(kPresetCustomEvent);
    // sendEvent delivers at once, so no settle is needed before the checks.
    QApplication::sendEvent(static_cast<QWidget*>(f.userData.hDocSettingsPage), &event);
    EXPECT_EQ(f.stored(0x0E, 2, true), -1);
    EXPECT_EQ(page->Object()->PresetBox()->currentText(), QStringLiteral("User Setting"));
    EXPECT_EQ(f.userData.landscapeConfirmed, 0);
    // Another form chosen in the common dialog does the same at the next activation.
    choosePreset(*page, 54);
    // Preset 54 was chosen first so that the -1 below is not simply left over from the event
    // above. Writing the form item tells the page nothing; it finds the mismatch when it is
    // activated.
    f.formItem().Sel = 0;
    page->OnSetActive();
    EXPECT_EQ(f.stored(0x0E, 2, true), -1);
}

TEST(DocSettingsPage, TheTreeShowsTheModelsRowsWithTheirValues) {
    DocPageFixture f;
    OEMDevmode& dm = f.state.workOemDm;
    dm.events[0].printLogo = 1;
    dm.events[0].logoKey = {0x41, 0x42};
    dm.events[1].userCommandLength = 20;
    // Twenty bytes, A0 to B3, are more than their row shows: the text expected below stops after
    // sixteen, at AF, and ends in dots.
    for (int i = 0; i < 20; ++i)
        dm.events[1].userCommand[std::size_t(i)] = std::uint8_t(0xA0 + i);
    // With 255 in fitToWidth the row takes its percentage from scale, here 75.
    dm.fitToWidth = 255;
    dm.scale = 75;
    // Working and initial mode are made equal, so no row counts as changed.
    f.state.initialOemDm = dm;
    PagePtr page = makePage(f);
    const struct {
        int key;
        const char* text;
    } rows[] = {
        {2, "Initialize: Enabled"},
        {3, "Speed: Specified Value"},
        {4, "Density: Specified Value"},
        {5, "Margin: Minimum Bottom Margin"},
        {6, "Direction: Front to Back"},
        {7, "Reduction: Scale[75%]"},
        {9, "Paper Cut: Full Cut (Each job)"},
        {16, "Keycode: AB ( 0x41, 0x42 )"},
        {28, "Keycode"},
        {34, "Send Command: A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF ..."},
        {22, "<absent>"}, // the model has no internal buzzer
        {31, "<absent>"},
        {29, "Logo Position: Left"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(text(*page, r.key).toStdString(), r.text) << "key " << r.key;
    // Having an item and being shown are separate: key 28 has a text above and is still hidden,
    // while 22 and 31 have no item at all.
    auto* tree = page->Object()->Tree();
    EXPECT_FALSE(tree->IsInShow(28)) << "no logo: no key code";
    EXPECT_TRUE(tree->IsInShow(16));
    EXPECT_FALSE(tree->IsInShow(12)) << "no marked paper form feed: no correction";
    EXPECT_FALSE(tree->IsInShow(19)) << "no drawer: no ON time";
    EXPECT_FALSE(tree->IsInShow(24)) << "external buzzer OFF: no times";
    EXPECT_EQ(text(*page, 8).toStdString(), "Paper Cut/Marked Paper Settings");
}

TEST(DocSettingsPage, ChangedValuesAreRedUntilApplied) {
    DocPageFixture f;
    PagePtr page = makePage(f);
    CDlgGeneral* general = page->Object()->General();
    FindControl<QAbstractButton>(general, 1298)->click();
    EXPECT_EQ(colour(*page, 4), 255u);
    EXPECT_EQ(text(*page, 4).toStdString(), "Density: 100%");
    EXPECT_EQ(colour(*page, 2), 0u);
    EXPECT_EQ(f.stored(0x0E, 2, true), -1) << "a general change leaves the preset";
    EXPECT_EQ(page->OnApply(), PSNRET_NOERROR);
    EXPECT_EQ(DocPageFixture::results, std::vector<LPARAM>{0x119}) << "reported with the Font page's handle";
    // Apply brings the initial mode level with the working one, and a value is red while the two
    // differ. The colour is read after the next activation.
    EXPECT_EQ(f.state.initialOemDm.bytes(), f.state.workOemDm.bytes());
    page->OnSetActive();
    EXPECT_EQ(colour(*page, 4), 0u);
}

TEST(DocSettingsPage, ThePreviewDrawsTheMarksAndRefusesAnUnknownMargin) {
    DocPageFixture f;
    f.state.workOemDm.paperValue1 = 0;
    f.state.workOemDm.cutTiming = 3;
    f.state.workOemDm.cutKind = 1;
    PagePtr page = makePage(f);
    const QImage picture = page->Object()->Preview()->Bitmap().ToImage();
    // Fixed pixels are probed below, so a picture of another size has to stop the test here.
    ASSERT_EQ(picture.size(), QSize(200, 230));
    for (int top : {43, 92})
        EXPECT_EQ(QColor(picture.pixel(44 + 10, top + 3)), QColor(200, 0, 0)) << "a full mark at " << top;
    // Row 70 lies between the marks that start at 43 and 92; white there shows two separate marks
    // and not one filled block.
    EXPECT_EQ(QColor(picture.pixel(44 + 10, 70)), QColor(Qt::white));
    // Portrait, direction 0: picture 229 at x 68, its first text line at (8, 8) of the picture.
    EXPECT_EQ(QColor(picture.pixel(68 + 8, 13 + 8)), QColor(Qt::black));
    f.state.workOemDm.paperValue1 = 4;
    EXPECT_EQ(page->Object()->Update_Preview(), 107);
    EXPECT_EQ(page->Object()->Update_TreeView(), 107);
}

TEST(DocSettingsPage, AnUnknownMarginAtStartShowsTheMessageAndLeavesThePageWithoutItsObject) {
    DocPageFixture f;
    // The unknown margin is in place before the page is made, so building its object fails. The
    // page widget itself still comes back and is released as usual.
    f.state.workOemDm.paperValue1 = 4;
    PagePtr page = makePage(f);
    EXPECT_EQ(page->Object(), nullptr);
    EXPECT_EQ(f.boxes.size(), 1u);
    EXPECT_TRUE(f.sheet.pressed.empty()) << "only 101 and 202 cancel the sheet";
    EXPECT_EQ(f.userData.hDocSettingsPage, nullptr) << "the callback never reaches a page without object";
}

TEST(DocSettingsPage, APrinterWithoutInformationCancelsTheSheet) {
    DocPageFixture f;
    f.state.hPrinter = nullptr;
    PagePtr page = makePage(f);
    EXPECT_EQ(page->Object(), nullptr);
    // Unlike the unknown margin, a missing printer presses Cancel. The whole list is compared, so
    // a second press would fail too.
    EXPECT_EQ(f.sheet.pressed, std::vector<INT>{PSBTN_CANCEL});
}

TEST(DocSettingsPage, TheTreeChoosesTheSubPageAndFollowsTheOptionTab) {
    DocPageFixture f;
    PagePtr page = makePage(f);
    CDocFormatSet* object = page->Object();
    EXPECT_FALSE(object->General()->isHidden());
    EXPECT_EQ(object->Disp_SelectedPage(8), 0);
    EXPECT_FALSE(object->CutMark()->isHidden());
    EXPECT_TRUE(object->General()->isHidden());
    EXPECT_EQ(object->Disp_SelectedPage(35), 0);
    EXPECT_FALSE(object->Document()->isHidden());
    EXPECT_EQ(object->Document()->Get_DocumentOption(), 2);
    EXPECT_EQ(object->CurrentKey(), 35);
    // After the detour over key 1, key 13 lands on the option tab left open earlier, tab 2, whose
    // tree item is 35. CurrentKey still gives the key asked for, 13.
    EXPECT_EQ(object->Disp_SelectedPage(1), 0);
    EXPECT_EQ(object->Disp_SelectedPage(13), 0);
    EXPECT_EQ(object->Tree()->Item(35)->selected, 1) << "the tab last shown";
    // Key 2 opens no sub-page: the call returns 107 and leaves the current key as it was.
    EXPECT_EQ(object->Disp_SelectedPage(2), 107);
    EXPECT_EQ(object->CurrentKey(), 13);
}

TEST(DocSettingsPage, TheSplitterPositionIsSharedThroughThePageState) {
    DocPageFixture f;
    PagePtr first = makePage(f);
    CMySpriter* bar = first->Object()->Splitter();
    const int start = f.state.splitterTop;
    EXPECT_EQ(start, bar->y());
    // The position is packed as in a mouse message, with y in the high word and x, here 0, in the
    // low one.
    first->Object()->SetSplitterPos(unsigned(start + 40) << 16);
    first->OnKillActive();
    EXPECT_EQ(f.state.splitterTop, start + 40);
    QWidget* preview = FindControl<QWidget>(first.get(), CDocFormatSet::kPreview);
    QWidget* tree = FindControl<QWidget>(first.get(), CDocFormatSet::kTree);
    // QRect's bottom is the last row inside, one less than top plus height, hence the + 1.
    // Preview, bar and tree join without a gap.
    EXPECT_EQ(preview->geometry().bottom() + 1, bar->y());
    EXPECT_EQ(tree->y(), bar->y() + bar->height());
    // Far above the preview's top + 32 and below the tree's bottom - 32 it stops there.
    first->Object()->SetSplitterPos(0);
    EXPECT_EQ(bar->y(), preview->y() + 32);
    first->Object()->SetSplitterPos(2000u << 16);
    EXPECT_EQ(bar->y(), tree->geometry().bottom() + 1 - 32);
    // The first page is still alive with its bar at the lower stop, but it has not been left since
    // it stored start + 40, so that is what the second page takes from the state.
    PagePtr second = makePage(f);
    second->OnSetActive();
    EXPECT_EQ(second->Object()->Splitter()->y(), start + 40);
}

TEST(DocSettingsPage, WithoutPermissionTheSubPagesAndThePresetAreDisabledButTheTreeIsNot) {
    DocPageFixture f;
    // The permission is withdrawn before the page is made and nothing activates the page later, so
    // making and showing it has to be enough to disable the controls.
    f.state.canChange = 0;
    PagePtr page = makePage(f);
    CDocFormatSet* object = page->Object();
    EXPECT_FALSE(object->PresetBox()->isEnabled());
    EXPECT_FALSE(FindControl<QWidget>(page.get(), CDocFormatSet::kGroupBox)->isEnabled());
    // isEnabled is also false under a disabled parent, so the direct children are enough: whatever
    // they contain follows them.
    for (QWidget* sub :
         std::initializer_list<QWidget*>{object->General(), object->CutMark(), object->Document()})
        for (QWidget* child : sub->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(child->isEnabled())
                << sub->objectName().toStdString() << " control " << child->objectName().toStdString();
    EXPECT_TRUE(object->Tree()->isEnabled());
}

TEST(DocSettingsPage, DraggingTheBarMovesTheBoundaryAndTheOptionSlotButtonsMoveTheTree) {
    DocPageFixture f;
    PagePtr page = makePage(f);
    CMySpriter* bar = page->Object()->Splitter();
    const int before = bar->y();
    const QPointF grip(10, 2);
    // The bar is gripped 2 pixels below its top and dragged to 27, so it travels 25 pixels; the
    // depth of the grip must not be added.
    QMouseEvent press(QEvent::MouseButtonPress, grip, bar->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    const QPointF moved(10, 2 + 25);
    // A move names no button of its own; the held one is in the buttons argument, which is how Qt
    // reports a drag.
    QMouseEvent move(QEvent::MouseMove, moved, bar->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, moved, bar->mapToGlobal(moved), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    settle();
    EXPECT_EQ(bar->y(), before + 25);
    // Here control runs the other way: a button on the sub-page changes the slot, and the tree's
    // selection and focus follow to item 44.
    FindControl<QAbstractButton>(page->Object()->Document(), 2126)->click();
    settle();
    EXPECT_EQ(page->Object()->CurrentKey(), 44);
    EXPECT_EQ(page->Object()->Tree()->Item(44)->selected, 1);
    EXPECT_EQ(page->Object()->Tree()->Item(44)->focused, 1);
}
