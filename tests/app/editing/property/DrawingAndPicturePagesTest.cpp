// The drawing page (line samples, widths, the keep-aspect box over mixed shapes) and the picture
// adjustment page (dithering codes, the kept brightness and contrast over mixed pictures).

#include "PropertyUiTestSupport.h"

#include "app/editing/property/CIllustLineType.h"
#include "app/editing/property/CTabIllustDlg.h"
#include "app/editing/property/CTabPictureSetupDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>

using namespace proptest;
using namespace fieldmask;

namespace {

template <typename T> T* control(QWidget& page, int id) {
    T* found = page.findChild<T*>(QString::number(id));
    EXPECT_NE(found, nullptr) << "control " << id;
    return found;
}

void choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

struct SampleCase {
    int item;
    QRect rect;
    Qt::PenStyle style;
    std::vector<QLine> lines;
};

// Rectangle 0,0 100 x 20: lines from x 5 to 95 at y 10; the double line at 9 and 12.
const SampleCase kSamples[] = {
    {0, {0, 0, 100, 20}, Qt::SolidLine, {{5, 10, 95, 10}}},
    {1, {0, 0, 100, 20}, Qt::DotLine, {{5, 10, 95, 10}}},
    {2, {0, 0, 100, 20}, Qt::SolidLine, {{5, 9, 95, 9}, {5, 12, 95, 12}}},
    {3, {0, 0, 100, 20}, Qt::DashLine, {{5, 10, 95, 10}}},
    {3, {10, 40, 50, 15}, Qt::DashLine, {{15, 47, 55, 47}}},
};

TEST_F(PropertyUiTest, LineTypeSamplesAreToldApart) {
    for (std::size_t i = 0; i < std::size(kSamples); ++i) {
        const CIllustLineType::Sample s = CIllustLineType::sampleOf(kSamples[i].item, kSamples[i].rect);
        EXPECT_EQ(s.style, kSamples[i].style) << "row " << i;
        EXPECT_EQ(s.lines, kSamples[i].lines) << "row " << i;
    }
    // A selected item is drawn on the highlight, with its black line.
    QImage canvas(100, 20, QImage::Format_RGB32);
    {
        QPainter painter(&canvas);
        CIllustLineType::DrawItem(painter, 0, canvas.rect(), true, true);
    }
    EXPECT_EQ(canvas.pixel(2, 2), CIllustLineType::kHighlight);
    EXPECT_EQ(canvas.pixel(50, 10), qRgb(0, 0, 0));
}

TEST_F(PropertyUiTest, DrawingWidthsReadAsPointsAndOutOfRangeCodesSelectNothing) {
    IllustProperty p;
    p.lineWidth = 11;
    CTabIllustDlg page(&p, nullptr);
    page.initializeOnce();
    auto* widths = control<QComboBox>(page, 43253);
    QStringList texts;
    for (int i = 0; i < widths->count(); ++i)
        texts << widths->itemText(i);
    EXPECT_EQ(texts.join(u' '), QStringLiteral("0.25 0.5 0.75 1 1.5 2 2.5 3 3.5 4"));
    EXPECT_EQ(widths->currentIndex(), -1);
    choose(control<QComboBox>(page, 43251), 3);
    page.SendMessage(CTabPage::kApplyRequest);
    EXPECT_EQ(p.lineWidth, 11); // left as it was
    EXPECT_EQ(p.lineType, 4);   // dashed
}

struct AspectCase {
    std::uint32_t maskLow;
    int shown;   // the box's state
    bool hidden; // lines only
    int afterClick;
};

const AspectCase kAspects[] = {
    {kAspectOff | kAspectOn, 2, false, 0},
    {kAspectOff, 0, false, 1},
    {kAspectOn, 1, false, 0},
    {kAllLines, 0, true, 1},
};

TEST_F(PropertyUiTest, TheKeepAspectBoxFollowsTheShapesSelected) {
    for (std::size_t i = 0; i < std::size(kAspects); ++i) {
        IllustProperty p;
        CommonFieldMask mask{kLineType | kLineWidth | kAspects[i].maskLow, 0};
        CTabIllustDlg page(&p, &mask);
        page.initializeOnce();
        auto* box = control<QCheckBox>(page, 43254);
        EXPECT_EQ(int(box->checkState()), kAspects[i].shown == 2 ? 1 : kAspects[i].shown * 2) << "row " << i;
        EXPECT_EQ(box->isHidden(), kAspects[i].hidden) << "row " << i;
        box->click();
        EXPECT_EQ(page.sameAspect, kAspects[i].afterClick) << "row " << i;
        page.SendMessage(CTabPage::kApplyRequest);
        // A choice made for all (even on the hidden box) is marked for the controller.
        EXPECT_TRUE(mask.low & kKeepAspect) << "row " << i;
        EXPECT_EQ(p.keepAspect, kAspects[i].afterClick) << "row " << i;
    }
}

TEST_F(PropertyUiTest, TheDefaultDrawingPageLoadsTheFactoryRecord) {
    settings->userDefaults.illust->lineType = 3;
    CTabIllustDlg page(nullptr, nullptr);
    page.initializeOnce();
    EXPECT_EQ(control<QComboBox>(page, 43251)->currentIndex(), 2);
    page.SendMessage(CTabPage::kDefaultRequest);
    EXPECT_EQ(control<QComboBox>(page, 43251)->currentIndex(), 0);
    EXPECT_EQ(control<QComboBox>(page, 43253)->currentIndex(), 0);
    page.SendMessage(CTabPage::kApplyRequest);
    EXPECT_EQ(settings->userDefaults.illust->lineType, 1);
}

TEST_F(PropertyUiTest, DitheringRadiosMapToTheirStoredCodes) {
    const std::int32_t codes[] = {0, 2, 1, 3}; // none, Burkes, Floyd-Steinberg, Bayer
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CTabPictureSetupDlg::ditherIndex(codes[i]), i) << "row " << i;
        PictureProperty p;
        CTabPictureSetupDlg page(&p, nullptr);
        page.initializeOnce();
        control<QRadioButton>(page, 43161 + i)->click();
        page.SendMessage(CTabPage::kApplyRequest);
        EXPECT_EQ(p.dither, codes[i]) << "row " << i;
    }
    EXPECT_EQ(CTabPictureSetupDlg::ditherIndex(4), -1);
}

TEST_F(PropertyUiTest, AFreshPictureKeepsItsBrightnessAndContrast) {
    PictureProperty p;
    p.brightness = 3; // kept, so the bar stays where the record has it, disabled
    CTabPictureSetupDlg page(&p, nullptr);
    page.initializeOnce();
    EXPECT_FALSE(control<QSlider>(page, 43153)->isEnabled());
    EXPECT_FALSE(control<QSlider>(page, 43158)->isEnabled());
    EXPECT_TRUE(control<QRadioButton>(page, 43162)->isChecked()); // Burkes
    page.SendMessage(CTabPage::kDefaultRequest);
    EXPECT_EQ(control<QSlider>(page, 43153)->value(), 0);
}

TEST_F(PropertyUiTest, MixedBrightnessIsLeftAloneUntilTheUserChooses) {
    PictureProperty p;
    p.keepBrightness = 0;
    p.brightness = -4;
    const std::uint32_t allButBrightness = kKeepContrast | kContrast | kDither;
    {
        CommonFieldMask mask{allButBrightness, 0};
        CTabPictureSetupDlg page(&p, &mask);
        page.initializeOnce();
        auto* box = control<QCheckBox>(page, 43151);
        EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(control<QSlider>(page, 43153)->value(), 0);
        EXPECT_FALSE(control<QSlider>(page, 43153)->isEnabled());
        page.SendMessage(CTabPage::kApplyRequest);
        EXPECT_FALSE(mask.low & (kKeepBrightness | kBrightness));
        EXPECT_EQ(p.brightness, -4);
    }
    CommonFieldMask mask{allButBrightness, 0};
    CTabPictureSetupDlg page(&p, &mask);
    page.initializeOnce();
    control<QCheckBox>(page, 43151)->click();
    EXPECT_EQ(control<QCheckBox>(page, 43151)->checkState(), Qt::Unchecked);
    auto* bar = control<QSlider>(page, 43153);
    EXPECT_TRUE(bar->isEnabled());
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    page.SendMessage(CTabPage::kApplyRequest);
    EXPECT_EQ(mask.low & (kKeepBrightness | kBrightness), kKeepBrightness | kBrightness);
    EXPECT_EQ(p.keepBrightness, 0);
    EXPECT_EQ(p.brightness, 1);
}

} // namespace
