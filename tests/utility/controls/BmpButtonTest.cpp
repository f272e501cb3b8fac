// The bitmap buttons: insets at the screen's resolution, the state pictures of single and separate images,
// the centred picture-and-caption group, the rebuild from a page's table and the focus hand-over of a
// disabled control.

#include "utility/controls/CMyBmpButton.h"
#include "utility/controls/DibResources.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pictures 300 to 303, each one flat colour.
class ButtonPictures : public DibResources {
public:
    std::span<const std::uint8_t> Data(unsigned) const override { return {}; }
    QImage Bitmap(unsigned id) const override {
        if (id < 300 || id > 303)
            return {};
        QImage picture(24, 16, QImage::Format_RGB32);
        picture.fill(colour(id));
        return picture;
    }
    static QColor colour(unsigned id) { return QColor(static_cast<int>(id) - 290, 40, 80); }
};

class BmpButton : public testing::Test {
protected:
    void SetUp() override { SetDibResources(&pictures); }
    void TearDown() override { SetDibResources(nullptr); }
    ButtonPictures pictures;
};

QColor shown(const CMyBmpButton& button, int picture) {
    return button.pictures()[static_cast<std::size_t>(picture)].pixelColor(5, 5);
}

TEST_F(BmpButton, InsetsAtTheScreensResolution) {
    const int lengths[] = {2, 3, 4, 5, 32};
    const int at144[] = {3, 4, 6, 7, 48};
    for (std::size_t i = 0; i < std::size(lengths); ++i)
        EXPECT_EQ(CMyBmpButton::ScaleToScreen(lengths[i], 144), at144[i]) << "row " << i;
    EXPECT_EQ(CMyBmpButton::ScaleToScreen(5, 120), 6) << "truncated";
}

TEST_F(BmpButton, StatePicturesOfSingleAndSeparateImages) {
    CMyBmpButton single;
    single.setObjectName(QStringLiteral("1500"));
    single.Set_BmpInfo({300, 301, 302, 303, 0, 0, 0, 0, 0, 0, 24, 0});
    ASSERT_EQ(single.CreateBmpButton(), 0);
    for (int i = 0; i < CMyBmpButton::kPictures; ++i)
        EXPECT_EQ(shown(single, i), ButtonPictures::colour(300)) << "picture " << i;

    CMyBmpButton separate;
    separate.setObjectName(QStringLiteral("1501"));
    separate.Set_BmpInfo({-1, 301, 302, 303, 0, 0, 0, 0, 0, 0, 24, 0});
    ASSERT_EQ(separate.CreateBmpButton(), 0);
    const unsigned order[] = {301, 303, 301, 302, 301, 301};
    for (int i = 0; i < CMyBmpButton::kPictures; ++i)
        EXPECT_EQ(shown(separate, i), ButtonPictures::colour(order[i])) << "picture " << i;
    separate.setEnabled(false);
    EXPECT_EQ(separate.currentPicture(), CMyBmpButton::kDisabled);
    separate.setEnabled(true);
    EXPECT_EQ(separate.currentPicture(), CMyBmpButton::kNormal);
}

TEST_F(BmpButton, FailuresLeaveTheButtonWithoutPictures) {
    struct Case {
        const char* what;
        const char* id;
        BmpButtonInfo info;
    } const cases[] = {
        {"a missing picture", "1502", {-1, 301, 399, 303, 0, 0, 0, 0, 0, 0, 24, 0}},
        {"an unknown image source", "1503", {300, -1, -1, -1, 0, 0, 0, 0, 0, 0, 24, 5}},
    };
    CMyBmpButton undescribed;
    EXPECT_EQ(undescribed.CreateBmpButton(), 107) << "no descriptor yet";
    for (const Case& c : cases) {
        CMyBmpButton button;
        button.setObjectName(QString::fromLatin1(c.id));
        button.Set_BmpInfo(c.info);
        EXPECT_EQ(button.CreateBmpButton(), 107) << c.what;
        EXPECT_TRUE(button.pictures()[0].isNull()) << c.what;
    }
}

TEST_F(BmpButton, PictureAndCaptionAreCentredAsOneGroup) {
    QWidget page;
    auto* button = new CMyBmpButton(&page);
    button->setObjectName(QStringLiteral("1504"));
    button->setText(QStringLiteral("Print"));
    button->resize(160, 40);
    button->Set_BmpInfo({300, -1, -1, -1, 0, 0, 2, 0, 2, 0, 24, 0});
    ASSERT_EQ(button->CreateBmpButton(), 0);
    const QRect picture = button->pictureRect(), caption = button->captionRect();
    const int visibleLeft = picture.left() + button->leftInset();
    const int visibleWidth = button->imageWidth() - button->leftInset() - button->rightInset();
    EXPECT_EQ(caption.left(), visibleLeft + visibleWidth + 3) << "a 3-pixel gap after the visible picture";
    EXPECT_EQ(visibleLeft, 3 + (154 - caption.width() - visibleWidth - 3) / 2)
        << "the group sits in the middle of the client area";

    button->Set_BmpInfo({300, -1, -1, -1, 2, 0, 0, 1, 0, 1, 24, 0});
    ASSERT_EQ(button->CreateBmpButton(), 0);
    EXPECT_EQ(button->pictureRect().left(), (160 - 24) / 2);
    EXPECT_GT(button->captionRect().top(), button->pictureRect().top()) << "the caption goes below";
}

TEST_F(BmpButton, LayoutFromThePagesTable) {
    const BmpButtonTableRow table[] = {
        {1600, {300, -1, -1, -1, 0, 0, 0, 0, 0, 0, 24, 0}},
        {1601, {-1, 301, 302, 303, 2, 0, 0, 0, 0, 0, 24, 0}},
        {-1, {}},
    };
    QWidget page;
    auto* listed = new CMyBmpButton(&page);
    listed->setObjectName(QStringLiteral("1601"));
    auto* other = new CMyBmpButton(&page);
    other->setObjectName(QStringLiteral("1700"));
    page.show();
    EXPECT_EQ(Layout_BmpButtons(nullptr, table, &page, 1, nullptr, QString()), 105);
    EXPECT_EQ(Layout_BmpButtons(listed, nullptr, &page, 1, nullptr, QString()), 105);
    EXPECT_EQ(Layout_BmpButtons(other, table, &page, 1, nullptr, QString()), 0);
    EXPECT_TRUE(other->pictures()[0].isNull()) << "a button the table does not name stays as it was";
    EXPECT_EQ(Layout_BmpButtons(listed, table, &page, 1, &page, QStringLiteral("Tip")), 0);
    EXPECT_EQ(shown(*listed, CMyBmpButton::kHot), ButtonPictures::colour(303));
    EXPECT_EQ(listed->displayState(), 1);
    EXPECT_EQ(listed->toolTip(), QStringLiteral("Tip"));
}

TEST(EnableKeepFocus, TheFocusMovesOnBeforeTheControlIsDisabled) {
    QWidget page;
    auto* first = new QPushButton(QStringLiteral("a"), &page);
    auto* disabled = new QPushButton(QStringLiteral("b"), &page);
    auto* third = new QPushButton(QStringLiteral("c"), &page);
    disabled->setEnabled(false);
    page.show();
    QApplication::setActiveWindow(&page);
    first->setFocus();
    first->setDefault(true);
    EXPECT_EQ(EnableCtrl_KeepFocus(first, false, nullptr), 0);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_TRUE(third->hasFocus()) << "the first enabled tab stop after it";
    EXPECT_TRUE(third->isDefault());
    EXPECT_FALSE(first->isDefault());

    EXPECT_EQ(EnableCtrl_KeepFocus(third, false, nullptr), 0);
    EXPECT_FALSE(third->isEnabled()) << "no sibling to take the focus: disabled all the same";
    EXPECT_EQ(EnableCtrl_KeepFocus(first, true, nullptr), 0);
    EXPECT_TRUE(first->isEnabled());
}

} // namespace
