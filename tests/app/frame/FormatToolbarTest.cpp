// The format toolbar and the view's text format commands: the size box's key and paste filter as tables
// (keys, Enter and the focus loss sent to the boxes, which hold the focus for their edits), the toggles of
// the format code, the faces of the drop-down buttons, and the commands over mixed selections (check states,
// enabled controls, one undo step per choice, the in-place editor taking the change).

#include "ViewEditSupport.h"

#include "app/frame/Accelerators.h"
#include "app/frame/CFormatToolBar.h"
#include "app/frame/InPlaceFormatTarget.h"
#include "app/render/CWinTextLabelObject.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using frametest::makeObject;
using frametest::ViewEditTest;
using namespace textformat;

namespace {

// Notifications of the toolbar are recorded and still passed on to the view, so a test can check
// what was announced and also see its effect on the document.
class FormatToolbarTest : public ViewEditTest {
protected:
    void SetUp() override {
        ViewEditTest::SetUp();
        // A fatal failure in the base SetUp() only leaves that function, so it has to be checked
        // here before frame is used.
        if (HasFatalFailure())
            return; // the application did not start: nothing below may run
        bar = frame->formatToolBar();
        ASSERT_NE(bar, nullptr);
        bar->setNotify([this](std::uint32_t id, int code) {
            notified.push_back({id, code});
            view->OnFormatBoxNotify(id, code);
        });
    }
    void TearDown() override {
        // The source is static and would outlive the test, with a pointer to an editor that is
        // already gone.
        CKBXView::setInPlaceFormatSource({});
        ViewEditTest::TearDown();
    }
    // The pointer returned is borrowed: the local reference ends here, so it is usable only while
    // the document keeps the object.
    LabelObject* add(std::int32_t kind, float x, bool selected = true) {
        RefPtr<LabelObject> object = makeObject(kind, x, 10, 80, 30);
        EXPECT_EQ(document->InsertObject(object.get(), -1, true), 1);
        CWinLabelObject::from(object.get())->SetSelected(selected);
        return object.get();
    }
    static void select(std::initializer_list<LabelObject*> selected,
                       std::initializer_list<LabelObject*> all) {
        // Clearing comes first, so the selection ends up as exactly the first list, provided the
        // second names every object that may be selected. Only the flags of the objects change;
        // the toolbar learns of it when the view updates it.
        for (LabelObject* object : all)
            CWinLabelObject::from(object)->SetSelected(false);
        for (LabelObject* object : selected)
            CWinLabelObject::from(object)->SetSelected(true);
    }
    static std::uint32_t styleOf(LabelObject* object) {
        auto* text = dynamic_cast<CWinTextLabelObject*>(object);
        TextRun run;
        CWinTextLabelObject::GetFontInfo(text->kindProperty(), nullptr, &run);
        std::uint32_t common = 0;
        // A style that only part of the text carries is masked out. With bold and italic in the
        // run but only bold common to the text, the result is bold. When the call fails or finds
        // nothing in common, the run's own format stands.
        if (text->GetCommonStyle(&common) == 0 && common != 0)
            run.format &= common;
        return run.format;
    }
    static std::u16string faceOf(LabelObject* object) {
        auto* text = dynamic_cast<CWinTextLabelObject*>(object);
        const auto& face = text->kindProperty()->faceName;
        return face.isNull() ? std::u16string() : std::u16string(face.view());
    }
    QLineEdit* sizeEdit() const { return bar->sizeBox()->lineEdit(); }
    // The size box takes keys only while its command is on: a text object is selected and the states are
    // brought up to date as the idle update would, which may otherwise run between two keys.
    void enableSizeBox() {
        // The new text object is selected by default, which is what switches the size command on.
        // The assertion below leaves only this helper, so callers must check HasFatalFailure()
        // themselves.
        add(LabelObjectKind::Text, 10);
        frame->updateCommandStates();
        ASSERT_TRUE(bar->sizeBox()->isEnabled());
    }

    CFormatToolBar* bar = nullptr;
    std::vector<std::pair<std::uint32_t, int>> notified;
};

// The accelerators of the format commands reach the toolbar's commands.
TEST(FormatAccelerators, Table) {
    struct Row {
        std::uint32_t command;
        QKeySequence key;
    };
    // Shift separates commands on the same letter: Ctrl+R aligns right (34002), while Ctrl+Shift+R
    // is reverse (33905).
    const Row rows[] = {
        {33900, QKeySequence(Qt::CTRL | Qt::Key_B)},
        {33901, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {33909, QKeySequence(Qt::CTRL | Qt::Key_U)},
        {33910, QKeySequence(Qt::CTRL | Qt::Key_D)},
        {33905, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
        {34000, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {34001, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {34002, QKeySequence(Qt::CTRL | Qt::Key_R)},
        {34003, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {34004, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
        {34005, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(acceleratorFor(rows[i].command), rows[i].key) << "row " << i << ": " << rows[i].command;
}

TEST_F(FormatToolbarTest, SizeBoxKeysAreFilteredAndClamped) {
    enableSizeBox();
    if (HasFatalFailure())
        return;
    struct Row {
        const char* start;
        const char* typed;
        const char* shown;
    };
    // The value is held between 1 and 144 after each key: "200" passes through 2 and 20 and ends
    // at 144, and "0" turns into 1. A fourth digit is refused, not clamped, so 100 and a 5 stay
    // 100. Letters, minus and point are dropped.
    static const Row rows[] = {
        {"", "20", "20"},   {"", "200", "144"},  {"", "0", "1"},    {"", "1", "1"},     {"1", "4", "14"},
        {"14", "4", "144"}, {"100", "5", "100"}, {"12", "a", "12"}, {"12", "-.", "12"}, {"", "7", "7"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        sizeEdit()->setText(QString::fromLatin1(r.start));
        // Puts the caret at the end with nothing selected, so the keys extend the start value
        // instead of replacing it.
        sizeEdit()->end(false);
        QTest::keyClicks(bar->sizeBox(), QString::fromLatin1(r.typed));
        EXPECT_EQ(sizeEdit()->text().toStdString(), r.shown)
            << "row " << i << ": " << r.start << " + " << r.typed;
    }
    sizeEdit()->setText(QStringLiteral("12"));
    // Backspace is no digit, yet the filter has to let it through, or a value could not be
    // corrected.
    QTest::keyClick(bar->sizeBox(), Qt::Key_Backspace);
    EXPECT_EQ(sizeEdit()->text(), QStringLiteral("1")) << "backspace passes";
}

TEST_F(FormatToolbarTest, SizeBoxPasteIsClampedOrDropped) {
    enableSizeBox();
    if (HasFatalFailure())
        return;
    struct Row {
        const char* start;
        const char* clipboard;
        const char* shown;
    };
    // Only the leading digits of the clipboard count, so "18pt" gives 18, and a text without them
    // leaves the box alone. The range of 1 to 144 holds for the result: 300 becomes 144, while a 2
    // pasted after 1 makes 12.
    static const Row rows[] = {
        {"12", "abc", "12"}, {"", "0", "1"}, {"", "300", "144"}, {"", "18pt", "18"}, {"1", "2", "12"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        QGuiApplication::clipboard()->setText(QString::fromLatin1(r.clipboard));
        sizeEdit()->setText(QString::fromLatin1(r.start));
        sizeEdit()->end(false);
        QTest::keyClick(bar->sizeBox(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(sizeEdit()->text().toStdString(), r.shown) << "row " << i << ": paste " << r.clipboard;
    }
}

TEST_F(FormatToolbarTest, TakingTheSizeAnnouncesOnlyAChangeUnlessForced) {
    TextFormatInfo info;
    info.size = 12;
    info.format = CFormatToolBar::kInitialFormatCode;
    bar->SetFontInfo(textattr::kSize, info);
    // Whatever setting the format announced is forgotten, so the counts below come from
    // TakeFontSize() alone.
    notified.clear();
    bar->TakeFontSize(0);
    EXPECT_TRUE(notified.empty()) << "unchanged value";
    // The argument 1 forces the announcement although the size is still 12.
    bar->TakeFontSize(1);
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], std::make_pair(CFormatToolBar::kFontSizeBox, CFormatToolBar::kEditUpdate));
    notified.clear();
    sizeEdit()->setText(QStringLiteral("20"));
    QTest::keyClick(bar->sizeBox(), Qt::Key_Return);
    // An assertion, because the next lines index both entries. The order matters too: the size is
    // announced before the zoom box.
    ASSERT_EQ(notified.size(), 2u) << "the accepted size, then the zoom box's choice";
    EXPECT_EQ(notified[0].first, CFormatToolBar::kFontSizeBox);
    EXPECT_EQ(notified[1].first, CFormatToolBar::kZoomBox);
    EXPECT_EQ(bar->m_nFontSize, 20);
}

TEST_F(FormatToolbarTest, ToggleTable) {
    constexpr std::uint32_t R = 0x10000000, T = 0x200000, base = CFormatToolBar::kInitialFormatCode;
    struct Row {
        std::uint32_t before;
        std::uint32_t command;
        std::uint32_t after;
        const char* what;
    };
    // Alignments form groups in which setting one clears the others through the group's mask.
    // Regular is the absence of bold and italic: bold removes it, and it returns only when neither
    // is left, so taking bold off a bold italic text leaves italic without regular.
    static const Row rows[] = {
        {base, 34000, base, "the active left alignment changes nothing"},
        {base, 34002, (base & ~kHorizontalMask) | kRight, "right replaces left"},
        {base, 34005, (base & ~kVerticalMask) | kBottom, "bottom replaces top"},
        {base, 33909, base | kUnderline, "underline on"},
        {base | kUnderline, 33909, base, "underline off, regular as it was"},
        {base | kUnderline, 33910, base | kDoubleUnderline, "double replaces single"},
        {base | kShadow, 33907, base | kOutline, "outline replaces shadow"},
        {base, 33900, (base & ~R) | kBold, "bold removes regular"},
        {(base & ~R) | kBold, 33900, base, "bold off with no italic: regular again"},
        {(base & ~R) | kBold | kItalic, 33900, (base & ~R) | kItalic, "italic keeps regular off"},
        {base, 33905, base | kInverse, "reverse on"},
        {base | T, 40502, base | T, "no code bit: unchanged"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // The code is set directly, so a row does not depend on the outcome of the one before.
        bar->m_dwFormatCode = rows[i].before;
        bar->ToggleButtonState(rows[i].command);
        EXPECT_EQ(bar->m_dwFormatCode, rows[i].after) << "row " << i << ": " << rows[i].what;
    }
}

TEST_F(FormatToolbarTest, FacesFollowTheShownFormatAndBoxesEmptyWithoutTheirBits) {
    ASSERT_NE(bar->menuButton(CFormatToolBar::kEffectButton), nullptr);
    // Before any format is shown, the drop-down buttons carry their starting commands.
    EXPECT_EQ(bar->faceCommand(CFormatToolBar::kEffectButton), 33906u);
    EXPECT_EQ(bar->faceCommand(CFormatToolBar::kUnderlineButton), 33909u);
    EXPECT_EQ(bar->faceCommand(CFormatToolBar::kStrikeButton), 33911u);

    TextFormatInfo info;
    info.format = CFormatToolBar::kInitialFormatCode | kDoubleUnderline | kBorder;
    // With a mask of 0 no attribute is marked as shared by the selection, so the name and size
    // boxes go empty. The faces still follow the format code: double underline gives 33910 and
    // border gives 33908.
    EXPECT_EQ(bar->SetFontInfo(0, info), 0);
    EXPECT_EQ(bar->faceCommand(CFormatToolBar::kUnderlineButton), 33910u);
    EXPECT_EQ(bar->faceImage(CFormatToolBar::kUnderlineButton), 26);
    EXPECT_EQ(bar->faceCommand(CFormatToolBar::kEffectButton), 33908u);
    EXPECT_TRUE(bar->fontBox()->currentText().isEmpty()) << "no face bit";
    EXPECT_TRUE(bar->sizeBox()->currentText().isEmpty()) << "no size bit";
    int checked = 0;
    // The check state needs two things: the style in the format code, set above, and its group in
    // the valid mask. The underline bit of the mask covers double underline as well.
    bar->m_dwValidMask = textattr::kUnderline;
    bar->IsCommandChecked(33910, 0, &checked);
    EXPECT_EQ(checked, 1);
    bar->m_dwValidMask = 0;
    bar->IsCommandChecked(33910, 0, &checked);
    EXPECT_EQ(checked, 0) << "a group not common to the selection shows unchecked";
}

TEST_F(FormatToolbarTest, MixedSelectionChecksOnlyWhatAllShareAndOneClickSetsAll) {
    LabelObject* a = add(LabelObjectKind::Text, 10);
    LabelObject* b = add(LabelObjectKind::Text, 120, false);
    // Only the first text is selected at this point, so bold reaches that one alone and the two
    // differ from here on.
    ASSERT_TRUE(choose(33900));
    ASSERT_TRUE(styleOf(a) & kBold);
    EXPECT_TRUE(checked(33900)) << "one bold text selected";

    select({a, b}, {a, b});
    // select() changed the objects behind the view's back, so the toolbar has to be brought up to
    // date before its states are read.
    view->UpdateFormatToolBar();
    EXPECT_FALSE(checked(33900)) << "only one of two is bold";
    EXPECT_TRUE(enabled(33900));
    const std::uint32_t before = undoCount();
    // An unchecked button sets the style on the whole selection, even where one object has it
    // already. Now that both share it, the next click finds it checked and clears it from both.
    ASSERT_TRUE(choose(33900));
    EXPECT_EQ(undoCount(), before + 1) << "one choice, one undo step";
    EXPECT_TRUE(styleOf(a) & kBold);
    EXPECT_TRUE(styleOf(b) & kBold);
    EXPECT_TRUE(checked(33900));

    ASSERT_TRUE(choose(33900));
    EXPECT_FALSE(styleOf(a) & kBold) << "all bold: the click clears it on every object";
    EXPECT_FALSE(styleOf(b) & kBold);

    // The first undo takes back the clearing and makes both bold again; the second takes back the
    // setting, after which only the first text is bold, as before the mixed click.
    document->OnEditUndo();
    document->OnEditUndo();
    EXPECT_TRUE(styleOf(a) & kBold) << "undo restores each object's own state";
    EXPECT_FALSE(styleOf(b) & kBold);
}

TEST_F(FormatToolbarTest, EnabledControlsFollowTheSelectionKind) {
    struct Row {
        std::vector<std::int32_t> kinds;
        std::vector<std::uint32_t> on, off;
        const char* what;
    };
    // The lists name only the commands a row is about; one found in neither is not checked. A
    // control is on only if the whole selection supports it, so text with a picture disables
    // everything listed.
    const std::vector<Row> rows = {
        {{LabelObjectKind::Text, LabelObjectKind::Picture},
         {},
         {33900, 33901, 33905, 33909, 34000, 34004, 40500, 40501},
         "text and picture"},
        {{LabelObjectKind::Barcode},
         {33900, 33901, 34000, 34001, 34002, 40500, 40501},
         {33905, 33906, 33908, 33909, 33910, 33911, 33912, 34003, 34004, 34005},
         "barcode"},
        {{LabelObjectKind::DateTime, LabelObjectKind::DateTime},
         {33900, 34002, 40500},
         {33909, 34003},
         "two dates"},
        {{LabelObjectKind::Text}, {33900, 33905, 33909, 33912, 34000, 34005, 40500}, {}, "text"},
        {{}, {}, {33900, 34000, 40500}, "nothing selected"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // These references keep the objects alive until they have been removed from the document
        // at the end of the row.
        std::vector<RefPtr<LabelObject>> objects;
        for (std::int32_t kind : rows[i].kinds) {
            objects.push_back(makeObject(kind, 10 + 40 * float(objects.size()), 10, 30, 30));
            ASSERT_EQ(document->InsertObject(objects.back().get(), -1, true), 1);
            CWinLabelObject::from(objects.back().get())->SetSelected(true);
        }
        for (std::uint32_t id : rows[i].on)
            EXPECT_TRUE(enabled(id)) << "row " << i << " (" << rows[i].what << "): " << id;
        for (std::uint32_t id : rows[i].off)
            EXPECT_FALSE(enabled(id)) << "row " << i << " (" << rows[i].what << "): " << id;
        // enabled() asks for the state of a command, while the boxes are widgets that take on that
        // state only with this update.
        frame->updateCommandStates();
        // The id of the name box speaks for the size box too, so a row that expects the boxes
        // enabled has to list it.
        const bool boxes =
            std::count(rows[i].on.begin(), rows[i].on.end(), CFormatToolBar::kFontNameBox) != 0;
        EXPECT_EQ(bar->fontBox()->isEnabled(), boxes) << "row " << i << ": the name box follows its command";
        EXPECT_EQ(bar->sizeBox()->isEnabled(), boxes) << "row " << i << ": the size box follows its command";
        // The next row must start without these objects, or its selection would be mixed with this
        // one; the row with nothing selected depends on it.
        for (const RefPtr<LabelObject>& object : objects)
            document->RemoveObject(object.get());
    }
}

TEST_F(FormatToolbarTest, FontNameSkipsObjectsThatHaveItAndAStaleSelectionGetsNothing) {
    // The test needs two different names, one to apply and one that must be refused.
    ASSERT_GE(bar->fontBox()->count(), 2) << "two installed font families";
    LabelObject* a = add(LabelObjectKind::Text, 10);
    LabelObject* b = add(LabelObjectKind::Text, 120, false);
    const QString first = bar->fontBox()->itemText(0), second = bar->fontBox()->itemText(1);
    select({a}, {a, b});
    view->UpdateFormatToolBar();
    // The view's handler is called directly here, so the test opens and closes the undo group
    // around it; the later count of one step relies on that.
    document->GetCommandHistory()->BeginGroup();
    bar->fontBox()->setCurrentIndex(bar->fontBox()->findText(first, Qt::MatchFixedString));
    view->OnFontNameSelected();
    document->GetCommandHistory()->EndGroup();
    // An assertion, since the rest makes sense only if the first text already has the name.
    ASSERT_EQ(faceOf(a), first.toStdU16String());

    select({a, b}, {a, b});
    view->UpdateFormatToolBar();
    const std::u16string bBefore = faceOf(b);
    const std::uint32_t before = undoCount();
    document->GetCommandHistory()->BeginGroup();
    bar->fontBox()->setCurrentIndex(bar->fontBox()->findText(first, Qt::MatchFixedString));
    view->OnFontNameSelected();
    document->GetCommandHistory()->EndGroup();
    EXPECT_EQ(faceOf(b), first.toStdU16String()) << "the other object takes the name";
    // Two objects are selected but one step is added, and undoing it returns the second text to
    // its former name.
    EXPECT_EQ(undoCount(), before + 1);
    document->OnEditUndo();
    EXPECT_EQ(faceOf(a), first.toStdU16String()) << "the object that had the name was not changed";
    EXPECT_EQ(faceOf(b), bBefore);

    // The name box lost the focus with both selected; then the selection changed before Enter.
    view->OnFontNameFocus();
    // The view remembered both texts when the focus left, and now only the first is selected.
    // Because the two selections differ, the edited name is dropped for the text that is still
    // selected as well.
    select({a}, {a, b});
    bar->fontBox()->setCurrentIndex(bar->fontBox()->findText(second, Qt::MatchFixedString));
    view->OnFontNameEdited();
    EXPECT_EQ(faceOf(a), first.toStdU16String()) << "a stale selection gets nothing";
}

TEST_F(FormatToolbarTest, TypedFontNameAndEnterApplyOnlyToTheRememberedSelection) {
    ASSERT_GE(bar->fontBox()->count(), 2);
    const QString typed = bar->fontBox()->itemText(1);
    LabelObject* a = add(LabelObjectKind::Text, 10);
    LabelObject* b = add(LabelObjectKind::Text, 120, false);
    view->UpdateFormatToolBar();
    QLineEdit* edit = bar->fontBox()->lineEdit();
    QFocusEvent leave(QEvent::FocusOut, Qt::OtherFocusReason);
    // The event is sent by hand, so the test does not depend on the window really having the
    // focus.
    QApplication::sendEvent(bar->fontBox(), &leave); // the selection is remembered
    edit->setText(typed);
    // Accepted because the selection is still the one remembered when the box was left.
    QTest::keyClick(bar->fontBox(), Qt::Key_Return);
    EXPECT_EQ(faceOf(a), typed.toStdU16String()) << "Enter takes the typed name";

    const std::u16string bBefore = faceOf(b);
    // The box is not left again, so the remembered selection is still the first text. Enter then
    // changes neither: the second was not remembered, and the first is no longer selected.
    select({b}, {a, b});
    edit->setText(bar->fontBox()->itemText(0));
    QTest::keyClick(bar->fontBox(), Qt::Key_Return);
    EXPECT_EQ(faceOf(b), bBefore) << "the selection changed since the box was left";
    EXPECT_EQ(faceOf(a), typed.toStdU16String());
}

// Stands in for the in-place editor. It records what it is sent and always reports the same
// format, so a change does not alter the check states that follow from it.
class FakeEditor : public InPlaceFormatTarget {
public:
    void applyFormat(const TextFormatChange& change) override { changes.push_back(change); }
    TextFormatInfo currentFormat(std::uint32_t* uniform) const override {
        *uniform = textattr::kAll;
        TextFormatInfo info;
        // Underline is on and every attribute is reported as uniform, so the toolbar has to show
        // underline as checked.
        info.format = CFormatToolBar::kInitialFormatCode | kUnderline;
        info.size = 30;
        return info;
    }
    std::vector<TextFormatChange> changes;
};

TEST_F(FormatToolbarTest, WhileEditingTheEditorTakesTheChange) {
    // A selected barcode disables underline on its own, as the table of selection kinds shows, so
    // an enabled underline proves that the editor is asked and not the selection.
    LabelObject* barcode = add(LabelObjectKind::Barcode, 10);
    FakeEditor editor;
    // The source hands out the address of a local; TearDown() clears it.
    CKBXView::setInPlaceFormatSource([&editor]() -> InPlaceFormatTarget* { return &editor; });
    view->UpdateFormatToolBar();
    EXPECT_EQ(bar->sizeBox()->currentText(), QStringLiteral("30")) << "the editor's format is shown";
    EXPECT_TRUE(enabled(33909)) << "every control is enabled while editing, whatever is selected";
    EXPECT_TRUE(checked(33909));
    const std::uint32_t before = undoCount();
    ASSERT_TRUE(choose(33909));
    ASSERT_EQ(editor.changes.size(), 1u);
    EXPECT_EQ(editor.changes[0].mask, textattr::kUnderline);
    // Clearing a style sends the complement, to be combined by AND: the underline bits are zero
    // and the others are ones, so the rest of the format survives. The mask tells which attribute
    // the value is about.
    EXPECT_EQ(editor.changes[0].value.format, ~kUnderline) << "checked underline: clear it";
    ASSERT_TRUE(choose(34001));
    ASSERT_EQ(editor.changes.size(), 2u);
    // An alignment is sent as its own bit, not as the whole format code.
    EXPECT_EQ(editor.changes[1].value.format, kCentre);
    // The change went to the editor, so the document's history gains no step.
    EXPECT_EQ(undoCount(), before) << "the selected objects are not changed";
    (void)barcode;
}

} // namespace
