// The debug lines a support engineer reads in the driver's log: each step of a page, taken alone, writes its
// line with the values it worked with.

#include "OemTestDevice.h"

#include "CommLib/OEMDevmode.h"
#include "driver/oemuni/CCommand.h"
#include "driver/oemuni/CWmImage.h"

#include "DebugLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using oemtest::TestDevice;

// The steps share one device and run in the order listed, so values set by one step are still
// there for the next. A new step has to set everything its line depends on, or be placed with
// care.
TEST(PdevLogLines, EachStepWritesItsDebugLine) {
    // Built without a model printer, so the device object's printer handle is null.
    TestDevice d(false);
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    SURFOBJ so{};
    so.dhpdev = &d.devobj;
    so.sizlBitmap = SIZEL{432, 100};
    FONTOBJ font{};
    // Both font steps use this face number and change only the font type, which decides between
    // the two answers.
    font.iFace = 3;
    oemuni::CWmImage watermark(&d.devobj, d.pdev);
    const std::u16string path = u"/tmp/logo.bmp";
    struct Step {
        const char* what;
        // Captures by reference and runs later, in the loop. It returns void, so a failed ASSERT
        // inside it ends that step and not the whole test.
        std::function<void()> run;
        // Every fragment has to be found in what the step wrote; other lines may stand between
        // them. The numbers can be worked out from the inputs: a row of 430 one-bit dots takes 54
        // bytes, rounded up to a multiple of 4 = 56, and the watermark path is 13 characters long.
        std::vector<const char*> lines;
    } const steps[] = {
        {"a device font",
         [&] {
             font.flFontType = DEVICE_FONTTYPE;
             d.pdev.IsDeviceFont(&so, &font);
         },
         {"] Font used.[iface:3]", "] Use device font.[iface:3]"}},
        {"a font the core draws",
         [&] {
             font.flFontType = TRUETYPE_FONTTYPE;
             d.pdev.IsDeviceFont(&so, &font);
         },
         {"] Font used.[iface:3]", "] Not device font.[iface:3]"}},
        {"the page start",
         [&] {
             d.pub.dmPaperSize = 256;
             d.pub.dmPaperWidth = 432;
             d.pub.dmPaperLength = 479;
             d.pub.dmYResolution = 254;
             d.pdev.InitParam(&so, &d.devobj);
         },
         {"] [paper size:256, paper length:479, paper width:432, orientation:1]"}},
        {"the page image's row size",
         [&] {
             BITMAPINFOHEADER header{};
             header.biBitCount = 1;
             header.biWidth = 430;
             d.pdev.GetDIBWidthBytes(header);
         },
         {"] [bit count:1, width:430, width bytes:56]"}},
        {"the output width",
         [&] {
             d.set32(OEMDevmode::kOffPrintableWidth, 48);
             d.pdev.printableWidth = 400;
             d.pdev.GetPaperWidth(&d.devobj);
         },
         {"] [paper width:384]"}},
        {"the end of a one-page job's page, which waits for the spooler",
         [&] {
             ASSERT_TRUE(d.addJob(1));
             d.pdev.totalPages = 1;
             d.command().SendEndPageCommand();
         },
         {"] Endpage processing.[total pages:1]", "(NOT JOB_STATUS_SPOOLING), total pages:1]"}},
        {"the commands of a document's start",
         [&] {
             d.command().SendSpeedCommand(0x02);
             d.command().SendLeftMarginCommand(16);
             d.command().SendCutCommand(0, 1);
         },
         {"] Output data.[cmd:Print Speed Specify, size:3, val:0x02]",
          "] Output data.[cmd:Left Margin Set, size:4, val:16]",
          "] Output data.[cmd:Paper Cut, size:3, val:0x01]"}},
        {"the watermark's preparation",
         [&] {
             for (std::size_t i = 0; i < path.size(); ++i)
                 d.set16(OEMDevmode::kOffWatermarkPath + 2 * i, path[i]);
             watermark.InitWatermark(&so);
         },
         {"[OUT] [len:13]"}},
    };
    for (const Step& step : steps) {
        // The log is taken straight after the step, so that a missing line is reported together
        // with the text it was looked for in.
        step.run();
        const std::string written = log.taken();
        for (const char* line : step.lines)
            EXPECT_NE(written.find(line), std::string::npos) << step.what << ": no \"" << line << "\" in:\n"
                                                             << written;
    }
}

} // namespace
