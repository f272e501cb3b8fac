// The picture object: a 1-bit rendition prepared at the drawing scale, turned, clipped, with its border.

#include "DrawingSupport.h"

#include "app/render/CWinPictureLabelObject.h"
#include "platform/paths/KnownFolders.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Dots per label unit at 203 dpi, about 2.11: a box 120 units wide is 253.75 dots.
constexpr float k203 = 203.0f / 96.0f;

// A gray picture: white, with a black block in its upper-left quarter and a gray ramp below.
std::vector<std::uint8_t> pixels(int w, int h) {
    // Starts white, and the upper-right quarter is never written, so it stays white.
    std::vector<std::uint8_t> p(std::size_t(w) * h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For 100 x 50 the block covers x 0 to 49 and y 0 to 24. The ramp fills the rows from
            // 25 down and runs from 0 at the left to 99 * 255 / 100 = 252 at the right.
            if (x < w / 2 && y < h / 2)
                p[std::size_t(y) * w + x] = 0;
            else if (y >= h / 2)
                p[std::size_t(y) * w + x] = std::uint8_t(x * 255 / w);
        }
    return p;
}

// iw and ih are source pixels, the other measures label units. Refresh is left to the caller, so
// that a test can still change the rotation or a property before the image is prepared.
RefPtr<CWinPictureLabelObject> picture(int iw, int ih, float x, float y, float w, float h,
                                       int scaleMode = 1) {
    auto o = RefPtr<CWinPictureLabelObject>::adopt(new CWinPictureLabelObject);
    auto property = std::make_unique<PictureProperty>();
    property->scaleMode = scaleMode;
    property->dither = 0;
    o->property = std::move(property);
    o->SetPosition(x, y, 1);
    o->SetSize(w, h, 1);
    const auto data = pixels(iw, ih);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(
        o->setImageData(data.data(), std::uint32_t(data.size()), iw, ih, PictureLabelObject::kFormatGray8),
        0u);
    return o;
}

// w and h are canvas dots, not label units. Draw may prepare the object's image again for the
// scale s, so the call can change the object as well as paint it.
QImage render(CWinPictureLabelObject& o, int w, int h, float s) {
    CDC dc(w, h, CDC::Depth::Mono);
    o.Draw(&dc, s);
    return dc.image().copy();
}

TEST(PictureObject, DrawnSizeFollowsTheScaleMode) {
    struct Row {
        int scaleMode;
        float s;
        float boxW, boxH;
        int w, h;
    };
    // The source is 600 x 300 throughout. Mode 0 ignores the box: 600 * 96 / 300 = 192 at scale 1,
    // and one dot a pixel at 3.125. Mode 1 takes the box's size. Mode 2 keeps the 2:1 shape within
    // the box, so a 200 x 50 box gives 100 x 50, doubled at scale 2.
    for (const Row& row :
         {Row{0, 1.0f, 50, 50, 192, 96}, Row{0, 3.125f, 50, 50, 600, 300}, Row{1, 1.0f, 80, 40, 80, 40},
          Row{2, 1.0f, 200, 50, 100, 50}, Row{2, 2.0f, 200, 50, 200, 100}}) {
        auto o = picture(600, 300, 0, 0, row.boxW, row.boxH, row.scaleMode);
        // Set by hand because nothing is refreshed or drawn here, and the drawn size depends on
        // it.
        o->preparedScale = row.s;
        // In and out: the source size goes in and the drawn size comes back.
        int w = 600, h = 300;
        o->GetDrawnSize(&w, &h);
        EXPECT_EQ(w, row.w) << row.scaleMode << " " << row.s;
        EXPECT_EQ(h, row.h) << row.scaleMode << " " << row.s;
    }
}

// The print canvas at 203 dpi, every rotation: binarized, inside the box, the black block at the top-left
// corner of the object's own turned frame.
TEST(PictureObject, BinarizedInsideItsBoxAtEveryRotation) {
    for (const int rotation : {0, 90, 180, 270}) {
        auto o = picture(120, 60, 20, 20, 120, 60);
        o->SetRotation(rotation);
        o->Refresh();
        const QImage image = render(*o, 400, 400, k203);
        drawtest::saveRender(image, "picture-" + std::to_string(rotation));
        EXPECT_TRUE(drawtest::onlyBlackAndWhite(image));
        FloatPair p, z;
        // The frame as turned, in dots; at 90 and 270 its width and height have changed places
        // against the box given above.
        o->GetPosition(p, k203);
        o->GetSize(z, k203);
        const drawtest::InkBox ink = drawtest::inkBox(image);
        ASSERT_FALSE(ink.empty()) << rotation;
        EXPECT_GE(ink.left, int(p.x));
        EXPECT_GE(ink.top, int(p.y));
        // Strict, because ink.right is the last inked column and the frame ends before int(p.x +
        // z.x).
        EXPECT_LT(ink.right, int(p.x + z.x));
        EXPECT_LT(ink.bottom, int(p.y + z.y));
        ASSERT_TRUE(o->image);
        EXPECT_EQ(o->image->bitsPerPixel(), 1);
        // The block's centre in the unturned picture is at a quarter of its width and height.
        const int l = int(p.x), t = int(p.y), r = int(p.x + z.x) - 1, b = int(p.y + z.y) - 1;
        // Quarters of the turned frame. Unturned, the frame starts at dot 42 and is 253 x 126
        // whole dots, so the point tested is (42 + 63, 42 + 31) = (105, 73). Turning runs
        // counter-clockwise: the block moves to the lower left at 90, the lower right at 180 and
        // the upper right at 270.
        const int qw = int(z.x) / 4, qh = int(z.y) / 4;
        const QPoint block = rotation == 0     ? QPoint(l + qw, t + qh)
                             : rotation == 90  ? QPoint(l + qw, b - qh)
                             : rotation == 180 ? QPoint(r - qw, b - qh)
                                               : QPoint(r - qw, t + qh);
        EXPECT_TRUE(drawtest::isInk(image.pixel(block))) << rotation;
    }
}

TEST(PictureObject, ChangingTheZoomPreparesTheImageAgain) {
    auto o = picture(100, 50, 0, 0, 100, 50);
    o->Refresh();
    ASSERT_TRUE(o->image);
    EXPECT_EQ(o->image->width(), 100);
    // Called for its effect on the object: no Refresh comes between, so Draw itself has to notice
    // the new scale and prepare the image at 200 dots.
    render(*o, 300, 200, 2.0f);
    EXPECT_EQ(o->preparedScale, 2.0f);
    EXPECT_EQ(o->image->width(), 200);
}

TEST(PictureObject, SetBrightnessCountsOnlyWhileNotKept) {
    // Builds a new object for each call, so no image prepared with other settings is carried over.
    const auto drawn = [](int keep, int brightness) {
        auto o = picture(100, 50, 0, 0, 100, 50);
        o->kindProperty()->keepBrightness = std::uint8_t(keep);
        o->kindProperty()->brightness = std::int16_t(brightness);
        o->Refresh();
        return render(*o, 100, 50, 1);
    };
    EXPECT_EQ(drawn(1, 3), drawn(1, 0)) << "a kept brightness draws as level 0";
    const QImage brighter = drawn(0, 3), plain = drawn(1, 0);
    EXPECT_NE(brighter, plain);
    int plainInk = 0, adjustedInk = 0;
    // Row 40 lies in the ramp, where a change of level moves the point at which gray turns to ink.
    // In the black block above it nothing would change.
    for (int x = 0; x < 100; ++x) {
        plainInk += drawtest::isInk(plain.pixel(x, 40));
        adjustedInk += drawtest::isInk(brighter.pixel(x, 40));
    }
    EXPECT_GT(adjustedInk, plainInk) << "brightness 3 is level -3: the ramp darkens";
}

TEST(PictureObject, BorderFollowsTheImageWhenTrackingItsSize) {
    // A 100 x 50 picture in a 200 x 50 box under mode 2 is drawn 100 wide, so the two possible
    // borders end at different columns, 99 and 199.
    auto o = picture(100, 50, 0, 0, 200, 50, 2); // the image fills the box's height, at its left
    o->kindProperty()->borderStyle = 2;
    o->kindProperty()->trackImageSize = 1;
    o->Refresh();
    // The canvas is larger than the box, so a border drawn too far out would show in the ink box.
    const QImage image = render(*o, 220, 60, 1);
    drawtest::saveRender(image, "picture-border-tracked");
    EXPECT_EQ(drawtest::inkBox(image), (drawtest::InkBox{0, 0, 99, 49}));
    // No Refresh follows, so the border's extent has to be decided while drawing.
    o->kindProperty()->trackImageSize = 0;
    EXPECT_EQ(drawtest::inkBox(render(*o, 220, 60, 1)), (drawtest::InkBox{0, 0, 199, 49}));
}

TEST(PictureObject, MissingPictureDrawsNothingAndKeepsThePreviousImage) {
    auto o = RefPtr<CWinPictureLabelObject>::adopt(new CWinPictureLabelObject);
    o->property = std::make_unique<PictureProperty>();
    o->SetSize(100, 50, 1);
    // With no picture at all Refresh reports 1 and leaves the image null, and Draw must cope with
    // that null image.
    EXPECT_EQ(o->Refresh(), 1);
    EXPECT_FALSE(o->image);
    EXPECT_TRUE(drawtest::inkBox(render(*o, 120, 60, 1)).empty());

    auto linked = picture(100, 50, 0, 0, 100, 50);
    linked->Refresh();
    ASSERT_TRUE(linked->image);
    // Kept only to compare identity: the same address afterwards means the bitmap was not
    // replaced.
    const CBitmap* before = linked->image.get();
    linked->kindProperty()->imageSource = 1;
    linked->imagePath.assign(u"C:\\no such folder\\missing.png");
    linked->Refresh();
    EXPECT_EQ(linked->image.get(), before);

    // Clip-art names are bare file names inside their folder.
    auto clip = RefPtr<CWinPictureLabelObject>::adopt(new CWinPictureLabelObject);
    auto property = std::make_unique<PictureProperty>();
    property->imageSource = 4;
    clip->property = std::move(property);
    clip->SetSize(100, 50, 1);
    // A parent folder, an absolute path, a subfolder with a forward slash and a bare parent name:
    // none of them may give an image.
    for (const char16_t* name : {u"..\\..\\secret.bmp", u"C:\\x.png", u"a/b.png", u".."}) {
        clip->imagePath.assign(name);
        clip->Refresh();
        EXPECT_FALSE(clip->image);
    }
}

TEST(PictureObject, LinkedImageFileIsLoadedAndBinarized) {
    const std::filesystem::path folder = platform::knownFolderPath(platform::KnownFolder::Temp);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "kbx-picture-test.png";
    QImage source(60, 30, QImage::Format_RGB32);
    source.fill(Qt::white);
    // Dark red, with a luminance of about 60 out of 255, so the block must turn to ink although it
    // is not black.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 30; ++x)
            source.setPixel(x, y, qRgb(200, 0, 0));
    ASSERT_TRUE(source.save(QString::fromStdString(file.string())));
    auto o = RefPtr<CWinPictureLabelObject>::adopt(new CWinPictureLabelObject);
    auto property = std::make_unique<PictureProperty>();
    property->imageSource = 1;
    property->scaleMode = 1;
    property->dither = 0;
    o->property = std::move(property);
    // The object takes its path in Windows form, so the host's path is converted first; an empty
    // result would mean that it has no such form.
    const std::u16string windowsPath = platform::toWindowsPath(file);
    ASSERT_FALSE(windowsPath.empty());
    o->imagePath.assign(windowsPath.c_str());
    o->SetSize(60, 30, 1);
    o->Refresh();
    const QImage image = render(*o, 60, 30, 1);
    // Removed only after the render, so that both Refresh and Draw can still find the file.
    std::filesystem::remove(file);
    EXPECT_TRUE(drawtest::onlyBlackAndWhite(image));
    // A 60 x 30 source in a 60 x 30 box at scale 1 is drawn pixel for pixel, so the 30 x 15 block
    // must come out exact.
    EXPECT_EQ(drawtest::inkBox(image), (drawtest::InkBox{0, 0, 29, 14}));
}

} // namespace
