// Builds the general settings controls and moves values between them and workOemDm, the device
// mode held in the shared page state. Reflect_SettingItem copies the device mode into the
// controls, Update_DispItem works out the texts, scale and enabled states that depend on them, and
// Save_UISetting writes the controls back. Control signals arrive in onCmbSelChange, onBtnClicked
// or OnHScroll, which hand an accepted change to the base class's applyChange. m_bSettingSlider is
// raised while code moves a slider, so that the move does not come back as user input.
#define KBX_LOG_SOURCE ".\\CDlgGeneral.cpp"
#include "CDlgGeneral.h"

#include "ButtonPicture.h"
#include "OemUiResources.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "utility/controls/CMyComboBox.h"
#include "utility/controls/CMyEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace {
constexpr int kInitOn = 1105, kInitOff = 1108;
constexpr int kSpeedLabel = 1359, kSpeedLine = 1150, kSpeedList = 1075;
constexpr int kSpecific = 1298, kDensityBar = 1020, kDensityDown = 1137, kDensityUp = 1138;
constexpr int kLight = 1299, kDark = 1300, kDensityEdit = 1224, kDensityUnit = 1301;
constexpr int kMarginList = 1074, kDirectionList = 1077, kReductionList = 1129;
constexpr int kScaleBar = 1167, kScaleDown = 1139, kScaleUp = 1140;
constexpr int kScaleMin = 1233, kScaleMax = 1234, kScaleEdit = 1225, kScaleUnit = 1235;
// Both density limits are multiples of 5, so rounding a position inside the range to that step can
// never leave it.
constexpr int kDensityLow = 70, kDensityHigh = 130, kScaleLow = 15, kScaleHigh = 100;
constexpr UINT kOkCancel = 0x1, kIconWarning = 0x30;

// The fit widths the driver knows, in millimetres (the numerator is the width x 1000).
constexpr int kFitWidths[] = {36, 48, 52, 54, 70, 72, 75, 92, 97, 104};

// The track bars' step buttons: the button's face, and the arrow drawn as the page's picture pair (left
// arrows image 130 over mask 131, right arrows image 133 over mask 132).
class ArrowButton final : public QToolButton {
public:
    ArrowButton(QWidget* parent, bool right)
        : QToolButton(parent), image_(right ? 133 : 130), mask_(right ? 132 : 131) {}

protected:
    // The style draws only the button's face: arrow, text and icon are cleared from the option,
    // while the pressed, hover and disabled states from initStyleOption remain. The picture has to
    // be drawn second or the face would cover it.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.arrowType = Qt::NoArrow;
        option.text.clear();
        option.icon = QIcon();
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        DrawBitmapToButtonNew(nullptr, nullptr, this, &painter, image_, mask_);
    }

private:
    int image_, mask_;
};

QToolButton* arrow(QWidget* parent, int id, Qt::ArrowType type, int x, int y) {
    auto* button = PlaceControl(new ArrowButton(parent, type == Qt::RightArrow), id, x, y, 20, 20);
    // The press makes the first step; holding it repeats after 800 ms every 100 ms.
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(800);
    button->setAutoRepeatInterval(100);
    return button;
}
} // namespace

// The order matters: controls first, then ranges, then signal connections, then onInitDialog.
// Setting a range can move a slider off its initial 0 and emit valueChanged, which is harmless
// only while nothing is connected. The result of onInitDialog is kept in m_initResult because a
// constructor cannot return it.
CDlgGeneral::CDlgGeneral(QWidget* parent, DocSubPageHost* host, DocPageState* state)
    : DocSubPage(parent, host, state) {
    KBX_UILOG_IN();
    setObjectName(QString::number(kTemplate));
    resize(320, 330);
    MakeLabel(this, 0, OemUiCaption(QStringLiteral("&Initialize")), 12, 8, 100, 20);
    m_initGroup = new QButtonGroup(this);
    m_initGroup->addButton(MakeRadio(this, kInitOn, OemUiCaption(QStringLiteral("Enabled")), 124, 8, 70, 20),
                           kInitOn);
    m_initGroup->addButton(
        MakeRadio(this, kInitOff, OemUiCaption(QStringLiteral("Disabled")), 196, 8, 76, 20), kInitOff);
    MakeLabel(this, kSpeedLabel, OemUiCaption(QStringLiteral("&Speed")), 12, 38, 100, 20);
    MakeLine(this, kSpeedLine, 112, 48, 8);
    m_cmbSpeed = PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), kSpeedList, 124, 36, 190, 24);
    MakeLabel(this, 0, OemUiCaption(QStringLiteral("&Density")), 12, 70, 100, 20);
    m_chkSpecific = PlaceControl(new QCheckBox(OemUiText(kTemplate * 10000u + kSpecific), this), kSpecific,
                                 124, 68, 150, 20);
    arrow(this, kDensityDown, Qt::LeftArrow, 12, 94);
    m_sldDensity = PlaceControl(new QSlider(Qt::Horizontal, this), kDensityBar, 34, 94, 180, 24);
    arrow(this, kDensityUp, Qt::RightArrow, 216, 94);
    m_edtDensity = PlaceControl(new CMyEdit(this, ControlBuild::UiPlugin), kDensityEdit, 240, 94, 30, 20);
    MakeLabel(this, kLight, OemUiText(kTemplate * 10000u + kLight), 34, 118, 60, 16);
    MakeLabel(this, kDark, OemUiText(kTemplate * 10000u + kDark), 180, 118, 40, 16);
    MakeLabel(this, kDensityUnit, OemUiCaption(QStringLiteral("%")), 272, 96, 16, 16);
    MakeLabel(this, 0, OemUiCaption(QStringLiteral("&Margin")), 12, 144, 100, 20);
    m_cmbMargin = PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), kMarginList, 124, 142, 190, 24);
    MakeLabel(this, 0, OemUiCaption(QStringLiteral("Di&rection")), 12, 174, 100, 20);
    m_cmbDirection =
        PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), kDirectionList, 124, 172, 190, 24);
    MakeLabel(this, 0, OemUiCaption(QStringLiteral("R&eduction")), 12, 204, 100, 20);
    m_cmbReduction =
        PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), kReductionList, 124, 202, 190, 24);
    arrow(this, kScaleDown, Qt::LeftArrow, 12, 236);
    m_sldScale = PlaceControl(new QSlider(Qt::Horizontal, this), kScaleBar, 34, 236, 180, 24);
    arrow(this, kScaleUp, Qt::RightArrow, 216, 236);
    m_edtScale = PlaceControl(new CMyEdit(this, ControlBuild::UiPlugin), kScaleEdit, 240, 236, 30, 20);
    MakeLabel(this, kScaleMin, QString(), 34, 260, 40, 16);
    MakeLabel(this, kScaleMax, OemUiCaption(QStringLiteral("100%")), 180, 260, 40, 16);
    MakeLabel(this, kScaleUnit, OemUiCaption(QStringLiteral("%")), 272, 238, 16, 16);
    m_sldDensity->setRange(kDensityLow, kDensityHigh);
    m_sldDensity->setTickInterval(10);
    m_sldDensity->setTickPosition(QSlider::TicksBelow);
    m_sldDensity->setPageStep(5);
    m_sldDensity->setSingleStep(5);
    m_sldScale->setRange(kScaleLow, kScaleHigh);
    m_sldScale->setTickInterval(15);
    m_sldScale->setTickPosition(QSlider::TicksBelow);
    m_sldScale->setPageStep(15);
    m_edtDensity->setReadOnly(true);
    m_edtScale->setReadOnly(true);
    m_edtDensity->m_bEnterNotify = 0;
    m_edtScale->m_bEnterNotify = 0;

    for (CMyComboBox* combo : {m_cmbSpeed, m_cmbMargin, m_cmbDirection, m_cmbReduction})
        QObject::connect(combo, &CMyComboBox::CBN_SELCHANGE, this, [this](int id) { onCmbSelChange(id); });
    QObject::connect(m_initGroup, &QButtonGroup::idClicked, this, [this](int id) { onBtnClicked(id); });
    QObject::connect(m_chkSpecific, &QCheckBox::clicked, this, [this] { onBtnClicked(kSpecific); });
    for (int id : {kDensityDown, kDensityUp, kScaleDown, kScaleUp})
        QObject::connect(FindControl<QToolButton>(this, id), &QToolButton::clicked, this,
                         [this, id] { onBtnClicked(id); });
    // A drag is handled once, on release, as a thumb position followed by an end of scroll. Keys,
    // the wheel and clicks on the groove change the value without the handle being held, so they
    // come through valueChanged; the isSliderDown test keeps the intermediate values of a drag out
    // of that path.
    for (QSlider* bar : {m_sldDensity, m_sldScale}) {
        QObject::connect(bar, &QSlider::sliderReleased, this, [this, bar] {
            OnHScroll(SB_THUMBPOSITION, bar);
            OnHScroll(SB_ENDSCROLL, bar);
        });
        QObject::connect(bar, &QSlider::valueChanged, this, [this, bar] {
            if (!m_bSettingSlider && !bar->isSliderDown())
                OnHScroll(SB_LINELEFT, bar);
        });
    }
    m_initResult = onInitDialog();
}

CDlgGeneral::~CDlgGeneral() {
    KBX_UILOG_IN();
}

int CDlgGeneral::onInitDialog() {
    KBX_UILOG_IN();
    // Leaves before m_pModel is used and before any list is filled, so a failed page keeps empty
    // lists.
    if (const int result = initCommon())
        return result;
    int at = 0;
    for (const ModelValueEntry& speed : m_pModel->option->speeds)
        m_cmbSpeed->InsertString(at++, ModelLabel(speed.labelJp, speed.labelEn),
                                 static_cast<int>(speed.value));
    m_cmbSpeed->Update_Content();
    // With a single speed, or none, there is nothing to choose, so the label, line and list are
    // hidden and disabled together.
    const bool speeds = m_pModel->option->speeds.size() > 1;
    ShowControls(this, {kSpeedLabel, kSpeedLine, kSpeedList}, speeds, speeds);
    at = 0;
    // The outer loop keeps the model's order of margins. A model value without a row in
    // kMarginChoices has no text and is left out of the list.
    for (const ModelValueEntry& margin : m_pModel->paper->paperValues)
        for (const platform::DeviceOptionChoice& row : platform::kMarginChoices)
            if (row.value == margin.value)
                m_cmbMargin->InsertString(at++, OemUiText(row.textId), row.value);
    m_cmbMargin->Update_Content();
    FillList(m_cmbDirection, platform::kDirectionChoices);
    at = 0;
    for (const ModelValueEntry& fit : m_pModel->paper->fitList)
        m_cmbReduction->InsertString(at++, ModelLabel(fit.labelJp, fit.labelEn), static_cast<int>(fit.value));
    m_cmbReduction->Update_Content();
    FindControl<QLabel>(this, kScaleMin)->setText(QString::asprintf("%02d%%", kScaleLow));
    Reflect_SettingItem();
    refreshDisplay();
    return kUiOk;
}

// Copies the device mode into the controls and writes nothing back. A sendReset other than 1 shows
// as disabled.
int CDlgGeneral::Reflect_SettingItem() {
    KBX_UILOG_IN();
    const OEMDevmode& dm = m_pState->workOemDm;
    m_nCheckedRadio = dm.sendReset == 1 ? kInitOn : kInitOff;
    m_initGroup->button(m_nCheckedRadio)->setChecked(true);
    m_cmbSpeed->Select_ItemData(dm.printSpeed);
    m_bSettingSlider = true;
    m_chkSpecific->setChecked(dm.printDensity == 255);
    // 255 is the stored form of the checked box and not a slider position, so the slider keeps its
    // place; setValue(255) would be cut to 130.
    if (dm.printDensity != 255)
        m_sldDensity->setValue(dm.printDensity);
    m_cmbMargin->Select_ItemData(dm.paperValue1);
    m_cmbDirection->Select_ItemData(dm.paperValue2);
    // A list entry's value packs fitOption in the high byte and fitToWidth in the low byte: 1 and
    // 72 give 1 * 256 + 72 = 328.
    m_cmbReduction->Select_ItemData(static_cast<std::int16_t>(dm.fitOption * 256 + dm.fitToWidth));
    m_sldScale->setValue(dm.scale);
    m_bSettingSlider = false;
    return kUiOk;
}

// Brings the dependent parts of the page up to date from the controls, and also stores the
// resulting scale in the device mode. When the form size or the reduction is unusable it returns
// early, leaving the stored scale and the enabled states as they were.
int CDlgGeneral::Update_DispItem() {
    KBX_UILOG_IN();
    OEMDevmode& dm = m_pState->workOemDm;
    m_bSettingSlider = true;
    // While the box is checked the slider and its number show a neutral 100, whatever was there
    // before.
    if (m_chkSpecific->isChecked())
        m_sldDensity->setValue(100);
    m_bSettingSlider = false;
    m_edtDensity->SetWindowTextW(QString::asprintf("%d", m_sldDensity->value()));
    int width = 0, height = 0;
    if (const int result = Get_FormSize(m_pState, &width, &height)) {
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to get paper information.[err:%d]", printer().c_str(), result);
        return result;
    }
    // Only the low byte decides the scale: 0 means no reduction and gives 100, 255 takes the
    // slider's position, and other values are a fit width in millimetres.
    const int reduction = m_cmbReduction->Get_SelectItemData() & 0xFF;
    int scale = 100;
    if (reduction == 255) {
        scale = m_sldScale->value();
    } else if (reduction != 0) {
        // The width test also guards the division below against zero.
        if (std::find(std::begin(kFitWidths), std::end(kFitWidths), reduction) == std::end(kFitWidths) ||
            width <= 0) {
            KBX_UILOG(LOG_ERROR, u"[%s] Failed in internal processing.[index:%d]", printer().c_str(),
                      reduction);
            OutputAssertLog(0, KBX_LOG_SOURCE, __func__, __LINE__, 0);
            return kUiInvalid;
        }
        // The factor 1000 yields a percentage when the form width is in tenths of a millimetre:
        // fitting 72 on a width of 800 gives 72000 / 800 = 90. The division drops any fraction.
        scale = reduction * 1000 / width;
    }
    // A fit width larger than the form gives more than 100, such as 104000 / 800 = 130, and is cut
    // to 100; very small results are raised to 15.
    const int clamped = std::clamp(scale, kScaleLow, kScaleHigh);
    if (clamped != scale)
        KBX_UILOG(LOG_WARNING, u"[%s] Run with rounded values.[scale:%d -> %d]", printer().c_str(), scale,
                  clamped);
    m_edtScale->SetWindowTextW(QString::number(clamped));
    m_bSettingSlider = true;
    m_sldScale->setValue(clamped);
    m_bSettingSlider = false;
    // The slider and the stored scale agree from here on, so a Save_UISetting that follows finds
    // no difference in scale.
    dm.scale = static_cast<WORD>(clamped);
    const bool density = m_canChange && !m_chkSpecific->isChecked();
    for (int id : {kDensityDown, kDensityUp, kLight, kDark, kDensityBar, kDensityUnit, kDensityEdit})
        FindControl<QWidget>(this, id)->setEnabled(density);
    // The scale can be set by hand only with reduction 255; for the others it is calculated above.
    const bool scaleOn = m_canChange && reduction == 255;
    for (int id : {kScaleMin, kScaleDown, kScaleBar, kScaleUp, kScaleMax})
        FindControl<QWidget>(this, id)->setEnabled(scaleOn);
    return kUiOk;
}

// Reads the controls, calls presetCustom if a value differs from the device mode, and then stores
// them. The comparison has to come before the assignments, since afterwards the old values are
// gone.
int CDlgGeneral::Save_UISetting() {
    KBX_UILOG_IN();
    OEMDevmode& dm = m_pState->workOemDm;
    const BYTE init = m_initGroup->button(kInitOn)->isChecked() ? 1 : 0;
    const BYTE speed = static_cast<BYTE>(m_cmbSpeed->Get_SelectItemData());
    const int densityBar = m_sldDensity->value();
    const BYTE margin = static_cast<BYTE>(m_cmbMargin->Get_SelectItemData());
    const BYTE direction = static_cast<BYTE>(m_cmbDirection->Get_SelectItemData());
    // The mask drops a sign extension, so the value can be compared with the non-negative sum of
    // the two stored bytes.
    const int reduction = m_cmbReduction->Get_SelectItemData() & 0xFFFF;
    const int scale = m_sldScale->value();
    // The track bar position is compared even while "Specific Value" stores 255.
    if (init != dm.sendReset || speed != dm.printSpeed || densityBar != dm.printDensity ||
        margin != dm.paperValue1 || direction != dm.paperValue2 ||
        reduction != (dm.fitOption * 256 + dm.fitToWidth) || scale != dm.scale)
        presetCustom();
    dm.sendReset = init;
    dm.printSpeed = speed;
    dm.printDensity = m_chkSpecific->isChecked() ? 255 : static_cast<BYTE>(densityBar);
    dm.paperValue1 = margin;
    dm.paperValue2 = direction;
    // paperValue3 is kept equal to paperValue2, here and in PresetChange.
    dm.paperValue3 = direction;
    // Undoes the packing of the list value: 328 becomes fitToWidth 72 and fitOption 1.
    dm.fitToWidth = static_cast<BYTE>(reduction & 0xFF);
    dm.fitOption = static_cast<BYTE>(reduction >> 8);
    dm.scale = static_cast<WORD>(scale & 0xFF);
    updatePreview();
    updateTreeView();
    return kUiOk;
}

// Puts the defaults in place for a paper change, then lays the paper's own reduction over them. A
// paperId of -1 skips the defaults and keeps the current settings. The controls are refreshed at
// the end through reflectAll.
int CDlgGeneral::PresetChange() {
    KBX_UILOG_IN();
    OEMDevmode& dm = m_pState->workOemDm;
    if (dm.paperId != -1) {
        dm.sendReset = 1;
        dm.printSpeed = 255;
        dm.printDensity = 255;
        dm.paperValue1 = 2;
        dm.paperValue2 = 0;
        dm.paperValue3 = 0;
        dm.fitToWidth = 0;
        dm.fitOption = 0;
        dm.scale = 100;
    }
    BYTE high = 0;
    const std::int16_t reduction = GetPaperReduction(dm.paperId, &high);
    dm.fitOption = high;
    // A negative result leaves fitToWidth and scale alone, though fitOption has already been
    // replaced. Zero only sets the scale to 100, and a positive value supplies the fit width
    // through its low byte.
    if (reduction >= 0) {
        if (reduction != 0)
            dm.fitToWidth = static_cast<BYTE>(reduction);
        else
            dm.scale = 100;
    }
    reflectAll();
    return kUiOk;
}

// Asks for confirmation when a change would be the first setting to block device fonts. Returning
// 1 without a message means there was nothing to ask.
int CDlgGeneral::Disp_ConfirmMsg(int id) {
    KBX_UILOG_IN();
    const CommonUiUserData* data = userData();
    const OEMDevmode& dm = m_pState->workOemDm;
    bool needed = false;
    // Each list checks the other blocking settings, the same ones NoteText reports. If fitToWidth
    // is already 72, for example, changing the direction costs the user nothing more and no
    // question appears.
    if (data && data->deviceFontUsable) {
        if (id == kDirectionList)
            needed = data->isLandscape == 0 && dm.watermarkMode == 0 && dm.fitToWidth == 0;
        else if (id == kReductionList)
            needed = data->isLandscape == 0 && dm.watermarkMode == 0 && dm.paperValue2 == 0;
    }
    // A message box runs its own event loop, so this can be entered again while it is open; the
    // flag prevents a second box.
    if (!needed || m_bConfirmOpen)
        return 1;
    m_bConfirmOpen = true;
    const int answer = MyMessageBox(this, 1020, kOkCancel | kIconWarning);
    KBX_UILOG(LOG_INFO, u"[%s] Display message box.[res:%u]", printer().c_str(), 1020u);
    if (answer != 1)
        KBX_UILOG(LOG_WARNING, u"[%s] Canceled by user.", printer().c_str());
    m_bConfirmOpen = false;
    return answer;
}

int CDlgGeneral::onCmbSelChange(int id) {
    KBX_UILOG_IN();
    CMyComboBox* combo = findList(id, {m_cmbSpeed, m_cmbMargin, m_cmbDirection, m_cmbReduction});
    if (!combo)
        return kUiInvalid;
    const bool isReduction = combo == m_cmbReduction;
    // The index is read before a message box can open, and is set again once the change is
    // accepted.
    const int now = combo->currentIndex();
    int newValue = combo->Get_SelectItemData(), oldValue = LastSelData(combo, isReduction ? -1 : 255);
    // These three settings are stored as single bytes, so both sides are cut to a byte before
    // comparing. The reduction needs its high byte too and is compared whole.
    if (!isReduction) {
        newValue &= 0xFF;
        oldValue &= 0xFF;
    }
    if (newValue == oldValue)
        return kUiOk;
    // Only leaving the value 0 can newly block device fonts, so moving between two non-zero values
    // asks nothing. A refusal restores the last selection and leaves the device mode unchanged.
    if (((combo == m_cmbDirection && oldValue == 0) || (isReduction && oldValue == 0)) &&
        Disp_ConfirmMsg(id) != 1) {
        combo->SetCurSel(combo->m_nLastSel);
        return kUiOk;
    }
    combo->SetCurSel(now);
    // Without a reduction the scale must be 100, so both the stored value and the slider are reset
    // before the change is applied.
    if (isReduction && newValue == 0) {
        m_pState->workOemDm.scale = 100;
        m_bSettingSlider = true;
        m_sldScale->setValue(100);
        m_bSettingSlider = false;
    }
    const int result = applyChange(true);
    // Runs whether or not applyChange succeeded; the caller still gets the result of applyChange.
    if (CommonUiUserData* data = userData())
        Check_FontUse(data);
    return result;
}

int CDlgGeneral::onBtnClicked(int id) {
    KBX_UILOG_IN();
    switch (id) {
    case kInitOn:
    case kInitOff: {
        // The button group also reports a click on the radio button that is already checked, so
        // the last handled id is compared to ignore it.
        const int checked = m_initGroup->checkedId();
        if (checked == m_nCheckedRadio)
            return kUiOk;
        m_nCheckedRadio = checked;
        return applyChange(false);
    }
    case kDensityDown:
    case kDensityUp:
    case kScaleDown:
    case kScaleUp:
        if (const int result = OnBnClickedSldBtn(id)) {
            KBX_UILOG(LOG_WARNING, u"[%s] Failed to reflect the slider button.[index:%d, err:%d]",
                      printer().c_str(), id, result);
            return result;
        }
        return kUiOk;
    case kSpecific:
        return applyChange(true);
    default:
        KBX_UILOG(LOG_ERROR, u"[%s] Failed in internal processing.[index:%d]", printer().c_str(), id);
        return kUiInvalid;
    }
}

// Moves density by 5 or scale by 1 and keeps the result in range: 130 + 5 = 135 becomes 130. The
// change is applied even when the slider is already at its limit.
int CDlgGeneral::OnBnClickedSldBtn(int id) {
    KBX_UILOG_IN();
    const bool density = id == kDensityDown || id == kDensityUp;
    QSlider* bar = density ? m_sldDensity : m_sldScale;
    const int step = id == kDensityDown ? -5 : id == kDensityUp ? 5 : id == kScaleDown ? -1 : 1;
    const int low = density ? kDensityLow : kScaleLow, high = density ? kDensityHigh : kScaleHigh;
    const int wanted = bar->value() + step;
    const int value = std::clamp(wanted, low, high);
    if (value != wanted)
        KBX_UILOG(LOG_WARNING,
                  density ? u"[%s] Run with rounded values.[density:%d -> %d]"
                          : u"[%s] Run with rounded values.[scale:%d -> %d]",
                  printer().c_str(), wanted, value);
    // Without the flag, setValue would enter OnHScroll through valueChanged and the step would be
    // applied twice.
    m_bSettingSlider = true;
    bar->setValue(value);
    m_bSettingSlider = false;
    return applyChange(true);
}

// Handles slider moves made by the user; code selects the rounding for density and has no effect
// on scale.
int CDlgGeneral::OnHScroll(int code, QSlider* trackBar) {
    KBX_UILOG_IN();
    if (trackBar == m_sldDensity) {
        int pos = trackBar->value();
        // Outside the thumb position case the remainder takes the density to the nearest multiple
        // of 5: 72 goes to 70 and 73 to 75.
        const int rest = pos % 5;
        if (code == SB_THUMBPOSITION)
            pos += rest == 1 ? 4 : rest == 4 ? -4 : 0;
        else
            pos += rest == 1 ? -1 : rest == 2 ? -2 : rest == 3 ? 2 : rest == 4 ? 1 : 0;
        // Compares the rounded position, so a move that ends on the stored density is not applied
        // again.
        if (pos == m_pState->workOemDm.printDensity)
            return kUiOk;
        m_bSettingSlider = true;
        trackBar->setValue(pos);
        m_bSettingSlider = false;
        return applyChange(true);
    }
    // Scale accepts every whole percent, so the position is used without rounding.
    if (trackBar == m_sldScale) {
        if (trackBar->value() == m_pState->workOemDm.scale)
            return kUiOk;
        return applyChange(true);
    }
    KBX_UILOG(LOG_ERROR, u"[%s] Failed in internal processing.", printer().c_str());
    return kUiInvalid;
}
