// The memory indicator, the page tab control and the progress picture: the used width, the lit cells by
// time and style, the highlighted header band and the Enter key in tabbed pages.

#include "utility/controls/CMemoryIndicator.h"
#include "utility/controls/CMyCtrlCommPic.h"
#include "utility/controls/CMyTabCtrl.h"
#include "utility/controls/ControlSupport.h"
#include "utility/controls/DibResources.h"

#include "platform/clock/Clock.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Picture 206: column 5 the used colour, column 9 the free colour.
class IndicatorColours : public DibResources {
public:
    std::span<const std::uint8_t> Data(unsigned) const override { return {}; }
    QImage Bitmap(unsigned id) const override {
        if (id != 206)
            return {};
        QImage picture(12, 4, QImage::Format_RGB32);
        picture.fill(Qt::black);
        for (int y = 0; y < 4; ++y) {
            picture.setPixelColor(5, y, Qt::red);
            picture.setPixelColor(9, y, Qt::green);
        }
        return picture;
    }
};

TEST(MemoryIndicator, UsedColumns) {
    struct Case {
        int used, total, inside, want;
    } const cases[] = {
        {0, 3, 100, 0},
        {3, 3, 100, 100},
        {1, 3, 100, 33},
        {5, 0, 100, 0},
        {16 << 20, 32 << 20, 300, 150}, // byte counts of a large memory
        {7, 3, 100, 100},               // more used than there is stays inside the bar
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(CMemoryIndicator::UsedWidth(cases[i].used, cases[i].total, cases[i].inside), cases[i].want)
            << "row " << i;
}

TEST(MemoryIndicator, PaintsFrameUsedAndFree) {
    IndicatorColours colours;
    SetDibResources(&colours);
    CMemoryIndicator bar;
    bar.resize(102, 10);
    bar.used = 1;
    bar.total = 3;
    const QImage shot = bar.grab().toImage();
    SetDibResources(nullptr);
    int red = 0, green = 0;
    for (int x = 1; x <= 100; ++x) {
        const QColor c = shot.pixelColor(x, 5);
        red += c == QColor(Qt::red);
        green += c == QColor(Qt::green);
    }
    EXPECT_EQ(red, 33);
    EXPECT_EQ(green, 67);
    EXPECT_EQ(shot.pixelColor(0, 5).rgb(), GetSysColor(COLOR_BTNSHADOW, &bar).rgb());
    EXPECT_EQ(shot.pixelColor(0, 0).rgb(), GetSysColor(COLOR_BTNFACE, &bar).rgb());
}

class Animation : public CommPicSource {
public:
    std::uint32_t CommPicStartTick() const override { return start; }
    int CommPicStyle() const override { return style; }
    std::uint32_t start = 1000;
    int style = 0;
};

TEST(CommPic, CellsAndTheLightByTime) {
    EXPECT_EQ(CMyCtrlCommPic::CellRect(0, QSize(120, 20), 0), QRect(0, 7, 6, 6));
    EXPECT_EQ(CMyCtrlCommPic::CellRect(1, QSize(120, 20), 0).x(), 16) << "gap (120 - 48) / 7 = 10";
    EXPECT_EQ(CMyCtrlCommPic::CellRect(7, QSize(120, 20), 0).x(), 112);
    EXPECT_EQ(CMyCtrlCommPic::CellRect(0, QSize(120, 20), 1).size(), QSize(7, 8));

    platform::ManualClock clock;
    platform::setClock(&clock);
    Animation animation;
    animation.start = 1000;
    clock.tick = 1250;
    struct Case {
        int style;
        std::vector<int> lit;
    } const cases[] = {{0, {2, 6}}, {0x10, {1, 5}}, {0x01, {2, 6}}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        animation.style = cases[i].style;
        CMyCtrlCommPic picture(nullptr, &animation);
        picture.resize(120, 20);
        const QImage shot = picture.grab().toImage();
        std::vector<int> lit;
        for (int cell = 0; cell < 8; ++cell) {
            const QRect r = CMyCtrlCommPic::CellRect(cell, picture.size(), cases[i].style);
            if (shot.pixelColor(r.x() + 2, r.center().y()).rgb() ==
                GetSysColor(COLOR_HIGHLIGHT, &picture).rgb())
                lit.push_back(cell);
        }
        EXPECT_EQ(lit, cases[i].lit) << "row " << i;
    }
    platform::setClock(nullptr);

    CMyCtrlCommPic alone;
    alone.resize(40, 10);
    EXPECT_EQ(alone.grab().toImage().pixelColor(3, 5).rgb(), GetSysColor(COLOR_BTNHIGHLIGHT, &alone).rgb())
        << "without a dialog only the background";
}

TEST(TabCtrl, HeaderBandAndEnter) {
    QWidget page;
    page.resize(400, 300);
    auto* tabs = new CMyTabCtrl(&page);
    tabs->setGeometry(0, 0, 400, 300);
    auto* sheet = new QWidget;
    auto* edit = new QLineEdit(sheet);
    auto* combo = new QComboBox(sheet);
    combo->move(0, 40);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    tabs->addTab(sheet, QStringLiteral("One"));
    tabs->addTab(new QWidget, QStringLiteral("Two"));
    page.show();
    QApplication::setActiveWindow(&page);

    const QRect band = tabs->headerBand();
    ASSERT_FALSE(band.isEmpty());
    const QImage shot = tabs->grab().toImage();
    EXPECT_EQ(shot.pixelColor(band.right() - 2, band.center().y()).rgb(),
              GetSysColor(COLOR_BTNHIGHLIGHT, tabs).rgb())
        << "the band beside the tabs";

    int returns = 0;
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [&returns] { ++returns; });
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(returns, 0) << "Enter does nothing in an edit of a tabbed page";
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->text(), QStringLiteral("a")) << "other keys pass";

    combo->showPopup();
    combo->view()->setCurrentIndex(combo->model()->index(1, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_EQ(combo->currentIndex(), 1) << "Enter closes an open list as usual";
}

} // namespace
