// The print dialog driven on the offscreen platform: the printer list, the cut choices, the copies edit,
// Apply, OK with its checks, and what OK writes back.

#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/Label/KbxLabel.h"
#include "PrintDlgTestSupport.h"
#include "app/printdlg/CPrintDlg.h"
#include "app/printdlg/PrintDlgMessage.h"
#include "app/printdlg/PrintDlgText.h"
#include "app/widgets/UpDownControl.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace printdlgtest;

namespace {

// One message box the dialog asked for, recorded by the hook instead of being shown. The tests
// compare the string id and the type flags, and the length of the list tells how many boxes came
// up.
struct Box {
    int stringId;
    unsigned type;
};

// A private root with a settings manager, the given printers, and message boxes answered from a script.
struct DialogFixture : ::testing::Test {
    // Declared first and therefore destroyed last, so the private root outlives the other members
    // of the fixture.
    kbxtest::TempRoot root;
    std::unique_ptr<InstalledPrinters> installed;
    // Borrowed from the settings manager singleton, so it is valid only between SetUp and the
    // DestroyInstance call in TearDown.
    AppUserSettings* settings = nullptr;
    std::vector<Box> boxes;
    // Replies for the coming message boxes, taken from the front, one per box. Once the script has
    // run out, the hook answers kIdOk.
    std::deque<int> answers;

    void SetUp() override {
        AppSettingManager* manager = AppSettingManager::GetInstance();
        ASSERT_NE(manager, nullptr);
        settings = &manager->userSettings;
        // The hook captures this fixture and fills its members, which is why TearDown has to
        // remove it before the fixture is destroyed.
        printdlg::setMessageBoxHook([this](QWidget*, int id, unsigned type) {
            boxes.push_back({id, type});
            if (answers.empty())
                return printdlg::kIdOk;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override {
        printdlg::setMessageBoxHook({});
        installed.reset();
        AppSettingManager::DestroyInstance();
    }
    void install(std::vector<platform::PrinterInfo> printers, DWORD enumResult = ERROR_SUCCESS) {
        // The old list must go before the new one is built. With the assignment alone, the new
        // object would register its back-end first and the destructor of the old one would then
        // set the back-end to null, so the test would run without the printers it asked for.
        installed.reset();
        installed = std::make_unique<InstalledPrinters>(std::move(printers), enumResult);
    }
};

// Finds a child by its object name, which is the control id in decimal, and by its type: a control
// with the right id but another class counts as missing. The expectation does not stop the test;
// it reports the id, and the caller gets null.
template <class T> T* control(const QWidget& dialog, int id) {
    T* found = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(found, nullptr) << "control " << id;
    return found;
}

QStringList itemTexts(const QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

// Picks a list entry as a user would. Qt emits activated only for a choice made by the user, not
// for setCurrentIndex, so the signal is emitted by hand after the index is set.
void choosePrinter(CPrintDlg& dialog, int index) {
    auto* list = control<QComboBox>(dialog, CPrintDlg::IDC_PRINTER_LIST);
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// QPushButton::click does nothing on a disabled button, so the key in question has to be enabled
// at this point.
void click(CPrintDlg& dialog, int id) {
    control<QPushButton>(dialog, id)->click();
}

// True once the dialog has closed (a key's button click may come from the event loop).
bool closes(const CPrintDlg& dialog) {
    // Returns as soon as the dialog is hidden and gives up after about 2 seconds. Each pass
    // handles pending events for at most 20 ms, so a close that is still queued gets its turn.
    QElapsedTimer timer;
    timer.start();
    while (dialog.isVisible() && timer.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !dialog.isVisible();
}

// The printers of most tests: one of each family, some offline, one that is no label printer.
std::vector<platform::PrinterInfo> mixedPrinters() {
    // With no saved printer the dialog lists these as A, D, B, S. The indexes passed to
    // choosePrinter refer to that order: 1 is D, 2 is B and 3 is S. G never appears.
    return {printer(u"B", kOlder816, true), printer(u"A", kOlder376), printer(u"S", kCurrent, true),
            printer(u"G", kNotLabel), printer(u"D", kOlder896)};
}

} // namespace

// Online printers first, offline last; a saved printer leads its group; printers that are no label printers
// are left out.
TEST_F(DialogFixture, PrinterListOrder) {
    struct Row {
        const char16_t* saved;
        QStringList order;
        std::vector<std::int32_t> codes;
    };
    // Without a saved name the online printers A and D keep their installed order, followed by the
    // offline B and S. Saving D moves it ahead of A, while saving S only moves it ahead of B.
    const Row rows[] = {
        {nullptr, {"A", "D", "B", "S"}, {0, 2, 1, 0x1001}},
        {u"S", {"A", "D", "S", "B"}, {0, 2, 0x1001, 1}}, // saved and offline: after the online printers
        {u"D", {"D", "A", "B", "S"}, {2, 0, 1, 0x1001}},
        {u"X", {"A", "D", "B", "S"}, {0, 2, 1, 0x1001}}, // saved but not installed
    };
    install(mixedPrinters());
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        // Written for every row, including those without a saved printer, because the name from
        // the row before would otherwise still be stored.
        ASSERT_EQ(WriteSavedPrinterName(rows[row].saved ? rows[row].saved : u""), ERROR_SUCCESS);
        CPrintDlg dialog(nullptr);
        dialog.show();
        auto* list = control<QComboBox>(dialog, CPrintDlg::IDC_PRINTER_LIST);
        EXPECT_EQ(itemTexts(list), rows[row].order) << "row " << row;
        for (int i = 0; i < list->count(); ++i)
            EXPECT_EQ(list->itemData(i).toUInt(),
                      static_cast<uint>(rows[row].codes[static_cast<std::size_t>(i)]))
                << "row " << row << " item " << i;
        // The first entry is selected even when the saved printer is further down: in row 1 the
        // saved S is offline at index 2, and the dialog starts on A.
        EXPECT_EQ(list->currentIndex(), 0) << "row " << row;
        EXPECT_EQ(dialog.GetPrinterModel(), rows[row].codes[0]) << "row " << row;
        EXPECT_TRUE(control<QPushButton>(dialog, CPrintDlg::IDC_OK)->isEnabled()) << "row " << row;
    }
}

TEST_F(DialogFixture, WithoutLabelPrintersOkIsDisabledAndCancelCloses) {
    // Two ways to an empty list: row 0 enumerates successfully but finds no label printer, row 1
    // fails to enumerate at all.
    const DWORD enumResults[] = {ERROR_SUCCESS, ERROR_ACCESS_DENIED};
    for (std::size_t row = 0; row < std::size(enumResults); ++row) {
        install({printer(u"G", kNotLabel), printer(u"VQ", kCurrent)}, enumResults[row]);
        // Row 0 needs a list without label printers. Row 1 keeps the VQ printer installed, to show
        // that a failed enumeration leaves the list empty although a suitable printer exists.
        if (row == 0)
            install({printer(u"G", kNotLabel)});
        CPrintDlg dialog(nullptr);
        dialog.show();
        EXPECT_EQ(control<QComboBox>(dialog, CPrintDlg::IDC_PRINTER_LIST)->count(), 0) << "row " << row;
        EXPECT_FALSE(control<QPushButton>(dialog, CPrintDlg::IDC_OK)->isEnabled()) << "row " << row;
        click(dialog, CPrintDlg::IDC_CANCEL);
        EXPECT_TRUE(closes(dialog)) << "row " << row;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << "row " << row;
    }
}

// Two cut choices, four on paper with marks; shown for the current series only.
TEST_F(DialogFixture, CutChoices) {
    struct Row {
        std::uint32_t labelTypeId;
        const char16_t* saved;
        std::int16_t stored;
        int count;
        int selected;
        bool shown;
    };
    // Both edges of the range with marks are covered: 48201 and 48298 give four choices, their
    // neighbours 48200 and 48299 give two. A stored choice that does not fit the shorter list
    // falls back to 0, as 3 does for 48200 and 2 for 48299, while 1 is kept. The older printer A
    // hides the list, which is still filled and has its selection.
    const Row rows[] = {
        {48201, u"V", 3, 4, 3, true}, {48298, u"V", 1, 4, 1, true}, {48200, u"V", 3, 2, 0, true},
        {48200, u"V", 1, 2, 1, true}, {0, u"A", 1, 2, 1, false},    {48299, u"V", 2, 2, 0, true},
    };
    install({printer(u"A", kOlder376), printer(u"V", kCurrent)});
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        WriteSavedPrinterName(rows[row].saved);
        settings->paperFeedCut = rows[row].stored;
        CPrintDlg dialog(nullptr);
        dialog.setLabelTypeId(rows[row].labelTypeId);
        dialog.show();
        auto* cut = control<QComboBox>(dialog, CPrintDlg::IDC_CUT_LIST);
        EXPECT_EQ(cut->count(), rows[row].count) << "row " << row;
        EXPECT_EQ(cut->currentIndex(), rows[row].selected) << "row " << row;
        // isHidden tells the widget's own state, whereas isVisible would also depend on whether
        // its parents are shown.
        EXPECT_EQ(!cut->isHidden(), rows[row].shown) << "row " << row;
        EXPECT_EQ(!control<QLabel>(dialog, CPrintDlg::IDC_CUT_LABEL)->isHidden(), rows[row].shown)
            << "row " << row;
        // Entries 2 and 3 exist only in the long list. They repeat the two cut texts with the mark
        // suffix, so a stored 2 or 3 means cutting by marks.
        if (rows[row].count == 4) {
            EXPECT_EQ(cut->itemText(2), printdlg::text(printdlg::kCutEachLabel) + "(Mark)") << "row " << row;
            EXPECT_EQ(cut->itemText(3), printdlg::text(printdlg::kCutLastLabel) + "(Mark)") << "row " << row;
        }
    }
}

TEST_F(DialogFixture, ChoosingAPrinterShowsItsCutChoicesAndEnablesApply) {
    install(mixedPrinters());
    CPrintDlg dialog(nullptr);
    dialog.show();
    auto* cut = control<QComboBox>(dialog, CPrintDlg::IDC_CUT_LIST);
    auto* apply = control<QPushButton>(dialog, CPrintDlg::IDC_APPLY);
    // The dialog starts on A, an older model, so there are no cut choices to show. Apply stays
    // disabled until a printer is chosen.
    EXPECT_TRUE(cut->isHidden());
    EXPECT_FALSE(apply->isEnabled());
    choosePrinter(dialog, 3); // S, current series
    EXPECT_FALSE(cut->isHidden());
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(dialog.GetPrinterModel(), 0x1001);
    choosePrinter(dialog, 1); // D
    EXPECT_TRUE(cut->isHidden());
    EXPECT_EQ(dialog.GetPrinterModel(), 2);
}

TEST_F(DialogFixture, CopiesEdit) {
    install(mixedPrinters());
    settings->printPages = 5;
    CPrintDlg dialog(nullptr);
    dialog.show();
    auto* edit = control<QLineEdit>(dialog, CPrintDlg::IDC_COPIES_EDIT);
    auto* spin = control<UpDownControl>(dialog, CPrintDlg::IDC_COPIES_SPIN);
    EXPECT_EQ(edit->text(), "5");
    EXPECT_EQ(edit->maxLength(), 3);

    struct Row {
        const char* typed; // into an emptied edit
        const char* shown;
    };
    // Typing goes key by key, so each intermediate text is corrected as well. For "007" the first
    // 0 becomes a selected 1, the second 0 replaces it and becomes 1 again, and the 7 replaces
    // that. The fourth digit of "1234" is dropped by the length limit, and the letter in "x4"
    // leaves no trace.
    const Row typedRows[] = {{"0", "1"},     {"25", "25"},    {"007", "7"},
                             {"999", "999"}, {"1234", "123"}, {"x4", "4"}};
    for (std::size_t row = 0; row < std::size(typedRows); ++row) {
        // Typing adds to what is there, so the text of the row before has to be removed first.
        edit->clear();
        QTest::keyClicks(edit, typedRows[row].typed);
        EXPECT_EQ(edit->text(), typedRows[row].shown) << "row " << row;
    }
    edit->setText("007"); // pasted or set as a whole
    EXPECT_EQ(edit->text(), "7");
    EXPECT_EQ(dialog.copies(), 7);
    edit->setText("0");
    EXPECT_EQ(edit->text(), "1");
    // The corrected 1 must be selected so that the next key replaces it. Unselected, a user typing
    // 0 and then 5 would end up with 15 copies instead of 5.
    EXPECT_EQ(edit->selectedText(), "1");

    // Two steps on each side: the first reaches the limit, from 998 to 999 and from 2 to 1, and
    // the second must stay there instead of passing it or wrapping round.
    edit->setText("998");
    spin->step(1);
    spin->step(1);
    EXPECT_EQ(edit->text(), "999");
    edit->setText("2");
    spin->step(-1);
    spin->step(-1);
    EXPECT_EQ(edit->text(), "1");
}

// Apply saves the printer and stays open; Enter then means Cancel, and nothing else is written.
TEST_F(DialogFixture, ApplySavesThePrinterAndMakesCancelTheDefault) {
    install(mixedPrinters());
    settings->printPages = 2;
    CPrintDlg dialog(nullptr);
    dialog.show();
    choosePrinter(dialog, 2); // B
    // Edited but never confirmed with OK. The stored value must still be 2 at the end, which shows
    // that Apply leaves the copies alone.
    control<QLineEdit>(dialog, CPrintDlg::IDC_COPIES_EDIT)->setText("9");
    click(dialog, CPrintDlg::IDC_APPLY);
    EXPECT_EQ(ReadSavedPrinterName(), u"B");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(control<QPushButton>(dialog, CPrintDlg::IDC_APPLY)->isEnabled());
    EXPECT_TRUE(control<QPushButton>(dialog, CPrintDlg::IDC_CANCEL)->isDefault());
    // The key goes to the dialog itself, not to a button, so it reaches whichever button is the
    // default. The Rejected result below confirms that this was Cancel.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(closes(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(settings->printPages, 2);
}

TEST_F(DialogFixture, OkWritesTheChoicesBack) {
    install(mixedPrinters());
    // The starting values differ from those entered below, so a value that was not written back
    // cannot pass unnoticed. Only the cut choice is meant to stay the same.
    settings->printPages = 3;
    settings->printDensity = -1;
    settings->printMargin = 2;
    settings->paperFeedCut = 1;
    CPrintDlg dialog(nullptr);
    dialog.show();
    EXPECT_EQ(control<QSlider>(dialog, CPrintDlg::IDC_DENSITY_SLIDER)->value(), -1);
    EXPECT_EQ(control<QSlider>(dialog, CPrintDlg::IDC_MARGIN_SLIDER)->value(), 2);
    EXPECT_EQ(control<QSlider>(dialog, CPrintDlg::IDC_DENSITY_SLIDER)->minimum(), -5);
    EXPECT_EQ(control<QSlider>(dialog, CPrintDlg::IDC_MARGIN_SLIDER)->maximum(), 8);
    choosePrinter(dialog, 1); // D
    control<QLineEdit>(dialog, CPrintDlg::IDC_COPIES_EDIT)->setText("12");
    control<QSlider>(dialog, CPrintDlg::IDC_DENSITY_SLIDER)->setValue(4);
    // QSlider clamps values to its range, so reading -8 back from the settings also proves that
    // the margin's minimum is low enough.
    control<QSlider>(dialog, CPrintDlg::IDC_MARGIN_SLIDER)->setValue(-8);
    click(dialog, CPrintDlg::IDC_OK);
    ASSERT_TRUE(closes(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dialog.printerName(), u"D");
    EXPECT_EQ(dialog.GetPrinterModel(), 2);
    EXPECT_EQ(settings->printPages, 12);
    EXPECT_EQ(settings->printDensity, 4);
    EXPECT_EQ(settings->printMargin, -8);
    EXPECT_EQ(settings->paperFeedCut, 1); // the hidden list's selection
    EXPECT_EQ(ReadSavedPrinterName(), u"D");
}

TEST_F(DialogFixture, LabelsOwnDensityIsShownFixedAndWritten) {
    install(mixedPrinters());
    settings->printDensity = -2;
    // Declared before the dialog, which is given a pointer to it, so the label is destroyed after
    // the dialog.
    Label label;
    label.labelProperty.useOwnDensity = 1;
    label.labelProperty.density = 4;
    CPrintDlg dialog(&label);
    dialog.show();
    auto* density = control<QSlider>(dialog, CPrintDlg::IDC_DENSITY_SLIDER);
    EXPECT_FALSE(density->isEnabled());
    EXPECT_EQ(density->value(), 4);
    click(dialog, CPrintDlg::IDC_OK);
    ASSERT_TRUE(closes(dialog));
    // The label's density replaces the stored -2 in the user settings too, although the user could
    // not move the slider.
    EXPECT_EQ(settings->printDensity, 4);
}

// A label of the current series sent to an older printer asks first; only Yes goes on.
TEST_F(DialogFixture, OlderPrinterForACurrentSeriesLabelAsks) {
    install(mixedPrinters());
    settings->printPages = 3;
    struct Row {
        int answer;
        bool accepted;
    };
    // The refusals have to come before the Yes row. They expect the copies still at 3 and no saved
    // printer name, and the accepted row changes the stored copies to 8.
    const Row rows[] = {{printdlg::kIdNo, false}, {printdlg::kIdCancel, false}, {printdlg::kIdYes, true}};
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        boxes.clear();
        answers = {rows[row].answer};
        CPrintDlg dialog(nullptr);
        dialog.setCurrentSeries(1);
        dialog.show();
        control<QLineEdit>(dialog, CPrintDlg::IDC_COPIES_EDIT)->setText("8");
        click(dialog, CPrintDlg::IDC_OK);
        ASSERT_EQ(boxes.size(), 1u) << "row " << row;
        EXPECT_EQ(boxes[0].stringId, printdlg::kPrinterDiffers) << "row " << row;
        EXPECT_EQ(boxes[0].type, printdlg::kMbYesNo | printdlg::kMbIconWarning | printdlg::kMbDefButton2)
            << "row " << row;
        if (rows[row].accepted) {
            EXPECT_TRUE(closes(dialog)) << "row " << row;
            EXPECT_EQ(settings->printPages, 8) << "row " << row;
        } else {
            // Lets any queued close take effect first, so that a dialog about to close is not
            // mistaken for one that stays open.
            QApplication::processEvents();
            EXPECT_TRUE(dialog.isVisible()) << "row " << row;
            EXPECT_EQ(settings->printPages, 3) << "row " << row;
            EXPECT_EQ(ReadSavedPrinterName(), u"") << "row " << row;
        }
    }
}

// A current-series printer must answer through the printer API library before the dialog closes; its paper
// switches are then set for the label's paper.
TEST_F(DialogFixture, CurrentSeriesPrinterIsCheckedAndItsSwitchesSet) {
    install({printer(u"VQ", kCurrent)});
    FakeVqApi fake;
    ASSERT_TRUE(fake.loaded());
    fake.setPrinter(u"VQ", 0x40);
    std::array<std::uint8_t, 40> switches{};
    // Array indexes count from 0 and switch numbers from 1. Paper type 48100 is continuous, so in
    // switch 1 bit 1 is cleared and bit 2 is set, turning 0x02 into 0x04, and switch 7, at index
    // 6, goes from 0 to 1.
    switches[0] = 0x02;
    fake.setSwitches(switches);
    CPrintDlg dialog(nullptr);
    dialog.setPrinterApiFolder(fakeLibraryFolder());
    dialog.setLabelTypeId(48100);
    dialog.show();
    click(dialog, CPrintDlg::IDC_OK);
    ASSERT_TRUE(closes(dialog));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dialog.GetPrinterModel(), 0x1001);
    EXPECT_EQ(fake.switches()[0], 0x04);
    EXPECT_EQ(fake.switches()[6], 1);
    EXPECT_EQ(fake.opens(), 1);
    // The dialog object still exists here, so the printer handle must have been closed by the time
    // OK has finished, not only when the dialog is destroyed.
    EXPECT_EQ(fake.closes(), 1);
    EXPECT_EQ(ReadSavedPrinterName(), u"VQ");
}

TEST_F(DialogFixture, CurrentSeriesPrinterThatDoesNotAnswerKeepsTheDialogOpen) {
    install({printer(u"VQ", kCurrent)});
    FakeVqApi fake;
    // A second library with its own state and counters. The status set per row below goes to the
    // complete library only; this one keeps 0x40, so its row can fail only through the absent
    // entry point.
    FakeVqApi partial(fakeLibraryWithoutStatusFolder());
    fake.setPrinter(u"VQ", 0x40);
    partial.setPrinter(u"VQ", 0x40);
    struct Row {
        const char* what;
        fs::path folder;
        int status;
    };
    // The first two rows carry a good status, so the refusal must come from the library itself. In
    // the last two the library is complete and only the status word says that the printer does not
    // answer.
    const Row rows[] = {
        {"no library", root.path() / "nothing-here", 0x40},
        {"no GetStatus", fakeLibraryWithoutStatusFolder(), 0x40},
        {"no status", fakeLibraryFolder(), static_cast<int>(0x80000000u)},
        {"status 0", fakeLibraryFolder(), 0},
    };
    settings->printPages = 3;
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        boxes.clear();
        fake.setPrinter(u"VQ", rows[row].status);
        CPrintDlg dialog(nullptr);
        dialog.setPrinterApiFolder(rows[row].folder);
        dialog.show();
        // Differs from the stored 3, so a write made despite the failed check would show.
        control<QLineEdit>(dialog, CPrintDlg::IDC_COPIES_EDIT)->setText("8");
        click(dialog, CPrintDlg::IDC_OK);
        QApplication::processEvents();
        ASSERT_EQ(boxes.size(), 1u) << "row " << row << ": " << rows[row].what;
        EXPECT_EQ(boxes[0].stringId, printdlg::kPrinterNotConnected) << "row " << row;
        EXPECT_EQ(boxes[0].type, printdlg::kMbIconError) << "row " << row;
        EXPECT_TRUE(dialog.isVisible()) << "row " << row;
        EXPECT_EQ(settings->printPages, 3) << "row " << row;
        EXPECT_EQ(ReadSavedPrinterName(), u"") << "row " << row;
    }
    // Compared with each other instead of with fixed numbers, since not every row gets as far as
    // opening a printer. A failed check must still close what it opened.
    EXPECT_EQ(fake.opens(), fake.closes());
    EXPECT_EQ(partial.opens(), partial.closes());
}

TEST_F(DialogFixture, ControlsCarryTheirIdsAndTexts) {
    install(mixedPrinters());
    // Never shown, so the ids and texts have to be in place once the constructor returns.
    CPrintDlg dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), "1012");
    EXPECT_EQ(dialog.windowTitle(), printdlg::text(printdlg::kDialogId));
    const int labelled[] = {41500, 41502, 41505, 41507, 41509, 41511, 41512};
    for (int id : labelled)
        EXPECT_EQ(control<QLabel>(dialog, id)->text(), printdlg::text(id)) << id;
    for (int id : {41515, 41516, 40485})
        EXPECT_EQ(control<QPushButton>(dialog, id)->text(), printdlg::text(id)) << id;
    // The comparisons above would also hold if the text lookup returned empty strings on both
    // sides. This line rules that out for one of the ids.
    EXPECT_FALSE(printdlg::text(41500).isEmpty());
}
