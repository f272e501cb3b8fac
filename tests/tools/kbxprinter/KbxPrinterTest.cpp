// kbxprinter: the real program adding and removing ports, drivers and printers in the built-in spooler (the
// driver's UI plug-in told of each new printer), its usage errors, and the preferences sheet storing its
// result as the user's own device mode of the printer.

#include "tools/kbxprinter/PrinterTool.h"

#include "platform/registry/Registry.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include "ShellRun.h"
#include "TempRoot.h"
#include "WhenModal.h"

#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace {

using ProgramRun = kbxtest::ShellRun;

// The built program in the test's root.
ProgramRun runProgram(const std::string& args) {
    // The single quotes keep a program path with spaces as one shell word. The arguments are
    // pasted in as they are, so a caller quotes its own names with spaces.
    return kbxtest::runShell("'" + (kbxtest::builtBinFolder() / "kbxprinter").string() + "' " + args);
}

// The escaped quotes reach the shell, which passes Test Driver on as one argument.
constexpr const char* kDriver = "\"Test Driver\" --ui KbxTestUiPlugin.dll --monitor KbxTestLanguageMonitor";

TEST(KbxPrinter, AddsListsAndRemovesThroughTheRealProgram) {
    kbxtest::TempRoot root;
    EXPECT_EQ(runProgram("add-port IP_127.0.0.1 --tcp 127.0.0.1:9100").status, 0);
    EXPECT_EQ(runProgram(std::string("add-driver ") + kDriver).status, 0);
    const ProgramRun added =
        runProgram("add-printer \"Label Printer\" --driver \"Test Driver\" --port IP_127.0.0.1");
    // The rest of the test looks at this printer, so a failure here ends it and shows what the
    // program printed.
    ASSERT_EQ(added.status, 0) << added.output;
    EXPECT_EQ(added.output, "");

    // The UI plug-in's initialisation wrote the printer's utility id.
    DWORD type = 0;
    std::vector<std::uint8_t> guid;
    EXPECT_EQ(platform::spoolerBackend().getPrinterData(u"Label Printer", u"UtilityGUID", type, guid),
              ERROR_SUCCESS);
    EXPECT_EQ(guid.size(), 76u);

    // The listings are compared whole, so an extra record fails as surely as a missing one. Fields
    // are separated by tabs because names may hold spaces.
    EXPECT_EQ(runProgram("list printers").output, "Label Printer\tTest Driver\tIP_127.0.0.1\n");
    EXPECT_EQ(runProgram("list ports").output, "IP_127.0.0.1\tStandard TCP/IP Port\t127.0.0.1:9100\n");
    EXPECT_EQ(runProgram("list drivers").output,
              "Test Driver\tKbxTestLanguageMonitor\tKbxTestUiPlugin.dll\n");

    // The printer goes first, while the port and the driver it names still exist.
    EXPECT_EQ(runProgram("remove-printer \"Label Printer\"").status, 0);
    EXPECT_EQ(runProgram("list printers").output, "");
    // Removing it again must be an error: status 1 tells a script that the record was not there.
    EXPECT_EQ(runProgram("remove-printer \"Label Printer\"").status, 1);
    EXPECT_EQ(runProgram("remove-port IP_127.0.0.1").status, 0);
    EXPECT_EQ(runProgram("remove-driver \"Test Driver\"").status, 0);
    EXPECT_EQ(runProgram("list drivers").output, "");
}

// libcups is loaded when CUPS is first asked: a program that cannot load it still does all the rest, and
// the request that needs it fails with the message the dynamic loader gives a program's start without it.
TEST(KbxPrinter, ACupsLibraryThatCannotBeLoadedIsNamedWhenFirstNeeded) {
    kbxtest::TempRoot root;
    const std::filesystem::path folder = root.path() / "broken-lib";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "libcups.so.2") << "not a library\n";
    // The variable is set for this one command only. The loader searches this folder before the
    // system's default ones, so it finds the text file under the library's name and fails on its
    // content.
    const std::string run = "LD_LIBRARY_PATH='" + folder.string() + "' '" +
                            (kbxtest::builtBinFolder() / "kbxprinter").string() + "' ";
    const ProgramRun ports = kbxtest::runShell(run + "list ports");
    EXPECT_EQ(ports.status, 0) << ports.output;
    // A request that does not need CUPS must not even mention the library.
    EXPECT_EQ(ports.output.find("libcups"), std::string::npos) << ports.output;
    const ProgramRun queues = kbxtest::runShell(run + "--cups list printers");
    EXPECT_EQ(queues.status, 1);
    EXPECT_NE(queues.output.find("kbxprinter: error while loading shared libraries: " +
                                 (folder / "libcups.so.2").string() + ": "),
              std::string::npos)
        << queues.output;
    // Two messages are expected: the loader's reason with the full path of the library, then the
    // command's own line saying which request failed.
    EXPECT_NE(queues.output.find("kbxprinter: cannot list printers: "), std::string::npos) << queues.output;
}

TEST(KbxPrinter, RefusesBadCommandLinesAndMissingRecords) {
    kbxtest::TempRoot root;
    struct Case {
        const char* args;
        int status;
        const char* says;
    };
    // Status 2 is for a command line that cannot be accepted as written, such as port 99999, which
    // is above the highest TCP port 65535. Status 1 is for a well-formed request that names a
    // record that does not exist.
    const Case cases[] = {
        {"", 2, "no command"},
        {"frobnicate", 2, "unknown command frobnicate"},
        {"list widgets", 2, "list what?"},
        {"add-port P --tcp h:1 --file /tmp/x", 2, "needs one of --tcp"},
        {"add-port P --tcp h:99999", 2, "bad TCP port"},
        {"add-port P --bogus 1", 2, "unknown option --bogus"},
        {"add-printer X --driver D", 2, "needs --driver and --port"},
        {"add-printer X --driver \"No Driver\" --port COM1", 1, "no driver No Driver"},
        {"preferences \"No Printer\"", 1, "no printer No Printer"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = runProgram(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
    // A failed add leaves no printer behind.
    EXPECT_EQ(runProgram("list printers").output, "");
}

TEST(KbxPrinter, ReadsModuleNamesAndPpdForms) {
    // The module name loses its folder, with either kind of slash, its lib prefix and its
    // extension in either case, so a Windows path and a Linux path of one plug-in give the same
    // name. An empty name stays empty.
    EXPECT_EQ(kbxprinter::uiModuleName(u"KbxVqUi.dll"), "KbxVqUi");
    EXPECT_EQ(kbxprinter::uiModuleName(u"C:\\drivers\\3\\KbxVqUi.DLL"), "KbxVqUi");
    EXPECT_EQ(kbxprinter::uiModuleName(u"/opt/driver/3/libKbxVqUi.so"), "KbxVqUi");
    EXPECT_EQ(kbxprinter::uiModuleName(u""), "");

    kbxtest::TempRoot root;
    const std::filesystem::path ppd = root.path() / "t.ppd";
    // The middle entry has no /PageSize array. It must be skipped without ending the read, as the
    // form after it is still expected.
    std::ofstream(ppd)
        << "*PPD-Adobe: \"4.3\"\n"
           "*PageSize 58x40mm/58 x 40 mm: \"<</PageSize[164.41 113.39]/ImagingBBox null>>setpagedevice\"\n"
           "*PageSize broken/Broken: \"<<>>setpagedevice\"\n"
           "*PageSize 80x100mm/80 x 100 mm: \"<</PageSize[226.77 283.46]/ImagingBBox null>>setpagedevice\"\n";
    const auto forms = kbxprinter::formsOfPpd(ppd);
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].name, u"58 x 40 mm");
    // Sizes are in tenths of a millimetre, while the PPD counts points of 1/72 inch: 164.41 / 72 *
    // 254 is 580 when rounded, and 113.39 gives 400.
    EXPECT_EQ(forms[0].width, 580);
    EXPECT_EQ(forms[0].length, 400);
    EXPECT_EQ(forms[0].paperSize, 256);
    EXPECT_EQ(forms[1].name, u"80 x 100 mm");
    // The numbers run on from 256 over the forms kept, so the skipped entry leaves no gap.
    EXPECT_EQ(forms[1].paperSize, 257);
}

TEST(KbxPrinter, PreferencesStoreTheSheetsResultAsTheUsersDeviceMode) {
    kbxtest::TempRoot root;
    std::ostringstream out, err;
    // From here the tool runs inside the test's process and not as a program, because the acts
    // queued for its dialogs can only reach widgets of the same process.
    ASSERT_EQ(kbxprinter::run({"add-port", "FILE1", "--file", (root.path() / "out.prn").string()}, out, err),
              0);
    ASSERT_EQ(kbxprinter::run({"add-driver", "Test Driver", "--ui", "KbxTestUiPlugin"}, out, err), 0);
    ASSERT_EQ(kbxprinter::run({"add-printer", "P1", "--driver", "Test Driver", "--port", "FILE1"}, out, err),
              0)
        << err.str();
    // The driver's install made the folder every user keeps preferences in: anyone's to add a file to.
    struct stat folder {};
    ASSERT_EQ(::stat(platform::sharedUserKeysFolder().c_str(), &folder), 0);
    // The mask drops the file type and keeps the sticky bit. With 01777 every user can create
    // files in the folder, but an ordinary user cannot remove or rename another user's.
    EXPECT_EQ(folder.st_mode & 07777, 01777u);

    // Cancel keeps nothing; OK after a change stores the device mode, which the next sheet opens with.
    kbxtest::clickWhenModal(2);
    // The stream gathers the output of every call, so it is emptied before each one whose output
    // is compared whole.
    out.str("");
    EXPECT_EQ(kbxprinter::run({"preferences", "P1"}, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "unchanged\n");
    platform::PrinterInfo printer;
    ASSERT_EQ(platform::spoolerBackend().findPrinter(u"P1", printer), ERROR_SUCCESS);
    EXPECT_TRUE(printer.devMode.empty());
    std::vector<std::uint8_t> own;
    // After Cancel there must be no stored device mode at all, not a copy of the defaults.
    EXPECT_EQ(platform::getUserDevMode(u"P1", own), ERROR_FILE_NOT_FOUND);

    // The sheet's controls are found by their ids as object names: "1" is OK, "2" is Cancel and
    // "1400" is the darkness box.
    kbxtest::whenModal([](QWidget* sheet) {
        sheet->findChild<QSpinBox*>("1400")->setValue(11);
        sheet->findChild<QPushButton*>("1")->click();
    });
    out.str("");
    EXPECT_EQ(kbxprinter::run({"preferences", "P1"}, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "saved\n");
    // Read again, since the record fetched earlier would not show a change made by the second run.
    ASSERT_EQ(platform::spoolerBackend().findPrinter(u"P1", printer), ERROR_SUCCESS);
    EXPECT_TRUE(printer.devMode.empty()) << "the preferences changed the printer's settings";
    ASSERT_EQ(platform::getUserDevMode(u"P1", own), ERROR_SUCCESS);
    ASSERT_EQ(own.size(), kDevModeSize + 64u);
    DWORD darkness = 0;
    // The user's device mode is kDevModeSize bytes followed by 64 of the driver's own, and
    // darkness is the four bytes at offset 8 of that second part. It is copied out because a byte
    // buffer need not be aligned for a DWORD.
    std::memcpy(&darkness, own.data() + kDevModeSize + 8, 4);
    EXPECT_EQ(darkness, 11u);

    // Starts at a value the test never stores, so that a sheet without the box can be told from
    // one that shows a number.
    int shown = -1;
    const auto readAndCancel = [&shown](QWidget* sheet) {
        if (auto* spin = sheet->findChild<QSpinBox*>("1400"))
            shown = spin->value();
        sheet->findChild<QPushButton*>("2")->click();
    };
    // An act serves one dialog only, so it is queued anew before each run.
    kbxtest::whenModal(readAndCancel);
    EXPECT_EQ(kbxprinter::run({"properties", "P1"}, out, err), 0);
    EXPECT_EQ(shown, -1); // the device sheet has no document page
    kbxtest::whenModal(readAndCancel);
    EXPECT_EQ(kbxprinter::run({"preferences", "P1"}, out, err), 0);
    // The 11 stored by the earlier OK comes back in a new sheet, which shows that the sheet opens
    // with the user's own device mode.
    EXPECT_EQ(shown, 11);
}

} // namespace
