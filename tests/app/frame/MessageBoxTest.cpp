// The message boxes as one table through the scripted provider: which boxes appear (text, caption, style,
// owner) and which answer comes back; and the window text helpers.

#include "FrameTestSupport.h"

#include "TempRoot.h"
#include "app/frame/FrameWindow.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/WindowText.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One box a row expects. The caption is not a field because the loop compares every box with the
// same product name, and the owner has its own test below.
struct ExpectedBox {
    const char16_t* text;
    std::uint32_t style;
};

// One row: call is a stored function, so the boxes open only when the loop runs it under that
// row's script. In each row answers holds one entry per expected box, in the order the boxes open.
struct BoxCase {
    const char* what;
    std::function<int()> call;
    std::deque<int> answers;
    std::vector<ExpectedBox> boxes;
    int result;
};

class MessageBoxTest : public ::testing::Test {
protected:
    // A failed load ends SetUp here, before the library is installed, and gtest then skips the
    // test body but still runs TearDown.
    void SetUp() override {
        ASSERT_EQ(english.load(kbxtest::builtBinFolder() / "libKbxAppENU.so"), ERROR_SUCCESS);
        setResourceLibrary(&english);
    }
    // The resource library is a plain pointer to this fixture's member, so it is cleared before
    // the fixture and the member are destroyed.
    void TearDown() override { setResourceLibrary(nullptr); }
    LanguageLibrary english;
};

} // namespace

TEST_F(MessageBoxTest, Table) {
    using namespace mb;
    // Where one call shows two boxes, result is the answer to the second: the missing id 4242
    // answers IDOK to the error box, then IDYES to the empty box, and IDYES comes back. The row
    // with two calls adds their results, hence 2 * IDOK.
    const std::vector<BoxCase> cases = {
        {"field-link limit with the warning icon",
         [] { return ShowErrorCodeMessage(0x10000, nullptr, ICONWARNING); },
         {IDOK},
         {{u"No more field links can be added.", ICONWARNING}},
         IDOK},
        {"code 1 with bit 24: empty text, error icon whatever the style",
         [] { return ShowErrorCodeMessage(1 | kForceErrorIcon, nullptr, OK); },
         {IDOK},
         {{u"", ICONERROR}},
         IDOK},
        {"code 3: out of memory",
         [] { return ShowErrorCodeMessage(3, nullptr, OK); },
         {IDOK},
         {{u"There is not enough memory.", OK}},
         IDOK},
        {"code 0x100000 and code 1: the file cannot be opened",
         [] { return ShowErrorCodeMessage(0x100000, nullptr, OK) + ShowErrorCodeMessage(1, nullptr, OK); },
         {IDOK, IDOK},
         {{u"The file cannot be opened.", OK}, {u"The file cannot be opened.", OK}},
         2 * IDOK},
        {"an unknown code: an empty text",
         [] { return ShowErrorCodeMessage(77, nullptr, OK); },
         {IDOK},
         {{u"", OK}},
         IDOK},
        {"yes-no-cancel answers as chosen",
         [] { return ShowMessageText(1, nullptr, YESNOCANCEL | ICONWARNING, u"Save?"); },
         {IDNO},
         {{u"Save?", YESNOCANCEL | ICONWARNING}},
         IDNO},
        {"a null text shows as empty",
         [] { return ShowMessageText(1, nullptr, OK, nullptr); },
         {IDOK},
         {{u"", OK}},
         IDOK},
        {"a string id",
         [] { return ShowMessageById(15405, nullptr, OKCANCEL); },
         {IDCANCEL},
         {{u"The file cannot be opened.", OKCANCEL}},
         IDCANCEL},
        {"a missing string id: the error box, then the empty box, whose answer counts",
         [] { return ShowMessageById(4242, nullptr, YESNO | ICONQUESTION); },
         {IDOK, IDYES},
         {{u"The file cannot be opened.", ICONERROR}, {u"", YESNO | ICONQUESTION}},
         IDYES},
        {"owned by the main window, missing string",
         [] { return frametest::app().ShowMessageByIdOwned(4243, nullptr, RETRYCANCEL); },
         {IDOK, IDRETRY},
         {{u"The file cannot be opened.", ICONERROR}, {u"", RETRYCANCEL}},
         IDRETRY},
    };
    for (std::size_t row = 0; row < cases.size(); ++row) {
        // A script per row, so that shown holds this row's boxes alone and no answer is left over
        // from the row before.
        frametest::BoxScript script;
        script.answers = cases[row].answers;
        // The call has to run before shown is read, since running it is what fills the list.
        EXPECT_EQ(cases[row].call(), cases[row].result) << "row " << row << ": " << cases[row].what;
        // Fatal, because the loop below uses the index of a shown box to read the expected boxes;
        // a surplus box would read past their end.
        ASSERT_EQ(script.shown.size(), cases[row].boxes.size()) << "row " << row << ": " << cases[row].what;
        for (std::size_t b = 0; b < script.shown.size(); ++b) {
            // The left side is a std::u16string, so this compares the characters and not the
            // addresses.
            EXPECT_EQ(script.shown[b].text.toStdU16String(), cases[row].boxes[b].text)
                << "row " << row << " box " << b;
            EXPECT_EQ(script.shown[b].style, cases[row].boxes[b].style) << "row " << row << " box " << b;
            EXPECT_EQ(script.shown[b].caption, QStringLiteral("Kabrix Didovav"))
                << "row " << row << " box " << b;
        }
    }
}

// Runs in two halves: the first needs the started application, because a null owner resolves to
// its main window; the second runs after ExitInstance with no language library.
TEST_F(MessageBoxTest, OwnerAndCaption) {
    kbxtest::TempRoot root;
    CKBXApp& app = frametest::app();
    ASSERT_TRUE(app.InitInstance());
    {
        // The inner block ends this script and destroys the owner label before the application
        // exits, and the second half starts with a script of its own.
        frametest::BoxScript script;
        QLabel other;
        ShowMessageText(1, nullptr, mb::OK, u"a");
        ShowMessageText(1, &other, mb::OK, u"b");
        ASSERT_EQ(script.shown.size(), 2u);
        EXPECT_EQ(script.shown[0].owner, static_cast<QWidget*>(app.GetMainWnd()))
            << "a null owner is the main window";
        EXPECT_EQ(script.shown[1].owner, &other);
    }
    app.ExitInstance();
    // Without a language library the caption is the product name all the same.
    setResourceLibrary(nullptr);
    frametest::BoxScript script;
    ShowErrorCodeMessage(0x10000, nullptr, mb::OK);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].caption, QStringLiteral("Kabrix Didovav"));
    // The same code gives "No more field links can be added." in the table above; without a
    // library the text is empty, yet the box still appears.
    EXPECT_EQ(script.shown[0].text, QString());
}

// The rows fix the reading rule: leading blanks and tabs are skipped, one sign may follow, and
// digits count up to the first other character, so "  -12mm" gives -12. In "- 3" a blank follows
// the sign, so no digits are read and the value is 0. Values out of range stop at the limits of 32
// bits.
TEST(WindowText, AsWholeNumbers) {
    struct Row {
        const char16_t* text;
        std::int32_t value;
    };
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int, so
    // the literal with a minus sign would have a wider type.
    static const Row rows[] = {
        {u"  -12mm", -12},
        {u"", 0},
        {u"99999999999", 2147483647},
        {u"-99999999999", -2147483647 - 1},
        {u"+7", 7},
        {u"abc", 0},
        {u"\t42", 42},
        {u"- 3", 0},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"12 34", 12},
    };
    QLineEdit edit;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        edit.setText(QString::fromUtf16(rows[i].text));
        EXPECT_EQ(GetWindowTextInt(&edit), rows[i].value) << "row " << i;
    }
    // The setter is checked on a label and on an edit, since both kinds of widget carry a text of
    // their own.
    QLabel label;
    SetWindowTextInt(&label, -5);
    EXPECT_EQ(label.text(), QStringLiteral("-5"));
    SetWindowTextInt(&edit, 2147483647);
    EXPECT_EQ(edit.text(), QStringLiteral("2147483647"));
    // No widget reads as 0, the same value as an empty text, so a caller cannot tell the two
    // apart.
    EXPECT_EQ(GetWindowTextInt(nullptr), 0);
}
