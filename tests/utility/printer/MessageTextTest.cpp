// Every message code of the utility's pages against the resource library the utility ships: each code has a
// string of its own there (never the general string 500, never the missing-files fallback), questions ask,
// notices tell that something is done, and errors never ask.

#include "CommLib/ErrorCodes.h"
#include "CommLib/System/SysInfo.h"

#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"
#include "platform/spooler/Spooler.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The kind decides how a text is judged: a question must end in a question mark, a notice must
// neither ask nor contain a word of failure, and an error must not ask.
enum class Kind { Error, Question, Notice };

// One message code with what its library string must look like; the tests look the string up
// through MyMessageStringId.
struct Row {
    DWORD code;
    Kind kind;
    // True exactly when the string must contain %s, the place where the page's own text goes.
    bool takesArgument;
};

constexpr Kind E = Kind::Error;
constexpr Kind Q = Kind::Question;
constexpr Kind N = Kind::Notice;

// The codes the pages show, each with the kind of box the page shows it in: confirmations asked with Yes/No
// or OK/Cancel, completion notices with the information icon, and errors.
const Row kRows[] = {
    {11, E, true},      {12, E, false},     {20, E, false},     {21, E, false},     {30, E, true},
    {31, E, true},      {40, E, true},      {41, E, true},      {42, E, false},     {102, E, false},
    {220, E, false},    {108, E, false},    {110, E, false},    {111, E, false},    {112, E, false},
    {114, E, false},    {115, E, false},    {116, E, false},    {117, E, false},    {121, E, false},
    {241, E, false},    {122, E, false},    {123, E, false},    {124, E, false},    {129, E, false},
    {131, E, false},    {132, E, false},    {133, E, false},    {134, E, false},    {141, E, false},
    {248, E, false},    {150, E, false},    {151, E, false},    {152, E, false},    {153, E, false},
    {182, E, false},    {185, E, false},    {186, E, false},    {187, E, false},    {189, E, false},
    {190, E, false},    {202, E, false},    {203, E, false},    {213, E, false},    {240, E, false},
    {243, E, false},    {244, E, false},    {246, E, false},    {247, E, false},    {245, E, false},
    {1001, Q, false},   {1002, Q, false},   {1003, Q, true},    {1004, Q, false},   {1005, Q, false},
    {1006, Q, false},   {1007, Q, true},    {1008, Q, true},    {1009, Q, false},   {1010, Q, false},
    {1011, Q, true},    {1012, Q, false},   {1013, E, false},   {1014, Q, false},   {1015, Q, false},
    {1016, Q, false},   {1020, Q, false},   {1021, Q, false},   {1022, Q, false},   {1023, Q, false},
    {1024, Q, false},   {1025, Q, false},   {1026, Q, false},   {1027, Q, false},   {1028, Q, false},
    {1140, N, false},   {1141, N, false},   {1142, N, false},   {1143, N, false},   {1144, N, false},
    {1145, N, false},   {1146, N, false},   {1147, N, false},   {10111, E, false},  {10117, E, false},
    {10131, E, false},  {10150, E, false},  {10151, E, false},  {10182, E, false},  {101002, Q, false},
    {101006, Q, false}, {101010, Q, false}, {101013, E, false}, {101141, N, false},
};

using ResourceStringFn = const char16_t* (*)(std::uint32_t id);

// Sets up a driver folder under a temporary root with the built resource library in it, so that
// MyMessageText and the tests' direct lookups read the same strings.
class MessageTexts : public ::testing::Test {
protected:
    void SetUp() override {
        // A backend set by another test in this process would still be in force, so it is dropped
        // before the driver folder is looked up.
        platform::setSpoolerBackend(nullptr);
        const fs::path driver = platform::toNativePath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
        fs::create_directories(driver);
        fs::copy_file(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqRes2"),
                      driver / platform::moduleFileName("KbxVqRes2"), fs::copy_options::overwrite_existing);
        // The reset follows the copy, so that the next lookup finds the folder just filled and not
        // one remembered from an earlier test.
        ResetDriverFolderCache();
        library_ = platform::Module::load(driver / platform::moduleFileName("KbxVqRes2"));
        load_ = library_.function<ResourceStringFn>("KbxResourceString");
    }
    // The temporary root goes away with the fixture, so the remembered folder must not outlive it
    // and reach the next test.
    void TearDown() override { ResetDriverFolderCache(); }

    kbxtest::TempRoot root_;
    // Declared after root_ and therefore destroyed before it: the module is let go before its
    // folder. It has to live as long as load_, which points into it.
    platform::Module library_;
    ResourceStringFn load_ = nullptr;
};

// The last character alone decides, so a question mark followed by a space or line break does not
// count. The empty test comes first because back() needs at least one character.
bool asks(const std::u16string& s) {
    return !s.empty() && s.back() == u'?';
}

// The words are matched as lower-case substrings: "not" is also found inside "cannot" or
// "another", while "Not" at the start of a sentence is missed. New notice texts have to avoid
// these letter sequences.
bool tellsOfFailure(const std::u16string& s) {
    for (const char16_t* word : {u"not", u"cannot", u"failed"}) {
        if (s.find(word) != std::u16string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST_F(MessageTexts, EveryCodeHasItsOwnStringThatSaysWhatItsBoxIsFor) {
    ASSERT_NE(load_, nullptr) << "the resource library exports its string table";
    // MyMessageText adds a line break and 75 spaces to the library's string, so the expected text
    // needs the same tail.
    const std::u16string widen = u"\r\n" + std::u16string(75, u' ');
    const char16_t* general = load_(500);
    ASSERT_NE(general, nullptr);
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        const DWORD id = MyMessageStringId(row.code);
        EXPECT_NE(id, 500u) << "row " << i << " (code " << row.code << ") has a string of its own";
        const char16_t* own = load_(id);
        // This check must stop the test, because building a std::u16string from a null pointer is
        // undefined.
        ASSERT_NE(own, nullptr) << "row " << i << ": string " << id << " of code " << row.code
                                << " is missing";
        const std::u16string text = own;
        // The id was compared above; comparing the text as well catches a string with its own id
        // that merely repeats the general wording.
        EXPECT_NE(text, std::u16string(general)) << "row " << i;
        // The comparison works both ways: a missing %s would lose the page's text, and an
        // unexpected one would be shown to the user as it stands.
        EXPECT_EQ(text.find(u"%s") != std::u16string::npos, row.takesArgument)
            << "row " << i << " (code " << row.code << "): the page's insertion text has its place";
        switch (row.kind) {
        case Kind::Question:
            EXPECT_TRUE(asks(text)) << "row " << i << " (code " << row.code << ") asks";
            break;
        case Kind::Notice:
            EXPECT_FALSE(asks(text)) << "row " << i;
            EXPECT_FALSE(tellsOfFailure(text))
                << "row " << i << " (code " << row.code << ") tells of success";
            break;
        case Kind::Error:
            EXPECT_FALSE(asks(text)) << "row " << i << " (code " << row.code << ") tells, never asks";
            break;
        }
        // The box shows the library's text, not the text of missing files.
        EXPECT_EQ(MyMessageText(row.code), text + widen) << "row " << i;
    }
}

TEST_F(MessageTexts, DisplayModeFormsSpeakOfTheCustomerDisplay) {
    ASSERT_NE(load_, nullptr);
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        // Codes from 10000 up are display forms, made by putting 10 before the printer's code: 111
        // becomes 10111 and 1002 becomes 101002. Code 10117 is exempt from the wording rule.
        if (kRows[i].code < 10000 || kRows[i].code == 10117)
            continue;
        const std::u16string text = load_(MyMessageStringId(kRows[i].code));
        // Both searches are case-sensitive, so "customer display" must appear in lower case. The
        // second makes sure that no mention of the printer was left in the display's form.
        EXPECT_NE(text.find(u"customer display"), std::u16string::npos)
            << "row " << i << ": " << kRows[i].code;
        EXPECT_EQ(text.find(u"printer"), std::u16string::npos) << "row " << i << ": " << kRows[i].code;
    }
}
