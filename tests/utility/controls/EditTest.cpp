// The filtered edit: its input kinds for typed and pasted text, the number read-back, the notifications and
// the keys it turns into navigation. Expectations from the edit's character tables worked by hand.

#include "utility/controls/CMyEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The user's keys as characters, each one press and release with that text.
void type(QWidget* widget, const QString& text) {
    // sendEvent delivers each key before it returns, so signals emitted directly by the edit have
    // arrived when this helper ends; anything the edit posts still waits for processEvents. The
    // key code is Key_unknown, so only the text of the event tells the edit which character was
    // typed.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Every WM_MYEDIT_CHECK code in arrival order.
struct Codes {
    // Keeps only the high 16 bits of wParam, which hold the code. The slot runs inside the emit,
    // so the vector shows the true order of nested and outer notifications.
    explicit Codes(CMyEdit& edit)
        : connection(QObject::connect(&edit, &CMyEdit::WM_MYEDIT_CHECK, &edit,
                                      [this](unsigned wParam, CMyEdit*) { codes.push_back(wParam >> 16); })) {
    }
    // The edit outlives the record when its window goes: it still reports its focus loss.
    ~Codes() { QObject::disconnect(connection); }
    // The slot holds the address of this object. A copy would never be filled, and its destructor
    // would cut the connection of the first one.
    Codes(const Codes&) = delete;
    Codes& operator=(const Codes&) = delete;
    QMetaObject::Connection connection;
    std::vector<unsigned> codes;
};

// Makes the comma the decimal separator for as long as the object lives, then puts the earlier
// default locale back, also when a failed assertion leaves the test early. Both users create it
// before their edit.
class CommaLocale {
public:
    // The member is initialised before the body runs, so it holds the default locale as it was
    // before German replaces it.
    CommaLocale() : m_saved(QLocale()) { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~CommaLocale() { QLocale::setDefault(m_saved); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

private:
    QLocale m_saved;
};

// Validity and value are checked apart. Kind 1 cuts the fraction towards zero ("-1,9" gives -1)
// and refuses a second comma or a text without a digit such as "-". Yet "-x" counts as valid with
// value 0, and "5-" reads as 5. Kind 4 allows blanks around the number but neither a sign nor an
// empty text.
TEST(MyEdit, ValuesByKind) {
    struct Case {
        int kind;
        const char* text;
        BOOL valid;
        int value;
    } const cases[] = {
        {1, "1,5", TRUE, 1},    {1, "-1,9", TRUE, -1}, {1, "-", FALSE, 0},    {1, ",", FALSE, 0},
        {1, "1,2,3", FALSE, 0}, {1, "-x", TRUE, 0},    {1, "5-", TRUE, 5},    {1, "--5", TRUE, 0},
        {4, "", FALSE, 0},      {4, "   ", FALSE, 0},  {4, " 12 ", TRUE, 12}, {4, "-3", FALSE, 0},
        {7, "A1", FALSE, 0},    {7, "1A", TRUE, 1},    {3, "-42", TRUE, -42}, {0, "abc", TRUE, 0},
        {2, "7,", TRUE, 7},
    };
    CommaLocale comma;
    CMyEdit edit;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // One edit serves all rows, so each row sets both the kind and the text, and nothing of
        // the row before is left to be read.
        edit.Set_EditAttribute(cases[i].kind);
        edit.setText(QString::fromLatin1(cases[i].text));
        // No row expects -99, so a call that leaves the value untouched fails. In the refused rows
        // the value must become 0.
        int value = -99;
        EXPECT_EQ(edit.Get_Value(value), cases[i].valid) << "row " << i << " " << cases[i].text;
        EXPECT_EQ(value, cases[i].value) << "row " << i;
    }
}

TEST(MyEdit, PluginTextForm) {
    CMyEdit edit(nullptr, ControlBuild::UiPlugin);
    edit.Set_EditAttribute(4);
    // The starting "x" shows that a successful read replaces the text. The later refusal must in
    // turn empty it, or the "17" of the first read would remain.
    QString text = QStringLiteral("x");
    edit.setText(QStringLiteral("  17 "));
    EXPECT_EQ(edit.Get_Value(text), TRUE);
    EXPECT_EQ(text, QStringLiteral("17"));
    edit.setText(QStringLiteral("a"));
    EXPECT_EQ(edit.Get_Value(text), FALSE);
    EXPECT_EQ(text, QString());
    // -1 as an unsigned 32-bit number is 4294967295. Here the second argument is TRUE and the
    // plug-in build still formats unsigned, while in the utility build the same argument decides:
    // TRUE gives "-1", FALSE the unsigned form.
    edit.SetWindowInt(-1, TRUE);
    EXPECT_EQ(edit.text(), QStringLiteral("4294967295")) << "the plug-in's build formats unsigned";
    CMyEdit utility;
    utility.SetWindowInt(-1, TRUE);
    EXPECT_EQ(utility.text(), QStringLiteral("-1"));
    utility.SetWindowInt(-1, FALSE);
    EXPECT_EQ(utility.text(), QStringLiteral("4294967295"));
}

// The filter judges each character by itself and not by its place: kind 1 takes the minus in the
// middle of "15,-2" and drops only the point, because the comma is the separator here. Kind 6
// drops both the accented and the Japanese letter, kind 5 only the Japanese one, and kind 0 loses
// just the tab. Kind 7 raises its letters in the utility build and leaves them small in the
// plug-in build.
TEST(MyEdit, TypedCharactersByKind) {
    struct Case {
        ControlBuild build;
        int kind;
        QString typed;
        QString want;
    } const cases[] = {
        {ControlBuild::Utility, 1, QStringLiteral("1.5,-2"), QStringLiteral("15,-2")},
        {ControlBuild::Utility, 4, QStringLiteral("a1-2,3"), QStringLiteral("123")},
        {ControlBuild::Utility, 3, QStringLiteral("-4,x"), QStringLiteral("-4")},
        {ControlBuild::Utility, 7, QStringLiteral("b0gZf"), QStringLiteral("B0F")},
        {ControlBuild::UiPlugin, 7, QStringLiteral("b0g"), QStringLiteral("b0")},
        {ControlBuild::Utility, 6, QStringLiteral("a\u00e9\u3042~"), QStringLiteral("a~")},
        {ControlBuild::Utility, 5, QStringLiteral("a\u00e9\u3042"), QStringLiteral("a\u00e9")},
        {ControlBuild::Utility, 0, QStringLiteral("a\u3042\tb"), QStringLiteral("a\u3042b")},
    };
    CommaLocale comma;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each row gets a new window, and the edit is its child, so the window deletes it at the
        // end of the row. The edit is focused only after the window is shown.
        QWidget window;
        auto* edit = new CMyEdit(&window, cases[i].build);
        edit->Set_EditAttribute(cases[i].kind);
        window.show();
        edit->setFocus();
        type(edit, cases[i].typed);
        EXPECT_EQ(edit->text(), cases[i].want) << "row " << i;
    }
}

TEST(MyEdit, NotificationsOfTypingAndEnter) {
    // Declared before the window so that it outlives the edit. The slot writing to it stays
    // connected while the window destroys its child, and a focus loss reported then still lands in
    // a living variable.
    unsigned lastWParam = 0;
    QWidget window;
    auto* edit = new CMyEdit(&window);
    edit->setObjectName(QStringLiteral("1234"));
    edit->Set_EditAttribute(7);
    window.show();
    edit->setFocus();
    // Connected after setFocus, so the record begins with the typing. As it is declared after the
    // window it is also destroyed first, while the edit it disconnects from still exists.
    Codes seen(*edit);
    QObject::connect(edit, &CMyEdit::WM_MYEDIT_CHECK, edit, [&](unsigned w, CMyEdit*) { lastWParam = w; });
    type(edit, QStringLiteral("b"));
    EXPECT_EQ(seen.codes, (std::vector<unsigned>{16, 16}))
        << "the change is sent at once, the upper-casing's own change first";
    QApplication::processEvents();
    EXPECT_EQ(seen.codes, (std::vector<unsigned>{16, 16, 2})) << "the character is posted";
    // The high half carries the code and the low half the number taken from the object name: 2 *
    // 65536 + 1234 = 132306. A control whose object name is not its number could not be told apart
    // by the receiver.
    EXPECT_EQ(lastWParam, (2u << 16) | 1234u);
    seen.codes.clear();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(seen.codes, (std::vector<unsigned>{1, 4}));
    seen.codes.clear();
    // The flag governs both codes of the Enter key: at 0 neither 1 nor 4 is sent.
    edit->m_bEnterNotify = 0;
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(seen.codes.empty());
}

// Only the hex letters a to f become capitals; a text set by the program may hold other letters. The change
// the upper-casing makes notifies as every change does, before the change that caused it.
TEST(MyEdit, HexKindCapitalisesOnlyTheHexLetters) {
    CMyEdit edit;
    edit.Set_EditAttribute(7);
    Codes seen(edit);
    // Of "abfgxz" only a, b and f are raised. No processEvents is needed, since both changes are
    // reported within the call, and code 2 is absent because no key was typed.
    edit.SetWindowTextW(QStringLiteral("0abfgxz"));
    EXPECT_EQ(edit.text(), QStringLiteral("0ABFgxz"));
    EXPECT_EQ(seen.codes, (std::vector<unsigned>{16, 16}));
    seen.codes.clear();
    // Text that is already in capitals is not set again, so the handler causes no second change.
    // This is also what ends the recursion after a text was raised.
    edit.SetWindowTextW(QStringLiteral("12EF"));
    EXPECT_EQ(edit.text(), QStringLiteral("12EF"));
    EXPECT_EQ(seen.codes, (std::vector<unsigned>{16})) << "nothing to capitalise, one change";
}

// The same key as in the utility build's test, with two differences: the letter stays small, and
// no code 16 is sent for the change. Code 2 is posted, so it is there only after the event loop
// has run.
TEST(MyEdit, PluginBuildPostsOnlyTheCharacter) {
    QWidget window;
    auto* edit = new CMyEdit(&window, ControlBuild::UiPlugin);
    edit->Set_EditAttribute(7);
    window.show();
    edit->setFocus();
    Codes seen(*edit);
    type(edit, QStringLiteral("b"));
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
    EXPECT_EQ(seen.codes, (std::vector<unsigned>{2}));
}

// The slot calls Notify_Parent again while the outer call is still emitting. The inner call must
// return 0 without emitting; otherwise the slot would call itself without end. Starting nested at
// -1 proves that the inner call did return 0.
TEST(MyEdit, NestedNotificationIsDropped) {
    CMyEdit edit;
    int nested = -1, calls = 0;
    QObject::connect(&edit, &CMyEdit::WM_MYEDIT_CHECK, &edit, [&](unsigned, CMyEdit* e) {
        ++calls;
        nested = e->Notify_Parent(1);
    });
    EXPECT_EQ(edit.Notify_Parent(1), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nested, 0);
}

// Paste filters by character as typing does, and keeps what fits instead of refusing the whole
// text: "12ab" leaves "12" for kind 4. Line breaks are dropped by kind 0 but kept by kind 5. For
// kind 7 the pasted letters are raised as well, so "x1fz" becomes "1F".
TEST(MyEdit, PasteKeepsTheCharactersOfTheKind) {
    struct Case {
        int kind;
        QString clipboard;
        QString want;
    } const cases[] = {
        {4, QStringLiteral("12ab"), QStringLiteral("12")},
        {4, QStringLiteral("ab"), QString()},
        {0, QStringLiteral("a\r\nb"), QStringLiteral("ab")},
        {5, QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
        {7, QStringLiteral("x1fz"), QStringLiteral("1F")},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        QWidget window;
        auto* edit = new CMyEdit(&window);
        edit->Set_EditAttribute(cases[i].kind);
        window.show();
        edit->setFocus();
        int changes = 0;
        QObject::connect(edit, &QLineEdit::textChanged, edit, [&changes] { ++changes; });
        QApplication::clipboard()->setText(cases[i].clipboard);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), cases[i].want) << "row " << i;
        // This applies to the "ab" row alone. An empty result could also come from setting an
        // empty text, so the signal count shows that the field was not touched at all.
        if (cases[i].want.isEmpty()) {
            EXPECT_EQ(changes, 0) << "row " << i << ": nothing pasted, nothing changed";
        }
    }
    CMyEdit readOnly;
    readOnly.setReadOnly(true);
    QApplication::clipboard()->setText(QStringLiteral("5"));
    // Called directly and not through Ctrl+V, so the refusal must come from OnPaste itself and not
    // from the key handling.
    readOnly.OnPaste();
    EXPECT_EQ(readOnly.text(), QString());
}

TEST(MyEdit, TabMovesTheFocusAndTheFirstClickSelectsAll) {
    QWidget window;
    auto* first = new CMyEdit(&window);
    auto* second = new CMyEdit(&window);
    // Moved down so that the two fields do not lie on each other and the later clicks at (5, 5)
    // reach the first one.
    second->move(0, 40);
    window.show();
    // hasFocus is true only in the active window, so without this the focus checks would fail
    // whatever the keys do.
    QApplication::setActiveWindow(&window);
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(second->hasFocus());

    // The focus is on the second field at this point, which makes the next click the one that
    // brings the focus in and selects everything.
    first->setText(QStringLiteral("hello"));
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(first->selectedText(), QStringLiteral("hello"));
    // The delay of 1000 ms keeps this click from being joined with the previous one into a double
    // click, which would select a word.
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5), 1000);
    EXPECT_EQ(first->selectedText(), QString()) << "a click into the focused field places the caret";
}

// Leaving the field sends code 1 alone, the first of the two codes that Enter sends. The record
// starts after the edit has the focus, so only the loss is counted.
TEST(MyEdit, FocusLossCommitsInTheUtilityBuild) {
    QWidget window;
    auto* edit = new CMyEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    Codes seen(*edit);
    other->setFocus();
    EXPECT_EQ(seen.codes, (std::vector<unsigned>{1}));
}

} // namespace
