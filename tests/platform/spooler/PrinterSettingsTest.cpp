// What the driver's UI asks of the spooler: the level-2 information with its device mode replaced as a
// whole, a handle's own device mode, the forms of the driver's description and the driver's version.

#include "platform/paths/KnownFolders.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace platform;

namespace {

// Gives each test a printer P1 with the driver \"Test Driver\" and an open handle to it. root is a
// member, so it exists before SetUp runs and lasts until the test is over. driver3 is the folder
// where tests put description files; the driver's data file, Test.gpd, is written only by the test
// that needs it.
class PrinterSettings : public ::testing::Test {
protected:
    void SetUp() override {
        std::u16string folder;
        ASSERT_EQ(getPrinterDriverDirectory(folder), ERROR_SUCCESS);
        driver3 = toNativePath(folder) / "3";
        std::filesystem::create_directories(driver3);
        DriverInfo driver;
        driver.name = u"Test Driver";
        driver.dataFile = u"Test.gpd";
        ASSERT_EQ(addPrinterDriver(driver), ERROR_SUCCESS);
        // Needs the driver record above, as P1 takes its driver's name; opening the handle in turn
        // needs P1.
        PrinterInfo printer;
        printer.printerName = u"P1";
        printer.driverName = driver.name;
        printer.portName = u"COM1";
        ASSERT_EQ(spoolerBackend().setPrinter(printer), ERROR_SUCCESS);
        ASSERT_EQ(openPrinter(u"P1", handle), ERROR_SUCCESS);
    }
    kbxtest::TempRoot root;
    std::filesystem::path driver3;
    PrinterHandle handle;
};

// Keeps two device modes apart: the stored one, which setPrinterInfo replaces for the printer, and
// the one resetPrinter gives to a single open handle.
TEST_F(PrinterSettings, LevelTwoReplacesTheDeviceModeAndResetStaysWithTheHandle) {
    PrinterInfo info;
    ASSERT_EQ(getPrinterInfo(handle, info), ERROR_SUCCESS);
    info.devMode = {1, 2, 3};
    ASSERT_EQ(setPrinterInfo(handle, info), ERROR_SUCCESS);
    PrinterInfo again;
    ASSERT_EQ(getPrinterInfo(handle, again), ERROR_SUCCESS);
    EXPECT_EQ(again.devMode, (std::vector<std::uint8_t>{1, 2, 3}));
    // A record naming another printer is not written through this handle.
    info.printerName = u"P2";
    EXPECT_EQ(setPrinterInfo(handle, info), ERROR_INVALID_PARAMETER);
    PrinterInfo none;
    // The refused call must not have created a P2 either.
    EXPECT_EQ(spoolerBackend().findPrinter(u"P2", none), ERROR_INVALID_PRINTER_NAME);

    // A copy refers to the same open printer and sees the reset made through handle; other was
    // opened on its own and does not.
    PrinterHandle copy = handle;
    PrinterHandle other;
    ASSERT_EQ(openPrinter(u"P1", other), ERROR_SUCCESS);
    const std::vector<std::uint8_t> mine = {9, 9};
    EXPECT_EQ(resetPrinter(handle, u"EMF", mine), ERROR_INVALID_DATATYPE);
    ASSERT_EQ(resetPrinter(handle, u"RAW", mine), ERROR_SUCCESS);
    EXPECT_EQ(handleDevMode(copy), mine);
    EXPECT_TRUE(handleDevMode(other).empty());
    ASSERT_EQ(getPrinterInfo(handle, again), ERROR_SUCCESS);
    EXPECT_EQ(again.devMode, (std::vector<std::uint8_t>{1, 2, 3})) << "the stored settings stay";
    PrinterHandle closed;
    EXPECT_EQ(resetPrinter(closed, u"RAW", mine), ERROR_INVALID_HANDLE);
}

TEST_F(PrinterSettings, FormsComeFromTheDriversDescription) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read. The numbers are width, height, left, top, right and bottom in thousandths
    // of a millimetre: the first form is 58 mm wide and printable from 2 to 56 mm. \"broken\" has
    // one number instead of six and \"zero\" has no width, so two of the four forms remain.
    std::ofstream(driver3 / "Test.gpd") << "*GPDFileVersion: \"1.0.0\"\n"
                                           "*Form: \"58 x 40 mm\" 58000 40000 2000 0 56000 40000\n"
                                           "*Form: \"broken\" 58000\n"
                                           "*Form: \"zero\" 0 100 0 0 0 100\n"
                                           "*Form: \"A4\" 210000 297000 0 0 210000 297000\n";
    const std::vector<FormInfo> forms = readDescriptionForms(driver3 / "Test.gpd");
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].name, u"58 x 40 mm");
    EXPECT_EQ(forms[0].left, 2000);
    EXPECT_EQ(forms[0].right, 56000);
    FormInfo form;
    // Goes from the handle to its printer's driver and that driver's data file, where the call
    // above named the file itself.
    ASSERT_EQ(getForm(handle, u"A4", form), ERROR_SUCCESS);
    EXPECT_EQ(form.width, 210000);
    EXPECT_EQ(form.height, 297000);
    EXPECT_EQ(getForm(handle, u"a4", form), ERROR_INVALID_FORM_NAME) << "names are exact";
    EXPECT_EQ(getForm(handle, u"broken", form), ERROR_INVALID_FORM_NAME);
    // A name that leads out of the folder and a name with no file behind it both give an empty
    // path.
    EXPECT_TRUE(driverFolderFile(u"../Test.gpd").empty());
    EXPECT_TRUE(driverFolderFile(u"Missing.gpd").empty());
    EXPECT_EQ(driverFolderFile(u"Test.gpd"), driver3 / "Test.gpd");
}

// Hostile descriptions within the reader's limits: a file of many forms gives the first 1024, and one
// larger than a description can be gives none, however many lines it holds.
TEST_F(PrinterSettings, ADescriptionsListsKeepTheirLimits) {
    {
        // The inner block closes the stream, so the whole file is on disk before it is read.
        std::ofstream many(driver3 / "Many.gpd");
        for (int i = 0; i < 5000; ++i)
            many << "*Form: \"F" << i << "\" 58000 40000 0 0 58000 40000\n*DeviceFace: 1 \"A\" A 12 24 0\n";
    }
    const auto forms = readDescriptionForms(driver3 / "Many.gpd");
    ASSERT_EQ(forms.size(), 1024u);
    // Names count from F0, so the 1024th form is F1023. Faces have a limit of their own: the forms
    // between them do not use it up.
    EXPECT_EQ(forms.back().name, u"F1023");
    EXPECT_EQ(readDescriptionFaces(driver3 / "Many.gpd").size(), 1024u);
    {
        std::ofstream big(driver3 / "Big.gpd");
        // The first line is a valid form and the newlines after it take the file past 1 MiB. An
        // empty result therefore shows that the file is refused whole, not cut short and read.
        big << "*Form: \"A4\" 210000 297000 0 0 210000 297000\n" << std::string(std::size_t(1) << 20, '\n');
    }
    EXPECT_TRUE(readDescriptionForms(driver3 / "Big.gpd").empty());
}

TEST_F(PrinterSettings, TheDriverVersionIsTheSuitesInFourParts) {
    // Each part fills 16 bits, the first one highest, and missing parts are 0: \"2.3.4\" is 2 <<
    // 48 | 3 << 32 | 4 << 16. The variable changes from row to row, so the version has to be read
    // afresh at each call.
    struct Case {
        const char* version;
        std::uint64_t packed;
    };
    const Case cases[] = {
        {"1.7.0.0", 0x0001000700000000ull}, {"2.3.4", 0x0002000300040000ull}, {"5", 0x0005000000000000ull}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ::setenv("KBX_PRODUCT_VERSION", cases[i].version, 1);
        std::uint64_t version = 0;
        EXPECT_EQ(getPrinterDriverVersion(handle, version), ERROR_SUCCESS) << "row " << i;
        EXPECT_EQ(version, cases[i].packed) << "row " << i;
    }
    ::unsetenv("KBX_PRODUCT_VERSION");
    PrinterHandle closed;
    // Starts at 1 to show that the failing call sets it to 0.
    std::uint64_t version = 1;
    EXPECT_EQ(getPrinterDriverVersion(closed, version), ERROR_INVALID_HANDLE);
    EXPECT_EQ(version, 0u);
}

} // namespace
