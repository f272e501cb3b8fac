// Edits four event records of the working device mode through one set of controls: logo, drawer,
// feed, buzzers and a byte command. The four buttons at the top choose the record, and slot() is
// the index under which the other methods read and write it. Reflect_SettingItem loads that
// record, Save_UISetting writes it back within limits, and Update_DispItem shows what the model's
// flags, the slot and the current choices allow. List, radio, number and spin handlers filter out
// non-changes or correct the input, then end in applyChange. The command bytes are edited in a
// separately loaded module.
#define KBX_LOG_SOURCE ".\\CDlgDocument.cpp"
#include "CDlgDocument.h"

#include "OemUiResources.h"
#include "UpDownCtrl.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/System/SysInfo.h"
#include "utility/controls/CMyComboBox.h"
#include "utility/controls/CMyEdit.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>

namespace {
// The position in this array is the index into the events array, so the order matters. The last id
// does not follow the others, which is why onBtnClicked searches the array instead of testing a
// range.
constexpr int kSlotButtons[4] = {1236, 1237, 1238, 2126};
constexpr int kFrame = 1146, kLogo = 1111, kKeyLabel = 1289, kKey1 = 1112, kKey2 = 1114;
// These ids must stay consecutive and in this order: the stored alignment is the id minus kLeft,
// so kCenter gives 1071 - 1070 = 1.
constexpr int kLeft = 1070, kCenter = 1071, kRight = 1072;
constexpr int kDrawerLabel = 1248, kDrawerLine = 1142, kDrawer = 1113;
constexpr int kOnLabel = 1242, kOnEdit = 1240, kOnSpin = 1031, kOnUnit = 1243;
constexpr int kOffLabel = 1244, kOffEdit = 1040, kOffSpin = 1042, kOffUnit = 1246;
constexpr int kFeedEdit = 1041, kFeedSpin = 1043;
constexpr int kBuzzerLabel = 1363, kBuzzerLine = 1144, kBuzzerOn = 1174, kBuzzerOff = 1175;
constexpr int kExLabel = 1364, kExLine = 1147, kExBuzzer = 1115, kCountEdit = 1044, kCountSpin = 1046,
              kCountUnit = 1247;
constexpr int kCommand = 1241;
constexpr std::uint32_t kEditText = 5930;
constexpr UINT kOkCancel = 0x1, kIconWarning = 0x30;
// Limit in bytes for a user command, both when a stored one is shown and when the hex editor is
// given its buffer.
constexpr int kCommandCapacity = 128;
constexpr char16_t kEditorModule[] = u"KbxVqBinEdit.dll";

constexpr UiListRow kLogoRows[] = {{6, 0}, {86, 1}};
constexpr UiListRow kDrawerRows[] = {{416, 0}, {417, 1}, {418, 2}};
// 255 is the value for no external buzzer: PresetChange and the drawer question store it, and
// Update_DispItem hides the count while it is selected.
constexpr UiListRow kExBuzzerRows[] = {{108, 255}, {109, 0}, {110, 1}, {115, 2}, {116, 3}};

// Shared by all pages in the process, not held per dialog. While it is null, OnBtnClickedEdit
// loads the editor module instead.
PFNDLGHEXEDITOR editorOverride = nullptr;

CMyEdit* numberEdit(QWidget* parent, int id, int x, int y) {
    auto* edit = PlaceControl(new CMyEdit(parent, ControlBuild::UiPlugin), id, x, y, 50, 22);
    edit->m_bEnterNotify = 0;
    return edit;
}
} // namespace

// Passing null brings back the loading of the module. The pointer is read at each click, so a
// change also affects pages that are already open.
void CDlgDocument::SetHexEditorOverride(PFNDLGHEXEDITOR editor) {
    editorOverride = editor;
}

CDlgDocument::CDlgDocument(QWidget* parent, DocSubPageHost* host, DocPageState* state)
    : DocSubPage(parent, host, state) {
    KBX_UILOG_IN();
    setObjectName(QString::number(kTemplate));
    resize(320, 350);
    m_slotGroup = new QButtonGroup(this);
    const char* slotTexts[4] = {"&Print Start", "Pa&ge Start", "Page &End", "Print E&nd"};
    // The buttons are 76 wide at a step of 78, so they start at 6, 84, 162 and 240 and the last
    // ends at 316 of the page's 320.
    for (int i = 0; i < 4; ++i) {
        auto* button = PlaceControl(new QPushButton(OemUiCaption(QString::fromLatin1(slotTexts[i])), this),
                                    kSlotButtons[i], 6 + i * 78, 4, 76, 24);
        button->setCheckable(true);
        m_slotGroup->addButton(button, kSlotButtons[i]);
    }
    // The group box stays hidden and only lends its geometry to paintEvent, which draws the
    // visible frame itself.
    PlaceControl(new QGroupBox(this), kFrame, 4, 40, 312, 306)->hide();
    MakeLabel(this, 0, OemUiCaption(QStringLiteral("&Logo")), 12, 50, 60, 20);
    m_cmbLogo = PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), kLogo, 76, 48, 100, 24);
    MakeLabel(this, kKeyLabel, OemUiCaption(QStringLiteral("Keycode")), 24, 78, 60, 20);
    m_cmbKey1 = PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), kKey1, 88, 76, 44, 24);
    m_cmbKey2 = PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), kKey2, 136, 76, 44, 24);
    m_posGroup = new QButtonGroup(this);
    m_posGroup->addButton(MakeRadio(this, kLeft, OemUiCaption(QStringLiteral("Left")), 88, 104, 60, 20),
                          kLeft);
    m_posGroup->addButton(MakeRadio(this, kCenter, OemUiCaption(QStringLiteral("Center")), 148, 104, 66, 20),
                          kCenter);
    m_posGroup->addButton(MakeRadio(this, kRight, OemUiCaption(QStringLiteral("Right")), 214, 104, 60, 20),
                          kRight);
    MakeLabel(this, kDrawerLabel, OemUiCaption(QStringLiteral("&Drawer")), 12, 134, 60, 20);
    MakeLine(this, kDrawerLine, 72, 144, 8);
    m_cmbDrawer = PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), kDrawer, 88, 132, 100, 24);
    MakeLabel(this, kOnLabel, OemUiCaption(QStringLiteral("ON Time")), 24, 162, 60, 20);
    m_edtOn = numberEdit(this, kOnEdit, 88, 160);
    // The order of m_spins (on time, off time, feed, count) must match the edits in onInitDialog,
    // because onVScroll uses the position here as the index into m_spinEdits.
    m_spins[0] = PlaceControl(new UpDownCtrl(this), kOnSpin, 138, 160, 16, 22);
    MakeLabel(this, kOnUnit, OemUiCaption(QStringLiteral("ms")), 158, 162, 24, 20);
    MakeLabel(this, kOffLabel, OemUiCaption(QStringLiteral("OFF Time")), 24, 188, 60, 20);
    m_edtOff = numberEdit(this, kOffEdit, 88, 186);
    m_spins[1] = PlaceControl(new UpDownCtrl(this), kOffSpin, 138, 186, 16, 22);
    MakeLabel(this, kOffUnit, OemUiCaption(QStringLiteral("ms")), 158, 188, 24, 20);
    MakeLabel(this, 0, OemUiCaption(QStringLiteral("&Feed")), 12, 216, 60, 20);
    m_edtFeed = numberEdit(this, kFeedEdit, 88, 214);
    m_spins[2] = PlaceControl(new UpDownCtrl(this), kFeedSpin, 138, 214, 16, 22);
    MakeLabel(this, 0, OemUiCaption(QStringLiteral("dot")), 158, 216, 24, 20);
    MakeLabel(this, kBuzzerLabel, OemUiCaption(QStringLiteral("&Buzzer")), 12, 244, 60, 20);
    MakeLine(this, kBuzzerLine, 72, 254, 8);
    m_buzzerGroup = new QButtonGroup(this);
    m_buzzerGroup->addButton(MakeRadio(this, kBuzzerOn, OemUiCaption(QStringLiteral("ON")), 88, 244, 50, 20),
                             kBuzzerOn);
    m_buzzerGroup->addButton(
        MakeRadio(this, kBuzzerOff, OemUiCaption(QStringLiteral("OFF")), 140, 244, 50, 20), kBuzzerOff);
    MakeLabel(this, kExLabel, OemUiText(kTemplate * 10000u + kExLabel), 12, 270, 96, 20);
    MakeLine(this, kExLine, 108, 280, 2);
    m_cmbExBuzzer = PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), kExBuzzer, 112, 268, 90, 24);
    m_edtCount = numberEdit(this, kCountEdit, 206, 268);
    m_edtCount->resize(36, 22);
    m_spins[3] = PlaceControl(new UpDownCtrl(this), kCountSpin, 242, 268, 16, 22);
    MakeLabel(this, kCountUnit, OemUiText(kTemplate * 10000u + kCountUnit), 262, 270, 40, 20);
    MakeLabel(this, 0, OemUiCaption(QStringLiteral("&Send Command")), 12, 298, 200, 20);
    m_edtCommand = PlaceControl(new CMyEdit(this, ControlBuild::UiPlugin), kCommand, 12, 318, 200, 22);
    m_edtCommand->setReadOnly(true);
    PlaceControl(new QPushButton(OemUiText(kEditText), this), kEditButton, 216, 318, 62, 24);

    for (CMyComboBox* combo : {m_cmbLogo, m_cmbKey1, m_cmbKey2, m_cmbDrawer, m_cmbExBuzzer})
        QObject::connect(combo, &CMyComboBox::CBN_SELCHANGE, this, [this](int id) { onCmbSelChange(id); });
    for (QButtonGroup* group : {m_slotGroup, m_posGroup, m_buzzerGroup})
        QObject::connect(group, &QButtonGroup::idClicked, this, [this](int id) { onBtnClicked(id); });
    // The edit button belongs to no group, so its click is passed on by hand with its id.
    QObject::connect(FindControl<QPushButton>(this, kEditButton), &QPushButton::clicked, this,
                     [this] { onBtnClicked(kEditButton); });
    for (CMyEdit* edit : {m_edtOn, m_edtOff, m_edtFeed, m_edtCount})
        QObject::connect(edit, &CMyEdit::WM_MYEDIT_CHECK, this,
                         [this](unsigned w, CMyEdit* e) { onMyEditCheck(w, e); });
    for (UpDownCtrl* spin : m_spins)
        spin->onScroll = [this](UpDownCtrl* s) { onVScroll(s); };
    // Has to come after all controls, groups and connections, since it looks controls up by id and
    // checks the first slot button.
    m_initResult = onInitDialog();
}

// The spin edits are reset while the child widgets they point to are still alive; Qt deletes those
// in the base class destructor, after this body.
CDlgDocument::~CDlgDocument() {
    KBX_UILOG_IN();
    for (MySpinEdit& spin : m_spinEdits)
        spin.ResetSpnClass();
}

bool CDlgDocument::hasFlag(BYTE flag) const {
    return m_pModel && (m_pModel->device->flags & flag);
}

// The scale is in thousandths. It selects the last argument of ResizeSubPage in steps: 1000 and up
// gives 0, 950 to 999 gives 2, 900 to 949 gives 3, anything lower 4. A scale of 920 thus passes 3
// and stores 0.92 in m_dScale.
void CDlgDocument::UI_Resize(int scale, const QFont& hostFont) {
    KBX_UILOG_IN();
    const int second = scale >= 1000 ? 0 : scale >= 950 ? 2 : scale >= 900 ? 3 : 4;
    ResizeSubPage(this, scale, hostFont, second);
    m_dScale = scale / 1000.0;
}

// Fills the lists and sets the number limits first, then selects slot 0 and loads its record. Only
// a failure of initCommon ends the setup early; failures in selecting or loading are logged and
// the result is still kUiOk. The model is dereferenced without a check after initCommon has
// succeeded.
int CDlgDocument::onInitDialog() {
    KBX_UILOG_IN();
    if (const int result = initCommon())
        return result;
    CMyEdit* edits[4] = {m_edtOn, m_edtOff, m_edtFeed, m_edtCount};
    for (std::size_t i = 0; i < 4; ++i)
        m_spinEdits[i].InitSpnClass(edits[i], m_spins[i]);
    FillList(m_cmbLogo, kLogoRows);
    for (CMyComboBox* combo : {m_cmbKey1, m_cmbKey2}) {
        // Offers the characters from space (32) to '9' (57), with the character code as item data.
        // Row numbers start at 0, so '0', code 48, sits in row 16.
        for (int c = 32; c <= 57; ++c)
            combo->InsertString(c - 32, QString(QChar(c)), c);
        combo->Update_Content();
    }
    FillList(m_cmbDrawer, kDrawerRows);
    FillList(m_cmbExBuzzer, kExBuzzerRows);
    const int minFeed = m_pModel->device->minEventFeed;
    m_edtOn->Set_EditAttribute(4);
    m_edtOff->Set_EditAttribute(4);
    m_edtCount->Set_EditAttribute(4);
    m_edtFeed->Set_EditAttribute(3);
    // One extra character leaves room for the minus sign: a minimum of -128 gives 3 + 1 = 4. The
    // lower bound of 3 below keeps 255 typeable when the minimum is short, for instance 0.
    const int feedDigits = static_cast<int>(QString::number(std::abs(minFeed)).size()) + 1;
    const int limits[4] = {3, 3, std::max(3, feedDigits), 3};
    // Both arrays follow the order of edits above. onMyEditCheck later reads these limits back
    // from the spin edits, while Save_UISetting repeats them in its own clamps, so a change of
    // range has to be made in both places.
    const int lows[4] = {2, 2, minFeed, 1}, highs[4] = {510, 510, 255, 255};
    for (std::size_t i = 0; i < 4; ++i) {
        m_spinEdits[i].SetLimitText(limits[i]);
        m_spinEdits[i].SetNumberInputLimit(lows[i], highs[i]);
    }
    if (const int result = Sel_DocumentOption(0))
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to set option settings.[mode:%d, err:%d]", printer().c_str(), 0,
                  result);
    if (const int result = Reflect_SettingItem())
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to reflect settind item.[err:%d]", printer().c_str(), result);
    // These groups depend on the model alone. Whether the count fields of the external buzzer are
    // shown also depends on the selected pattern, which Update_DispItem checks.
    const bool buzzer = hasFlag(kDeviceBuzzer), external = hasFlag(kDeviceExternalBuzzer);
    ShowControls(this, {kBuzzerLabel, kBuzzerLine, kBuzzerOn, kBuzzerOff}, buzzer, buzzer);
    ShowControls(this, {kExLabel, kExLine, kExBuzzer, kCountSpin, kCountEdit, kCountUnit}, external,
                 external);
    refreshDisplay();
    if (m_host)
        m_host->OptionTabChanged(0);
    return kUiOk;
}

// Falls back to 0, the print start slot, when no button is checked.
int CDlgDocument::Get_DocumentOption() const {
    for (int i = 0; i < 4; ++i)
        if (m_slotGroup->button(kSlotButtons[i])->isChecked())
            return i;
    return 0;
}

int CDlgDocument::Sel_DocumentOption(int index) {
    KBX_UILOG_IN();
    if (index < 0 || index > 3) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed in internal processing.[index:%d]", printer().c_str(), index);
        return kUiInvalid;
    }
    // setChecked does not raise idClicked, so the handler is called directly to load the slot and
    // tell the host.
    m_slotGroup->button(kSlotButtons[index])->setChecked(true);
    return onBtnClicked(kSlotButtons[index]);
}

// Selects list rows by stored value and remembers the checked radio ids, against which
// onBtnClicked compares later clicks. The result is kUiInvalid only when the alignment is above 2
// and no alignment has been chosen before; the remaining fields are loaded even then.
int CDlgDocument::Reflect_SettingItem() {
    KBX_UILOG_IN();
    const OEMEventRecord& record = m_pState->workOemDm.events[std::size_t(slot())];
    m_cmbLogo->Select_ItemData(record.printLogo);
    m_cmbKey1->Select_ItemData(record.logoKey[0]);
    m_cmbKey2->Select_ItemData(record.logoKey[1]);
    m_cmbDrawer->Select_ItemData(record.drawer);
    m_cmbExBuzzer->Select_ItemData(record.externalBuzzerPattern);
    int result = kUiOk;
    if (record.logoAlignment <= 2) {
        m_nPosButton = kLeft + record.logoAlignment;
        m_posGroup->button(m_nPosButton)->setChecked(true);
    } else if (m_nPosButton == -1) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed in internal processing.[index:%d]", printer().c_str(),
                  int(record.logoAlignment));
        result = kUiInvalid;
    }
    m_spinEdits[0].SetSpinPos(record.drawerOnTime);
    m_spinEdits[1].SetSpinPos(record.drawerOffTime);
    m_spinEdits[2].SetSpinPos(record.paperFeed);
    m_spinEdits[3].SetSpinPos(record.externalBuzzerCount);
    m_nBuzzerButton = record.buzzer == 1 ? kBuzzerOn : kBuzzerOff;
    m_buzzerGroup->button(m_nBuzzerButton)->setChecked(true);
    // The stored length is limited before it sizes the span: -5 gives an empty text, and 200 is
    // cut to 128 bytes.
    const auto length = static_cast<std::size_t>(std::clamp(record.userCommandLength, 0, kCommandCapacity));
    m_edtCommand->setText(HexToString(std::span<const std::uint8_t>(record.userCommand.data(), length)));
    return result;
}

// Visibility follows the slot, the model and the selections, while enabling also needs m_canChange
// to be 1, so a locked page still shows its values.
int CDlgDocument::Update_DispItem() {
    KBX_UILOG_IN();
    const bool change = m_canChange == 1;
    const bool logo = m_cmbLogo->Get_SelectItemData() == 1;
    ShowControls(this, {kKey1, kKey2, kLeft, kCenter, kRight, kKeyLabel}, logo, logo && change);
    const int shown = slot();
    // Only print start (0) and print end (3) have drawer settings. In the two page slots the whole
    // block is hidden, whatever the drawer list holds.
    if (hasFlag(kDeviceDrawer) && (shown == 0 || shown == 3)) {
        ShowControls(this, {kDrawerLabel, kDrawerLine, kDrawer}, true, change);
        // The pulse times have no use while the drawer list stands at 0.
        const bool times = m_cmbDrawer->Get_SelectItemData() != 0;
        ShowControls(this, {kOnLabel, kOnEdit, kOnSpin, kOnUnit, kOffLabel, kOffEdit, kOffSpin, kOffUnit},
                     times, times && change);
    } else {
        ShowControls(this,
                     {kDrawerLabel, kDrawerLine, kDrawer, kOnLabel, kOnEdit, kOnSpin, kOnUnit, kOffLabel,
                      kOffEdit, kOffSpin, kOffUnit},
                     false, false);
    }
    if (hasFlag(kDeviceExternalBuzzer)) {
        const bool count = static_cast<BYTE>(m_cmbExBuzzer->Get_SelectItemData()) != 255;
        ShowControls(this, {kCountSpin, kCountEdit, kCountUnit}, count, count && change);
    }
    return kUiOk;
}

// Writes the controls to the record of the current slot only. With no alignment button checked,
// checkedId() is -1 and the method leaves before it changes anything.
int CDlgDocument::Save_UISetting() {
    KBX_UILOG_IN();
    const int position = m_posGroup->checkedId();
    if (position < kLeft || position > kRight)
        return kUiInvalid;
    OEMEventRecord& record = m_pState->workOemDm.events[std::size_t(slot())];
    const BYTE logo = static_cast<BYTE>(m_cmbLogo->Get_SelectItemData());
    const BYTE key1 = static_cast<BYTE>(m_cmbKey1->Get_SelectItemData());
    const BYTE key2 = static_cast<BYTE>(m_cmbKey2->Get_SelectItemData());
    const BYTE drawer = static_cast<BYTE>(m_cmbDrawer->Get_SelectItemData());
    const BYTE exBuzzer = static_cast<BYTE>(m_cmbExBuzzer->Get_SelectItemData());
    const int on = TextToInt(m_edtOn->text()), off = TextToInt(m_edtOff->text());
    const int feed = TextToInt(m_edtFeed->text()), count = TextToInt(m_edtCount->text());
    const BYTE buzzer = m_buzzerGroup->button(kBuzzerOn)->isChecked() ? 1 : 0;
    // Compared before the record is overwritten. The user command is missing from this test
    // because runEditor calls presetCustom itself when the command text changes.
    if (logo != record.printLogo || key1 != record.logoKey[0] || key2 != record.logoKey[1] ||
        position - kLeft != record.logoAlignment || drawer != record.drawer || on != record.drawerOnTime ||
        off != record.drawerOffTime || feed != record.paperFeed || exBuzzer != record.externalBuzzerPattern ||
        count != record.externalBuzzerCount || buzzer != record.buzzer)
        presetCustom();
    record.printLogo = logo;
    record.logoKey = {key1, key2};
    record.logoAlignment = static_cast<BYTE>(position - kLeft);
    record.drawer = drawer;
    // The same limits as in onInitDialog, applied again to whatever the text holds: 1 becomes 2
    // and 600 becomes 510.
    record.drawerOnTime = static_cast<WORD>(std::clamp(on, 2, 510));
    record.drawerOffTime = static_cast<WORD>(std::clamp(off, 2, 510));
    record.paperFeed =
        static_cast<std::int16_t>(std::max(std::min(feed, 255), m_pModel->device->minEventFeed));
    record.buzzer = buzzer;
    record.externalBuzzerPattern = exBuzzer;
    record.externalBuzzerCount = static_cast<BYTE>(std::clamp(count, 1, 255));
    // Cleared first so that a shorter command leaves no bytes of the longer one behind it.
    record.userCommand.fill(0);
    const int bytes = StringToHexT(record.userCommand, m_edtCommand->text().left(512));
    record.userCommandLength = bytes & 0xFF;
    updatePreview();
    updateTreeView();
    return kUiOk;
}

// Resets the records for the chosen paper in two steps: common defaults for all four, then the
// drawer of print start by paper kind. A paperId of -1 skips the first step and so keeps logo,
// feed, buzzer and command settings.
int CDlgDocument::PresetChange() {
    KBX_UILOG_IN();
    OEMDevmode& dm = m_pState->workOemDm;
    if (dm.paperId != -1) {
        for (OEMEventRecord& record : dm.events) {
            record.printLogo = 0;
            // The characters '0', codes 48 and 48, which lie within the 32 to 57 offered by the
            // key lists.
            record.logoKey = {'0', '0'};
            record.logoAlignment = 0;
            record.paperFeed = 0;
            record.buzzer = 0;
            record.externalBuzzerPattern = 255;
            record.externalBuzzerCount = 1;
            record.userCommandLength = 0;
            record.userCommand.fill(0);
        }
        // Print end gives up the drawer here, so turning it on for print start below keeps to one
        // drawer kick per job.
        dm.events[3].drawer = 0;
        dm.events[3].drawerOnTime = 50;
        dm.events[3].drawerOffTime = 200;
    }
    const std::int32_t kind = FindPaperIndexById(dm.paperId);
    if (kind == kPaperKindReceipt || kind == 1 || kind == 3 || kind == kPaperKindFit) {
        // Of the four kinds handled here, only receipt paper opens the drawer, and only on a model
        // with the drawer flag. Any other kind leaves the drawer of print start as it was.
        dm.events[0].drawer = (kind == kPaperKindReceipt && hasFlag(kDeviceDrawer)) ? 1 : 0;
        dm.events[0].drawerOnTime = 50;
        dm.events[0].drawerOffTime = 200;
    }
    reflectAll();
    return kUiOk;
}

// Handles all five lists. Turning on the drawer or the external buzzer may first need the user's
// consent, because settings in other slots are switched off with it; a refusal restores the
// earlier row and changes nothing.
int CDlgDocument::onCmbSelChange(int id) {
    KBX_UILOG_IN();
    CMyComboBox* combo = findList(id, {m_cmbLogo, m_cmbKey1, m_cmbKey2, m_cmbDrawer, m_cmbExBuzzer});
    if (!combo)
        return kUiInvalid;
    const int now = combo->currentIndex();
    const BYTE newValue = static_cast<BYTE>(combo->Get_SelectItemData());
    const BYTE oldValue = static_cast<BYTE>(LastSelData(combo, 255));
    if (newValue == oldValue)
        return kUiOk;
    OEMDevmode& dm = m_pState->workOemDm;
    const bool external = hasFlag(kDeviceExternalBuzzer);
    // Only one of print start and print end kicks the drawer, and a drawer excludes the external buzzer.
    if (combo == m_cmbDrawer && oldValue == 0 && !m_bBoxOpen && (slot() == 0 || slot() == 3)) {
        const DWORD code = slot() == 0 ? (external ? 1025 : 1021) : (external ? 1026 : 1022);
        // The message box runs its own event loop, in which another selection change can arrive;
        // the flag stops that one from opening a second box.
        m_bBoxOpen = true;
        const int answer = MyMessageBox(this, code, kOkCancel | kIconWarning);
        m_bBoxOpen = false;
        if (answer != 1) {
            // m_nLastSel still holds the row from before the change, so selecting it undoes the
            // user's choice.
            combo->SetCurSel(combo->m_nLastSel);
            return kUiOk;
        }
        // The other slot is changed directly in the device mode, because Save_UISetting writes
        // only the record on display.
        dm.events[slot() == 0 ? 3 : 0].drawer = 0;
        if (external) {
            for (OEMEventRecord& record : dm.events)
                record.externalBuzzerPattern = 255;
            m_cmbExBuzzer->Select_ItemData(255);
        }
    }
    // The reverse case: leaving 255 turns the external buzzer on, so both drawer slots are cleared
    // and the drawer list is set to 0 as well, or the next save would write its old value back.
    if (combo == m_cmbExBuzzer && oldValue == 255 && !m_bBoxOpen && hasFlag(kDeviceDrawer)) {
        m_bBoxOpen = true;
        const int answer = MyMessageBox(this, 1027, kOkCancel | kIconWarning);
        m_bBoxOpen = false;
        if (answer != 1) {
            combo->SetCurSel(combo->m_nLastSel);
            return kUiOk;
        }
        dm.events[0].drawer = 0;
        dm.events[3].drawer = 0;
        m_cmbDrawer->Select_ItemData(0);
    }
    combo->SetCurSel(now);
    return applyChange(true);
}

int CDlgDocument::onBtnClicked(int id) {
    KBX_UILOG_IN();
    if (id >= kLeft && id <= kRight) {
        // idClicked also arrives for a click on the button that is already checked; the remembered
        // id filters it out.
        if (m_posGroup->checkedId() == m_nPosButton)
            return kUiOk;
        m_nPosButton = m_posGroup->checkedId();
    } else if (id == kBuzzerOn || id == kBuzzerOff) {
        if (m_buzzerGroup->checkedId() == m_nBuzzerButton)
            return kUiOk;
        m_nBuzzerButton = m_buzzerGroup->checkedId();
    } else if (id == kEditButton) {
        return OnBtnClickedEdit();
    } else if (std::find(std::begin(kSlotButtons), std::end(kSlotButtons), id) != std::end(kSlotButtons)) {
        // Changing the slot only loads another record, so it returns without applyChange. The
        // repaint is needed because paintEvent draws the tip of the frame under the checked
        // button.
        reflectAll();
        update();
        if (m_host)
            m_host->OptionTabChanged(slot());
        return kUiOk;
    } else {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed in internal processing.[index:%d]", printer().c_str(), id);
        return kUiInvalid;
    }
    return applyChange(false);
}

int CDlgDocument::onVScroll(UpDownCtrl* spin) {
    KBX_UILOG_IN();
    const auto it = std::find(m_spins.begin(), m_spins.end(), spin);
    if (it == m_spins.end())
        return kUiInvalid;
    MySpinEdit& edit = m_spinEdits[std::size_t(it - m_spins.begin())];
    // At most eight characters are parsed, so the number cannot exceed 99999999 and fits an int.
    edit.SetSpinPos(TextToInt(edit.m_hEdt->text().left(8)));
    return applyChange(false);
}

// Corrects a number while it is typed. The field is found by its pointer in m_spinEdits, and the
// index found also picks the limits and the log text. Other notifications and unknown edits are
// ignored with kUiOk.
int CDlgDocument::onMyEditCheck(unsigned wParam, CMyEdit* edit) {
    if ((wParam >> 16) != CMyEdit::kChar || !edit)
        return kUiOk;
    KBX_UILOG_IN();
    int which = -1;
    for (std::size_t i = 0; i < 4; ++i)
        if (m_spinEdits[i].m_hEdt == edit)
            which = int(i);
    if (which < 0)
        return kUiOk;
    if (KeepTypedMinus(edit))
        return kUiOk;
    const int caret = edit->cursorPosition();
    const QString text = edit->text();
    const MySpinEdit& spin = m_spinEdits[std::size_t(which)];
    const int low = spin.m_nLower, high = spin.m_nUpper;
    // An empty field becomes 0 if the range reaches from below zero to zero or above, otherwise
    // the lower limit. Feed from -20 to 255 gives 0, the drawer times give 2 and the buzzer count
    // gives 1.
    int value = text.isEmpty() ? ((low < 0 && high >= 0) ? 0 : low) : TextToInt(text);
    if (!text.isEmpty() && (value < low || value > high)) {
        const int corrected = std::clamp(value, low, high);
        const char16_t* formats[4] = {u"[%s] Run with rounded values.[drawer on:%d -> %d]",
                                      u"[%s] Run with rounded values.[drawer off:%d -> %d]",
                                      u"[%s] Run with rounded values.[paper feed:%d -> %d]",
                                      u"[%s] Run with rounded values.[external buzzer:%d -> %d]"};
        KBX_UILOG(LOG_WARNING, formats[which], printer().c_str(), value, corrected);
        value = corrected;
    }
    // The caret position was read before the text is replaced and is handed over here, so typing
    // can go on at the same place.
    PutNumber(edit, value, caret);
    return applyChange(false);
}

// Gives the current command to the editor as bytes and takes the result back as text. Both param
// and buffer live on this stack frame, so the editor must be finished with them when it returns.
int CDlgDocument::runEditor(PFNDLGHEXEDITOR editor) {
    std::array<std::uint8_t, 256> buffer{};
    // The span limits the conversion to 128 bytes although the array has 256, in line with the
    // capacity passed to the editor.
    const int length =
        StringToHexT(std::span<std::uint8_t>(buffer.data(), kCommandCapacity), m_edtCommand->text());
    HexEditorParam param{};
    param.ownerWindow = this;
    const QRect anchor(m_edtCommand->mapToGlobal(QPoint(0, 0)), m_edtCommand->size());
    param.anchor[0] = anchor.left();
    param.anchor[1] = anchor.top();
    // QRect::right() is left + width - 1, so adding 1 gives the edge just past the field: left 100
    // and width 200 give 299, passed as 300. The bottom works the same way.
    param.anchor[2] = anchor.right() + 1;
    param.anchor[3] = anchor.bottom() + 1;
    param.placement = 2;
    param.capacity = kCommandCapacity;
    param.buffer = buffer.data();
    param.length = length;
    KBX_UILOG(LOG_TRACE, u"[%s] Launched an application.[app:%s, total:%d, edit:%d]", printer().c_str(),
              kEditorModule, kCommandCapacity, length);
    const int result = editor(&param);
    KBX_UILOG(LOG_TRACE, u"[%s] Shutdown an application.[app:%s, err:%d]", printer().c_str(), kEditorModule,
              result);
    // Any result other than 0 leaves the command untouched, and the caller still gets kUiOk.
    if (result != 0)
        return kUiOk;
    // The editor's length is outside input: never more than the buffer it was given.
    const auto edited = static_cast<std::size_t>(std::clamp(param.length, 0, kCommandCapacity));
    const QString text = HexToString(std::span<const std::uint8_t>(buffer.data(), edited));
    const QString before = m_edtCommand->text();
    m_edtCommand->SetWindowTextW(text);
    // presetCustom has to be called here, since Save_UISetting does not compare the command.
    if (text != before)
        presetCustom();
    return applyChange(true);
}

// Loads the module anew for each click unless an override is set. A missing module or function is
// logged and answered with kUiOk, so the page goes on working without the editor.
int CDlgDocument::OnBtnClickedEdit() {
    KBX_UILOG_IN();
    if (editorOverride)
        return runEditor(editorOverride);
    KBX_UILOG(LOG_TRACE, u"[%s] Load the module.[mod:%s]", printer().c_str(), kEditorModule);
    const platform::Module module = LoadDriverModule(kEditorModule);
    if (!module) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed to load module.[mod:%s]", printer().c_str(), kEditorModule);
        return kUiOk;
    }
    const auto editor = module.function<PFNDLGHEXEDITOR>("DlgHexEditor");
    if (!editor) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed to load function.[mod:%s, function:DlgHexEditor]",
                  printer().c_str(), kEditorModule);
        return kUiOk;
    }
    // The function pointer leads into the loaded module, so the module object must stay in scope
    // until the editor has returned.
    const int result = runEditor(editor);
    KBX_UILOG(LOG_TRACE, u"[%s] Unload the module.[mod:%s]", printer().c_str(), kEditorModule);
    return result;
}

// Draws a rounded frame with a small tip pointing at the checked slot button. It works from the
// geometry of the hidden group box, which moves along when the page is laid out again.
void CDlgDocument::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    const QWidget* frame = FindControl<QWidget>(this, kFrame);
    const QAbstractButton* button = m_slotGroup->checkedButton();
    if (!frame)
        return;
    const QRect box = frame->geometry();
    int tipX = -1, tipY = box.top();
    if (button) {
        tipX = button->geometry().center().x();
        // The tip rises 4/7 of the button height above the frame: a height of 24 gives 13, so a
        // frame at 40 has its tip at 27.
        tipY = box.top() - button->height() * 4 / 7;
    }
    QPainterPath path;
    const qreal left = box.left(), top = box.top(), right = box.right(), bottom = box.bottom();
    path.moveTo(left + 12, top);
    // Leaves the tip out when no button is checked or when it would run into a rounded corner,
    // each of which takes up 12 pixels.
    if (tipX != -1 && tipX > left + 12 && tipX < right - 12) {
        const qreal half = 0.6 * (top - tipY);
        path.lineTo(tipX - half, top);
        path.lineTo(tipX, tipY);
        path.lineTo(tipX + half, top);
    }
    // arcTo first joins the current point to the start of the arc with a line, so these four calls
    // also draw the straight sides. The negative sweep goes clockwise from the top right corner.
    path.arcTo(right - 24, top, 24, 24, 90, -90);
    path.arcTo(right - 24, bottom - 24, 24, 24, 0, -90);
    path.arcTo(left, bottom - 24, 24, 24, 270, -90);
    path.arcTo(left, top, 24, 24, 180, -90);
    path.closeSubpath();
    const QColor face = palette().color(QPalette::Button), shadow = palette().color(QPalette::Mid);
    // Mixes one part button colour with three parts shadow: 240 and 160 give (960 + 480 - 720) / 4
    // = 180.
    const QColor pen((face.red() * 4 + (3 * shadow.red() - 3 * face.red())) / 4,
                     (face.green() * 4 + (3 * shadow.green() - 3 * face.green())) / 4,
                     (face.blue() * 4 + (3 * shadow.blue() - 3 * face.blue())) / 4);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(pen, 1));
    painter.drawPath(path);
}
