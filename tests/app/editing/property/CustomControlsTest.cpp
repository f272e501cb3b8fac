// The filtered controls: which characters each setting lets through, the range paste, and field-link
// markers that survive typing and pasting next to them.

#include "app/editing/property/CMyComboBox.h"
#include "app/editing/property/CMyEdit.h"
#include "app/editing/property/CMyRichEditCtrl.h"
#include "app/editing/property/FieldLinkMarker.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// The settings are flags that combine: decimals, minus and comma are tried together with number
// mode. field matters for the decimal sign, which passes once, so "1.5" refuses another point.
struct FilterCase {
    const char* name;
    int numberMode, decimals, minus, comma, code39, symbols, lettersDigits;
    const char16_t* field; // text already in the field
    char16_t typed;
    bool accepted;
};

// The rules of the typed-character filter, one setting at a time.
const FilterCase kFilterCases[] = {
    {"digit in number mode", 1, 0, 0, 0, 0, 0, 0, u"", u'7', true},
    {"letter in number mode", 1, 0, 0, 0, 0, 0, 0, u"", u'a', false},
    {"minus without minus allowed", 1, 0, 0, 0, 0, 0, 0, u"", u'-', false},
    {"minus allowed", 1, 0, 1, 0, 0, 0, 0, u"", u'-', true},
    {"point without decimals", 1, 0, 0, 0, 0, 0, 0, u"1", u'.', false},
    {"point with decimals", 1, 1, 0, 0, 0, 0, 0, u"1", u'.', true},
    {"second point", 1, 1, 0, 0, 0, 0, 0, u"1.5", u'.', false},
    {"German locale: comma once", 1, 1, 0, 1, 0, 0, 0, u"1", u',', true},
    {"German locale: point refused", 1, 1, 0, 1, 0, 0, 0, u"1", u'.', false},
    {"German locale: second comma", 1, 1, 0, 1, 0, 0, 0, u"1,2", u',', false},
    {"Code 39 capital", 0, 0, 0, 0, 1, 0, 0, u"", u'Q', true},
    {"Code 39 percent", 0, 0, 0, 0, 1, 0, 0, u"", u'%', true},
    {"Code 39 small letter", 0, 0, 0, 0, 1, 0, 0, u"", u'q', false},
    {"symbols colon", 0, 0, 0, 0, 0, 1, 0, u"", u':', true},
    {"symbols percent", 0, 0, 0, 0, 0, 1, 0, u"", u'%', false},
    {"letters and digits small letter", 0, 0, 0, 0, 0, 0, 1, u"", u'q', true},
    {"letters and digits blank", 0, 0, 0, 0, 0, 0, 1, u"", u' ', false},
    {"no filter: anything printable", 0, 0, 0, 0, 0, 0, 0, u"", u'\u00e9', true},
    {"no filter: carriage return", 0, 0, 0, 0, 0, 0, 0, u"", u'\r', false},
    {"no filter: line feed", 0, 0, 0, 0, 0, 0, 0, u"", u'\n', false},
    {"no filter: tab", 0, 0, 0, 0, 0, 0, 0, u"", u'\t', false},
    {"copy always passes", 1, 0, 0, 0, 0, 0, 0, u"", char16_t(3), true},
};

// OnChar is called directly and its result is the verdict on the character, which lets control
// characters such as 3, the code of Ctrl+C, be tried like printable ones. A new edit per row keeps
// one row's settings from reaching the next.
TEST(CustomControlsTest, EditFilterAcceptsWhatItsSettingsAllow) {
    for (std::size_t i = 0; i < std::size(kFilterCases); ++i) {
        const FilterCase& c = kFilterCases[i];
        CMyEdit edit;
        edit.numberMode = c.numberMode;
        edit.decimalsAllowed = c.decimals;
        edit.minusAllowed = c.minus;
        edit.decimalComma = c.comma;
        edit.code39Set = c.code39;
        edit.symbolSet = c.symbols;
        edit.lettersAndDigits = c.lettersDigits;
        edit.setText(QString::fromUtf16(c.field));
        EXPECT_EQ(edit.OnChar(c.typed), c.accepted) << "row " << i << ": " << c.name;
    }
}

TEST(CustomControlsTest, TypedKeysPassTheFilter) {
    CMyEdit edit;
    edit.numberMode = 1;
    QTest::keyClicks(&edit, QStringLiteral("1a-2"));
    EXPECT_EQ(edit.text(), QStringLiteral("12"));
}

// paste() inserts the clipboard without asking the filter, so code that reads an edit in number
// mode must expect text that could not be typed.
TEST(CustomControlsTest, PlainPasteIgnoresTheFilter) {
    CMyEdit edit;
    edit.numberMode = 1;
    QApplication::clipboard()->setText(QStringLiteral("-x1"));
    edit.paste();
    EXPECT_EQ(edit.text(), QStringLiteral("-x1"));
}

struct PasteCase {
    const char* clip;
    const char* before;
    const char* after;
};

// Range paste with limits 1 and 99999.
const PasteCase kPasteCases[] = {
    {"123456", "", "99999"}, {"abc", "", ""},        {"0", "", "1"},
    {"42", "", "42"},        {"9", "1234", "12349"}, {"99", "1234", "99999"},
};

// The limits apply to the whole text after insertion, not to the pasted part: 99 after 1234 gives
// 123499, which becomes 99999, while 9 gives 12349 and stands. 0 is raised to 1, and "abc" leaves
// the empty field empty.
TEST(CustomControlsTest, RangePasteClampsToTheLimits) {
    for (std::size_t i = 0; i < std::size(kPasteCases); ++i) {
        CMyEdit edit;
        edit.numberMode = 1;
        edit.rangePaste = 1;
        edit.minimum = 1;
        edit.maximum = 99999;
        edit.setText(QString::fromLatin1(kPasteCases[i].before));
        edit.setCursorPosition(int(edit.text().size()));
        QApplication::clipboard()->setText(QString::fromLatin1(kPasteCases[i].clip));
        // Sent as the keyboard shortcut, so the paste runs through the edit's key handling rather
        // than through a direct call to paste().
        QTest::keySequence(&edit, QKeySequence::Paste);
        EXPECT_EQ(edit.text(), QString::fromLatin1(kPasteCases[i].after)) << "row " << i;
    }
}

// attachEdit gives the combo box a filtering edit that serves as its own: text typed there is the
// box's current text. Number mode set on the edit drops the 'x'.
TEST(CustomControlsTest, ComboBoxEditPartIsFiltered) {
    CMyComboBox box;
    CMyEdit* edit = box.attachEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->objectName(), QStringLiteral("1001"));
    edit->numberMode = 1;
    QTest::keyClicks(edit, QStringLiteral("1x3"));
    EXPECT_EQ(box.currentText(), QStringLiteral("13"));
}

// Fields 1 to 13 map to U+00A0 up to U+00AC, then U+00AD is skipped, so 14 to 22 map to U+00AE up
// to U+00B6: field 14 is 0xA0 + 14. Both directions answer 0 for what has no partner, such as
// field 23 and U+00AD.
TEST(CustomControlsTest, MarkerCharactersMapToTheirFields) {
    EXPECT_EQ(fieldlink::markerOfField(1), u'\u00a0');
    EXPECT_EQ(fieldlink::markerOfField(13), u'\u00ac');
    EXPECT_EQ(fieldlink::markerOfField(14), u'\u00ae');
    EXPECT_EQ(fieldlink::markerOfField(22), u'\u00b6');
    EXPECT_EQ(fieldlink::markerOfField(23), 0);
    for (int field = 1; field <= 22; ++field)
        EXPECT_EQ(fieldlink::fieldOfMarker(fieldlink::markerOfField(field)), field) << field;
    EXPECT_EQ(fieldlink::fieldOfMarker(u'\u00ad'), 0);
}

// "A" marker(FLD01) "B" marker(FLD02) "C", the markers in marker format.
void fillWithMarkers(CMyRichEditCtrl& edit) {
    // A marker is a link by its format, not by its character alone. The positions are A 0, first
    // marker 1, B 2, second marker 3 and C 4, on which the tests using this text rely.
    QTextCursor c(edit.document());
    c.insertText(QStringLiteral("A"), edit.defaultFormat());
    c.insertText(QString(QChar(fieldlink::markerOfField(1))), fieldlink::markerFormat());
    c.insertText(QStringLiteral("B"), edit.defaultFormat());
    c.insertText(QString(QChar(fieldlink::markerOfField(2))), fieldlink::markerFormat());
    c.insertText(QStringLiteral("C"), edit.defaultFormat());
}

// Text inserted right after a marker would by default take over the format before the cursor. The
// paste has to arrive in plain format, and it moves the second marker from 3 to 3 + 2 = 5.
TEST(CustomControlsTest, PasteBetweenMarkersKeepsThemAndArrivesPlain) {
    CMyRichEditCtrl edit;
    fillWithMarkers(edit);
    QTextCursor at(edit.document());
    at.setPosition(2); // after the first marker
    edit.setTextCursor(at);
    QApplication::clipboard()->setText(QStringLiteral("xy"));
    edit.paste();
    EXPECT_EQ(edit.storedText(), QString::fromUtf16(u"A\u00a0xyB\u00a1C"));
    EXPECT_EQ(fieldlink::markerPositions(*edit.document()), (std::vector<std::uint32_t>{1, 5}));
}

// Typing at position 2 must not pick up the marker format next to it. z goes to 2 and U+00A0 to 3,
// yet the positions are 1 and 5: the typed U+00A0 is data although it equals field 1's marker.
TEST(CustomControlsTest, TypingAfterAMarkerIsPlainAndAPlainMarkerCharacterIsData) {
    CMyRichEditCtrl edit;
    fillWithMarkers(edit);
    QTextCursor at(edit.document());
    at.setPosition(2);
    edit.setTextCursor(at);
    QTest::keyClicks(&edit, QStringLiteral("z"));
    // U+00A0 typed as text is no field link.
    QTest::keyClicks(&edit, QString(QChar(0xA0)));
    EXPECT_EQ(fieldlink::markerPositions(*edit.document()), (std::vector<std::uint32_t>{1, 5}));
}

// Return is dropped by default; with multiLine set it becomes a break, which storedText gives as
// carriage return and line feed.
TEST(CustomControlsTest, OnlyTheMultiLineBoxTakesEnter) {
    CMyRichEditCtrl oneLine;
    QTest::keyClicks(&oneLine, QStringLiteral("ab"));
    QTest::keyClick(&oneLine, Qt::Key_Return);
    EXPECT_EQ(oneLine.storedText(), QStringLiteral("ab"));
    CMyRichEditCtrl multi;
    multi.multiLine = 1;
    QTest::keyClicks(&multi, QStringLiteral("ab"));
    QTest::keyClick(&multi, Qt::Key_Return);
    QTest::keyClicks(&multi, QStringLiteral("c"));
    EXPECT_EQ(multi.storedText(), QStringLiteral("ab\r\nc"));
}

// Each marker shows as a red tag over the whole of its cell, whatever glyph its character has in other faces
// (U+00A0 is a blank, U+00A1 an inverted exclamation mark): every tag has the same cell and the same frame.
TEST(CustomControlsTest, MarkersShowAsTagsOfOneSizeNotAsTheirCharacters) {
    CMyRichEditCtrl edit;
    edit.resize(300, 60);
    QTextCursor c(edit.document());
    const int fields[] = {1, 2, 14};
    for (int field : fields) {
        c.insertText(QStringLiteral("x"), edit.defaultFormat());
        c.insertText(QString(QChar(fieldlink::markerOfField(field))), fieldlink::markerFormat());
    }
    edit.show();
    // The control has to be laid out and on screen before its picture and cursor rectangles are
    // compared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    // The viewport is grabbed, not the whole control, as cursorRect gives viewport coordinates.
    const QImage shown = edit.viewport()->grab().toImage();
    QRect firstTag;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        QTextCursor at(edit.document());
        // The text is x and marker in turn, so marker i lies between positions 2i + 1 and 2i + 2;
        // for i = 2 that is 5 and 6.
        at.setPosition(2 * int(i) + 1);
        const QRect start = edit.cursorRect(at);
        at.setPosition(2 * int(i) + 2);
        // QRect's right edge belongs to it, hence the - 1 before the next character's start.
        const QRect cell(start.topLeft(), QPoint(edit.cursorRect(at).left() - 1, start.bottom()));
        ASSERT_GE(cell.width(), start.height() / 2) << "field " << fields[i] << ": room for its tag";
        // Grows into the bounding box of the red pixels; uniting an empty rectangle with a pixel
        // gives that pixel.
        QRect red;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor p = shown.pixelColor(x, y);
                if (p.red() > 200 && p.green() < 120 && p.blue() < 120)
                    red |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(red.isEmpty()) << "field " << fields[i];
        EXPECT_GE(red.width(), cell.width() * 3 / 4) << "field " << fields[i];
        EXPECT_GE(red.height(), cell.height() / 2) << "field " << fields[i];
        const QRect tag = red.translated(-cell.topLeft());
        if (i == 0)
            firstTag = tag;
        else
            EXPECT_EQ(tag.size(), firstTag.size()) << "field " << fields[i];
    }
}

} // namespace
