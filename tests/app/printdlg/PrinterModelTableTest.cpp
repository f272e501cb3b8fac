// The printer-model table and the saved printer the application starts with.

#include "app/printdlg/binding/PrinterModelTable.h"
#include "PrintDlgTestSupport.h"

#include <gtest/gtest.h>

using namespace printdlgtest;

// The model text is found anywhere in the driver name, so "DNL " in front or " (copy 1)" behind
// does not matter, while a name one digit short gives -1.
TEST(PrinterModelTable, ModelCodeOfDriverName) {
    struct Row {
        const char16_t* driver;
        std::int32_t code;
    };
    const Row rows[] = {
        {u"Kabrix Printer 376", 0},
        {u"Kabrix Printer 816", 1},
        {u"Kabrix Printer 896", 2},
        {u"Kabrix Printer 396", 3},
        {u"DNL Kabrix Printer 816", 1}, // contains row 2's text
        {u"Kabrix Printer 396LX", 3},   // row 4 decides before row 9
        {u"DNL KBX576VQ", 0x1001},
        {u"DNL KBX576VQ (copy 1)", 0x1001},
        {u"kabrix printer 376", -1}, // the search is case-sensitive
        {u"Kabrix Printer 37", -1},
        {u"Generic / Text Only", -1},
        {u"", -1},
    };
    for (std::size_t row = 0; row < std::size(rows); ++row)
        EXPECT_EQ(PrinterModelOfDriver(rows[row].driver), rows[row].code) << "row " << row;
}

TEST(LoadSavedPrinter, ByTheSavedNameOrTheInstalledPrinters) {
    struct Row {
        const char* what;
        const char16_t* saved; // null: none
        std::vector<platform::PrinterInfo> printers;
        std::int32_t code;
        std::u16string savedAfter;
    };
    // A saved name settles the result alone: if it is not installed or is no label printer, the
    // code is -1 and no other printer is tried. With none saved, the current series wins over
    // older printers listed before it, so VQ1 is taken past Old.
    const Row rows[] = {
        {"saved printer installed", u"B", {printer(u"A", kCurrent), printer(u"B", kOlder816, true)}, 1, u"B"},
        {"saved printer not installed", u"C", {printer(u"A", kCurrent)}, -1, u"C"},
        {"saved name compares exactly", u"a", {printer(u"A", kCurrent)}, -1, u"a"},
        {"saved printer no label printer", u"G", {printer(u"G", kNotLabel)}, -1, u"G"},
        {"first current-series printer",
         nullptr,
         {printer(u"Old", kOlder376), printer(u"VQ1", kCurrent), printer(u"VQ2", kCurrent)},
         0x1001,
         u"VQ1"},
        {"last older printer",
         nullptr,
         {printer(u"P1", kOlder376), printer(u"P2", kOlder896), printer(u"G", kNotLabel)},
         2,
         u"P2"},
        {"no label printer", nullptr, {printer(u"G", kNotLabel)}, -1, u""},
        {"no printer", nullptr, {}, -1, u""},
    };
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        // Both objects are built anew for each row, since a name left by one row would count as
        // saved in the next: "no label printer" expects an empty name right after a row that ends
        // with P2.
        kbxtest::TempRoot root;
        InstalledPrinters installed(rows[row].printers);
        if (rows[row].saved) {
            ASSERT_EQ(WriteSavedPrinterName(rows[row].saved), ERROR_SUCCESS);
        }
        EXPECT_EQ(LoadSavedPrinter(), rows[row].code) << "row " << row << ": " << rows[row].what;
        // LoadSavedPrinter also stores a name it picked itself, and leaves a saved name it could
        // not match as it was.
        EXPECT_EQ(ReadSavedPrinterName(), rows[row].savedAfter) << "row " << row << ": " << rows[row].what;
    }
}

TEST(LoadSavedPrinter, FailedEnumerationListsNothing) {
    kbxtest::TempRoot root;
    // The list holds a printer that would otherwise be picked, so the empty results come from the
    // error alone.
    InstalledPrinters installed({printer(u"VQ", kCurrent)}, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(EnumeratePrinters().empty());
    EXPECT_EQ(LoadSavedPrinter(), -1);
    EXPECT_EQ(ReadSavedPrinterName(), u"");
}
