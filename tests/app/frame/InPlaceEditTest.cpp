// The in-place text editor over a fake layout (every character 10 x 20 units, one line per paragraph): index
// and pixel mapping, caret keys, typing and its invariants, the pending step undone as one, the clipboard
// (styled blocks checked before use, plain text line rules), the field-link limit, formatting of the
// selection, and the view's hand-off (rotated boxes, the text given back, field links in text and barcodes).

#include "ViewEditSupport.h"

#include "app/commands/EditCommands.h"
#include "app/database/FieldDragPayload.h"
#include "app/frame/CEditInputWnd.h"
#include "app/frame/CFormatToolBar.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKbxObjectListCtrl.h"
#include "app/frame/CObjManagementPane.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinTextLabelObject.h"
#include "app/render/StyledTextParagraphs.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using frametest::makeObject;
using frametest::ViewEditTest;

namespace {

// The expected pixel positions and click results below follow from these two numbers: the nth
// position of a line stands at x = 10n and the second line starts at y = 20, so changing either
// number changes the tables of the tests.
constexpr int kCharWidth = 10, kLineHeight = 20;

// Stands in for the real text measurement so that positions depend on neither the installed fonts
// nor the screen. Its completeFont and draw do nothing, so tests using it can check text, runs,
// carets and geometry but not painted glyphs.
class FixedLayout : public InPlaceTextLayout {
public:
    // The rectangle is ignored, so a paragraph never wraps, however narrow the object is. No
    // character is treated apart, a carriage return included. The paragraph's boxes must already
    // have room for count entries, as this writes into them without resizing.
    void measure(TextParagraph& p, const RECT&) override {
        for (std::uint32_t i = 0; i < p.count; ++i)
            p.boxes[i] = TextCharBox{int(i) * kCharWidth, 0, int(i + 1) * kCharWidth, kLineHeight};
        p.lineWidths = {int(p.count) * kCharWidth};
        p.height = kLineHeight;
    }
    // The widest line decides one factor for every run.
    void fit(TextParagraphList& paragraphs, int width, int) override {
        // The first pass measures the paragraphs and finds the longest one, and the second gives
        // the same factor to the runs of all of them, so a short line shrinks along with the line
        // that is too long.
        std::uint32_t widest = 0;
        for (auto& p : paragraphs) {
            measure(*p, RECT{});
            widest = std::max(widest, p->count);
        }
        // At a width of 40, seven characters need 70 and give 40/70, about 0.57, while four need
        // exactly 40 and keep 1. Text without characters also keeps 1, because 0 is not greater
        // than the width, and so the division never sees a zero.
        const float f =
            widest * kCharWidth > std::uint32_t(width) ? float(width) / float(widest * kCharWidth) : 1.0f;
        for (auto& p : paragraphs)
            for (auto& run : p->runs)
                run->runScale = f;
    }
    void completeFont(TextRun&) override {}
    int lineHeight(const TextRun&) override { return kLineHeight; }
    void draw(TextParagraph&, CDC&, const RECT&, int, int) override {}
};

// Field links are stored as one placeholder character per field. Expected texts are built with
// this function, so a field number n here belongs to the menu command kFieldLinkFirst + n - 1.
std::u16string fieldText(int field) {
    return std::u16string(1, glyphOfFieldNumber(field));
}

// A drag of the payload entering, moving over and dropped at a point of the widget; whether the move and
// the drop were both taken.
bool dragOnto(QWidget* into, QPoint at, QMimeData* payload) {
    // Takes over the payload and frees it on return, so a caller must make a new one for each
    // drag. The three events below hold only a plain pointer to it, which is why it has to outlive
    // them.
    std::unique_ptr<QMimeData> data(payload);
    QDragEnterEvent enter(at, Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(into, &enter);
    QDragMoveEvent move(at, Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(into, &move);
    // The drop is sent even when the move was refused. A test can thus see that the target turns
    // down the drop itself and leaves its text alone, which a real drag would not get as far as
    // showing.
    QDropEvent drop(QPointF(at), Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(into, &drop);
    // Qt creates these events in the ignored state, so a widget that does not react counts as a
    // refusal. Whether the enter event was taken is not looked at.
    return move.isAccepted() && drop.isAccepted();
}

// The digit is the same as the field number of the real payload in the grid test, but as plain
// text it must not create a link. The caller owns the result and hands it to dragOnto, which
// deletes it.
QMimeData* plainTextPayload() {
    auto* data = new QMimeData;
    data->setText(QStringLiteral("9"));
    return data;
}

// Tests reach the editor in two ways: directly, by setting its members and calling its handlers,
// or with choose(), which sends a command as the menus do. The direct way skips the command
// routing, so tests about undo, clipboard and closing the editor mostly use choose().
class InPlaceEditTest : public ViewEditTest {
protected:
    void SetUp() override {
        ViewEditTest::SetUp();
        // The factory has to be in place before a text is opened. The last test sets it to null
        // ahead of its open() call to get the renderer's own layout.
        view->editorLayoutForTests_ = [] { return std::make_unique<FixedLayout>(); };
    }
    // A text object with the text (CR between lines) opened in the editor.
    CEditInputWnd& open(const char16_t* text, int rotation = 0, float w = 200, float h = 100) {
        // The size is that of the unturned object. The checks in here are EXPECT_ ones because the
        // fatal ASSERT_ macros of GoogleTest can only stand in functions returning void, and this
        // one returns the editor.
        RefPtr<LabelObject> object = makeObject(LabelObjectKind::Text, 10, 10, w, h);
        auto* t = dynamic_cast<CWinTextLabelObject*>(object.get());
        EXPECT_NE(t, nullptr);
        t->text.initialize(text);
        if (rotation)
            t->SetRotation(rotation);
        // Text and rotation were set directly on the object, so its contents are brought up to
        // date after both and before the object goes into the document and the editor.
        t->UpdateContents();
        EXPECT_EQ(document->InsertObject(object.get(), -1, true), 1);
        CWinLabelObject::from(object.get())->SetSelected(1);
        edited = t;
        EXPECT_EQ(view->EditTextObject(object.get()), 1);
        CEditInputWnd* editor = view->inPlaceEditorWindow();
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    // Positions are not plain character indexes: each boundary between paragraphs counts one more.
    // In "ab", CR, "cd" the CR is 2, the place after it 3, c is 4 and the end is 6. The extent
    // runs from the caret to the other end and may be negative: caret 3 with extent -2 selects
    // positions 1 and 2.
    static void select(CEditInputWnd& e, std::uint32_t from, int extent) {
        e.m_nCaret = e.m_nSelPoint = from;
        e.m_nSelExtent = extent;
    }
    // Goes through the character handler one by one, as keystrokes do, so a CR in the string
    // splits a paragraph and the character 8 acts as a backspace.
    static void type(CEditInputWnd& e, std::u16string_view text) {
        for (char16_t c : text)
            e.OnChar(c);
    }
    // This is the text of the label object, not the one in the editor; plainText() gives the
    // latter. Tests compare it once the edit has ended. A null text reads as empty.
    std::u16string modelText() const { return edited->text.getText() ? edited->text.getText() : u""; }
    // The count keeps growing during a test, so tests note it first and then compare the
    // difference.
    std::size_t boxCount() const { return boxes.shown.size(); }

    // Set by open() to the object opened last, and null before that. It is a plain pointer that
    // keeps no reference of its own, and the RefPtr in open() ends with that call.
    CWinTextLabelObject* edited = nullptr;
};

TEST_F(InPlaceEditTest, IndexesMapToGlyphBoxesAndBack) {
    CEditInputWnd& e = open(u"ab\rcd");
    ASSERT_EQ(e.paragraphs().size(), 2u);
    // Five characters plus one position for the boundary between the two paragraphs.
    ASSERT_EQ(e.TotalLength(), 6u);
    struct Row {
        float zoom;
        std::uint32_t index;
        bool trailing;
        QPoint point;
    };
    // Index 3 stands after the first line's carriage return and shows on it; 6 is the text's end.
    const Row rows[] = {
        {1, 0, false, {0, 0}},  {1, 1, false, {10, 0}},  {1, 2, false, {20, 0}}, {1, 3, false, {20, 0}},
        {1, 4, false, {0, 20}}, {1, 6, false, {20, 20}}, {1, 2, true, {20, 0}},  {1, 5, true, {10, 20}},
        {2, 1, false, {20, 0}}, {2, 4, false, {0, 40}},
    };
    // Trailing asks for the right edge of the character before the index: index 5 gives the right
    // edge of c, x = 10 on the second line. With boxes that touch, this is the same place as the
    // left edge of d. The zoom scales both axes, so index 4 moves from y = 20 to y = 40 at zoom 2.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        e.m_fZoom = rows[i].zoom;
        EXPECT_EQ(e.CharIndexToPoint(rows[i].index, rows[i].trailing), rows[i].point) << "row " << i;
    }
    e.m_fZoom = 1;
    // A click goes to the nearer edge of the character under it. The first box spans 0 to 10, so x
    // = 2 gives 0 and x = 8 gives 1; x = 14 is in the left half of the second box and gives 1 as
    // well. At (12, 90) the last line is used, whose start 4 plus 1 makes 5.
    struct Hit {
        QPoint point;
        std::uint32_t caret;
    };
    // Right of a line's text the caret stays before its carriage return; below the text, the last line.
    const Hit hits[] = {{{2, 5}, 0},  {{8, 5}, 1},    {{14, 5}, 1},  {{150, 5}, 2},
                        {{3, 25}, 4}, {{150, 25}, 6}, {{12, 90}, 5}, {{0, 0}, 0}};
    for (std::size_t i = 0; i < std::size(hits); ++i)
        EXPECT_EQ(e.PointToCaretIndex(hits[i].point, nullptr), hits[i].caret) << "hit " << i;
}

TEST_F(InPlaceEditTest, VerticalCentreOpensAStripAboveTheTextThatClicksLandOnTheFirstLine) {
    CEditInputWnd& e = open(u"ab");
    // The first member names the attribute to change, and the value carries the new setting in its
    // format bits. The other attributes of the value are left at their defaults, as the mask does
    // not name them.
    TextFormatChange centre{textattr::kVertical, {}};
    centre.value.format = textformat::kMiddle;
    e.ApplyFormat(centre);
    EXPECT_EQ(e.m_nTextOffsetY, (e.height() - kLineHeight) / 2) << "half the free height";
    // The point lies 2 units from the top, inside the empty strip. A lookup by y alone would find
    // no line there, so the first line is taken and x = 12 decides the position.
    EXPECT_EQ(e.PointToCaretIndex(QPoint(12, 2), nullptr), 1u);
    EXPECT_EQ(e.CharIndexToPoint(0, false).y(), e.m_nTextOffsetY);
}

TEST_F(InPlaceEditTest, CaretKeysMoveAndExtendTheSelection) {
    struct Row {
        std::uint32_t start;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        std::uint32_t caret;
        int extent;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    // Down and Up keep the horizontal place: from position 1 at x = 10 the caret goes to 5, which
    // is x = 10 on the second line, and back. At either end of the text the arrow keys leave the
    // caret where it is.
    const Row rows[] = {
        {0,
         {{Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}},
         4,
         0},                               // over the CR in one
        {4, {{Qt::Key_Left, none}}, 2, 0}, // back before it
        {0, {{Qt::Key_End, none}}, 2, 0},
        {4, {{Qt::Key_End, none}}, 6, 0},
        {5, {{Qt::Key_Home, none}}, 4, 0},
        {5, {{Qt::Key_Home, ctrl}}, 0, 0},
        {0, {{Qt::Key_End, ctrl}}, 6, 0},
        {1, {{Qt::Key_Down, none}}, 5, 0},
        {5, {{Qt::Key_Up, none}}, 1, 0},
        {0, {{Qt::Key_Left, none}}, 0, 0},
        {6, {{Qt::Key_Right, none}}, 6, 0},
        {1, {{Qt::Key_Right, shift}, {Qt::Key_Right, shift}}, 4, -3},
        {1, {{Qt::Key_Right, shift}, {Qt::Key_Left, shift}}, 1, 0},
        {5, {{Qt::Key_Home, shift}}, 4, 1},
    };
    CEditInputWnd& e = open(u"ab\rcd");
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        select(e, rows[i].start, 0);
        for (const auto& [key, mods] : rows[i].keys)
            e.OnKeyDown(key, mods);
        EXPECT_EQ(e.m_nCaret, rows[i].caret) << "row " << i;
        // The extent is the anchor minus the caret. Two Shift+Right from 1 go to 2 and then over
        // the CR to 4, so the extent is 1 - 4 = -3. Shift+Home from 5 puts the caret on 4 and
        // leaves the anchor to its right, giving +1.
        EXPECT_EQ(e.m_nSelExtent, rows[i].extent) << "row " << i;
        EXPECT_EQ(e.m_nSelPoint, e.m_nCaret) << "row " << i;
    }
}

TEST_F(InPlaceEditTest, TypingKeepsOneCarriageReturnAtTheEndOfEveryParagraphButTheLast) {
    struct Row {
        const char16_t* text;
        std::uint32_t caret;
        int extent;
        bool overwrite;
        std::u16string typed;
        std::u16string expected;
        std::uint32_t caretAfter;
    };
    const std::u16string bs(1, 8), cr(1, 13), esc(1, 27);
    // The caret after a change follows the same position count. A CR typed at 1 in "ab" puts b on
    // a new line at position 3, since the CR is 1 and the place after it 2. In the last row the
    // extent of 4 covers b, the CR, the boundary and c, which leaves "ad".
    const Row rows[] = {
        {u"ab", 1, 0, false, u"x", u"axb", 2},
        {u"ab", 2, 0, false, cr, u"ab\r", 4},     // an empty last line follows
        {u"ab\rcd", 4, 0, false, bs, u"abcd", 2}, // joins the lines
        {u"ab\r", 3, 0, false, bs, u"ab", 2},     // from the empty last line
        {u"ab\rcd", 1, 0, false, cr, u"a\rb\rcd", 3},
        {u"ab", 0, 0, false, u"\t" + esc,
         u" \x1b"
         u"ab",
         2},                                        // TAB is a space, ESC a character
        {u"abc", 0, 2, false, u"x", u"xc", 1},      // replaces the selection
        {u"abc", 0, 0, true, u"x", u"xbc", 1},      // overwrite
        {u"ab\rcd", 2, 0, true, u"x", u"abxcd", 3}, // over the CR: joins the next line
        {u"abcd", 3, -2, true, u"x", u"ax", 2},     // overwrite: selection, then one more
        {u"ab\rcd", 0, 6, false, bs, u"", 0},       // everything
        {u"ab\rcd", 1, 4, false, bs, u"ad", 1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        CEditInputWnd& e = open(rows[i].text);
        select(e, rows[i].caret, rows[i].extent);
        e.m_bOverwrite = rows[i].overwrite;
        type(e, rows[i].typed);
        EXPECT_EQ(e.plainText(), rows[i].expected) << "row " << i;
        EXPECT_EQ(e.m_nCaret, rows[i].caretAfter) << "row " << i;
        const auto& ps = e.paragraphs();
        // Deleting everything must still leave one paragraph for the caret to stand in. Without
        // this check the loop below would pass on an empty list without testing anything.
        ASSERT_FALSE(ps.empty()) << "row " << i;
        for (std::size_t k = 0; k < ps.size(); ++k) {
            const std::u16string_view chars = ps[k]->chars();
            const bool last = k + 1 == ps.size();
            // An empty last line has no characters, so the test for emptiness comes before back(),
            // which must not be called on an empty view.
            EXPECT_EQ(!chars.empty() && chars.back() == 13, !last) << "row " << i << " paragraph " << k;
            // Together with the check above, this also rules out a carriage return in the middle
            // of a paragraph.
            EXPECT_EQ(std::count(chars.begin(), chars.end(), u'\r'), last ? 0 : 1) << "row " << i;
            // A paragraph without characters keeps a run too, because the run holds the format
            // that the next typed character takes.
            EXPECT_FALSE(ps[k]->runs.empty()) << "row " << i << " paragraph " << k;
        }
        // Ends the edit so that the next row opens its own new object in a closed editor.
        view->EditTextObject(nullptr);
    }
}

TEST_F(InPlaceEditTest, ACharacterTypedAfterAFieldLinkMarkGetsARunOfItsOwn) {
    CEditInputWnd& e = open(u"a");
    select(e, 1, 0);
    // This handler takes the field number itself, whereas the menu commands count from
    // kFieldLinkFirst.
    e.OnInsertFieldLink(5);
    type(e, u"b");
    EXPECT_EQ(e.plainText(), u"a" + fieldText(5) + u"b");
    const auto& runs = e.paragraphs().front()->runs;
    ASSERT_EQ(runs.size(), 3u);
    // A mark's run covers exactly its one placeholder character and carries the field number in
    // markerFont; 0 there means ordinary text. If b joined the mark's run, it would be taken for
    // part of the field link.
    EXPECT_EQ(runs[1]->length, 1u);
    EXPECT_EQ(runs[1]->markerFont, 5);
    EXPECT_EQ(runs[2]->markerFont, 0);
}

TEST_F(InPlaceEditTest, ComposedTextIsTypedAsCharacters) {
    CEditInputWnd& e = open(u"ab");
    select(e, 1, 0);
    // The constructor's text is the preedit string, which the input method still lets the user
    // change, so it must not reach the paragraphs yet.
    QInputMethodEvent composing(QString::fromUtf16(u"\u65e5"), {});
    QApplication::sendEvent(&e, &composing);
    EXPECT_EQ(e.plainText(), u"ab") << "nothing until committed";
    QInputMethodEvent commit;
    // The commit string holds two characters, so the caret goes from 1 to 3, just as if they had
    // been typed one after the other.
    commit.setCommitString(QString::fromUtf16(u"\u65e5\u672c"));
    QApplication::sendEvent(&e, &commit);
    EXPECT_EQ(e.plainText(), u"a\u65e5\u672cb");
    EXPECT_EQ(e.m_nCaret, 3u);
}

TEST_F(InPlaceEditTest, DoubleClickSelectsAWordWithinItsLine) {
    CEditInputWnd& e = open(u"ab  cd\rxy");
    struct Row {
        std::uint32_t caret, start;
        int length;
    };
    // The word is found from the caret, not from a mouse point, which is why the caret is set
    // first. The character after the caret decides: at 2 that is a space, so the two spaces are
    // selected. At 6 the CR follows, and the selection falls back to "cd" instead of crossing into
    // the next line.
    const Row rows[] = {{2, 2, 2}, {3, 2, 2}, {5, 4, 2}, {0, 0, 2}, {6, 4, 2}, {9, 8, 2}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        select(e, rows[i].caret, 0);
        e.OnLButtonDblClk();
        EXPECT_EQ(e.m_nSelPoint, rows[i].start) << "row " << i;
        EXPECT_EQ(e.m_nSelExtent, rows[i].length) << "row " << i;
    }
}

TEST_F(InPlaceEditTest, OverwriteCaretCoversTheCharacterAtTheZoom) {
    CEditInputWnd& e = open(u"ab");
    e.m_fZoom = 2;
    // Insert switches the editor to overwriting, where the caret is as wide as the character it
    // would replace: 10 units at zoom 2 make 20.
    e.OnKeyDown(Qt::Key_Insert, Qt::NoModifier);
    select(e, 0, 0);
    // select() writes the members directly, so the caret's width has to be worked out again by
    // hand.
    e.UpdateCaret();
    EXPECT_EQ(e.m_nCaretWidth, 2 * kCharWidth);
    select(e, 2, 0);
    e.UpdateCaret();
    EXPECT_EQ(e.m_nCaretWidth, 1) << "the system width at the end";
}

TEST_F(InPlaceEditTest, TypingIsOneUndoStepAndAFieldLinkAnother) {
    CEditInputWnd& e = open(u"ab");
    select(e, 2, 0);
    const std::uint32_t before = undoCount();
    type(e, u"xyz");
    EXPECT_EQ(undoCount(), before) << "typing waits in the pending step";
    // The command first commits the waiting typing as a step and then adds its own, which is why
    // the count rises by two below. The offset 2 stands for field 3.
    ASSERT_TRUE(choose(inplace::kFieldLinkFirst + 2));
    EXPECT_EQ(e.plainText(), u"abxyz" + fieldText(3));
    EXPECT_EQ(undoCount(), before + 2);

    ASSERT_TRUE(choose(inplace::kUndo));
    EXPECT_EQ(e.plainText(), u"abxyz") << "only the link";
    ASSERT_TRUE(choose(inplace::kUndo));
    EXPECT_EQ(e.plainText(), u"ab") << "all the typing at once";
    ASSERT_TRUE(choose(inplace::kRedo));
    EXPECT_EQ(e.plainText(), u"abxyz");

    // Typing after an undo is a new step: nothing is left for the editor to redo, the view ends the edit.
    type(e, u"q");
    // The result is not checked, as the point is what follows. The new typing dropped the link
    // that could still be redone, so the view closes the editor and the text, q included, goes to
    // the object.
    choose(inplace::kRedo);
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(modelText(), u"abxyzq");
}

TEST_F(InPlaceEditTest, CutThenUndoBringsTheTextBackAndUndoAfterTheEditActsOnTheObject) {
    CEditInputWnd& e = open(u"abc");
    select(e, 0, 2);
    ASSERT_TRUE(choose(inplace::kCut));
    EXPECT_EQ(e.plainText(), u"c");
    ASSERT_TRUE(choose(inplace::kUndo));
    EXPECT_EQ(e.plainText(), u"abc");
    ASSERT_TRUE(choose(inplace::kRedo));
    EXPECT_EQ(e.plainText(), u"c");
    ASSERT_EQ(view->EditTextObject(nullptr), 1);
    EXPECT_EQ(modelText(), u"c");
    // Editor and document share the history: the cut made in the editor is undone here on the
    // object itself, although the editor is closed.
    document->OnEditUndo();
    EXPECT_EQ(modelText(), u"abc") << "the step undoes on the object once the edit ended";
}

TEST_F(InPlaceEditTest, CopiedLinesPastedIntoALineSplitItAroundThem) {
    CEditInputWnd& e = open(u"ab\rcd\rxy");
    select(e, 1, 4); // "b", CR, "c"
    ASSERT_TRUE(choose(inplace::kCopy));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText()) << "no plain text for other programs";
    TextFormatChange right{textattr::kHorizontal, {}};
    // The pasted paragraphs must take this alignment from the line they go into. The copied lines
    // do not have it, so an alignment brought along from the clipboard would show in the loop
    // below.
    right.value.format = textformat::kRight;
    select(e, 9, 0); // between x and y
    e.ApplyFormat(right);
    select(e, 9, 0);
    // Taken after the alignment change, so that only the paste is counted.
    const std::uint32_t before = undoCount();
    ASSERT_TRUE(choose(inplace::kPaste));
    EXPECT_EQ(e.plainText(), u"ab\rcd\rxb\rcy");
    ASSERT_EQ(e.paragraphs().size(), 4u);
    // The line began at 8. After the paste x is 8, b 9, its CR 10, the place after that 11 and c
    // 12, which puts the caret on 13, before y.
    EXPECT_EQ(e.m_nCaret, 13u) << "after the pasted text";
    for (std::size_t k = 2; k < 4; ++k)
        for (const auto& run : e.paragraphs()[k]->runs)
            EXPECT_EQ(run->format & textformat::kHorizontalMask, textformat::kRight)
                << "the target's alignment";
    EXPECT_EQ(undoCount(), before + 1);
}

TEST_F(InPlaceEditTest, PlainTextBecomesOneParagraphPerLine) {
    struct Row {
        const char16_t* clip;
        const char16_t* expected;
    };
    // The first piece joins the text before the caret and the last piece the text after it. CR LF
    // counts as one break, so "1", CR LF, "2" between a and b gives two lines, while two LF in a
    // row leave an empty line in between.
    const Row rows[] = {
        {u"1\r\n2", u"a1\r2b"},   {u"1\r2", u"a1\r2b"}, {u"1\n2", u"a1\r2b"},
        {u"1\t2", u"a1 2b"},      {u"1\r\n", u"a1\rb"}, // a closing line break still splits the line
        {u"1\n\n2", u"a1\r\r2b"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        CEditInputWnd& e = open(u"ab");
        QGuiApplication::clipboard()->setText(QString::fromUtf16(rows[i].clip));
        select(e, 1, 0);
        ASSERT_TRUE(choose(inplace::kPaste)) << "row " << i;
        EXPECT_EQ(e.plainText(), rows[i].expected) << "row " << i;
        EXPECT_NE(e.paragraphs().back()->chars().back(), u'\r') << "row " << i;
        view->EditTextObject(nullptr);
    }
}

TEST_F(InPlaceEditTest, CopiedTextReplacesTheDefaultTextObjectsText) {
    CEditInputWnd& e = open(u"old");
    currentLabel()->defaultTextObject = edited->id;
    // The edit is closed before the notification, so that the visible editor below shows that the
    // notification opened it again. The reference e stays usable, as the editor window is hidden
    // and not destroyed.
    view->EditTextObject(nullptr);
    QGuiApplication::clipboard()->setText(QString::fromUtf16(u"new\r\ntext"));
    EXPECT_EQ(view->OnCopyTextNotify(), 0);
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.plainText(), u"new\rtext");
}

// The copied text selects the default text object, and the object pane marks its row, not the row of the
// object selected before.
TEST_F(InPlaceEditTest, CopiedTextMarksTheDefaultTextObjectsRowInTheObjectPane) {
    // Called for what it leaves behind: the text object in the document and the member edited.
    open(u"old");
    currentLabel()->defaultTextObject = edited->id;
    view->EditTextObject(nullptr);
    RefPtr<LabelObject> other = makeObject(LabelObjectKind::Illust, 100, 10, 30, 30);
    ASSERT_EQ(document->InsertObject(other.get(), -1, true), 1);
    // The selection is moved to the other object and passed on to the pane by hand, so that the
    // pane starts out marking the row that has to lose its mark.
    CWinLabelObject::from(edited)->SetSelected(0);
    CWinLabelObject::from(other.get())->SetSelected(1);
    frame->SyncObjectSelection();
    CKbxObjectListCtrl* rows = frame->objectPane()->list();
    ASSERT_EQ(rows->count(), 2);
    ASSERT_EQ(rows->selectedItems().size(), 1);
    ASSERT_EQ(rows->row(rows->selectedItems().front()), 0) << "the frontmost row is the other object's";

    QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
    EXPECT_EQ(view->OnCopyTextNotify(), 0);
    EXPECT_FALSE(CWinLabelObject::from(other.get())->IsSelected());
    ASSERT_EQ(rows->selectedItems().size(), 1);
    EXPECT_EQ(rows->row(rows->selectedItems().front()), 1) << "the default text object's row";
}

TEST_F(InPlaceEditTest, TheTwentyThirdFieldLinkIsRefused) {
    CEditInputWnd& e = open(u"");
    // Each pass links a different field, n being the field number and n - 1 the command's offset.
    // The limit is on the number of marks in the text.
    for (int n = 1; n <= 22; ++n)
        ASSERT_TRUE(choose(inplace::kFieldLinkFirst + std::uint32_t(n - 1)));
    EXPECT_EQ(e.CountFieldLinks(), 22);
    const std::size_t shown = boxCount();
    // The command still counts as handled. The refusal shows in the unchanged number of links and
    // in one message box.
    ASSERT_TRUE(choose(inplace::kFieldLinkFirst));
    EXPECT_EQ(e.CountFieldLinks(), 22);
    ASSERT_EQ(boxCount(), shown + 1);
    EXPECT_EQ(boxes.shown.back().text, resourceString(kStringNoMoreFieldLinks));

    // Pasted marks count too: a copied mark does not fit.
    select(e, 0, 1);
    ASSERT_TRUE(choose(inplace::kCopy));
    // The 22 marks are one character each on a single line, so 22 is the end of the text.
    select(e, 22, 0);
    ASSERT_TRUE(choose(inplace::kPaste));
    EXPECT_EQ(e.CountFieldLinks(), 22);
    EXPECT_EQ(boxCount(), shown + 2);
}

// One block of the editor's clipboard format: characters and one run per character group.
QByteArray block(std::u16string_view text, std::uint32_t field, std::uint32_t runLength, int cut = 0) {
    QByteArray b;
    // Writes the lowest byte first whatever the byte order of the machine, as the characters below
    // are written too.
    auto u32 = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    u32(1);
    // The number of bytes that follow this word: 4 for the character count, 2 per character, 4 for
    // the word before the run, and 248 for the run. For "xy" that is 8 + 4 + 248 = 260.
    u32(8 + 2 * std::uint32_t(text.size()) + 248);
    u32(std::uint32_t(text.size()));
    for (char16_t c : text) {
        b.append(char(c & 0xFF));
        b.append(char(c >> 8));
    }
    u32(1);
    // Written as given and not derived from the text, so that a caller can make a block whose run
    // length and characters disagree.
    u32(runLength);
    u32(12);
    u32(0x10211000);
    u32(field);
    u32(0);
    // The five words of the run above take 20 bytes; zeros fill it up to its 248.
    b.append(QByteArray(248 - 20, '\0'));
    // Cutting shortens only the bytes. The size word written earlier still states the full length,
    // which makes the block a truncated one.
    return cut ? b.left(b.size() - cut) : b;
}

TEST_F(InPlaceEditTest, StyledBlocksAreCheckedBeforeAnythingIsPasted) {
    struct Row {
        QByteArray bytes;
        const char16_t* expected;
    };
    const std::u16string mark22 = fieldText(22);
    const Row rows[] = {
        {block(u"xy", 0, 2), u"axyb"},
        {block(mark22, 22, 1), nullptr}, // accepted, checked below
        {block(mark22, 23, 1), u"ab"},   // field number past the last field
        {block(u"x", 0xFFFFFFFF, 1), u"ab"},
        {block(u"xy", 0, 5), u"ab"}, // runs cover more than the characters
        {block(u"xy", 0, 2, 3), u"ab"},
        {block(u"x", 5, 1), u"ab"}, // a mark run whose character is not its field's placeholder
        {QByteArray("\xff\xff\xff\xff", 4), u"ab"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        CEditInputWnd& e = open(u"ab");
        const std::size_t shown = boxCount();
        auto* data = new QMimeData;
        // Only the editor's own format is set, so there is no plain text to paste instead when the
        // block is refused. The clipboard takes ownership of the data object.
        data->setData(inplace::kMimeType, rows[i].bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        select(e, 1, 0);
        choose(inplace::kPaste);
        // The first two rows are valid blocks; from the third on a block must be refused with one
        // box and the text left as it was.
        if (i > 1) {
            EXPECT_EQ(boxCount(), shown + 1) << "row " << i << ": the refusal is told";
        }
        if (rows[i].expected)
            EXPECT_EQ(e.plainText(), rows[i].expected) << "row " << i;
        else
            EXPECT_EQ(e.plainText(), u"a" + mark22 + u"b") << "row " << i;
        view->EditTextObject(nullptr);
    }
}

TEST_F(InPlaceEditTest, BoldTogglesOverTheSelectionAndOnlyTheTypingRunWithout) {
    CEditInputWnd& e = open(u"abcd");
    TextFormatChange bold{textattr::kStyle, {}};
    bold.value.format = textformat::kBold;
    select(e, 0, 2);
    e.ApplyFormat(bold);
    std::uint32_t uniform = 0;
    select(e, 0, 4);
    // The second result is a mask of the attributes that are the same over the whole selection. A
    // mixed attribute has its bit cleared there, so a caller can tell "not bold" from "partly
    // bold".
    EXPECT_EQ(e.GetSelectionFormat(&uniform).format & textformat::kBold, 0u) << "half bold shows not bold";
    EXPECT_EQ(uniform & textattr::kStyle, 0u);

    e.ApplyFormat(bold);
    EXPECT_NE(e.GetSelectionFormat(&uniform).format & textformat::kBold, 0u);
    EXPECT_NE(uniform & textattr::kStyle, 0u);
    TextFormatChange plain = bold;
    // A style is taken away by passing the complement of its bit; passing the bit itself adds the
    // style.
    plain.value.format = ~textformat::kBold;
    e.ApplyFormat(plain);
    for (const auto& run : e.paragraphs().front()->runs)
        EXPECT_EQ(run->format & textformat::kStyleMask, textformat::kRegular);

    const std::uint32_t steps = undoCount();
    select(e, 2, 0);
    e.ApplyFormat(bold);
    EXPECT_EQ(undoCount(), steps) << "nothing selected in a line with text: not a step";
    // Without a selection the format is kept in the typing run, and the text itself stays as it is
    // until a character is typed. The x typed next goes to position 2 and takes the bold from
    // there.
    EXPECT_EQ(e.typingRun()->format & textformat::kBold, textformat::kBold);
    type(e, u"x");
    EXPECT_EQ(e.paragraphs().front()->FindRunAt(2)->format & textformat::kBold, textformat::kBold);
}

// An empty line has no text to format but its run, which the next typed character takes: bold with the caret
// there changes that run as a step of its own, and a selection that starts on it reaches it too.
TEST_F(InPlaceEditTest, BoldReachesTheRunOfAnEmptyLine) {
    TextFormatChange bold{textattr::kStyle, {}};
    bold.value.format = textformat::kBold;
    const auto isBold = [](CEditInputWnd& e, std::size_t k) {
        return (e.paragraphs()[k]->runs.front()->format & textformat::kBold) != 0;
    };
    CEditInputWnd& e = open(u"ab\r");
    const std::uint32_t steps = undoCount();
    select(e, 4, 0); // the empty last line (after "ab" and its carriage return, each position counted)
    e.ApplyFormat(bold);
    EXPECT_TRUE(isBold(e, 1)) << "the empty last line's run";
    EXPECT_FALSE(isBold(e, 0));
    ASSERT_TRUE(choose(inplace::kUndo));
    EXPECT_FALSE(isBold(e, 1)) << "recorded as a step";
    // The count goes down again with the undo, so it covers the steps that can still be undone.
    EXPECT_EQ(undoCount(), steps);
    view->EditTextObject(nullptr);

    CEditInputWnd& f = open(u"ab\r\rcd");
    // The line "ab" takes 0 to 2 and its boundary 3, so the empty line's CR is 4, the next
    // boundary 5 and c 6. Three positions from 4 end just after c.
    select(f, 4, 3); // the empty line (its carriage return alone), the paragraph boundary and "c"
    f.ApplyFormat(bold);
    EXPECT_TRUE(isBold(f, 1)) << "the empty line's run";
    EXPECT_TRUE(isBold(f, 2));
    EXPECT_FALSE(isBold(f, 0));
}

TEST_F(InPlaceEditTest, AlignmentAndFontChangesReachOnlyWhatTheyShould) {
    CEditInputWnd& e = open(u"ab\rcd\ref");
    TextFormatChange right{textattr::kHorizontal, {}};
    right.value.format = textformat::kRight;
    // The caret alone is enough here: alignment belongs to the whole paragraph, and position 4 is
    // the start of "cd".
    select(e, 4, 0);
    e.ApplyFormat(right);
    auto alignment = [&e](std::size_t k) {
        return e.paragraphs()[k]->runs.front()->format & textformat::kHorizontalMask;
    };
    EXPECT_NE(alignment(0), textformat::kRight);
    EXPECT_EQ(alignment(1), textformat::kRight);
    EXPECT_NE(alignment(2), textformat::kRight);

    // The face the selection already has records nothing; another face is one step.
    select(e, 0, 8);
    std::uint32_t uniform = 0;
    // Starts from the format the selection already has, so the first ApplyFormat changes nothing
    // and must leave the history alone.
    TextFormatChange face{textattr::kFace, e.GetSelectionFormat(&uniform)};
    const std::uint32_t steps = undoCount();
    e.ApplyFormat(face);
    EXPECT_EQ(undoCount(), steps);
    face.value.faceName = u"Other Face";
    e.ApplyFormat(face);
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_EQ(e.GetSelectionFormat(&uniform).faceName, u"Other Face");
    select(e, 0, 2);
    face.value.faceName = u"Third";
    e.ApplyFormat(face);
    select(e, 0, 8);
    EXPECT_EQ(e.GetSelectionFormat(&uniform).faceName, u"") << "two faces: none shown";
    EXPECT_EQ(uniform & textattr::kFace, 0u);
}

TEST_F(InPlaceEditTest, ShrinkToFitWarnsOnceWhenTheTextStopsFittingAndTheOptionIsOn) {
    for (int option = 0; option <= 1; ++option) {
        settings()->userSettings.shrinkWarningMessage = std::uint8_t(option);
        // The object is made here and not with open(), because its textControl has to be set
        // before the editor takes the text.
        RefPtr<LabelObject> object = makeObject(LabelObjectKind::Text, 10, 10, 40, 40);
        auto* t = dynamic_cast<CWinTextLabelObject*>(object.get());
        t->kindProperty()->textControl = 0;
        t->text.initialize(u"a");
        ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1);
        edited = t;
        ASSERT_EQ(view->EditTextObject(object.get()), 1);
        CEditInputWnd& e = *view->inPlaceEditorWindow();
        const std::size_t shown = boxCount();
        select(e, 1, 0);
        // Seven characters need 70 units in an object 40 wide, so the text stops fitting while
        // this is typed. The characters after that point must not bring a second box.
        type(e, u"bcdefg");
        EXPECT_EQ(boxCount(), shown + std::size_t(option)) << "option " << option;
        type(e, u"hij");
        EXPECT_EQ(boxCount(), shown + std::size_t(option)) << "once per object";
        EXPECT_LT(e.paragraphs().front()->runs.front()->runScale, 1.0f);
        view->EditTextObject(nullptr);
        // The request is used up when the warning is shown and stays 1 when the option kept it
        // from being shown.
        EXPECT_EQ(t->fitCheckRequests[0], option ? 0 : 1) << "the object keeps that it warned";
    }
    // Switched off again, so that the warning does not stay on after this test.
    settings()->userSettings.shrinkWarningMessage = 0;
}

TEST_F(InPlaceEditTest, TheEditorSitsOverTheObjectUprightAndGivesTheTextBack) {
    CEditInputWnd& e = open(u"ab", 90, 200, 100);
    FloatPair onLabel;
    edited->GetSize(onLabel, 1.0f);
    // The object was made 200 by 100 and turned by 90 degrees, so it takes 100 by 200 on the
    // label. The editor goes back to 200 by 100 and keeps the centre, not the top left corner.
    ASSERT_EQ(onLabel.x, 100.0f) << "turned: 100 wide on the label";
    const QRect r = e.geometry();
    EXPECT_EQ(r.width(), 200 + 2) << "edited upright: width and height swapped about the centre";
    EXPECT_EQ(r.height(), 100 + 2);
    FloatPair at;
    edited->GetPosition(at, 1.0f);
    // ClientToLabel turns the view's corner into label pixels. Subtracting that point leads the
    // other way, from the object's place on the label to the coordinates of the editor's geometry.
    QPoint labelOrigin(0, 0);
    view->ClientToLabel(labelOrigin);
    const QPointF centre = QPointF(at.x + onLabel.x / 2, at.y + onLabel.y / 2) - QPointF(labelOrigin);
    EXPECT_NEAR(r.x() + r.width() / 2.0, centre.x(), 1.5) << "about the object's centre";
    EXPECT_NEAR(r.y() + r.height() / 2.0, centre.y(), 1.5);
    select(e, 2, 0);
    type(e, u"c");
    CKBXApp::instance()->setup().endTextEdit();
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(modelText(), u"abc");

    open(u"xy");
    // Chosen while the editor is open: it has to take over the new zoom, or its text would no
    // longer match the size of the label around it.
    ASSERT_TRUE(frametest::app().router().execute(CKBXView::kZoomFirstCommand + 1)); // 200 %
    EXPECT_EQ(view->inPlaceEditorWindow()->m_fZoom, 2.0f);
}

// An add command chosen while a text is edited applies the typed text and closes the editor before the
// add mode is armed, as every command that changes the label does.
TEST_F(InPlaceEditTest, AnAddCommandEndsTheEditFirst) {
    for (const std::uint32_t command : {CKBXView::kAddFirstCommand + 2, CKBXView::kAddFirstCommand + 8}) {
        CEditInputWnd& e = open(u"ab");
        select(e, 2, 0);
        type(e, u"c");
        ASSERT_TRUE(choose(command));
        EXPECT_FALSE(e.isVisible()) << "command " << command;
        EXPECT_EQ(modelText(), u"abc") << "command " << command << ": the typed text is applied";
        EXPECT_GE(view->m_nAddMode, 0) << "command " << command << ": the add mode is armed";
        // Back to no add mode, so that the second command has to arm it anew and does not pass on
        // the value left by the first.
        view->m_nAddMode = -1;
    }
}

TEST_F(InPlaceEditTest, FieldLinksGoIntoTextAndBarcodeObjects) {
    RefPtr<LabelObject> text = makeObject(LabelObjectKind::Text, 10, 10, 100, 40);
    dynamic_cast<CWinTextLabelObject*>(text.get())->text.initialize(u"ab\rc");
    CWinLabelObject::from(text.get())->UpdateContents();
    ASSERT_EQ(document->InsertObject(text.get(), -1, true), 1);
    CWinLabelObject::from(text.get())->SetSelected(1);
    ASSERT_TRUE(enabled(inplace::kFieldLinkFirst + 4));
    // Without an open editor the link goes to the end of the selected object's text, here after
    // the c of the second line. The offset 4 is field 5, whose placeholder is the character
    // expected below.
    ASSERT_TRUE(choose(inplace::kFieldLinkFirst + 4));
    const auto* t = dynamic_cast<CWinTextLabelObject*>(text.get());
    EXPECT_EQ(std::u16string(t->text.getText()), u"ab\rc\u00a4");
    document->OnEditUndo();
    EXPECT_EQ(std::u16string(t->text.getText()), u"ab\rc");
    // Deselected so that the barcode inserted next is the one selected object the commands act on.
    CWinLabelObject::from(text.get())->SetSelected(0);

    RefPtr<LabelObject> code = makeObject(LabelObjectKind::Barcode, 10, 60, 100, 40);
    auto* barcode = dynamic_cast<BarcodeLabelObject*>(code.get());
    barcode->kindProperty()->data.assign(u"12");
    barcode->kindProperty()->fieldLinks.clear();
    ASSERT_EQ(document->InsertObject(code.get(), -1, true), 1);
    CWinLabelObject::from(code.get())->SetSelected(1);
    ASSERT_TRUE(choose(inplace::kFieldLinkFirst + 13));
    EXPECT_EQ(barcode->kindProperty()->data.str(), u"12\u00ae");
    // A barcode keeps the index of each placeholder in its data beside the data itself. "12" fills
    // 0 and 1, so the link is at 2.
    EXPECT_EQ(barcode->kindProperty()->fieldLinks, (std::vector<std::int32_t>{2}));
    ASSERT_TRUE(choose(inplace::kFieldLinkFirst));
    ASSERT_TRUE(choose(inplace::kFieldLinkFirst + 1));
    const std::size_t shown = boxCount();
    ASSERT_TRUE(choose(inplace::kFieldLinkFirst + 2));
    EXPECT_EQ(barcode->kindProperty()->fieldLinks.size(), 3u) << "three per barcode";
    EXPECT_EQ(boxCount(), shown + 1);

    // Long data keeps every character: the link goes after all of it.
    const std::u16string longData(6000, u'7');
    barcode->kindProperty()->data.assign(longData.c_str());
    // The old positions belong to the replaced data, and three of them would also use up the
    // barcode's limit and have the next link refused.
    barcode->kindProperty()->fieldLinks.clear();
    ASSERT_TRUE(choose(inplace::kFieldLinkFirst + 21));
    EXPECT_EQ(barcode->kindProperty()->data.str(), longData + fieldText(22));
    EXPECT_EQ(barcode->kindProperty()->fieldLinks, (std::vector<std::int32_t>{6000}));

    // Cleared first, so that the 1 expected below can only come from applying the record.
    view->m_bCheckTextFit = 0;
    EXPECT_EQ(view->OnApplyRecord(2), 0);
    EXPECT_EQ(view->m_nRecordIndex, 2);
    EXPECT_EQ(view->m_bCheckTextFit, 1) << "the fit of the shown values is checked after painting";
}

TEST_F(InPlaceEditTest, TheContextMenuOffersTheEditingCommandsAndTheAlignments) {
    CEditInputWnd& e = open(u"ab");
    select(e, 0, 1);
    std::unique_ptr<QMenu> menu = e.BuildContextMenu();
    const std::uint32_t ids[] = {inplace::kCut, inplace::kCopy, inplace::kPaste, inplace::kSelectAll,
                                 34000,         34002,          34003,           34005};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        // The actions are found by object name, which is the command number in decimal digits; the
        // visible text depends on the language and is only checked for being there.
        auto* action = menu->findChild<QAction*>(QString::number(ids[i]));
        ASSERT_NE(action, nullptr) << "row " << i;
        EXPECT_FALSE(action->text().isEmpty()) << "row " << i;
    }
    EXPECT_TRUE(menu->findChild<QAction*>(QString::number(inplace::kCut))->isEnabled()) << "a selection";
    e.runMenuCommand(inplace::kSelectAll);
    EXPECT_EQ(e.selectionLength(), 2u);
}

TEST_F(InPlaceEditTest, AFieldNameDropsOnlyInsideTheOneSelectedTextOrBarcode) {
    RefPtr<LabelObject> text = makeObject(LabelObjectKind::Text, 20, 20, 100, 40);
    RefPtr<LabelObject> picture = makeObject(LabelObjectKind::Illust, 150, 20, 40, 40, 2);
    ASSERT_EQ(document->InsertObject(text.get(), -1, true), 1);
    ASSERT_EQ(document->InsertObject(picture.get(), -1, true), 1);
    QPoint labelOrigin(0, 0);
    view->ClientToLabel(labelOrigin);
    // Goes from label pixels to the viewport and on to the screen, since the drop functions take
    // screen points.
    auto screen = [&](int x, int y) { return view->viewport()->mapToGlobal(QPoint(x, y) - labelOrigin); };
    struct Row {
        bool textSelected, pictureSelected;
        QPoint at;
        bool drops;
    };
    // The text object spans 20 to 120 across and 20 to 60 down, the picture 150 to 190 across. The
    // point (60, 40) therefore fails only because of what is selected, and (200, 40) because it is
    // outside both.
    const Row rows[] = {
        {true, false, screen(60, 40), true},   {true, false, screen(20, 40), false}, // on the edge: outside
        {true, false, screen(200, 40), false}, {true, true, screen(60, 40), false},  // two selected
        {false, true, screen(170, 40), false},                                       // not a text or barcode
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        CWinLabelObject::from(text.get())->SetSelected(rows[i].textSelected);
        CWinLabelObject::from(picture.get())->SetSelected(rows[i].pictureSelected);
        EXPECT_EQ(view->OnQueryFieldLinkDrop(rows[i].at), rows[i].drops) << "row " << i;
    }
    CWinLabelObject::from(text.get())->SetSelected(1);
    CWinLabelObject::from(picture.get())->SetSelected(0);
    // The query above only answers; this call makes the link. The object had no text, so the mark
    // is all it holds afterwards.
    EXPECT_EQ(view->OnFieldLinkDrop(9, screen(60, 40)), 0);
    EXPECT_EQ(std::u16string(dynamic_cast<CWinTextLabelObject*>(text.get())->text.getText()), fieldText(9));
}

TEST_F(InPlaceEditTest, AFieldDraggedFromTheGridLinksIntoTheViewAndTheEditor) {
    RefPtr<LabelObject> text = makeObject(LabelObjectKind::Text, 20, 20, 100, 40);
    ASSERT_EQ(document->InsertObject(text.get(), -1, true), 1);
    CWinLabelObject::from(text.get())->SetSelected(1);
    QPoint labelOrigin(0, 0);
    view->ClientToLabel(labelOrigin);
    auto* object = dynamic_cast<CWinTextLabelObject*>(text.get());
    struct Row {
        QPoint at; // label pixels
        bool field;
        bool drops;
    };
    // The order matters, as the rows share one object: the two refused drags come first and find
    // its text still empty, and the accepted one changes it last.
    const Row rows[] = {{{200, 40}, true, false}, {{60, 40}, false, false}, {{60, 40}, true, true}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        QMimeData* payload = rows[i].field ? dbui::makeFieldPayload(9) : plainTextPayload();
        EXPECT_EQ(dragOnto(view->viewport(), rows[i].at - labelOrigin, payload), rows[i].drops)
            << "row " << i;
        const std::u16string now = object->text.getText() ? object->text.getText() : u"";
        EXPECT_EQ(now, rows[i].drops ? fieldText(9) : u"") << "row " << i;
    }

    // Into the open editor the field goes where it is dropped; a foreign payload is refused.
    CEditInputWnd& e = open(u"abcd");
    EXPECT_FALSE(dragOnto(&e, QPoint(21, 5), plainTextPayload()));
    EXPECT_EQ(e.plainText(), u"abcd");
    // x = 21 is nearest to the edge at 20, so the mark goes to position 2, between b and c,
    // wherever the caret was.
    EXPECT_TRUE(dragOnto(&e, QPoint(21, 5), dbui::makeFieldPayload(4)));
    EXPECT_EQ(e.plainText(), u"ab" + fieldText(4) + u"cd");
}

TEST_F(InPlaceEditTest, TheFormatCommandsActOnTheEditedSelectionAsOneStep) {
    CEditInputWnd& e = open(u"abcd");
    select(e, 1, 2);
    const std::uint32_t steps = undoCount();
    ASSERT_TRUE(choose(CKBXView::kFormatFirst)); // bold
    const auto& runs = e.paragraphs().front()->runs;
    // Formatting "bc" cuts the single run in three, leaving a and d with the old format.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1]->format & textformat::kBold, textformat::kBold);
    EXPECT_EQ(runs[0]->format & textformat::kBold, 0u);
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_TRUE(checked(CKBXView::kFormatFirst)) << "the toolbar shows the edited selection";
    ASSERT_TRUE(choose(inplace::kUndo));
    // Undo also joins the pieces again. The paragraph is fetched anew here instead of using the
    // reference taken before the undo.
    EXPECT_EQ(e.paragraphs().front()->runs.size(), 1u);
}

// A size picked from the toolbar's list reaches the edited text, and typing goes on in the editor, not in
// the size box the pick left the focus in.
TEST_F(InPlaceEditTest, ASizePickedFromTheToolbarGivesTheFocusBackToTheEditor) {
    CEditInputWnd& e = open(u"abcd");
    select(e, 0, 4);
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    QComboBox* sizes = frame->formatToolBar()->sizeBox();
    ASSERT_NE(sizes, nullptr);
    // A loaded machine may take a while to hand the frame its activation.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Activation and focus are requested again on each pass, because a focus request has no
    // lasting effect while the window is not active. The loop gives up after ten seconds, and the
    // check below then reports it.
    do {
        QApplication::setActiveWindow(frame);
        sizes->setFocus();
        QApplication::processEvents();
    } while (!sizes->hasFocus() && std::chrono::steady_clock::now() < end);
    ASSERT_TRUE(sizes->hasFocus()) << "the size box did not take the keyboard focus";
    const std::uint32_t before = e.paragraphs().front()->runs.front()->fontSize;
    QTest::keyClick(sizes, Qt::Key_Down); // the next size of the list, as the arrow key picks it
    QApplication::processEvents();
    EXPECT_NE(e.paragraphs().front()->runs.front()->fontSize, before) << "the edited text takes the size";
    EXPECT_TRUE(e.hasFocus()) << "the focus stayed in "
                              << QApplication::focusWidget()->objectName().toStdString();

    // A size typed into the box applies as the user leaves it for the font box, which keeps the focus.
    sizes->setFocus();
    QApplication::processEvents();
    // Selects the old size, so that the typed digits replace it and are not added to it.
    sizes->lineEdit()->selectAll();
    QTest::keyClicks(sizes, QStringLiteral("30"));
    QFontComboBox* faces = frame->formatToolBar()->fontBox();
    faces->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(e.paragraphs().front()->runs.front()->fontSize, 30u);
    EXPECT_TRUE(faces->hasFocus()) << "the focus went to "
                                   << QApplication::focusWidget()->objectName().toStdString();
}

TEST_F(InPlaceEditTest, AMouseDragSelectsAndShiftExtendsFromItsAnchor) {
    CEditInputWnd& e = open(u"abcdef");
    // The points fall on the nearer edges, 12 on position 1 and 32 on position 3. The press sets
    // the anchor and the move carries the caret, so the selection is "bc".
    e.OnLButtonDown(Qt::NoModifier, QPoint(12, 5)); // before b
    e.OnMouseMove(QPoint(32, 5));                   // before d
    e.OnLButtonUp(QPoint(32, 5));
    EXPECT_EQ(e.selectionStart(), 1u);
    EXPECT_EQ(e.selectionLength(), 2u);
    e.OnKeyDown(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(e.selectionStart(), 1u);
    EXPECT_EQ(e.selectionLength(), 3u);
    // The anchor is still 1 from the first press. The click at x = 2 puts the caret on 0, so the
    // selection turns round and covers only a.
    e.OnLButtonDown(Qt::ShiftModifier, QPoint(2, 5));
    EXPECT_EQ(e.selectionStart(), 0u) << "shift+click keeps the anchor";
    EXPECT_EQ(e.selectionLength(), 1u);
}

TEST_F(InPlaceEditTest, ADraggedFieldLinkMarkMovesAndStaysSelected) {
    CEditInputWnd& e = open(u"abcd");
    select(e, 1, 0);
    e.OnInsertFieldLink(7); // a, mark, b, c, d
    const std::uint32_t steps = undoCount();
    // The mark has to be the whole selection for the press on it to start a drag and not a new
    // selection. It fills the box from 10 to 20, which the point at 15 hits.
    select(e, 1, 1);
    e.OnLButtonDown(Qt::NoModifier, QPoint(15, 5));
    EXPECT_EQ(e.m_nFieldDrag, 1);
    e.OnMouseMove(QPoint(42, 5));
    // A press gives state 1 and the first move turns it into 2.
    EXPECT_EQ(e.m_nFieldDrag, 2);
    e.OnLButtonUp(QPoint(42, 5)); // before d
    EXPECT_EQ(e.plainText(), u"abc" + fieldText(7) + u"d");
    // The drop point is position 4 while the mark is still at 1. Taking it out moves the letters
    // behind it one to the left, so it ends at 3. Removal and insertion count as one step.
    EXPECT_EQ(e.selectionStart(), 3u);
    EXPECT_EQ(e.selectionLength(), 1u);
    EXPECT_EQ(undoCount(), steps + 1);
    ASSERT_TRUE(choose(inplace::kUndo));
    EXPECT_EQ(e.plainText(), u"a" + fieldText(7) + u"bcd");
}

// The pointer over the one selected field-link mark shows the arrow (the mark can be dragged), the I-beam
// elsewhere and over a mark that is not selected alone; moves without a button reach the editor.
TEST_F(InPlaceEditTest, TheArrowShowsOverTheOneSelectedFieldLinkMark) {
    CEditInputWnd& e = open(u"abcd");
    select(e, 1, 0);
    e.OnInsertFieldLink(7); // a, mark, b, c, d
    // Sent as a Qt event with no button down, so that the editor's event handling is tested along
    // with the choice of cursor.
    const auto hover = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), e.mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&e, &move);
        return e.cursor().shape();
    };
    select(e, 1, 1);
    EXPECT_EQ(hover(QPoint(15, 5)), Qt::ArrowCursor) << "over the selected mark";
    EXPECT_EQ(hover(QPoint(35, 5)), Qt::IBeamCursor) << "over a letter";
    select(e, 1, 2);
    EXPECT_EQ(hover(QPoint(15, 5)), Qt::IBeamCursor) << "the mark is not selected alone";
}

TEST_F(InPlaceEditTest, DeleteAfterAFieldLinkIsUndoneOnItsOwn) {
    CEditInputWnd& e = open(u"abc");
    select(e, 0, 0);
    ASSERT_TRUE(choose(inplace::kFieldLinkFirst));
    // The caret stands after the new mark, so the a goes and the mark stays. The deletion must not
    // join the link's step, or the first undo would take both back.
    ASSERT_TRUE(choose(inplace::kDelete)); // the a after the mark
    EXPECT_EQ(e.plainText(), fieldText(1) + u"bc");
    ASSERT_TRUE(choose(inplace::kUndo));
    EXPECT_EQ(e.plainText(), fieldText(1) + u"abc");
    ASSERT_TRUE(choose(inplace::kUndo));
    EXPECT_EQ(e.plainText(), u"abc");
}

TEST_F(InPlaceEditTest, UndoWithoutATextStepClosesTheEditorAndUndoesTheDocumentStep) {
    RefPtr<LabelObject> other = makeObject(LabelObjectKind::Illust, 150, 150, 20, 20, 2);
    ASSERT_EQ(document->InsertObject(other.get(), -1, true), 1);
    CCommandHistory* history = document->GetCommandHistory();
    // The RefPtr takes over the reference the new object starts with. The command moves the object
    // from 150 to 160, and the move has been carried out by the time the group ends.
    RefPtr<CCommand> move = RefPtr<CCommand>::adopt(new CCmdMove(document, other.get(), 160, 150, 1.0f, 1));
    history->BeginGroup();
    history->AddCommand(move.get());
    history->EndGroup();
    ASSERT_EQ(positionOf(other.get()).x, 160.0f);
    CEditInputWnd& e = open(u"ab");
    select(e, 2, 0);
    type(e, u"c"); // pending: committed by the Undo as a text step, which Undo then undoes
    ASSERT_TRUE(choose(inplace::kUndo));
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.plainText(), u"ab");
    // The history now goes back to the move made before the editor was opened. That is no text
    // step, so the view ends the edit first and undoes the move on the document.
    choose(inplace::kUndo);
    EXPECT_FALSE(e.isVisible()) << "no text step left: the view ends the edit";
    EXPECT_EQ(modelText(), u"ab");
    EXPECT_EQ(positionOf(other.get()).x, 150.0f) << "the document's step undone";
}

TEST_F(InPlaceEditTest, WithTheRenderersLayoutTheTextIsMeasuredDrawnAndGivenBack) {
    // Must come before open(), so that the editor is opened with the renderer's layout and not the
    // fixed one. Exact widths depend on the fonts here, so the checks below only compare positions
    // with each other.
    view->editorLayoutForTests_ = nullptr;
    CEditInputWnd& e = open(u"ab\rcd");
    ASSERT_EQ(e.paragraphs().size(), 2u);
    const TextParagraph& first = *e.paragraphs().front();
    EXPECT_GT(first.boxes[1].right, first.boxes[0].left) << "measured";
    EXPECT_EQ(first.boxes[2].left, first.boxes[2].right) << "the closing return takes no room";
    EXPECT_GT(first.height, 0);
    select(e, 6, 0);
    type(e, u"e\r");
    const QImage shot = e.grab().toImage();
    bool ink = false;
    // Looks for one pixel darker than middle grey and stops both loops at the first, which is
    // enough to show that something was drawn.
    for (int y = 0; y < shot.height() && !ink; ++y)
        for (int x = 0; x < shot.width() && !ink; ++x)
            ink = qGray(shot.pixel(x, y)) < 128;
    EXPECT_TRUE(ink);
    view->EditTextObject(nullptr);
    // The CR typed last stays in the text given back: it closes the second line and leaves an
    // empty third one.
    EXPECT_EQ(modelText(), u"ab\rcde\r");
}

} // namespace
