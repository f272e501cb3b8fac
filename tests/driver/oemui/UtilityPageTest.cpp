// The Utility page made by its creation function on a fake sheet: the versions of the installed parts, the
// driver caption, the buttons per model flag and per environment, and what the buttons start.

#include "OemUiPrinter.h"

#include "driver/oemui/CDocTool.h"
#include "driver/oemui/OemUiResources.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/Printer.h"

#include "DebugLog.h"
#include "TempRoot.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

using namespace oemuitest;

// Stands in for the property sheet and records what the page asks of it: how often it reports
// itself unchanged, and the last button it presses. There is no real window behind it, so Window()
// gives null.
class FakeSheet final : public IPropSheetSite {
public:
    void Changed(IPropSheetPage*) override {}
    void Unchanged(IPropSheetPage*) override { ++unchanged; }
    void PressButton(INT button) override { pressed = button; }
    const WCHAR* Caption() override { return u"Label Properties"; }
    QWidget* Window() override { return nullptr; }
    HANDLE ComPropSheet() override { return this; }
    int unchanged = 0;
    INT pressed = 0;
};

// Kept outside the fixture because the callback below is a free function and has no fixture object
// to write to. SetUp empties it for each test.
std::vector<LPARAM> g_results;
LONG_PTR recordResult(HANDLE, UINT function, LPARAM page, LPARAM result) {
    // Only result reports are kept; other requests are just answered with 1. Page and result are
    // folded into one number, so result r of page 7 is stored as 7000 + r and one comparison
    // checks both.
    if (function == CPSFUNC_SET_RESULT)
        g_results.push_back(result + 1000 * page);
    return 1;
}

// A copy of the structure, because the pointer passed in belongs to the caller. Pointers inside
// the structure are not followed, so what they lead to must still exist when a test reads it.
PrinterUtilityCall g_call{};
int g_calls = 0;
int fakeUtility(const PrinterUtilityCall* call) {
    g_call = *call;
    ++g_calls;
    return 0;
}

// Replaces everything the page would reach outside itself: the service query, the message box, the
// utility library and the program start. These hooks are set through global functions and capture
// the fixture, so they must be taken out again before it is destroyed.
class UtilityPage : public ::testing::Test {
protected:
    void SetUp() override {
        SetServiceStateQuery([this](std::u16string_view, DWORD& state) {
            // The flag is read at each query, so a test can change serviceRunning before it opens
            // the page and needs no new hook.
            state = serviceRunning ? kServiceRunning : kServiceStopped;
            return DWORD(ERROR_SUCCESS);
        });
        SetMessageBoxPresenter([this](void*, std::u16string_view, UINT) {
            ++messages;
            return 1;
        });
        CDocTool::SetUtilityEntryFinder([](std::u16string& text, DWORD*) {
            text = u"fake";
            return &fakeUtility;
        });
        CDocTool::SetProgramStarter([this](const std::filesystem::path& program) {
            started = program;
            return startResult;
        });
        // The globals outlive each fixture object, so counts and results of an earlier test would
        // otherwise show up here.
        g_calls = 0;
        g_results.clear();
    }
    void TearDown() override {
        // The page goes first, while the hooks it may call are still in place. Tests that release
        // it themselves must set the pointer to null, or it would be released twice.
        if (page)
            page->Release();
        CDocTool::SetUtilityEntryFinder(nullptr);
        CDocTool::SetProgramStarter(nullptr);
        // The flags are shared by all pages; left set, they would hide buttons in the tests that
        // follow.
        CDocTool::SetButtonFlags(nullptr);
        SetServiceStateQuery(nullptr);
        SetMessageBoxPresenter(nullptr);
    }
    // The page of a printer on that port, shown and activated as the sheet does.
    QWidget* open(std::u16string_view port = u"COM1", bool withCommonBlock = true) {
        // open() overwrites the page pointer without releasing an earlier page, so a test that
        // opens twice has to release the first one and clear the pointer.
        addPrinter(port);
        EXPECT_EQ(platform::openPrinter(kPrinter, handle), ERROR_SUCCESS);
        cui.cbSize = sizeof cui;
        cui.hPrinter = &handle;
        cui.pPrinterName = const_cast<WCHAR*>(kPrinter);
        // Without the common block the page has no way to its printer, which is the case the last
        // test of this group needs.
        context.commonUiParam = withCommonBlock ? &cui : nullptr;
        context.hComPropSheet = &sheet;
        context.pfnComPropSheet = recordResult;
        // An arbitrary number that comes back in g_results as the 7 in 7 * 1000.
        context.addedPage = 7;
        desc.dwSize = sizeof desc;
        // The descriptor just needs an address for its instance; a static byte has one that stays
        // valid for the whole run.
        static const char instance = 0;
        desc.hInstance = const_cast<char*>(&instance);
        desc.templateId = kDlgUtility;
        desc.pfnCreatePage = DeviceProcTool;
        // The page reaches the record through this address, and the record points on to cui and
        // the sheet. All three are fixture members, not locals of open(), so that they last as
        // long as the page.
        desc.lParam = reinterpret_cast<LPARAM>(&context);
        page = DeviceProcTool(&sheet, nullptr, &desc);
        EXPECT_NE(page, nullptr);
        page->Widget()->show();
        page->OnSetActive();
        return page->Widget();
    }
    // Controls carry their numeric id as the object name. The result is null when no child has
    // that name or when it is not of type W.
    template <class W = QWidget> W* control(int id) {
        return page->Widget()->findChild<W*>(QString::number(id));
    }
    QString text(int id) {
        auto* l = control<QLabel>(id);
        // A missing label gives "(none)", so a failed comparison tells it from a label that is
        // there but empty.
        return l ? l->text() : QStringLiteral("(none)");
    }
    bool enabled(int id) { return control(id) && control(id)->isEnabled(); }
    // isHidden() tells whether the control itself was hidden, whatever its parents do. A control
    // that does not exist counts as not shown, so EXPECT_FALSE(shown(id)) also passes for an id
    // that was never created.
    bool shown(int id) { return control(id) && !control(id)->isHidden(); }

    // Declared first and so destroyed last, after the printer handle and the other members.
    kbxtest::TempRoot root;
    platform::PrinterHandle handle;
    OEMCUIPPARAM cui{};
    DevicePageRecord context;
    PROPSHEETPAGEW desc{};
    FakeSheet sheet;
    IPropSheetPage* page = nullptr;
    bool serviceRunning = true;
    int messages = 0;
    std::filesystem::path started;
    DWORD startResult = ERROR_SUCCESS;
};

// The order is part of the test: the position of a button here is the start page it must pass to
// the utility, so 1520 opens page 0 and 1539 page 6.
const int kUtilityButtons[] = {1520, 1524, 1527, 1530, 1533, 1536, 1539};

TEST_F(UtilityPage, ShowsTheVersionsOfTheInstalledParts) {
    ::setenv("KBX_PRODUCT_VERSION", "1.7.0.0", 1);
    // The variable is set just around open(), as the caption is made while the page opens.
    // Removing it straight away keeps it from the tests that follow.
    open();
    ::unsetenv("KBX_PRODUCT_VERSION");
    EXPECT_EQ(text(1501), "DNL KBX576VQ\nPrinter Driver\n\nVersion 1.70");
    // The description, the two plug-ins, the filter, the language monitor, the utility, the SDK and its
    // service each show the version their file carries.
    const QString project = QString(": %1").arg(KBX_TEST_PROJECT_VERSION);
    for (int id : {1503, 1505, 1507, 1509, 1511, 1513, 1515, 1518})
        EXPECT_EQ(text(id), project) << "row " << id;
    EXPECT_EQ(text(1502), "GPD");
    for (int id : {1502, 1504, 1506, 1508, 1510, 1512, 1514, 1517})
        EXPECT_TRUE(shown(id)) << id;
}

// The Processor row reads the filter CUPS runs: an installed tree's, in CUPS's server folder, over the one
// beside the suite's libraries.
TEST_F(UtilityPage, TheProcessorRowReadsTheFilterInCupssServerFolder) {
    // The built filter is read into memory and only a copy is changed, so the other tests still
    // find the original version in the file.
    std::vector<unsigned char> filter = kbxtest::readFileBytes(kbxtest::builtBinFolder() / "kbxvq-filter");
    // The copy's version record (its magic and the project's version, 16 bits a part) says 9.8.7.
    unsigned major = 0, minor = 0, patch = 0;
    std::sscanf(KBX_TEST_PROJECT_VERSION, "%u.%u.%u", &major, &minor, &patch);
    const unsigned char record[] = {
        'K', 'B', 'X', 'V', (unsigned char)major, 0, (unsigned char)minor, 0, (unsigned char)patch, 0};
    // The search includes the project's version and not just the four letters, so another
    // occurrence of the letters in the binary is not taken for the record. Each part is written as
    // a low byte and a zero, which matches as long as no part of the version is above 255.
    auto at = std::search(filter.begin(), filter.end(), std::begin(record), std::end(record));
    ASSERT_NE(at, filter.end()) << "the built filter carries no version record";
    const unsigned char parts[] = {9, 0, 8, 0, 7, 0, 0, 0};
    // The new words start after the four letters of the magic. Eight bytes are written, four
    // 16-bit words 9, 8, 7 and 0; the row shows the first three.
    std::copy(std::begin(parts), std::end(parts), at + 4);
    const auto serverBin = root.path() / "cups";
    std::filesystem::create_directories(serverBin / "filter");
    kbxtest::writeFileBytes(serverBin / "filter" / "kbxvq-filter", filter);
    ::setenv("CUPS_SERVERBIN", serverBin.c_str(), 1);
    open();
    ::unsetenv("CUPS_SERVERBIN");
    EXPECT_EQ(text(1509), ": 9.8.7");
    EXPECT_EQ(text(1511), QString(": %1").arg(KBX_TEST_PROJECT_VERSION))
        << "the other rows read their own files";
}

// A part's version words are 16 bits each; a file without a version block keeps its row's dashes, and the
// support engineer reads in the log which file it was and why.
TEST_F(UtilityPage, AProcessorRowShowsItsWholeVersionOrItsDashesAndTheLogSaysWhy) {
    // The log has to be set up before the page writes anything.
    kbxtest::DebugLog log(LOG_ERROR | LOG_WARNING | LOG_INFO | LOG_DEBUG);
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    std::vector<unsigned char> filter = kbxtest::readFileBytes(kbxtest::builtBinFolder() / "kbxvq-filter");
    unsigned major = 0, minor = 0, patch = 0;
    std::sscanf(KBX_TEST_PROJECT_VERSION, "%u.%u.%u", &major, &minor, &patch);
    const unsigned char record[] = {
        'K', 'B', 'X', 'V', (unsigned char)major, 0, (unsigned char)minor, 0, (unsigned char)patch, 0};
    const auto at = std::search(filter.begin(), filter.end(), std::begin(record), std::end(record));
    ASSERT_NE(at, filter.end()) << "the built filter carries no version record";
    // The middle word is 0x2C + 0x01 * 256 = 300, a value that needs both bytes. Reading one byte
    // alone would show 44.
    const unsigned char parts[] = {1, 0, 0x2C, 0x01, 2, 0, 0, 0}; // 1.300.2
    std::copy(std::begin(parts), std::end(parts), at + 4);
    const auto serverBin = root.path() / "cups";
    const auto copy = serverBin / "filter" / "kbxvq-filter";
    std::filesystem::create_directories(copy.parent_path());
    // A row with a null line expects no failure entry at all; otherwise both entries are expected,
    // which share path and beginning and differ in their endings.
    struct Row {
        std::vector<unsigned char> file;
        const char* shown;
        const char* line; // after "[Label] " and the path
    } const rows[] = {
        {filter, ": 1.300.2", nullptr},
        {{'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}, ": -----", ", win:1813]"},
    };
    for (const Row& row : rows) {
        kbxtest::writeFileBytes(copy, row.file);
        ::setenv("CUPS_SERVERBIN", serverBin.c_str(), 1);
        // Empties the log, so that the text taken after open() comes from this row alone.
        log.taken();
        open();
        ::unsetenv("CUPS_SERVERBIN");
        EXPECT_EQ(text(1509), row.shown);
        const std::string written = log.taken();
        const std::string failed = "[Label] Failed to get module version.[path:" + copy.string();
        if (!row.line) {
            EXPECT_EQ(written.find(failed), std::string::npos) << written;
        } else {
            EXPECT_NE(written.find(failed + row.line), std::string::npos) << written;
            EXPECT_NE(written.find(failed + ", err:201]"), std::string::npos) << written;
        }
        // Released within the loop, because the next open() replaces the pointer.
        page->Release();
        page = nullptr;
    }
}

TEST_F(UtilityPage, ButtonsFollowThePortTheServiceAndTheModelsFlags) {
    struct Case {
        const char16_t* port;
        bool service;
        bool enabled;
    };
    // The utility buttons need both conditions: a port other than FILE: and a running service. The
    // second and third rows each break just one of them.
    const Case cases[] = {{u"COM1", true, true}, {u"FILE:", true, false}, {u"COM1", false, false}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (page) {
            page->Release();
            page = nullptr;
        }
        serviceRunning = cases[i].service;
        open(cases[i].port);
        for (int id : kUtilityButtons)
            EXPECT_EQ(enabled(id), cases[i].enabled) << "row " << i << " button " << id;
        // The Log button follows only the presence of the log program.
        EXPECT_TRUE(enabled(1546)) << "row " << i;
    }
    page->Release();
    page = nullptr;

    // A model without the NV Image group: its button, text and line go; the rest stays.
    const std::array<int, 7> noNvImage = {1, 1, 1, 1, 0, 1, 1};
    // The flags follow the order of kUtilityButtons: the zero is at index 4, which is button 1533.
    // They are set before open(), as the page lays itself out while it is created.
    CDocTool::SetButtonFlags(&noNvImage);
    open();
    for (int id : {1533, 1534, 1535})
        EXPECT_FALSE(shown(id)) << id;
    // The neighbours on both sides are checked as well, so that hiding one group does not take the
    // line or the texts of the next.
    for (int id : {1536, 1537, 1538, 1539, 1540, 1532})
        EXPECT_TRUE(shown(id)) << id;
    EXPECT_FALSE(shown(1545)) << "no line below the last group";
    page->Release();
    page = nullptr;

    const std::array<int, 7> none = {0, 0, 0, 0, 0, 0, 0};
    CDocTool::SetButtonFlags(&none);
    open();
    // With every flag zero the separating lines go too, and the Log button, which has no flag,
    // stays.
    for (int id : {1523, 1526, 1529, 1532, 1535, 1538, 1545})
        EXPECT_FALSE(shown(id)) << id;
    EXPECT_TRUE(shown(1546));
}

TEST_F(UtilityPage, ButtonsOpenTheUtilityOnTheirPageAndStartTheLogProgram) {
    open();
    for (int index = 0; index < 7; ++index) {
        control<QPushButton>(kUtilityButtons[index])->click();
        EXPECT_EQ(g_calls, index + 1);
        EXPECT_EQ(g_call.startPage, index);
        EXPECT_EQ(g_call.mode, 0);
        EXPECT_EQ(std::u16string(g_call.printerName), kPrinter);
        EXPECT_EQ(g_call.modelDefinition, FindModelDefinition(kDriver));
        // The owner is the inner page widget, not the sheet's window, which is null here.
        EXPECT_EQ(g_call.ownerWindow, control(kDlgUtilityInner));
    }
    EXPECT_EQ(messages, 0);

    // A library without the entry: the message of code 108.
    CDocTool::SetUtilityEntryFinder([](std::u16string& text, DWORD* error) -> DlgPrinterUtilityFn {
        // This finder replaces the one from SetUp for the rest of the test. It hands back a name
        // and an error code with a null function, and the page is expected to answer with exactly
        // one message.
        text = u"libKbxVqUtlPrn.so";
        *error = ERROR_PROC_NOT_FOUND;
        return nullptr;
    });
    control<QPushButton>(1520)->click();
    EXPECT_EQ(messages, 1);

    control<QPushButton>(1546)->click();
    // Just the file name is compared, since the folder depends on where the program was found.
    EXPECT_EQ(started.filename(), "KbxVqLog");
    EXPECT_EQ(messages, 1);
    // The starter reads startResult when it is called, so changing the member is enough to make
    // the second start fail.
    startResult = ERROR_ACCESS_DENIED;
    control<QPushButton>(1546)->click();
    EXPECT_EQ(messages, 2) << "a program that cannot be started is reported";

    // Apply hands the sheet its result for the page.
    EXPECT_EQ(page->OnApply(), PSNRET_NOERROR);
    EXPECT_EQ(g_results, (std::vector<LPARAM>{7 * 1000 + CPSUI_OK}));
    EXPECT_EQ(sheet.unchanged, 1);
}

TEST_F(UtilityPage, APageWithoutItsPrinterClosesTheSheetAfterTheMessage) {
    open(u"COM1", false);
    EXPECT_EQ(messages, 1);
    // Nothing of the inner page is built when the printer is missing.
    EXPECT_EQ(control(kDlgUtilityInner), nullptr);
    // The button press is looked at only after pending events have run, so the page may ask for
    // the close from the event loop and need not do it while it is still being opened.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.pressed, PSBTN_CANCEL);
}

} // namespace

namespace {

// The page in every language of the plug-in: none of its captions and descriptions is the English text of
// an id that the language has a text of its own for.
TEST_F(UtilityPage, EveryLanguageShowsItsOwnTexts) {
    // The first page is opened mainly to fill in the printer, the record and the descriptor, which
    // the loop then uses again for each language.
    open();
    std::size_t count = 0;
    const std::uint32_t* languages = ::OemUiLanguages(count);
    ASSERT_EQ(count, 11u);
    for (std::size_t i = 1; i < count; ++i) {
        std::set<QString> english;
        // The text ids of a dialog are its number times 10000 plus an offset from 0 to 9999, so
        // this range covers all texts of the inner page.
        for (std::uint32_t id = kDlgUtilityInner * 10000u; id < kDlgUtilityInner * 10000u + 10000u; ++id) {
            SetOemUiLanguage(1033);
            const QString en = OemUiText(id);
            // The order of the two switches matters: the inner loop ends with languages[i]
            // selected, and that is the language the page is created in below.
            SetOemUiLanguage(languages[i]);
            // A text that reads the same in both languages, or has no translation of its own, is
            // left out, as finding it on the page would prove nothing. Access key marks are
            // removed here and on the page, so that they cannot hide a match.
            if (!en.isEmpty() && OemUiText(id) != en)
                english.insert(QString(en).remove(QLatin1Char('&')));
        }
        // Guards against an empty check: with few or no English texts collected, the loop over the
        // widgets would pass whatever the page shows.
        ASSERT_GE(english.size(), 14u) << "language " << languages[i];
        page->Release();
        page = DeviceProcTool(&sheet, nullptr, &desc);
        ASSERT_NE(page, nullptr);
        page->Widget()->show();
        page->OnSetActive();
        // Buttons and labels are the widgets whose text is read; for others the string stays
        // empty, and the set was filled from non-empty texts.
        for (const QWidget* w : page->Widget()->findChildren<QWidget*>()) {
            QString shown;
            if (const auto* b = qobject_cast<const QAbstractButton*>(w))
                shown = b->text();
            else if (const auto* l = qobject_cast<const QLabel*>(w))
                shown = l->text();
            EXPECT_FALSE(english.count(shown.remove(QLatin1Char('&'))))
                << "language " << languages[i] << ": \"" << shown.toStdString() << "\"";
        }
    }
    // The language is a global setting, so it is put back to 0 and the tests that follow do not
    // run in the last language of the list.
    SetOemUiLanguage(0);
}

} // namespace
