// The lines a support engineer reads in the driver UI plug-in's log when one of its pictures cannot be
// made, addressed, drawn, converted or loaded; the utility's pictures write none of them.

#include "TiffBuilder.h"
#include "utility/controls/CMyDibSection.h"
#include "utility/controls/CMyDibSection2.h"
#include "utility/controls/DibResources.h"

#include "DebugLog.h"
#include "TempRoot.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class NoResources : public DibResources {
public:
    std::span<const std::uint8_t> Data(unsigned) const override { return {}; }
    QImage Bitmap(unsigned) const override { return {}; }
    QString String(unsigned) const override { return {}; }
};

TEST(DibLogLines, ThePluginsPicturesWriteTheirFailuresAndTheUtilitysNone) {
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    const NoResources none;
    const DibResources* previous = CurrentDibResources();
    SetDibResources(&none);
    QImage canvas(8, 8, QImage::Format_RGB32);

    struct Step {
        const char* what;
        std::function<void(DibBuild)> run;
        const char* line;
    } const steps[] = {
        {"a column beyond the width",
         [](DibBuild b) {
             CMyDibSection2 dib(b);
             dib.Alloc(3, 2, 24, 0);
             dib.Get_LinePtr(5, 0);
         },
         "Invalid argument.[x:5 > width:3]"},
        {"a row beyond the height",
         [](DibBuild b) {
             CMyDibSection2 dib(b);
             dib.Alloc(3, 2, 24, 0);
             dib.Get_LinePtr(0, 4);
         },
         "Invalid argument.[nLine:4 < height:2]"},
        {"a size no bitmap can have",
         [](DibBuild b) {
             CMyDibSection2 dib(b);
             dib.Alloc(0, 2, 24, 0);
         },
         "Failed to create DIB.[win:87]"},
        {"stretching a picture with alpha",
         [&canvas](DibBuild b) {
             CMyDibSection2 dib(b);
             dib.Alloc(2, 2, 32, 0);
             QPainter painter(&canvas);
             dib.Blt(&painter, 0, 0, 4, 4, 0, 0, 2, 2);
         },
         "Unusable format.[bpp:32]"},
        {"resizing nothing",
         [](DibBuild b) {
             CMyDibSection2 dib(b);
             dib.Resize(4, 4, 0, nullptr);
         },
         "Failed in internal processing."},
        {"an unknown turn",
         [](DibBuild b) {
             CMyDibSection2 dib(b);
             dib.Alloc(2, 2, 24, 0);
             dib.Rotation(45);
         },
         "Invalid argument.[rotate:45]"},
        {"graying a 32-bit picture",
         [](DibBuild b) {
             CMyDibSection2 dib(b);
             dib.Alloc(2, 2, 32, 0);
             dib.Convert_Gray();
         },
         "Invalid argument.[bpp:32]"},
        {"a missing bitmap resource",
         [](DibBuild b) {
             CMyDibSection2 dib(b);
             dib.Load_ResourceImage(4711);
         },
         "Failed to load resource.[res:4711, win:1814]"},
        {"a missing data resource",
         [](DibBuild b) {
             CMyDibSection2 dib(b);
             dib.Load_ResourceData(4712);
         },
         "Failed to find resource.[res:4712, win:1813]"},
        {"a TIFF of another version",
         [](DibBuild b) {
             tifftest::Picture picture = tifftest::rgb(1, 1, 3);
             picture.version = 43;
             CMyDibSection2 dib(b);
             dib.Load_TiffData(tifftest::write(picture, {1, 2, 3}));
         },
         "Invalid argument.[num:43]"},
        {"a compressed TIFF",
         [](DibBuild b) {
             tifftest::Picture picture = tifftest::rgb(1, 1, 3);
             picture.entries[3].value = 5; // compression
             CMyDibSection2 dib(b);
             dib.Load_TiffData(tifftest::write(picture, {1, 2, 3}));
         },
         "Failed in internal processing."},
        {"a TIFF of two samples a pixel",
         [](DibBuild b) {
             tifftest::Picture picture = tifftest::rgb(1, 1, 3);
             picture.entries[5].value = 2; // samples per pixel
             CMyDibSection2 dib(b);
             dib.Load_TiffData(tifftest::write(picture, {1, 2, 3}));
         },
         "Invalid argument.[tiff:2]"},
        {"a missing item picture",
         [](DibBuild b) {
             CMyDibSection item(b);
             item.LoadBitamp(4713);
         },
         "Failed to load resource.[res:4713]"},
    };
    for (const Step& step : steps) {
        step.run(DibBuild::Utility);
        EXPECT_EQ(log.taken(), "") << step.what << " in the utility";
        step.run(DibBuild::UiPlugin);
        const std::string lines = log.taken();
        EXPECT_NE(lines.find(std::string("DRV_UI")), std::string::npos) << step.what << ":\n" << lines;
        EXPECT_NE(lines.find(std::string("\t") + step.line), std::string::npos) << step.what << ":\n"
                                                                                << lines;
    }
    SetDibResources(previous);
}

} // namespace
