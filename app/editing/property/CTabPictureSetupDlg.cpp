/*
 * Shows one gray-scale record in controls and writes it back, for a single picture or for several
 * at once. OnInitDialog copies the record into the public value fields and writeControls puts
 * these on screen; the click handlers change a field and redraw, and OnApplyRequest stores the
 * fields. The mask links these steps: on opening, a set bit in its low word means the value can be
 * shown, and on applying it means the value is written.
 */
#include "app/editing/property/CTabPictureSetupDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/editing/property/PageControls.h"
#include "app/editing/property/PropertyText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace fieldmask;

namespace {

// Radio order: none, Burkes, Floyd-Steinberg, Bayer.
constexpr std::int32_t kDitherCodes[] = {0, 2, 1, 3};

} // namespace

// The stored code is not the radio's position: code 2 sits at index 1 and code 1 at index 2. A
// code missing from the table gives -1, the index for no choice.
int CTabPictureSetupDlg::ditherIndex(std::int32_t code) {
    for (int i = 0; i < 4; ++i)
        if (kDitherCodes[i] == code)
            return i;
    return -1;
}

std::int32_t CTabPictureSetupDlg::ditherCode(int index) {
    return index >= 0 && index < 4 ? kDitherCodes[index] : -1;
}

CTabPictureSetupDlg::CTabPictureSetupDlg(PictureProperty* property, CommonFieldMask* mask, QWidget* parent)
    : CTabPage(parent), property_(property), mask_(mask) {
    kbxlog::debug(u"Image Object Property:Grayscale:Construct");
    setObjectName(propertyui::idName(kTemplateId));
    const auto named = [](auto* w, int id) {
        w->setObjectName(propertyui::idName(id));
        return w;
    };
    // Builds one group and hands its controls back through the reference parameters, so both
    // halves share a layout: the box spans the first row and the bar sits between its two labels
    // below.
    const auto half = [&](int groupId, int boxId, int barId, int leftId, int rightId, QCheckBox*& box,
                          QSlider*& bar, QLabel*& left, QLabel*& right) {
        auto* group = named(new QGroupBox(propertyui::text(groupId), this), groupId);
        box = named(new QCheckBox(propertyui::text(boxId), group), boxId);
        bar = named(new QSlider(Qt::Horizontal, group), barId);
        left = named(new QLabel(propertyui::text(leftId), group), leftId);
        right = named(new QLabel(propertyui::text(rightId), group), rightId);
        auto* grid = new QGridLayout(group);
        grid->addWidget(box, 0, 0, 1, 3);
        grid->addWidget(left, 1, 0);
        grid->addWidget(bar, 1, 1);
        grid->addWidget(right, 1, 2);
        return group;
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        half(43150, 43151, 43153, 43152, 43154, keepBrightnessBox_, brightnessBar_, brighter_, darker_));
    layout->addWidget(half(43155, 43156, 43158, 43157, 43159, keepContrastBox_, contrastBar_, less_, more_));
    auto* ditherGroup = named(new QGroupBox(propertyui::text(43160), this), 43160);
    dithers_ = new QButtonGroup(this);
    auto* row = new QHBoxLayout(ditherGroup);
    for (int i = 0; i < 4; ++i) {
        auto* radio = named(new QRadioButton(propertyui::text(43161 + i), ditherGroup), 43161 + i);
        // The button id is the radio index, which readControls gets back from checkedId; that is
        // -1 while no radio is checked.
        dithers_->addButton(radio, i);
        row->addWidget(radio);
    }
    layout->addWidget(ditherGroup);
    layout->addStretch(1);
    connect(keepBrightnessBox_, &QCheckBox::clicked, this, [this] { OnKeepBrightnessClicked(); });
    connect(keepContrastBox_, &QCheckBox::clicked, this, [this] { OnKeepContrastClicked(); });
    // setValue does not emit actionTriggered, so filling the bars in writeControls sets no mask
    // bits.
    connect(brightnessBar_, &QSlider::actionTriggered, this, [this] { OnTrackBarMoved(brightnessBar_); });
    connect(contrastBar_, &QSlider::actionTriggered, this, [this] { OnTrackBarMoved(contrastBar_); });
}

CTabPictureSetupDlg::~CTabPictureSetupDlg() {
    kbxlog::debug(u"Image Object Property:Grayscale:Destroy");
}

PictureProperty* CTabPictureSetupDlg::target(bool factory, bool userDefault) const {
    return propertyui::pageRecord(property_, factory, userDefault, &ObjectDefaults::picture, u"Picture");
}

// The two boxes are left out on purpose of their state: the click handlers keep it in
// keepBrightness and keepContrast.
void CTabPictureSetupDlg::readControls() {
    brightness = brightnessBar_->value();
    contrast = contrastBar_->value();
    dither = dithers_->checkedId();
}

void CTabPictureSetupDlg::writeControls() {
    propertyui::setBoxState(keepBrightnessBox_, keepBrightness);
    propertyui::setBoxState(keepContrastBox_, keepContrast);
    brightnessBar_->setValue(brightness);
    contrastBar_->setValue(contrast);
    propertyui::checkRadio(dithers_, dither);
    // A track bar moves only while its picture's own value is not kept.
    for (QWidget* w : std::initializer_list<QWidget*>{brightnessBar_, brighter_, darker_})
        w->setEnabled(keepBrightness == 0);
    for (QWidget* w : std::initializer_list<QWidget*>{contrastBar_, less_, more_})
        w->setEnabled(keepContrast == 0);
}

bool CTabPictureSetupDlg::OnInitDialog() {
    kbxlog::debug(u"Image Object Property:Grayscale:Initialize");
    const PictureProperty* p = target(false, false);
    // The range has to be set before writeControls: a new slider spans 0 to 99, so a stored -3
    // would be cut to 0.
    for (QSlider* bar : {brightnessBar_, contrastBar_}) {
        bar->setRange(-5, 5);
        bar->setPageStep(1);
    }
    if (!p)
        return true;
    // Without a common value a box gets 2 and the dithering -1. A track bar has no mixed look and
    // shows 0, so only the mask tells this from a real 0.
    const auto known = [this](std::uint32_t bit) { return !mask_ || (mask_->low & bit); };
    dither = known(kDither) ? ditherIndex(p->dither) : -1;
    keepBrightness = known(kKeepBrightness) ? (p->keepBrightness ? 1 : 0) : 2;
    keepContrast = known(kKeepContrast) ? (p->keepContrast ? 1 : 0) : 2;
    brightness = known(kBrightness) ? p->brightness : 0;
    contrast = known(kContrast) ? p->contrast : 0;
    writeControls();
    return true;
}

// readControls comes first so that writeControls does not put the bars and radios back to older
// values. The next state is stepped from the field, not from the box, which has already toggled
// itself when clicked arrives.
void CTabPictureSetupDlg::OnKeepBrightnessClicked() {
    kbxlog::info(u"Image Property:Grayscale:Original Brightness:Click");
    readControls();
    keepBrightness = propertyui::steppedState(keepBrightness);
    writeControls();
}

void CTabPictureSetupDlg::OnKeepContrastClicked() {
    kbxlog::info(u"Image Property:Grayscale:Original Contrast:Click");
    readControls();
    keepContrast = propertyui::steppedState(keepContrast);
    writeControls();
}

// A move marks the value as chosen, so OnApplyRequest writes it even where the selected pictures
// differed before.
void CTabPictureSetupDlg::OnTrackBarMoved(QSlider* bar) {
    if (!mask_)
        return;
    mask_->low |= bar == brightnessBar_ ? kBrightness : kContrast;
}

int CTabPictureSetupDlg::OnDefaultRequest() {
    kbxlog::debug(u"Image Object Property:Grayscale:Default Setting");
    // A page that edits a given record falls back to the user default; a page that edits the user
    // default falls back to the factory one.
    const PictureProperty* d = target(property_ == nullptr, property_ != nullptr);
    if (!d)
        return 0;
    keepBrightness = d->keepBrightness ? 1 : 0;
    keepContrast = d->keepContrast ? 1 : 0;
    dither = ditherIndex(d->dither);
    // Both shifts return to 0, whatever the default record holds.
    brightness = contrast = 0;
    writeControls();
    return 0;
}

int CTabPictureSetupDlg::OnApplyRequest() {
    kbxlog::debug(u"Image Object Property:Grayscale:Property Setting:Apply");
    readControls();
    PictureProperty* p = target(false, false);
    if (!p)
        return 0;
    if (mask_) {
        // A box still mixed, or no radio checked, adds no bit; a field whose bit is clear is not
        // written below.
        if (keepBrightness != 2)
            mask_->low |= kKeepBrightness;
        if (keepContrast != 2)
            mask_->low |= kKeepContrast;
        if (dither != -1)
            mask_->low |= kDither;
    }
    const auto chosen = [this](std::uint32_t bit) { return !mask_ || (mask_->low & bit); };
    if (chosen(kKeepBrightness))
        p->keepBrightness = keepBrightness == 1 ? 1 : 0;
    if (chosen(kBrightness))
        p->brightness = std::int16_t(brightness);
    if (chosen(kKeepContrast))
        p->keepContrast = keepContrast == 1 ? 1 : 0;
    if (chosen(kContrast))
        p->contrast = std::int16_t(contrast);
    // A single record whose code is not in the table has index -1 here; the test keeps that code
    // instead of storing -1.
    if (chosen(kDither) && dither >= 0)
        p->dither = ditherCode(dither);
    return 0;
}
