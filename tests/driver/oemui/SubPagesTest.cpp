// The sub-pages of the document pages against a page state of the driver's model: the controls a user
// changes, the device-mode bytes they store, what the host and the sheet are told, and the rules that hide,
// disable or correct.

#include "DocPageFixture.h"

#include "driver/oemui/CDlgCutMark.h"
#include "driver/oemui/CDlgDocument.h"
#include "driver/oemui/CDlgGeneral.h"
#include "driver/oemui/CDlgLanguage.h"
#include "driver/oemui/OemUiResources.h"
#include "driver/oemui/UpDownCtrl.h"

#include "CommLib/ErrorCodes.h"
#include "utility/controls/CMyComboBox.h"
#include "utility/controls/CMyEdit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QSlider>

#include <gtest/gtest.h>

#include <functional>

using doctest::DocPageFixture;
using doctest::settle;

namespace {

// Finds a control by id and reports a missing one. EXPECT does not stop the test, and the callers
// here use the pointer at once, so the id must exist on the page.
template <class W> W* control(QWidget* page, int id) {
    W* w = FindControl<W>(page, id);
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
}

// The user picks the item with this data.
void choose(QWidget* page, int id, int data) {
    auto* combo = control<CMyComboBox>(page, id);
    const int index = combo->findData(data);
    // A failed ASSERT leaves only this helper; the calling test goes on with the old choice.
    ASSERT_GE(index, 0) << "control " << id << " has no item " << data;
    combo->setCurrentIndex(index);
    // The page acts on this signal, which is sent by hand as a user's pick would send it.
    emit combo->CBN_SELCHANGE(id);
}

void click(QWidget* page, int id) {
    control<QAbstractButton>(page, id)->click();
}

// The user replaces an edit's text by typing it.
void type(QWidget* page, int id, const QString& text) {
    auto* edit = control<CMyEdit>(page, id);
    // Select all and Backspace empty the field first, so an empty text leaves it blank instead of
    // keeping the old value.
    edit->setFocus();
    edit->selectAll();
    doctest::keyClick(edit, Qt::Key_Backspace);
    doctest::keyClicks(edit, text);
    settle();
}

bool shown(QWidget* page, int id) {
    // isHidden tells whether the control itself was hidden. isVisible would be false for all
    // controls here, since most tests never show the page.
    return !control<QWidget>(page, id)->isHidden();
}

// One user action and the stored field it must leave.
struct StoreRow {
    const char* what;
    std::function<void(QWidget*)> act;
    // Where the field lies in the private bytes and how many bytes it takes.
    std::size_t offset;
    int width;
    long expected;
    // Set for fields that may be negative: -68 in two bytes would otherwise read as 65468.
    bool isSigned = false;
};

// Runs each row on a new fixture and page, so no action builds on the one before. The fixture is
// declared first and therefore outlives the page that points into it. The change count is only
// bounded below, because one row may act more than once.
template <class Page> void runStoreTable(std::span<const StoreRow> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        DocPageFixture f;
        Page page(nullptr, &f.host, &f.state);
        ASSERT_EQ(page.Result(), 0);
        rows[i].act(&page);
        EXPECT_EQ(f.stored(rows[i].offset, rows[i].width, rows[i].isSigned), rows[i].expected)
            << "row " << i << ": " << rows[i].what;
        EXPECT_GE(f.host.changed, 1) << "row " << i << ": the sheet hears of the change";
    }
}

} // namespace

// ---- General Settings ----------------------------------------------------------------------------------

TEST(GeneralSubPage, ControlsStoreTheirBytes) {
    // The comma expressions run left to right, so each row first brings the page into the state
    // its last step needs. Density starts as 255, the printer's own; the click on 1298 stores the
    // track bar's 100, from which one step up gives 105 and two down give 90. Scale starts at 100,
    // so one step down gives 99. Choosing a direction writes two bytes, 0x14 and its copy at 0x15.
    const StoreRow rows[] = {
        {"speed High", [](QWidget* p) { choose(p, 1075, 0); }, 0x11, 1, 0},
        {"initialize Disabled", [](QWidget* p) { click(p, 1108); }, 0x10, 1, 0},
        {"Specific Value off stores the track bar", [](QWidget* p) { click(p, 1298); }, 0x12, 1, 100},
        {"density +5 after Specific Value off", [](QWidget* p) { click(p, 1298), click(p, 1138); }, 0x12, 1,
         105},
        {"density -5 twice", [](QWidget* p) { click(p, 1298), click(p, 1137), click(p, 1137); }, 0x12, 1, 90},
        {"margin Minimum Margin", [](QWidget* p) { choose(p, 1074, 0); }, 0x13, 1, 0},
        {"direction Back to Front (confirmed)", [](QWidget* p) { choose(p, 1077, 2); }, 0x14, 1, 2},
        {"direction copied", [](QWidget* p) { choose(p, 1077, 2); }, 0x15, 1, 2},
        {"reduction Scale", [](QWidget* p) { choose(p, 1129, 255); }, 0x16, 1, 255},
        {"scale -1 once Scale is chosen", [](QWidget* p) { choose(p, 1129, 255), click(p, 1139); }, 0x18, 2,
         99},
        // The form chosen is 58 mm wide: 54000 / 580 = 93 %.
        {"fit 58 mm on 58 mm paper", [](QWidget* p) { choose(p, 1129, 54); }, 0x18, 2, 93},
    };
    runStoreTable<CDlgGeneral>(rows);
}

TEST(GeneralSubPage, DensityArrowsStopAtTheirLimitsAndTheThumbSnaps) {
    DocPageFixture f;
    CDlgGeneral page(nullptr, &f.host, &f.state);
    click(&page, 1298);
    // Eight steps of 5 from 100 would reach 140, so the value must have stopped at 130.
    for (int i = 0; i < 8; ++i)
        click(&page, 1138);
    EXPECT_EQ(f.stored(0x12, 1), 130);
    // Released at 71 ends at 75, at 74 at 70, at 72 at 70 (after the end-of-track snap).
    const struct {
        int released;
        int expected;
    } snaps[] = {{71, 75}, {74, 70}, {72, 70}, {73, 75}};
    auto* bar = control<QSlider>(&page, 1020);
    for (const auto& s : snaps) {
        // Signals are blocked while the value is set, so the two calls below are all the page
        // hears: the release of the thumb first, then the end of the scroll.
        bar->blockSignals(true);
        bar->setValue(s.released);
        bar->blockSignals(false);
        page.OnHScroll(CDlgGeneral::SB_THUMBPOSITION, bar);
        page.OnHScroll(CDlgGeneral::SB_ENDSCROLL, bar);
        EXPECT_EQ(f.stored(0x12, 1), s.expected) << "released at " << s.released;
    }
}

// The four step buttons show the page's own arrows: where a button's mask is black the user sees its image,
// centred in the button, on every state the button is drawn in.
TEST(GeneralSubPage, TheStepButtonsShowTheirArrowPictures) {
    DocPageFixture f;
    CDlgGeneral page(nullptr, &f.host, &f.state);
    page.show();
    settle();
    // 1137 and 1139 share one picture pair, 1138 and 1140 the other. In the second pair the mask
    // has the lower id, so the order of the numbers tells nothing about their role.
    const struct {
        int button, image, mask;
    } arrows[] = {{1137, 130, 131}, {1138, 133, 132}, {1139, 130, 131}, {1140, 133, 132}};
    for (const auto& a : arrows) {
        // Both pictures and the grabbed button are brought to one pixel format, so colours can be
        // compared directly.
        const QImage image = LoadOemUiPicture(a.image).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage mask = LoadOemUiPicture(a.mask).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull()) << "picture " << a.image;
        ASSERT_FALSE(mask.isNull()) << "picture " << a.mask;
        // Image and mask are read at the same x and y, which needs equal sizes.
        ASSERT_EQ(image.size(), mask.size());
        QWidget* button = control<QWidget>(&page, a.button);
        for (const bool enabled : {true, false}) {
            button->setEnabled(enabled);
            const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Whole-number halves, so for an odd difference the picture sits one pixel nearer the
            // top left. The drawing has to round the same way.
            const QPoint at((shown.width() - mask.width()) / 2, (shown.height() - mask.height()) / 2);
            int arrowPixels = 0;
            for (int y = 0; y < mask.height(); ++y)
                for (int x = 0; x < mask.width(); ++x)
                    if (qGray(mask.pixel(x, y)) == 0) {
                        ++arrowPixels;
                        EXPECT_EQ(shown.pixel(at + QPoint(x, y)), image.pixel(x, y))
                            << "button " << a.button << " at " << x << "," << y
                            << (enabled ? "" : " (disabled)");
                    }
            // Without this count a mask with no black pixel would pass, having compared nothing.
            EXPECT_GT(arrowPixels, 10) << "picture " << a.mask;
        }
        button->setEnabled(true);
    }
}

TEST(GeneralSubPage, LeavingFrontToBackAsksWhileDeviceFontsAreUsable) {
    DocPageFixture f;
    CDlgGeneral page(nullptr, &f.host, &f.state);
    // The first question is answered with 2, which is Cancel. The later choice finds no queued
    // answer and is taken as confirmed.
    f.answers = {2};
    choose(&page, 1077, 2);
    EXPECT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.stored(0x14, 1), 0) << "Cancel keeps Front to Back";
    // The list had already moved to the new item when the question came, so Cancel must also set
    // it back, or it would show a value that is not stored.
    EXPECT_EQ(control<CMyComboBox>(&page, 1077)->Get_SelectItemData(), 0);
    EXPECT_EQ(f.host.changed, 0);
    choose(&page, 1077, 2);
    EXPECT_EQ(f.stored(0x14, 1), 2);
    EXPECT_EQ(f.userData.deviceFontUsable, 0) << "a turned print makes device fonts unusable";
    choose(&page, 1077, 0);
    // One question for each of the two attempts to leave Front to Back; the return to it added
    // none.
    EXPECT_EQ(f.boxes.size(), 2u) << "going back never asks";
}

TEST(GeneralSubPage, SpecificValueAndScaleDecideWhatIsEnabled) {
    DocPageFixture f;
    CDlgGeneral page(nullptr, &f.host, &f.state);
    EXPECT_FALSE(control<QWidget>(&page, 1020)->isEnabled()) << "density 255 is the printer's own";
    EXPECT_FALSE(control<QWidget>(&page, 1167)->isEnabled());
    click(&page, 1298);
    EXPECT_TRUE(control<QWidget>(&page, 1020)->isEnabled());
    choose(&page, 1129, 255);
    EXPECT_TRUE(control<QWidget>(&page, 1167)->isEnabled());
    choose(&page, 1129, 0);
    // The scale is rewritten when the reduction goes back to 0, so a value left from another
    // choice cannot remain.
    EXPECT_EQ(f.stored(0x18, 2), 100) << "no reduction is always 100 %";
    // Makes the first form, A4, the chosen one. The fit is then computed on 210 mm and cut to
    // whole percents: 54000 / 2100 = 25.7 gives 25, and 36000 / 2100 = 17.1 gives 17.
    f.formItem().Sel = 0;
    choose(&page, 1129, 54);
    EXPECT_EQ(f.stored(0x18, 2), 25) << "54 mm on A4: 54000 / 2100";
    choose(&page, 1129, 36);
    EXPECT_EQ(f.stored(0x18, 2), 17);
}

TEST(GeneralSubPage, APresetResetsTheGeneralValuesButTheUserSettingKeepsThem) {
    DocPageFixture f;
    CDlgGeneral page(nullptr, &f.host, &f.state);
    choose(&page, 1075, 1);
    // -1 is the user setting: the preset change leaves the chosen speed 1 alone. With preset 566
    // the speed returns to 255 and the reduction to 54, in the bytes and in the list.
    f.state.workOemDm.paperId = -1;
    page.PresetChange();
    EXPECT_EQ(f.stored(0x11, 1), 1);
    f.state.workOemDm.paperId = 566; // A4 -> 58 mm
    page.PresetChange();
    EXPECT_EQ(f.stored(0x11, 1), 255);
    EXPECT_EQ(f.stored(0x16, 1), 54);
    EXPECT_EQ(control<CMyComboBox>(&page, 1129)->Get_SelectItemData(), 54);
}

// ---- Paper feed and cut --------------------------------------------------------------------------------

TEST(CutMarkSubPage, ControlsStoreTheirBytes) {
    // The offset is held between -68 and 255, so 300 and -100 end at those limits. The rows for it
    // turn marked paper on first, since the offset field is hidden while it is off. The arrow row
    // starts from 0 and so gives 1.
    const StoreRow rows[] = {
        {"paper cut None", [](QWidget* p) { choose(p, 1102, 0); }, 0x1A, 1, 0},
        {"paper cut Partial (Between pages)", [](QWidget* p) { choose(p, 1102, 5); }, 0x1A, 1, 5},
        {"feed to cut position off", [](QWidget* p) { click(p, 1169); }, 0x1B, 1, 0},
        {"marked paper Each Job", [](QWidget* p) { choose(p, 1104, 2); }, 0x1C, 1, 2},
        {"offset 300 becomes 255", [](QWidget* p) { choose(p, 1104, 1), type(p, 1260, "300"); }, 0x1E, 2,
         255},
        {"offset -100 becomes the minimum", [](QWidget* p) { choose(p, 1104, 1), type(p, 1260, "-100"); },
         0x1E, 2, -68, true},
        {"offset up arrow", [](QWidget* p) { choose(p, 1104, 1), control<UpDownCtrl>(p, 1032)->Step(1); },
         0x1E, 2, 1},
    };
    runStoreTable<CDlgCutMark>(rows);
}

TEST(CutMarkSubPage, CutNoneHidesFeedToCutAndMarkedPaperShowsTheCorrection) {
    DocPageFixture f;
    CDlgCutMark page(nullptr, &f.host, &f.state);
    EXPECT_TRUE(shown(&page, 1168));
    choose(&page, 1102, 0);
    EXPECT_FALSE(shown(&page, 1168));
    EXPECT_FALSE(control<QWidget>(&page, 1169)->isEnabled());
    EXPECT_FALSE(shown(&page, 1260)) << "marked paper off";
    choose(&page, 1104, 1);
    EXPECT_TRUE(shown(&page, 1260));
    // A minus sign counts only in front, as in -100; one between digits is dropped while typing.
    type(&page, 1260, "1-2");
    EXPECT_EQ(control<CMyEdit>(&page, 1260)->text(), QStringLiteral("12"));
}

TEST(CutMarkSubPage, PresetKindsSetCutFeedAndMarkedPaper) {
    // Two of the presets, 296 and 1332, turn marked paper on and the feed to the cut position off;
    // the other two do the reverse.
    const struct {
        std::int16_t preset;
        long cut, feed, marked;
    } rows[] = {{54, 1, 1, 0}, {296, 3, 0, 1}, {1332, 3, 0, 1}, {566, 3, 1, 0}};
    for (const auto& row : rows) {
        DocPageFixture f;
        CDlgCutMark page(nullptr, &f.host, &f.state);
        // A value other than 0 is put in first, so that the 0 found afterwards shows a real reset.
        f.state.workOemDm.markAdjustment = 9;
        f.state.workOemDm.paperId = row.preset;
        page.PresetChange();
        EXPECT_EQ(f.stored(0x1A, 1), row.cut) << "preset " << row.preset;
        EXPECT_EQ(f.stored(0x1B, 1), row.feed) << "preset " << row.preset;
        EXPECT_EQ(f.stored(0x1C, 1), row.marked) << "preset " << row.preset;
        EXPECT_EQ(f.stored(0x1E, 2), 0) << "preset " << row.preset;
        EXPECT_EQ(f.host.changed, 0) << "a preset tells nobody";
    }
}

// ---- Option settings -----------------------------------------------------------------------------------

namespace {
// Plays a user who fills the whole buffer and confirms: 0 means accepted, and each byte equals its
// index, so a shifted copy would show.
int editorReturns128(HexEditorParam* p) {
    for (int i = 0; i < p->capacity; ++i)
        p->buffer[i] = std::uint8_t(i);
    p->length = p->capacity;
    return 0;
}
// Writes one byte but claims 100000, far beyond the capacity.
int editorOverstates(HexEditorParam* p) {
    p->buffer[0] = 0x1B;
    p->length = 100000;
    return 0;
}
// Changes buffer and length like a real edit but returns 10, so the page must look at the result
// before it takes the bytes.
int editorCancels(HexEditorParam* p) {
    p->buffer[0] = 0x55;
    p->length = 1;
    return 10;
}
// Start of an event slot in the private bytes: slots are 160 bytes long and begin at 0x30, so slot
// 2 starts at 48 + 320 = 368. Within a slot the command length is at 16 and its bytes at 20; 128
// of them end at 148, where the external buzzer pattern lies.
constexpr std::size_t slot(int n) {
    return 0x30 + 160 * std::size_t(n);
}
} // namespace

TEST(OptionSubPage, ControlsStoreTheShownSlot) {
    // Rows that need the logo, the drawer or the buzzer switch it on before they use its controls.
    // The page shows slot 0 at first, and the click on 1238 turns to slot 2, so the feed typed
    // next must land there. Entries outside the range are pulled to the limit: -70 to -68, 600 to
    // 510, and an empty count to 1.
    const StoreRow rows[] = {
        {"logo on", [](QWidget* p) { choose(p, 1111, 1); }, slot(0) + 0, 1, 1},
        {"key code 1 'A' is not offered, '5' is",
         [](QWidget* p) { choose(p, 1111, 1), choose(p, 1112, '5'); }, slot(0) + 1, 1, '5'},
        {"logo right", [](QWidget* p) { choose(p, 1111, 1), click(p, 1072); }, slot(0) + 3, 1, 2},
        {"feed -70 becomes -68", [](QWidget* p) { type(p, 1041, "-70"); }, slot(0) + 6, 2, -68, true},
        {"ON time 600 becomes 510", [](QWidget* p) { choose(p, 1113, 1), type(p, 1240, "600"); },
         slot(0) + 10, 2, 510},
        {"page end feed", [](QWidget* p) { click(p, 1238), type(p, 1041, "30"); }, slot(2) + 6, 2, 30},
        {"external buzzer pattern 3 (confirmed)", [](QWidget* p) { choose(p, 1115, 2); }, slot(0) + 148, 1,
         2},
        {"an empty count becomes 1", [](QWidget* p) { choose(p, 1115, 0), type(p, 1044, ""); }, slot(0) + 149,
         1, 1},
    };
    runStoreTable<CDlgDocument>(rows);
}

TEST(OptionSubPage, TheDrawerAtPrintStartAsksAndExcludesPrintEndAndTheExternalBuzzer) {
    DocPageFixture f;
    // The conflicting settings are put into the state before the page is built, in slots the page
    // does not show at first. Confirming the drawer must reach those slots too.
    f.state.workOemDm.events[3].drawer = 2;
    f.state.workOemDm.events[1].externalBuzzerPattern = 1;
    CDlgDocument page(nullptr, &f.host, &f.state);
    f.answers = {2};
    choose(&page, 1113, 1);
    EXPECT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0], MyMessageText(1025)) << "a model with an external buzzer";
    EXPECT_EQ(f.stored(slot(0) + 8, 1), 0) << "Cancel keeps the drawer off";
    // The list must fall back together with the stored byte.
    EXPECT_EQ(control<CMyComboBox>(&page, 1113)->Get_SelectItemData(), 0);
    choose(&page, 1113, 1);
    EXPECT_EQ(f.stored(slot(0) + 8, 1), 1);
    EXPECT_EQ(f.stored(slot(3) + 8, 1), 0);
    // 255 stands for no external buzzer. Slot 1 held pattern 1 before, so the loop shows that
    // slots other than the shown one are cleared.
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(f.stored(slot(n) + 148, 1), 255) << "slot " << n;
    click(&page, 1237);
    EXPECT_TRUE(control<QWidget>(&page, 1113)->isHidden()) << "page start has no drawer";
    // The host is told the number of the tab now shown, 1 for page start.
    EXPECT_EQ(f.host.tabs.back(), 1);
}

TEST(OptionSubPage, TheHexEditorsBytesBecomeTheCommand) {
    DocPageFixture f;
    CDlgDocument page(nullptr, &f.host, &f.state);
    // The override is static and stays in force for later pages, so it is set back to null at the
    // end of the test.
    CDlgDocument::SetHexEditorOverride(&editorReturns128);
    click(&page, CDlgDocument::kEditButton);
    // 128 bytes at three characters each.
    EXPECT_EQ(control<CMyEdit>(&page, 1241)->text().size(), 384);
    EXPECT_EQ(f.stored(slot(0) + 16, 4), 128);
    // The last byte of the command area, so the copy neither stops early nor shifts.
    EXPECT_EQ(f.stored(slot(0) + 20 + 127, 1), 127);
    EXPECT_GE(f.host.presetCustom, 1);
    CDlgDocument::SetHexEditorOverride(&editorCancels);
    click(&page, CDlgDocument::kEditButton);
    EXPECT_EQ(f.stored(slot(0) + 16, 4), 128) << "a cancelled edit changes nothing";
    // The editor's length is outside input: the command never grows past its area.
    CDlgDocument::SetHexEditorOverride(&editorOverstates);
    click(&page, CDlgDocument::kEditButton);
    // The claimed 100000 is cut to 128, the size of the area. A larger length would run into the
    // buzzer pattern that follows it.
    EXPECT_EQ(f.stored(slot(0) + 16, 4), 128);
    EXPECT_EQ(f.stored(slot(0) + 20, 1), 0x1B);
    CDlgDocument::SetHexEditorOverride(nullptr);
}

TEST(OptionSubPage, APresetResetsTheSlotsAndGivesAReceiptTheDrawer) {
    DocPageFixture f;
    CDlgDocument page(nullptr, &f.host, &f.state);
    // Set in slot 2 while slot 0 is shown, so the reset must cover slots that are not on the
    // screen.
    f.state.workOemDm.events[2].paperFeed = 40;
    f.state.workOemDm.paperId = -1;
    page.PresetChange();
    EXPECT_EQ(f.stored(slot(2) + 6, 2), 40) << "the user setting keeps the slots";
    f.state.workOemDm.paperId = 54;
    page.PresetChange();
    EXPECT_EQ(f.stored(slot(2) + 6, 2), 0);
    // Preset 54 switches on the drawer at print start with times of 50 and 200, and puts the key
    // code of slot 1 back to '0'.
    EXPECT_EQ(f.stored(slot(0) + 8, 1), 1);
    EXPECT_EQ(f.stored(slot(0) + 10, 2), 50);
    EXPECT_EQ(f.stored(slot(0) + 12, 2), 200);
    EXPECT_EQ(f.stored(slot(1) + 1, 1), '0');
}

// ---- Language ------------------------------------------------------------------------------------------

TEST(LanguageSubPage, ListsStoreTheirValuesAndAPresetResetsThem) {
    DocPageFixture f;
    CDlgLanguage page(nullptr, &f.host, &f.state);
    ASSERT_EQ(page.Result(), 0);
    EXPECT_EQ(control<CMyComboBox>(&page, 1115)->currentText(), QStringLiteral("Specified Value"));
    choose(&page, 1115, 8);
    EXPECT_EQ(f.stored(0x20, 2, true), 8);
    choose(&page, 1116, 17);
    EXPECT_EQ(f.stored(0x22, 2, true), 17);
    // -1 is the data of the entry Specified Value. The field is read as signed, since unsigned it
    // would be 65535.
    choose(&page, 1115, -1);
    EXPECT_EQ(f.stored(0x20, 2, true), -1);
    EXPECT_EQ(f.host.preview, 0) << "no preview for fonts";
    f.state.workOemDm.paperId = 54;
    page.PresetChange();
    EXPECT_EQ(f.stored(0x22, 2, true), -1);
    // The list is checked beside the stored value, because a preset changes the state from outside
    // and the page has to redraw its choice.
    EXPECT_EQ(control<CMyComboBox>(&page, 1116)->currentText(), QStringLiteral("Specified Value"));
}

// ---- every sub-page ------------------------------------------------------------------------------------

TEST(SubPages, WithoutPermissionEveryControlIsDisabled) {
    DocPageFixture f;
    // Cleared before the pages are built; all four share this one state and host.
    f.state.canChange = 0;
    CDlgGeneral general(nullptr, &f.host, &f.state);
    CDlgCutMark cut(nullptr, &f.host, &f.state);
    CDlgDocument option(nullptr, &f.host, &f.state);
    CDlgLanguage language(nullptr, &f.host, &f.state);
    for (DocSubPage* page : std::initializer_list<DocSubPage*>{&general, &cut, &option, &language}) {
        page->UI_Grayout();
        // Direct children are the page's own controls. Widgets nested inside a control, such as
        // parts of a list, follow its state and need no check.
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(child->isEnabled())
                << page->objectName().toStdString() << " control " << child->objectName().toStdString();
    }
}

TEST(SubPages, WithoutAModelThePageStaysInert) {
    DocPageFixture f;
    f.state.hPrinter = nullptr;
    CDlgGeneral page(nullptr, &f.host, &f.state);
    // The constructor cannot return an error, so it leaves the code in Result. A caller has to
    // look there before it uses the page.
    EXPECT_EQ(page.Result(), 101);
}

TEST(SubPages, ShrinkingScalesEveryControlAndGivesTextsThatNoLongerFitASmallerFont) {
    DocPageFixture f;
    CDlgDocument page(nullptr, &f.host, &f.state);
    QFont host = page.font();
    host.setPixelSize(12);
    QWidget* list = control<QWidget>(&page, 1111);
    // Taken before the resize, since the new geometry is worked out from it.
    const QRect before = list->geometry();
    // The scale is in thousandths, so 500 halves positions and sizes, in whole pixels.
    page.UI_Resize(500, host);
    EXPECT_EQ(list->geometry(),
              QRect(before.x() / 2, before.y() / 2, before.width() / 2, before.height() / 2));
    EXPECT_EQ(list->font().pixelSize(), 9) << "three steps below half size";
    // The list's font of 9 would leave this text wider than its halved control, so its font goes
    // down further, to 5.
    EXPECT_EQ(control<QWidget>(&page, 1364)->font().pixelSize(), 5) << "\"External buzzer\" is too wide";
}
