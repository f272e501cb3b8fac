// Shows the cutter, feed and marked-paper settings and moves them between the controls and the
// working device mode in m_pState. The constructor creates and connects the controls, then runs
// onInitDialog, which needs a successful initCommon before it reads the model's flags.
// Reflect_SettingItem carries the device mode to the controls; Save_UISetting carries it back and
// calls presetCustom when something differs. The change handlers drop events that alter nothing
// and pass the rest to applyChange. Update_DispItem hides the rows that the current choices make
// pointless.
#define KBX_LOG_SOURCE ".\\CDlgCutMark.cpp"
#include "CDlgCutMark.h"

#include "OemUiResources.h"
#include "StaticText.h"
#include "UpDownCtrl.h"

#include "CommLib/ModelDefinition.h"
#include "platform/printdriver/DeviceOptions.h"
#include "utility/controls/CMyComboBox.h"
#include "utility/controls/CMyEdit.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

namespace {
constexpr int kTitle = 1358, kCutLabel = 1362, kCutLine = 1177, kCutList = 1102;
constexpr int kFeedLabel = 1256, kFeedLine = 1176, kFeedOn = 1168, kFeedOff = 1169;
constexpr int kMarkTitle = 1294, kMarkTitleLine = 1157, kMarkLabel = 1293, kMarkLine = 1178, kMarkList = 1104;
constexpr int kOffLabel = 1258, kOffLine = 1179, kOffEdit = 1260, kOffSpin = 1032, kOffUnit = 1262;
constexpr int kEtched = 1158;

// The single row carries 255, the value PresetChange stores in cutTiming for a model without a
// cutter, so that value has a row to select.
constexpr UiListRow kNoCutterRows[] = {{342, 255}};
constexpr UiListRow kMarkRows[] = {{88, 0}, {352, 1}, {353, 2}};
} // namespace

CDlgCutMark::CDlgCutMark(QWidget* parent, DocSubPageHost* host, DocPageState* state)
    : DocSubPage(parent, host, state) {
    KBX_UILOG_IN();
    setObjectName(QString::number(kTemplate));
    resize(320, 250);
    MakeLabel(this, kTitle, QString(), 8, 4, 264, 18);
    MakeLabel(this, kCutLabel, OemUiCaption(QStringLiteral("&Paper Cut")), 12, 30, 100, 20);
    MakeLine(this, kCutLine, 112, 40, 8);
    m_cmbCut = PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), kCutList, 120, 28, 196, 24);
    MakeLabel(this, kFeedLabel, OemUiText(kTemplate * 10000u + kFeedLabel), 12, 60, 100, 32);
    MakeLine(this, kFeedLine, 112, 74, 8);
    // The ids in the group equal the control ids, so checkedId() can be compared directly with
    // kFeedOn, kFeedOff and m_nCheckedRadio.
    m_feedGroup = new QButtonGroup(this);
    m_feedGroup->addButton(MakeRadio(this, kFeedOn, OemUiCaption(QStringLiteral("Enabled")), 124, 62, 70, 20),
                           kFeedOn);
    m_feedGroup->addButton(
        MakeRadio(this, kFeedOff, OemUiCaption(QStringLiteral("Disabled")), 196, 62, 76, 20), kFeedOff);
    MakeLabel(this, kMarkTitle, QString(), 8, 104, 200, 18);
    MakeLine(this, kMarkTitleLine, 8, 124, 264);
    MakeLabel(this, kMarkLabel, QString(), 12, 132, 100, 32);
    MakeLine(this, kMarkLine, 112, 146, 8);
    m_cmbMark = PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), kMarkList, 124, 134, 190, 24);
    MakeLabel(this, kOffLabel, OemUiText(kTemplate * 10000u + kOffLabel), 12, 172, 100, 32);
    MakeLine(this, kOffLine, 112, 186, 8);
    m_edtOffset = PlaceControl(new CMyEdit(this, ControlBuild::UiPlugin), kOffEdit, 124, 176, 60, 22);
    m_spnOffset = PlaceControl(new UpDownCtrl(this), kOffSpin, 184, 176, 16, 22);
    MakeLabel(this, kOffUnit, OemUiCaption(QStringLiteral("dot")), 206, 178, 40, 20);
    MakeLine(this, kEtched, 8, 240, 264);

    QObject::connect(m_cmbCut, &CMyComboBox::CBN_SELCHANGE, this, [this](int id) { onCmbSelChange(id); });
    QObject::connect(m_cmbMark, &CMyComboBox::CBN_SELCHANGE, this, [this](int id) { onCmbSelChange(id); });
    QObject::connect(m_feedGroup, &QButtonGroup::idClicked, this, [this](int id) { onBtnClicked(id); });
    QObject::connect(m_edtOffset, &CMyEdit::WM_MYEDIT_CHECK, this,
                     [this](unsigned w, CMyEdit* edit) { onMyEditCheck(w, edit); });
    m_spnOffset->onScroll = [this](UpDownCtrl* spin) { onVScroll(spin); };
    // Runs last because it uses the controls and the group created above. Virtual calls made from
    // here, such as Reflect_SettingItem, resolve to this class, since the object is still under
    // construction.
    m_initResult = onInitDialog();
}

// Resets m_spin while the edit and spin control it was given still exist; Qt deletes child widgets
// later, in the base class destructor.
CDlgCutMark::~CDlgCutMark() {
    KBX_UILOG_IN();
    m_spin.ResetSpnClass();
}

// Without a model this answers false, as hasMarkedPaper does, and minOffset gives 0.
bool CDlgCutMark::hasCutter() const {
    return m_pModel && (m_pModel->device->flags & kDeviceCutTiming);
}

bool CDlgCutMark::hasMarkedPaper() const {
    return m_pModel && (m_pModel->device->flags & kDeviceMarkSensor);
}

int CDlgCutMark::minOffset() const {
    return m_pModel ? m_pModel->device->minMarkAdjustment : 0;
}

int CDlgCutMark::onInitDialog() {
    KBX_UILOG_IN();
    if (const int result = initCommon())
        return result;
    m_spin.InitSpnClass(m_edtOffset, m_spnOffset);
    m_edtOffset->Set_EditAttribute(3);
    m_edtOffset->m_bEnterNotify = 0;
    m_spin.SetLimitText(4);
    m_spin.SetNumberInputLimit(minOffset(), 255);
    const BYTE flags = m_pModel->device->flags;
    // Both bits have to be set: with the mark sensor flag alone the masked value differs, and
    // texts 350 and 1374 are used.
    const bool gapSensor =
        (flags & (kDeviceMarkSensor | kDeviceAltPaperNames)) == (kDeviceMarkSensor | kDeviceAltPaperNames);
    FindControl<QLabel>(this, kTitle)->setText(OemUiText(hasCutter() ? 63 : 106));
    FindControl<QLabel>(this, kMarkTitle)->setText(OemUiText(gapSensor ? 1373 : 350));
    FindControl<QLabel>(this, kMarkLabel)->setText(StaticTextShown(OemUiText(gapSensor ? 1375 : 1374)));
    if (hasCutter()) {
        FillList(m_cmbCut, platform::kPaperCutChoices);
    } else {
        FillList(m_cmbCut, kNoCutterRows);
    }
    FillList(m_cmbMark, kMarkRows);
    // The lists must be filled and the number limits set by now, because the stored values are
    // selected by item data and put into the spin edit.
    Reflect_SettingItem();
    ShowControls(this, {kCutLabel, kCutLine, kCutList}, hasCutter(), hasCutter());
    ShowControls(this, {kMarkTitle, kMarkTitleLine, kMarkLabel, kMarkLine, kMarkList}, hasMarkedPaper(),
                 hasMarkedPaper());
    refreshDisplay();
    return kUiOk;
}

int CDlgCutMark::Reflect_SettingItem() {
    KBX_UILOG_IN();
    const OEMDevmode& dm = m_pState->workOemDm;
    m_cmbCut->Select_ItemData(dm.cutTiming);
    m_cmbMark->Select_ItemData(dm.markMode);
    // Only 1 counts as feed on; other values show as off. The id is remembered so that
    // onBtnClicked can tell a repeated click from a change. setChecked does not raise idClicked,
    // so loading a value does not look like a user's click.
    m_nCheckedRadio = dm.cutKind == 1 ? kFeedOn : kFeedOff;
    m_feedGroup->button(m_nCheckedRadio)->setChecked(true);
    m_spin.SetSpinPos(dm.markAdjustment);
    return kUiOk;
}

int CDlgCutMark::Update_DispItem() {
    KBX_UILOG_IN();
    // A model without a cutter keeps the feed choice on show; with one, the choice disappears when
    // the cut list stands at 0.
    const bool feed = !hasCutter() || static_cast<BYTE>(m_cmbCut->Get_SelectItemData()) != 0;
    ShowControls(this, {kFeedLabel, kFeedLine, kFeedOn, kFeedOff}, feed, feed);
    const bool offset = hasMarkedPaper() && static_cast<BYTE>(m_cmbMark->Get_SelectItemData()) != 0;
    ShowControls(this, {kOffLabel, kOffLine, kOffEdit, kOffSpin, kOffUnit}, offset, offset);
    return kUiOk;
}

int CDlgCutMark::Save_UISetting() {
    KBX_UILOG_IN();
    OEMDevmode& dm = m_pState->workOemDm;
    const BYTE cut = static_cast<BYTE>(m_cmbCut->Get_SelectItemData());
    const BYTE feed = m_feedGroup->button(kFeedOn)->isChecked() ? 1 : 0;
    const BYTE mark = static_cast<BYTE>(m_cmbMark->Get_SelectItemData());
    const int offset = TextToInt(m_edtOffset->text());
    // The comparison has to precede the assignments below, which overwrite the old values.
    if (cut != dm.cutTiming || feed != dm.cutKind || mark != dm.markMode || offset != dm.markAdjustment)
        presetCustom();
    dm.cutTiming = cut;
    dm.cutKind = feed;
    dm.markMode = mark;
    // Limits the value from above, then from below: with a minimum of -50, 300 is stored as 255
    // and -80 as -50.
    dm.markAdjustment = static_cast<std::int16_t>(std::max(std::min(offset, 255), minOffset()));
    updatePreview();
    updateTreeView();
    return kUiOk;
}

int CDlgCutMark::PresetChange() {
    KBX_UILOG_IN();
    OEMDevmode& dm = m_pState->workOemDm;
    const std::int32_t kind = FindPaperIndexById(dm.paperId);
    // 0 means that a cutter exists and lets each case pick its own timing; 255 overrides that
    // pick. Receipt paper thus gets 1 or 255, the other listed kinds 3 or 255.
    const BYTE cutter = hasCutter() ? 0 : 255;
    switch (kind) {
    case kPaperKindReceipt:
        dm.cutTiming = cutter ? cutter : 1;
        dm.cutKind = 1;
        dm.markMode = 0;
        dm.markAdjustment = 0;
        break;
    case 1:
    case 3:
        dm.cutTiming = cutter ? cutter : 3;
        dm.cutKind = 0;
        dm.markMode = hasMarkedPaper() ? 1 : 0;
        dm.markAdjustment = 0;
        break;
    case kPaperKindFit:
        dm.cutTiming = cutter ? cutter : 3;
        dm.cutKind = 1;
        dm.markMode = 0;
        dm.markAdjustment = 0;
        break;
    // A kind without a case keeps the stored settings; the controls are still reloaded below.
    default:
        break;
    }
    reflectAll();
    return kUiOk;
}

int CDlgCutMark::onCmbSelChange(int id) {
    KBX_UILOG_IN();
    CMyComboBox* combo = findList(id, {m_cmbCut, m_cmbMark});
    if (!combo)
        return kUiInvalid;
    const int now = combo->currentIndex();
    const BYTE newValue = static_cast<BYTE>(combo->Get_SelectItemData());
    const BYTE oldValue = static_cast<BYTE>(LastSelData(combo, 255));
    if (newValue == oldValue)
        return kUiOk;
    combo->SetCurSel(now);
    // The lists pass true where the other handlers pass false; their values are what
    // Update_DispItem reads to show or hide rows.
    return applyChange(true);
}

int CDlgCutMark::onBtnClicked(int id) {
    KBX_UILOG_IN();
    if (id != kFeedOn && id != kFeedOff) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed in internal processing.[index:%d]", printer().c_str(), id);
        return kUiInvalid;
    }
    const int checked = m_feedGroup->checkedId();
    if (checked == m_nCheckedRadio)
        return kUiOk;
    m_nCheckedRadio = checked;
    return applyChange(false);
}

// The high word of wParam is the notification and the low word the control id; anything but a
// typed character in the offset field is ignored.
int CDlgCutMark::onMyEditCheck(unsigned wParam, CMyEdit* edit) {
    if ((wParam >> 16) != CMyEdit::kChar || (wParam & 0xFFFF) != kOffEdit)
        return kUiOk;
    KBX_UILOG_IN();
    if (!edit) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed in internal processing.", printer().c_str());
        return kUiInvalid;
    }
    // Without this exit a minus sign would be replaced by a number below before its digits could
    // follow.
    if (KeepTypedMinus(edit))
        return kUiOk;
    const int caret = edit->cursorPosition();
    const QString text = edit->text();
    // An empty field counts as 0 when negative offsets are allowed and as the minimum otherwise: a
    // minimum of -50 gives 0, a minimum of 5 gives 5.
    const int value = text.isEmpty() ? (minOffset() >= 0 ? minOffset() : 0) : TextToInt(text);
    const int corrected = std::max(std::min(value, 255), minOffset());
    if (corrected != value && !text.isEmpty())
        KBX_UILOG(LOG_WARNING, u"[%s] Run with rounded values.[mark offset:%d -> %d]", printer().c_str(),
                  value, corrected);
    PutNumber(edit, corrected, caret);
    return applyChange(false);
}

int CDlgCutMark::onVScroll(UpDownCtrl* spin) {
    KBX_UILOG_IN();
    if (spin != m_spnOffset) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed in internal processing.", printer().c_str());
        return kUiInvalid;
    }
    // Eight characters hold at most 99999999, so the parsed number fits an int.
    m_spin.SetSpinPos(TextToInt(m_edtOffset->text().left(8)));
    return applyChange(false);
}
