// The card stack of the NV image preview: cards and their alpha by item count, the shadow, the item slots
// through Set_Item and Delete_Item, the picture of the current item and the preview window around it.
// Positions worked by hand for a 200 x 150 strip with 100 x 80 cards.

#include "utility/controls/CMyFadePreview.h"
#include "utility/controls/CMyFadeThumbView2.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

int alphaAt(CMyDibSection2& strip, int x, int y) {
    return strip.Get_LinePtr(x, y)[3];
}

class ThumbView : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(root.Create(&host, 0, 0, 200, 150), 0);
        ASSERT_EQ(strip.CMyFadeItem::Create(&root, 0, 0, 200, 150, 32), 0);
        ASSERT_EQ(strip.Create(100, 80), 0);
        ASSERT_TRUE(dir.isValid());
        image = dir.filePath(QStringLiteral("logo.png"));
        QImage picture(10, 6, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.setPixelColor(0, 0, Qt::black);
        ASSERT_TRUE(picture.save(image));
    }
    QWidget host;
    CMyFadeItem root;
    CMyFadeThumbView2 strip;
    QTemporaryDir dir;
    QString image;
};

TEST_F(ThumbView, CardsByItemCount) {
    EXPECT_EQ(strip.m_frame.Width(), 100);
    EXPECT_TRUE(strip.m_alphaFade) << "Create asks for a redraw";
    // One card (L = 1) at ((200 - 6 - 100 + 6) / 2, (150 - 80 - 6 + 6) / 2 - 2) = (50, 33).
    EXPECT_EQ(alphaAt(strip, 50, 33), 160) << "an empty strip shows one faint card";
    EXPECT_EQ(alphaAt(strip, 49, 33), 0);
    EXPECT_EQ(alphaAt(strip, 150, 40), 96) << "the shadow's first band right of the card";
    EXPECT_EQ(alphaAt(strip, 152, 40), 16);
    EXPECT_EQ(alphaAt(strip, 60, 113), 96) << "and below it";

    struct Case {
        int items;
        QPoint back, middle, front;
        int backAlpha, middleAlpha;
    } const cases[] = {
        // Three cards from (44, 27), six pixels apart.
        {5, {45, 28}, {51, 34}, {60, 45}, 40, 64},
        // Two cards from (47, 30).
        {2, {48, 31}, {48, 31}, {60, 45}, 64, 64},
    };
    for (const Case& c : cases) {
        strip.Clear();
        for (int i = 0; i < c.items; ++i)
            strip.Set_Item(i, image);
        strip.Invalidate(0);
        EXPECT_EQ(alphaAt(strip, c.back.x(), c.back.y()), c.backAlpha) << c.items << " items";
        EXPECT_EQ(alphaAt(strip, c.middle.x(), c.middle.y()), c.middleAlpha) << c.items << " items";
        EXPECT_EQ(alphaAt(strip, c.front.x(), c.front.y()), 255) << c.items << " items";
    }
}

TEST_F(ThumbView, ThePictureOfTheCurrentItem) {
    strip.Set_Item(0, image);
    strip.m_current = 0;
    ASSERT_EQ(strip.Invalidate(0), 0);
    // The front card of one item lies at (50, 33); the picture 2 pixels in.
    const BYTE* dark = strip.Get_LinePtr(52, 35);
    EXPECT_LT(dark[0], 40) << "the picture's black pixel, blended in gray";
    int held = 0;
    for (int i = 0; i < CMyFadeThumbView2::kSlots; ++i)
        held += strip.slot(i).item == 0 && strip.slot(i).picture.HasBitmap();
    ASSERT_EQ(held, 1);
    for (int i = 0; i < CMyFadeThumbView2::kSlots; ++i) {
        if (strip.slot(i).item != 0)
            continue;
        CMyDibSection2 picture(strip.slot(i).picture);
        EXPECT_EQ(picture.BitCount(), 32);
        EXPECT_EQ(picture.Get_LinePtr(0, 0)[3], 224) << "black becomes slightly transparent gray";
        EXPECT_EQ(picture.Get_LinePtr(5, 3)[3], 0) << "white becomes transparent";
    }

    strip.Set_Item(1, dir.filePath(QStringLiteral("missing.png")));
    strip.m_current = 1;
    EXPECT_EQ(strip.Invalidate(0), 0) << "a file that cannot be read draws the cards alone";
}

TEST_F(ThumbView, SlotsThroughSetAndDelete) {
    EXPECT_EQ(strip.Set_Item(20, image), 107);
    EXPECT_EQ(strip.Delete_Item(-1), 107);
    EXPECT_EQ(strip.count(), 0);

    ASSERT_EQ(strip.Set_Item(5, image), 0);
    EXPECT_EQ(strip.count(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(strip.item(i).marker, -1) << "skipped slot " << i;
    strip.m_current = 2;
    EXPECT_EQ(strip.Invalidate(0), 0) << "an empty slot draws the cards without a picture";

    strip.Clear();
    for (int i = 0; i < 3; ++i)
        strip.Set_Item(i, image + QString::number(i));
    struct Case {
        int current, wantCurrent;
    } const cases[] = {{2, 1}, {0, 0}};
    for (const Case& c : cases) {
        strip.Clear();
        for (int i = 0; i < 3; ++i)
            strip.Set_Item(i, image + QString::number(i));
        strip.m_current = c.current;
        ASSERT_EQ(strip.Delete_Item(1), 0);
        EXPECT_EQ(strip.count(), 2);
        EXPECT_EQ(strip.m_current, c.wantCurrent) << "current " << c.current;
        EXPECT_EQ(strip.item(1).path, image + QStringLiteral("2")) << "the later records moved down";
        EXPECT_EQ(strip.item(2).marker, -1);
    }
    strip.Delete_Item(0);
    strip.Delete_Item(0);
    EXPECT_EQ(strip.count(), 0);
    for (int i = 0; i < CMyFadeThumbView2::kSlots; ++i)
        EXPECT_EQ(strip.slot(i).item, -1);
}

TEST_F(ThumbView, CardsFitTheStrip) {
    ASSERT_EQ(strip.Create(500, 500), 0);
    EXPECT_EQ(strip.m_frame.Width(), 176);
    EXPECT_EQ(strip.m_frame.Height(), 126);
}

TEST(FadePreview, BackgroundAndStackAreComposed) {
    QWidget owner;
    owner.resize(300, 200);
    CMyFadePreview preview;
    ASSERT_TRUE(preview.Create(&owner, QRect(0, 0, 200, 150)));
    ASSERT_EQ(preview.m_thumbView.Create(100, 80), 0);
    preview.TimerStep();
    const BYTE* top = preview.m_root.Get_LinePtr(2, 0);
    EXPECT_LT(top[2], 30) << "the dark top of the gradient";
    const BYTE* card = preview.m_root.Get_LinePtr(100, 70);
    EXPECT_GT(card[2], 120) << "the faint card over the background";
    EXPECT_FALSE(preview.m_thumbView.m_alphaFade) << "the redraw request was taken";
}

} // namespace
