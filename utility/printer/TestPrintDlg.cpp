// Runs the page on which a user assembles a list of print commands, stores it in a file and prints
// it. The controls' values go to the profile through Set_UI_To_ProfileData before a command is
// registered in working_, the list that is edited and printed. Handlers that add or delete visible
// lines then call Updata_CustomCmd_Items, which redraws the list and copies working_ to user_, so
// a changed preset becomes the user's own. disp_ maps visible lines to command indexes and must be
// rebuilt whenever commands move. Create builds the controls before OnInitDialog fills them and
// sets initialised_, until which Update_DispItem does nothing.
#define KBX_LOG_SOURCE ".\\utility\\printer\\TestPrintDlg.cpp"
#include "TestPrintDlg.h"

#include "MainApp.h"
#include "MyListBox.h"
#include "MyUtil.h"
#include "PageWidgets.h"
#include "TestPrintBarcode.h"
#include "TestPrintOutput.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "utility/controls/CMyEdit.h"

#include "utility/controls/CMyComboBox.h"

#include "utility/controls/CDlgHexEditor.h"
#include "utility/controls/DibResources.h"

#include "CommLib/ModelDefinition.h"
#include "CommLib/OEMDevmode.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace {

constexpr unsigned kIconError = 0x10, kIconQuestion = 0x20, kIconExclamation = 0x30;
constexpr unsigned kOkCancel = 0x1, kYesNo = 0x4;
constexpr int kIdOk = 1, kIdYes = 6;
// Serves two ends: as a selection it asks Update_CmdListView for the last row, and as a command
// index it marks the closing line that stands for no command.
constexpr int kEndLine = -1;

// The page's picture buttons in the order they are built: delete and delete all, the Add buttons and Line
// feed with their caption beside an arrow towards the list, the decoration toggles, Print, and the alignment
// and cut choices.
constexpr PageButtonFaces kButtonFaces[] = {
    {1035, {327, 329, 328}, {656, 657, 658}, 4, {9, 8, 9, 8}},
    {1079, {56101, 56102, 56103}, {56131, 56132, 56133}, 4, {6, 6, 6, 6}},
    {1047, {470, 472, 471}, {624, 625, 626}, 0, {11, 7, 11, 7}},
    {1344, {470, 472, 471}, {624, 625, 626}, 0, {11, 7, 11, 7}},
    {1039, {470, 472, 471}, {624, 625, 626}, 0, {11, 7, 11, 7}},
    {1065, {56119, 56120, 56121}, {56149, 56150, 56151}, 4, {6, 6, 6, 6}},
    {1070, {56122, 56123, 56124}, {56152, 56153, 56154}, 4, {6, 6, 6, 6}},
    {1341, {56125, 56126, 56127}, {56155, 56156, 56157}, 4, {6, 6, 6, 6}},
    {1084, {56128, 56129, 56130}, {56158, 56159, 56160}, 4, {6, 6, 6, 6}},
    {1080, {470, 472, 471}, {624, 625, 626}, 0, {11, 7, 11, 7}},
    {1347, {470, 472, 471}, {624, 625, 626}, 0, {11, 7, 11, 7}},
    {1332, {470, 472, 471}, {624, 625, 626}, 0, {11, 7, 11, 7}},
    {1020, {213, 297, 296}, {630, 631, 632}, 0, {6, 6, 6, 7}},
    {1348, {56104, 56105, 56106}, {56134, 56135, 56136}, 4, {6, 6, 6, 6}},
    {1352, {56116, 56117, 56118}, {56146, 56147, 56148}, 4, {6, 6, 6, 6}},
    {1351, {56113, 56114, 56115}, {56143, 56144, 56145}, 4, {6, 6, 6, 6}},
    {1350, {56110, 56111, 56112}, {56140, 56141, 56142}, 4, {6, 6, 6, 6}},
    {1349, {56107, 56108, 56109}, {56137, 56138, 56139}, 4, {6, 6, 6, 6}},
    {1342, {470, 472, 471}, {624, 625, 626}, 0, {11, 7, 11, 7}},
    {1078, {470, 472, 471}, {624, 625, 626}, 0, {11, 7, 11, 7}},
};

QString res(int id) {
    return LoadResString(static_cast<unsigned>(id));
}

// Reads four bytes, low byte first, and tests no bounds, so the caller must ensure that at + 4
// does not pass the end. Bytes 78 56 34 12 give 0x12345678.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

} // namespace

// Returns the signed 16-bit code table from the driver's private data, or -1 if the block is too
// short or no signature turns up. A stored 0xFFFF also comes back as -1, so callers cannot tell
// the two apart.
int CodeTableOfDevMode(const std::vector<std::uint8_t>& dm) {
    // DEVMODEW: dmSize at 68, dmDriverExtra at 70; the private part is the last 1844 bytes of the extra.
    constexpr std::size_t kSizeAt = 68, kPrivate = 1844, kSignatureAt = 4, kCodeTableAt = 34;
    if (dm.size() < kSizeAt + 4)
        return -1;
    const std::size_t size = dm[kSizeAt] | dm[kSizeAt + 1] << 8,
                      extra = dm[kSizeAt + 2] | dm[kSizeAt + 3] << 8;
    const std::size_t end = std::min(dm.size(), size + extra);
    std::size_t start = std::size_t(-1);
    // The sum is compared with 1844 before the subtraction because unsigned values would wrap.
    // With dmSize 220 and an extra of 1944 the total is 2164, the private part starts at 320, its
    // signature is read at 324 and the code table at 354.
    if (size + extra >= kPrivate && size + extra - kPrivate + kCodeTableAt + 2 <= dm.size() &&
        le32(dm, size + extra - kPrivate + kSignatureAt) == kOEMDevmodeSignature)
        start = size + extra - kPrivate;
    // Second attempt, when the signature is not at the expected place: a byte-by-byte search for
    // it. The block start lies 4 bytes before the match, and setting it ends the loop, so the
    // first match wins.
    for (std::size_t at = 5; start == std::size_t(-1) && extra >= 4 && at <= extra - 4 && at + 4 <= end; ++at)
        if (le32(dm, at) == kOEMDevmodeSignature && at >= kSignatureAt)
            start = at - kSignatureAt;
    if (start == std::size_t(-1) || start + kCodeTableAt + 2 > dm.size())
        return -1;
    return static_cast<std::int16_t>(dm[start + kCodeTableAt] | dm[start + kCodeTableAt + 1] << 8);
}

CTestPrintDlg::CTestPrintDlg(int pageIndex) : CUtilityPage(pageIndex) {
    codePage_ = platform::ansiCodePage();
}

CTestPrintDlg::~CTestPrintDlg() = default;

// The controls must exist before OnInitDialog reads and fills them. Its result is not passed on:
// after a failed initialisation the page still exists, but it is disabled and the message has been
// shown.
bool CTestPrintDlg::Create(int dialogId, QWidget* parent) {
    if (!CUtilityPage::Create(dialogId, parent))
        return false;
    buildControls();
    OnInitDialog();
    return true;
}

// Positions are in unscaled units, which the helper multiplies by the screen scale. Several
// signals connected here end in Update_DispItem, which returns at once until initialised_ is set,
// so they may fire while the controls are still being filled.
void CTestPrintDlg::buildControls() {
    const ScreenScale s = mainApp ? mainApp->screenScale() : ScreenScale{};
    auto at = [s](QWidget* w, int x, int y, int width, int height = 24) {
        w->setGeometry(x * s, y * s, width * s, height * s);
        return w;
    };
    auto button = [this](int id, int caption, void (CTestPrintDlg::*handler)()) {
        auto* b = PageButton(this, id, res(caption));
        if (handler)
            connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    auto radio = [this](int id, const QString& text, QButtonGroup* group) {
        auto* r = new QRadioButton(text, this);
        r->setObjectName(QString::number(id));
        group->addButton(r);
        return r;
    };
    // The alignment and cut choices are picture buttons that stay down while chosen.
    auto pictureRadio = [this](int id, QButtonGroup* group) {
        auto* r = PageButton(this, id, QString());
        r->setCheckable(true);
        group->addButton(r);
        return r;
    };
    auto edit = [this](int id, int maxLength) {
        auto* e = new CMyEdit(this);
        e->setObjectName(QString::number(id));
        // The drawer times take digits only; the texts anything but line breaks.
        e->Set_EditAttribute(id == 1074 || id == 1075 ? 4 : 0);
        e->setMaxLength(maxLength);
        return e;
    };
    auto combo = [this](int id) {
        auto* c = new CMyComboBox(this);
        c->setObjectName(QString::number(id));
        return c;
    };
    auto label = [this](int id, int caption) {
        auto* l = new QLabel(res(caption), this);
        if (id >= 0)
            l->setObjectName(QString::number(id));
        return l;
    };

    // Left: the preset, the list, its delete, open and save buttons, and Print.
    auto* preset = combo(1043);
    // QComboBox sends activated for a user's choice, not for setCurrentIndex. Code that changes
    // the preset itself therefore has to update lastPreset_ and the list too, as
    // Updata_CustomCmd_Items does.
    connect(preset, qOverload<int>(&QComboBox::activated), this, [this] { OnCbnSelchangeTpPresetCmb(); });
    at(label(-1, 56001), 6, 6, 50);
    at(preset, 58, 6, 144);
    list_ = new CMyListBox(this);
    list_->setObjectName(QStringLiteral("1333"));
    connect(list_, &QListWidget::currentRowChanged, this, [this] { Update_DispItem(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnLbnDbClickCmdLstBox(); });
    at(list_, 6, 34, 196, 268);
    at(button(1035, 56018, &CTestPrintDlg::OnBnClickedClearBtn), 6, 308, 30);
    at(button(1079, 56019, &CTestPrintDlg::OnBnClickedAllClearBtn), 40, 308, 30);
    at(button(1033, 56020, &CTestPrintDlg::OnBnClickedOpenBtn), 76, 308, 61);
    at(button(1122, 56021, &CTestPrintDlg::OnBnClickedSaveBtn), 141, 308, 61);
    at(button(1020, 56022, &CTestPrintDlg::OnBnClickedTpTestPrintBtn), 6, 342, 196, 30);

    // Right: one row per command kind, its caption, its inputs and its Add button at the right edge.
    constexpr int kCaption = 212, kInput = 304, kInputWidth = 186, kAdd = 494, kAddWidth = 60;
    auto row = [](int r) { return 6 + 26 * r; };
    auto add = [&](int id, void (CTestPrintDlg::*handler)(), int r) {
        at(button(id, 56004, handler), kAdd, row(r), kAddWidth);
    };
    auto caption = [&](int id, int text, int r) {
        at(label(id, text), kCaption, row(r), kInput - kCaption - 2);
    };

    auto* init = new QButtonGroup(this);
    caption(-1, 56003, 0);
    at(radio(1353, res(301), init), kInput, row(0), 70);
    at(radio(1354, res(376), init), kInput + 74, row(0), 70);
    // buttonClicked follows clicks, not setChecked, so loading the profile or a command file can
    // set these buttons without adding or deleting a command.
    connect(init, &QButtonGroup::buttonClicked, this, [this] { OnBnClickedTpPrinterInitRad(); });

    auto* pos = new QButtonGroup(this);
    caption(-1, 56023, 1);
    for (int i = 0; i < 3; ++i)
        at(pictureRadio(1348 + i, pos), kInput + 32 * i, row(1), 30);
    add(1047, &CTestPrintDlg::OnBnClickedTpPosBtn, 1);

    caption(-1, 56005, 2);
    auto* chars = edit(1131, 64);
    connect(chars, &QLineEdit::textChanged, this, [this] { Update_DispItem(); });
    at(chars, kInput, row(2), kInputWidth);
    add(1344, &CTestPrintDlg::OnBnClickedTpCharInputBtn, 2);

    auto* font = new QButtonGroup(this);
    caption(-1, 56024, 3);
    at(radio(1051, res(234), font), kInput, row(3), 70);
    at(radio(1336, res(235), font), kInput + 74, row(3), 70);
    at(button(1039, 56006, &CTestPrintDlg::OnBnClickedChangeLineBtn), kInput + 148, row(3),
       kAdd + kAddWidth - kInput - 148);

    caption(-1, 56025, 4);
    int slot = 0;
    for (int id : {1065, 1070, 1341, 1084}) {
        auto* t = button(id, -1, nullptr);
        t->setCheckable(true);
        connect(t, &QPushButton::clicked, this, [this] { Update_DispItem(); });
        at(t, kInput + 32 * slot++, row(4), 30);
    }

    caption(-1, 56007, 5);
    auto* kind = combo(1060);
    connect(kind, qOverload<int>(&QComboBox::activated), this, [this] { OnCbnSelchangeTpBarcodeCmb(); });
    // No Add button on this row: the longest kinds ("GS1 DataBar Stacked Omnidirectional") take its room and
    // the page's margin beside it.
    at(kind, kInput, row(5), kAdd + kAddWidth + 6 - kInput);
    caption(-1, 56008, 6);
    auto* value = edit(1061, 64);
    connect(value, &QLineEdit::textChanged, this, [this] { Update_DispItem(); });
    at(value, kInput, row(6), kInputWidth);
    add(1080, &CTestPrintDlg::OnBnClickedTpBarcodeBtn, 6);

    auto* imageMode = new QButtonGroup(this);
    caption(-1, 56009, 7);
    // No Add button on this row: the choices take its room.
    at(radio(1053, res(243), imageMode), kInput, row(7), 88);
    at(radio(1054, res(244), imageMode), kInput + 90, row(7), kAdd + kAddWidth - kInput - 90);
    caption(-1, 56010, 8);
    auto* source = combo(1062);
    connect(source, qOverload<int>(&QComboBox::activated), this, [this] { OnCbnSelchangeTpImageCmb(); });
    at(source, kInput, row(8), 118);
    at(button(1064, 56011, &CTestPrintDlg::OnBnClickedImageRefBtn), kInput + 122, row(8), kInputWidth - 122);
    add(1347, &CTestPrintDlg::OnBnClickedTpImageBtn, 8);

    auto* cut = new QButtonGroup(this);
    caption(1355, 56012, 9);
    at(pictureRadio(1351, cut), kInput, row(9), 30);
    at(pictureRadio(1352, cut), kInput + 32, row(9), 30);
    for (int id : {1351, 1352})
        control<QWidget>(id)->setToolTip(res(id == 1351 ? 247 : 248));
    add(1332, &CTestPrintDlg::OnBnClickedTpCutBtn, 9);

    caption(1356, 56013, 10);
    at(combo(1071), kInput, row(10), kInputWidth);
    add(1078, &CTestPrintDlg::OnBnClickedTpDoroaOpenBtn, 10);
    caption(1072, 56014, 11);
    int x = kInput;
    // Each pass fills 124 units: the first field starts at 304, the label after it at 342, the
    // caption between the fields at 368, and the second field at 428.
    for (int id : {1074, 1075}) {
        auto* t = edit(id, 3);
        // The pattern also matches an empty text. QLineEdit sends editingFinished only for input
        // its validator accepts, so with a pattern that demanded a digit an emptied field would
        // stay empty instead of turning into 2.
        t->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), t));
        t->setAttribute(Qt::WA_InputMethodEnabled, false);
        connect(t, &QLineEdit::editingFinished, this,
                [t] { t->setText(QString::number(NormalizeDrawerTime(t->text()))); });
        at(t, x, row(11), 36);
        at(label(id == 1074 ? 1073 : 1112, 56030), x + 38, row(11), 24);
        if (id == 1074)
            at(label(1113, 56015), x + 64, row(11), 58);
        x += 124;
    }

    caption(-1, 56016, 12);
    auto* custom = edit(1069, 32767);
    // Typing is shut out, so the text comes from the hex editor, the profile or a double-click on
    // a custom line. Those changes still send textChanged, which brings the Add button's state up
    // to date.
    custom->setReadOnly(true);
    connect(custom, &QLineEdit::textChanged, this, [this] { Update_DispItem(); });
    at(custom, kInput, row(12), 118);
    at(button(1334, 56017, &CTestPrintDlg::OnBnClickedHexEditBtn), kInput + 122, row(12), kInputWidth - 122);
    add(1342, &CTestPrintDlg::OnBnClickedTpCustomBtn, 12);

    for (auto [id, tip] :
         {std::pair{1035, 438}, std::pair{1079, 420}, std::pair{1348, 229}, std::pair{1349, 230},
          std::pair{1350, 231}, std::pair{1051, 234}, std::pair{1336, 235}})
        control<QWidget>(id)->setToolTip(res(tip));
}

void CTestPrintDlg::keyPressEvent(QKeyEvent* event) {
    // Escape never closes the utility from this page; Enter on a choice or a button does not press the
    // window's default button.
    const QWidget* focus = focusWidget();
    const bool choice = qobject_cast<const QComboBox*>(focus) || qobject_cast<const QListWidget*>(focus) ||
                        qobject_cast<const QAbstractButton*>(focus);
    if (event->key() == Qt::Key_Escape ||
        ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && choice)) {
        event->accept();
        return;
    }
    CUtilityPage::keyPressEvent(event);
}

// Codes 0 (success) and 10 (cancelled by the user) show nothing, so callers can hand over a result
// without testing it first.
void CTestPrintDlg::showCode(int code) {
    if (code == 0 || code == 10)
        return;
    MyMessageBoxByMode(__LINE__, this, static_cast<DWORD>(code), kIconError, nullptr, nullptr,
                       mainApp ? mainApp->mode : 0);
}

int CTestPrintDlg::ask(int code, unsigned style) {
    return MyMessageBoxByMode(__LINE__, this, static_cast<DWORD>(code), style, nullptr, nullptr,
                              mainApp ? mainApp->mode : 0);
}

// Both values are reset first, so a failed printer query leaves -1 and the ANSI code page rather
// than results of an earlier call. A code table outside 0 to 63, or one without a code page,
// changes only codeTable_.
void CTestPrintDlg::readCodeTable() {
    codeTable_ = -1;
    codePage_ = platform::ansiCodePage();
    platform::PrinterInfo info;
    if (!mainApp || platform::getPrinterInfo(mainApp->printer, info) != 0)
        return;
    codeTable_ = CodeTableOfDevMode(info.devMode);
    if (codeTable_ >= 0 && codeTable_ <= 63 && CodeTableToCodePage(codeTable_) != -1)
        codePage_ = static_cast<std::uint32_t>(CodeTableToCodePage(codeTable_));
}

int CTestPrintDlg::OnInitDialog() {
    UTL_LOG_IN();
    int code = 0;
    if (!mainApp) {
        code = 102;
    } else {
        CMainApp& app = *mainApp;
        readCodeTable();
        const ModelPaperWidths widths = PaperWidthsOf(app.model);
        // The width limit for pictures, in dots: a firstPrint of 72 gives 576.
        // OnBnClickedTpImageBtn narrows wider pictures to it.
        dotWidth_ = widths.firstPrint * 8;
        for (CCmdListFunc* l : {&presets_[0], &presets_[1], &presets_[2], &user_, &working_}) {
            l->mainApp = mainApp;
            l->codeTable = codeTable_;
        }
        app.Change_DialogFont_All(this);
        std::u16string remembered;
        app.profile.GetRegString(u"TestPrintImagePath", remembered);
        imagePath = remembered;
        // Must run before the user's list gets its first command, since that step reads radio
        // button 1353, which is set here from the profile.
        code = Set_ProfileData_To_UI();
        if (code == 0)
            code = presets_[0].Set_PresetCmd(0, app.model);
        if (code == 0 && widths.firstPaper != widths.secondPaper)
            code = presets_[1].Set_PresetCmd(1, app.model);
        if (code == 0)
            code = presets_[2].Set_PresetCmd(2, app.model);
        if (code == 0 && control<QRadioButton>(1353)->isChecked())
            code = user_.Regist_Cmd_To_DataList(TP_CMD_PRINTER_INIT, 0);
        if (code == 0) {
            int which = 0;
            app.GetProfileIntW(u"PRO_INT_TEST_PRINT", which);
            if (which >= 0 && which <= 2)
                working_ = presets_[which];
            else if (which == 3)
                working_ = user_;
            else
                working_.Clear_Items();
            lastPreset_ = which;
            if (const int r = SetPageBitmapButtons(
                    this, PageButtonTable(kButtonFaces, app.visualStyles != 0).data(), 0))
                UTL_LOG(LOG_WARNING, u"[%s] Failed to set bitmap button.[err:%d]", LogPrefix(), r);
            Update_CmdListView(kEndLine);
            const BYTE flags = app.model && app.model->device ? app.model->device->flags : 0;
            // The controls of a function the model lacks are hidden, not removed:
            // Set_UI_To_ProfileData still reads them.
            for (int id : {1332, 1355, 1351, 1352})
                if (auto* w = control<QWidget>(id))
                    w->setVisible(flags & kDeviceCutTiming);
            for (int id : {1078, 1356, 1071, 1072, 1074, 1113, 1073, 1075, 1112})
                if (auto* w = control<QWidget>(id))
                    w->setVisible(flags & kDeviceDrawer);
            // Has to precede Update_DispItem, which does nothing while the flag is false.
            initialised_ = true;
            Update_DispItem();
            Set_Bcd_SampleText();
        }
    }
    if (code != 0) {
        showCode(code);
        setEnabled(false);
    }
    return code;
}

// Reads the settings in turn and stops at the first failure with its code, leaving later controls
// unfilled; OnInitDialog then disables the page. Choices out of range fall back to a default, so a
// stored position of 7 selects button 1348.
int CTestPrintDlg::Set_ProfileData_To_UI() {
    CMainApp& app = *mainApp;
    auto get = [&](const char16_t* name, int& v) { return app.GetProfileIntW(name, v); };
    int v = 0;
    if (const int r = get(u"PRO_INT_TP_PRINTER_INIT", v))
        return r;
    control<QRadioButton>(v == 0 ? 1354 : 1353)->setChecked(true);
    if (const int r = get(u"PRO_INT_TP_POS", v))
        return r;
    control<QAbstractButton>(v >= 0 && v <= 2 ? 1348 + v : 1348)->setChecked(true);
    std::u16string text;
    if (const int r = app.GetProfileStr(u"PRO_STR_TP_CHAR_DATA", text))
        return r;
    control<QLineEdit>(1131)->setText(QString::fromStdU16String(text));
    if (const int r = get(u"PRO_INT_TP_FONT_SIZE", v))
        return r;
    control<QRadioButton>(v == 1 ? 1336 : 1051)->setChecked(true);
    for (auto [name, id] :
         {std::pair{u"PRO_INT_TP_DECORAT_STRONG", 1065}, std::pair{u"PRO_INT_TP_DECORAT_LENGTH", 1070},
          std::pair{u"PRO_INT_TP_DECORAT_HORIZON", 1341}, std::pair{u"PRO_INT_TP_DECORAT_UNDER", 1084}}) {
        if (const int r = get(name, v))
            return r;
        control<QPushButton>(id)->setChecked(v == 1);
    }

    // The presets: the first paper width, the second when it differs and has a name, preset 2, the user's.
    auto* preset = control<QComboBox>(1043);
    preset->clear();
    const ModelPaperWidths widths = PaperWidthsOf(app.model);
    const int firstName = PresetNameStringId(widths.firstPaper);
    preset->addItem(res(firstName >= 0 ? firstName : 154), 0);
    // The item data, not the row, identifies a preset: when this entry is left out, preset 2 sits
    // in row 1. Lookups therefore go through findData.
    if (widths.firstPaper != widths.secondPaper && PresetNameStringId(widths.secondPaper) >= 0)
        preset->addItem(res(PresetNameStringId(widths.secondPaper)), 1);
    preset->addItem(res(351), 2);
    preset->addItem(res(178), 3);
    if (const int r = get(u"PRO_INT_TEST_PRINT", v))
        return r;
    preset->setCurrentIndex(std::max(0, preset->findData(v)));

    auto* kinds = control<QComboBox>(1060);
    kinds->clear();
    for (const BarcodeSampleRow& row : BarcodeSampleTable(BarcodeCapability(app.model)))
        kinds->addItem(res(row.nameId), row.kind);
    if (const int r = get(u"PRO_INT_TP_BARCODE_TYPE", v))
        return r;
    // findData gives -1 for a stored kind that the present model does not offer, and max turns
    // that into the first entry.
    kinds->setCurrentIndex(std::max(0, kinds->findData(v)));
    if (const int r = app.GetProfileStr(u"PRO_STR_TP_BARCODE_VAL", text))
        return r;
    control<QLineEdit>(1061)->setText(QString::fromStdU16String(text));
    if (const int r = app.GetProfileStr(u"PRO_STR_TP_CUSTOM_CMD", text))
        return r;
    control<QLineEdit>(1069)->setText(QString::fromStdU16String(text));

    if (const int r = get(u"PRO_STR_TP_IMAGE", v))
        return r;
    control<QRadioButton>(v == 1 ? 1054 : 1053)->setChecked(true);
    auto* source = control<QComboBox>(1062);
    source->clear();
    for (int i = 0; i < 3; ++i)
        source->addItem(res(225 + i), i);
    if (const int r = get(u"PRO_STR_TP_IMAGE_TYPE", v))
        return r;
    source->setCurrentIndex(v >= 0 && v <= 2 ? v : 0);
    // Remembered so that a cancelled file choice can go back to it.
    lastImageSource_ = source->currentData().toInt();

    if (const int r = get(u"PRO_INT_TP_CUT", v))
        return r;
    control<QAbstractButton>(v == 1 ? 1352 : 1351)->setChecked(true);
    auto* drawer = control<QComboBox>(1071);
    drawer->clear();
    drawer->addItem(res(176), 0);
    drawer->addItem(res(177), 1);
    if (const int r = get(u"PRO_INT_TP_DOROA_OPEN", v))
        return r;
    drawer->setCurrentIndex(std::max(0, drawer->findData(v)));
    for (auto [name, id] :
         {std::pair{u"PRO_INT_TP_DOROA_ON_TIME", 1074}, std::pair{u"PRO_INT_TP_DOROA_OFF_TIME", 1075}}) {
        if (const int r = get(name, v))
            return r;
        control<QLineEdit>(id)->setText(QString::number(static_cast<unsigned>(v)));
    }
    return 0;
}

// OnRegist_CmdData passes only a kind and a position to the list, so the settings a command is
// made from are stored here first. The first failing write returns its code, and the values
// written before it stay in the profile.
int CTestPrintDlg::Set_UI_To_ProfileData() {
    CMainApp& app = *mainApp;
    auto set = [&](const char16_t* name, int v) { return app.SetProfileInt(name, v); };
    auto checked = [&](int id) { return control<QAbstractButton>(id)->isChecked() ? 1 : 0; };
    // Source 1 overrides the mode buttons: PRO_STR_TP_IMAGE becomes 2 for it, otherwise 1 if
    // button 1054 is chosen and 0 if not.
    const int source = control<QComboBox>(1062)->currentData().toInt();
    const std::pair<const char16_t*, int> values[] = {
        {u"PRO_INT_TEST_PRINT", control<QComboBox>(1043)->currentData().toInt()},
        {u"PRO_INT_TP_PRINTER_INIT", checked(1354) ? 0 : 1},
        {u"PRO_INT_TP_POS", checked(1349)   ? 1
                            : checked(1350) ? 2
                                            : 0},
        {u"PRO_INT_TP_FONT_SIZE", checked(1336)},
        {u"PRO_INT_TP_DECORAT_STRONG", checked(1065)},
        {u"PRO_INT_TP_DECORAT_LENGTH", checked(1070)},
        {u"PRO_INT_TP_DECORAT_HORIZON", checked(1341)},
        {u"PRO_INT_TP_DECORAT_UNDER", checked(1084)},
        {u"PRO_INT_TP_BARCODE_TYPE", control<QComboBox>(1060)->currentData().toInt()},
        {u"PRO_STR_TP_IMAGE", source == 1 ? 2 : checked(1054)},
        {u"PRO_STR_TP_IMAGE_TYPE", source},
        {u"PRO_INT_TP_CUT", checked(1352)},
        {u"PRO_INT_TP_DOROA_OPEN", control<QComboBox>(1071)->currentData().toInt()},
        {u"PRO_INT_TP_DOROA_ON_TIME", NormalizeDrawerTime(control<QLineEdit>(1074)->text())},
        {u"PRO_INT_TP_DOROA_OFF_TIME", NormalizeDrawerTime(control<QLineEdit>(1075)->text())},
    };
    for (const auto& [name, v] : values)
        if (const int r = set(name, v))
            return r;
    for (auto [name, id] :
         {std::pair{u"PRO_STR_TP_CHAR_DATA", 1131}, std::pair{u"PRO_STR_TP_BARCODE_VAL", 1061},
          std::pair{u"PRO_STR_TP_CUSTOM_CMD", 1069}})
        if (const int r = app.SetProfileStr(name, control<QLineEdit>(id)->text().toStdU16String()))
            return r;
    return 0;
}

// Turns a text into an even number from 2 to 510: "7" becomes 8, "0" becomes 2, and "999" becomes
// 1000, which is cut to 510. Text that is no number, or too large for an int, gives 2.
int CTestPrintDlg::NormalizeDrawerTime(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return 2;
    return std::clamp(v + (v & 1), 2, 510);
}

// Inserts a command made from the page's present settings. The printer-init command sits at index
// 0 and callers' positions do not count it, so while it is there position 3 becomes index 4. A
// negative position gives 101.
int CTestPrintDlg::OnRegist_CmdData(int kind, int position) {
    if (position < 0)
        return 101;
    if (const int r = Set_UI_To_ProfileData())
        return r;
    return working_.Regist_Cmd_To_DataList(kind, working_.Is_CmdExit() ? position + 1 : position);
}

// Rebuilds disp_ from the working list. A decoration and its characters share one entry with the
// text on top, and the init command gets none. For init, decoration, characters and line feed, the
// entries carry the indexes 1, 3 and -1.
void CTestPrintDlg::Set_DispCmdItem() {
    disp_.clear();
    const auto& items = working_.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TestPrintCmdItem& item = items[i];
        if (item.CmdType == TP_CMD_PRINTER_INIT)
            continue;
        // Is_CharCmd has to guarantee a following item, since items[i + 1] is read; the extra ++i
        // then skips the characters already shown.
        if (working_.Is_CharCmd(static_cast<int>(i))) {
            disp_.push_back(
                {TP_CMD_DECORAT, static_cast<int>(i), items[i + 1].DispStr + u"\n   " + item.DispStr});
            ++i;
            continue;
        }
        disp_.push_back({item.CmdType, static_cast<int>(i), item.DispStr});
    }
    // Added even when there are no commands, so the list box is never empty and there is a line to
    // select behind the last command.
    disp_.push_back({kEndLine, kEndLine, u""});
}

// Signals are held back during the rebuild because clear and setCurrentRow would call
// Update_DispItem on a half-filled list; callers must call it themselves afterwards. A negative
// selection, or one past the end, lands on the closing line.
void CTestPrintDlg::Update_CmdListView(int selection) {
    Set_DispCmdItem();
    list_->blockSignals(true);
    list_->clear();
    for (const TestPrintDispItem& d : disp_)
        list_->addItem(QString::fromStdU16String(d.text));
    list_->Adjust_HorizontalExtent();
    const int last = list_->count() - 1;
    if (selection > last)
        UTL_ASSERT(87);
    list_->setCurrentRow(selection < 0 || selection > last ? last : selection);
    list_->blockSignals(false);
}

int CTestPrintDlg::Get_CmdNo(int line) const {
    if (line < 0 || line >= static_cast<int>(disp_.size()))
        return -1;
    return disp_[std::size_t(line)].index;
}

// The closing step after visible lines of working_ have changed: preset 3 becomes current, the
// view is rebuilt and user_ is brought level. The combo box sends no activated signal here, so
// lastPreset_ is set by hand; left at its old value, a return to the preset just changed would be
// ignored as no change.
void CTestPrintDlg::Updata_CustomCmd_Items(int selection) {
    mainApp->SetProfileInt(u"PRO_INT_TEST_PRINT", 3);
    auto* preset = control<QComboBox>(1043);
    preset->setCurrentIndex(std::max(0, preset->findData(3)));
    lastPreset_ = 3;
    Update_CmdListView(selection);
    Update_DispItem();
    // The user list becomes the working list; its own pictures that the working list no longer holds go.
    for (int i = user_.Get_CmdCount() - 1; i >= 0; --i) {
        const TestPrintCmdItem& item = user_.items()[std::size_t(i)];
        if (item.CmdType != TP_CMD_IMAGE)
            continue;
        const bool kept = std::any_of(working_.items().begin(), working_.items().end(), [&](const auto& w) {
            return w.CmdType == TP_CMD_IMAGE && w.CmdStr == item.CmdStr;
        });
        if (!kept)
            user_.Del_Cmd(i);
    }
    user_.Clear_Items();
    user_ = working_;
}

// Brings enabled states and tooltips in line with the controls and the list; it changes no
// command. It can run from a signal in the middle of another handler, for example when field 1131
// is cleared.
void CTestPrintDlg::Update_DispItem() {
    if (!initialised_)
        return;
    auto enable = [this](int id, bool on) {
        if (auto* w = control<QWidget>(id))
            w->setEnabled(on);
    };
    auto* chars = control<QLineEdit>(1131);
    const bool hasChars = !chars->text().isEmpty();
    // Add, once it has taken the characters, hands the keyboard back to the field for the next ones.
    if (auto* addChars = control<QPushButton>(1344); !hasChars && addChars->hasFocus()) {
        Release_DefStyleButton(addChars);
        chars->setFocus();
    }
    // Disabled only now, after the focus has moved: Qt takes the focus off a widget being
    // disabled, and the hasFocus test above would then be false.
    enable(1344, hasChars);
    const int source = control<QComboBox>(1062)->currentData().toInt();
    enable(1053, source != 1);
    enable(1054, source != 1);
    enable(1080, !control<QLineEdit>(1061)->text().isEmpty());
    enable(1342, !control<QLineEdit>(1069)->text().isEmpty());
    // Print goes by the number of commands, so a list holding only the unseen init command can be
    // printed.
    enable(1020, working_.Get_CmdCount() >= 1);
    const int shown = working_.Get_DispItemCount();
    enable(1079, shown >= 1);
    enable(1035, list_->currentRow() >= 0 && shown != 0);
    auto state = [this](int id) { return res(control<QAbstractButton>(id)->isChecked() ? 301 : 376); };
    for (auto [id, name] :
         {std::pair{1065, 237}, std::pair{1070, 238}, std::pair{1341, 239}, std::pair{1084, 240}})
        control<QWidget>(id)->setToolTip(res(name) + QStringLiteral(": ") + state(id));
}

// Adds the commands at the selection in the given order, each behind the one before. linesAdded
// can be smaller than the number of kinds, as some share a line: decoration plus characters count
// 1, with a line feed 2.
void CTestPrintDlg::addAtSelection(std::initializer_list<int> kinds, int linesAdded) {
    const int line = list_->currentRow();
    const int position = list_->Get_SelCmdIndex();
    // A group is measured as a whole beforehand, so that a nearly full list does not end up with a
    // decoration but no characters.
    if (kinds.size() > 1 &&
        working_.Get_DispItemCount() + static_cast<int>(kinds.size()) > CCmdListFunc::kMaxCommands)
        return showCode(12);
    int at = position;
    for (int kind : kinds) {
        if (const int r = OnRegist_CmdData(kind, at))
            return showCode(r);
        ++at;
    }
    Updata_CustomCmd_Items(line + linesAdded);
}

void CTestPrintDlg::OnBnClickedTpPosBtn() {
    addAtSelection({TP_CMD_POS}, 1);
}

void CTestPrintDlg::OnBnClickedTpCutBtn() {
    addAtSelection({TP_CMD_CUT}, 1);
}

void CTestPrintDlg::OnBnClickedTpDoroaOpenBtn() {
    addAtSelection({TP_CMD_DOROA}, 1);
}

void CTestPrintDlg::OnBnClickedTpCustomBtn() {
    if (control<QLineEdit>(1069)->text().isEmpty())
        return;
    addAtSelection({TP_CMD_CUSTOM}, 1);
}

void CTestPrintDlg::OnBnClickedTpCharInputBtn() {
    auto* chars = control<QLineEdit>(1131);
    if (chars->text().isEmpty())
        return;
    // The count shows whether anything was added. If not, the text stays for another try;
    // otherwise clear sends textChanged, and Update_DispItem returns the keyboard to the field if
    // the button had it.
    const int before = working_.Get_CmdCount();
    addAtSelection({TP_CMD_DECORAT, TP_CMD_CHAR}, 1);
    if (working_.Get_CmdCount() > before)
        chars->clear();
}

void CTestPrintDlg::OnBnClickedChangeLineBtn() {
    auto* chars = control<QLineEdit>(1131);
    if (chars->text().isEmpty())
        return addAtSelection({TP_CMD_LF}, 1);
    const int before = working_.Get_CmdCount();
    addAtSelection({TP_CMD_DECORAT, TP_CMD_CHAR, TP_CMD_LF}, 2);
    if (working_.Get_CmdCount() > before)
        chars->clear();
}

void CTestPrintDlg::OnBnClickedTpBarcodeBtn() {
    const int kind = control<QComboBox>(1060)->currentData().toInt();
    if (const int r = Check_BarcodeVal(kind)) {
        showCode(r);
        auto* value = control<QLineEdit>(1061);
        value->setFocus();
        value->selectAll();
        return;
    }
    addAtSelection({TP_CMD_BARCODE}, 1);
}

int CTestPrintDlg::Check_BarcodeVal(int kind) {
    return Check_BarcodeValue(kind, control<QLineEdit>(1061)->text().toStdU16String());
}

void CTestPrintDlg::Set_Bcd_SampleText() {
    const int kind = control<QComboBox>(1060)->currentData().toInt();
    // Choosing the same kind again keeps a value the user typed; a different kind replaces it with
    // its sample.
    if (kind == lastBarcodeKind_)
        return;
    std::u16string sample;
    for (const BarcodeSampleRow& row :
         BarcodeSampleTable(BarcodeCapability(mainApp ? mainApp->model : nullptr)))
        if (row.kind == kind) {
            sample = row.sample;
            break;
        }
    control<QLineEdit>(1061)->setText(QString::fromStdU16String(sample));
    lastBarcodeKind_ = kind;
}

void CTestPrintDlg::OnCbnSelchangeTpBarcodeCmb() {
    Set_Bcd_SampleText();
}

// A click on the button already chosen changes nothing, as both branches compare with the list
// first. The init command is not shown, so the view needs no redraw, but the other commands move
// by one: a line feed at index 3 is at 2 once the init command is gone, and disp_ must follow.
void CTestPrintDlg::OnBnClickedTpPrinterInitRad() {
    const bool on = control<QRadioButton>(1353)->isChecked();
    if (!on && working_.Is_CmdExit()) {
        working_.Del_Cmd(0);
    } else if (on && !working_.Is_CmdExit()) {
        if (const int r = OnRegist_CmdData(TP_CMD_PRINTER_INIT, 0))
            showCode(r);
    }
    Set_DispCmdItem();
    Update_DispItem();
}

void CTestPrintDlg::OnCbnSelchangeTpPresetCmb() {
    const int which = control<QComboBox>(1043)->currentData().toInt();
    if (which == lastPreset_)
        return;
    lastPreset_ = which;
    if (which >= 0 && which <= 2)
        working_ = presets_[which];
    else if (which == 3)
        working_ = user_;
    Update_CmdListView(kEndLine);
    Update_DispItem();
}

// On the closing line the button deletes the entry above it; with nothing selected it only selects
// the closing line. With three entries and the closing line at row 3, row 2 is deleted and the
// closing line, now at row 2, is selected.
void CTestPrintDlg::OnBnClickedClearBtn() {
    int line = list_->currentRow();
    if (line < 0) {
        list_->setCurrentRow(list_->count() - 1);
        return;
    }
    if (Get_CmdNo(line) == kEndLine) {
        if (line == 0)
            return;
        --line;
    }
    const int index = Get_CmdNo(line);
    // Asked before the first deletion, which breaks up the pair. Once the decoration is gone its
    // characters move to the same index, so the second call uses that index again.
    const bool pair = working_.Is_CharCmd(index);
    working_.Del_Cmd(index);
    if (pair)
        working_.Del_Cmd(index);
    Updata_CustomCmd_Items(line);
}

void CTestPrintDlg::OnBnClickedAllClearBtn() {
    if (ask(1024, kYesNo | kIconExclamation) != kIdYes)
        return;
    working_.DelAll_Cmd();
    // Clearing removes the init command as well, so it is put back while its radio button is on;
    // list and button would disagree otherwise. Row 0, selected below, is then the closing line.
    if (control<QRadioButton>(1353)->isChecked()) {
        if (working_.Is_CmdExit())
            UTL_ASSERT(87);
        else if (const int r = OnRegist_CmdData(TP_CMD_PRINTER_INIT, 0))
            showCode(r);
    }
    Updata_CustomCmd_Items(0);
}

// Copies a line's value back into its input field. The list stays as it is, and the value enters
// it again only through an Add button. Kinds without a field here, and empty values, change
// nothing.
void CTestPrintDlg::OnLbnDbClickCmdLstBox() {
    const int index = Get_CmdNo(list_->currentRow());
    const int kind = working_.Get_CmdType(index);
    std::u16string value;
    int target = -1;
    if (kind == TP_CMD_CUSTOM) {
        target = 1069;
        working_.Get_CmdStrVal(index, value);
    } else if (kind == TP_CMD_BARCODE) {
        target = 1061;
        working_.Get_CmdStrVal(index, value);
    } else if (kind == TP_CMD_CHAR) {
        target = 1131;
        working_.Get_CmdStrVal(index, value);
    } else if (working_.Is_CharCmd(index)) {
        target = 1131;
        working_.Get_CmdStrVal(index + 1, value);
    }
    if (target < 0 || value.empty())
        return;
    auto* edit = control<QLineEdit>(target);
    edit->setText(QString::fromStdU16String(value));
    // Field 1069 is read-only, so the focus goes to the button that opens the hex editor instead.
    if (target == 1069) {
        edit->setCursorPosition(0);
        control<QPushButton>(1334)->setFocus();
        Set_DefStyleButton(control<QPushButton>(1334));
    } else {
        edit->setFocus();
        edit->selectAll();
    }
}

void CTestPrintDlg::OnBnClickedTpTestPrintBtn() {
    UTL_LOG_IN();
    WaitCursor wait;
    if (!mainApp || !mainApp->devInterface)
        return showCode(111);
    const int r = Print_TestPrintList(*mainApp->devInterface, working_, codePage_);
    showCode(r == 187 ? 116 : r);
}

void CTestPrintDlg::OnBnClickedHexEditBtn() {
    auto* custom = control<QLineEdit>(1069);
    const std::u16string text = custom->text().toStdU16String();
    std::uint8_t buffer[64] = {};
    int length = 0;
    // Turns the text into at most 64 bytes, skipping what is not a hex digit. Two adjacent digits
    // make one byte and a single digit stands alone: "1B 40" gives 1B and 40, "1B 4" gives 1B and
    // 04.
    for (std::size_t i = 0; i < text.size() && length < 64;) {
        const int high = HexDigitValue(text[i]);
        if (high < 0) {
            ++i;
            continue;
        }
        const int low = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        buffer[length++] = static_cast<std::uint8_t>(low < 0 ? high : high << 4 | low);
        i += low < 0 ? 1 : 2;
    }
    // A copy, since the editor works in the buffer itself. An accepted but unchanged edit leaves
    // the field's text alone, so anything beyond 64 bytes is kept.
    const std::vector<std::uint8_t> before(buffer, buffer + length);
    auto* editButton = control<QPushButton>(1334);
    QWidget* focused = focusWidget();
    CDlgHexEditor editor(this);
    QRect anchor(custom->mapToGlobal(QPoint(0, 0)), custom->size());
    int edited = length;
    if (editor.Exec_Modal(buffer, 64, edited, anchor, 2) != QDialog::Accepted) {
        UTL_LOG(LOG_INFO, u"[%s] Canceled by user.", LogPrefix());
    } else if (std::vector<std::uint8_t>(buffer, buffer + edited) != before) {
        QString hex;
        for (int i = 0; i < edited; ++i)
            hex += QStringLiteral("%1 ").arg(buffer[i], 2, 16, QLatin1Char('0')).toUpper();
        custom->setText(hex.trimmed());
    }
    // Reached without the focus on it (a shortcut, the list's custom line): Edit takes the focus and the
    // default-button style, so that Enter opens the editor again.
    if (focused != editButton) {
        if (auto* button = qobject_cast<QPushButton*>(focused))
            Release_DefStyleButton(button);
        FocusAsDefault(editButton);
    }
}

// Stores the folder with a closing separator: /home/a becomes /home/a/. A leading slash selects
// the forward slash, other texts get a backslash, and the root / is not doubled because it already
// ends in one.
void CTestPrintDlg::rememberFolder(const char16_t* valueName, const std::u16string& file) {
    const std::filesystem::path folder = platform::nativePathOfText(file).parent_path();
    std::u16string text = platform::pathTextOf(folder);
    const char16_t separator = !text.empty() && text.front() == u'/' ? u'/' : u'\\';
    if (!text.empty() && text.back() != separator)
        text += separator;
    mainApp->profile.SetRegString(valueName, text);
}

int CTestPrintDlg::OnFuncImageRefBtn() {
    const QString filter = res(187);
    if (filter.isEmpty())
        return 109;
    std::u16string chosen;
    if (mainApp->Open_FileDialog(chosen, 1, u"", u"", 0x1004, filter.toStdU16String(), this,
                                 mainApp->picturesFolder, u"TestPrintImagePath") != 1)
        return 10;
    // Opening the file is the test of whether it can be read. The directory test is separate
    // because some platforms open a directory as a stream without an error. imagePath changes only
    // after both, so a bad choice keeps the previous picture.
    std::ifstream probe(platform::nativePathOfText(chosen), std::ios::binary);
    if (!probe || std::filesystem::is_directory(platform::nativePathOfText(chosen)))
        return 244;
    imagePath = chosen;
    rememberFolder(u"TestPrintImagePath", chosen);
    return 0;
}

void CTestPrintDlg::OnBnClickedImageRefBtn() {
    const int r = OnFuncImageRefBtn();
    if (r == 0) {
        // Rows and item data agree in this combo box, which was filled with 0, 1 and 2 in order.
        // The change sends no activated signal, so the file dialog does not open again.
        control<QComboBox>(1062)->setCurrentIndex(2);
        lastImageSource_ = 2;
    }
    showCode(r);
    Update_DispItem();
}

void CTestPrintDlg::OnCbnSelchangeTpImageCmb() {
    auto* source = control<QComboBox>(1062);
    const int chosen = source->currentData().toInt();
    // Changing to source 2 asks for a file. Cancelling returns to the previous source; another
    // error shows its message and leaves lastImageSource_ alone, so picking source 2 again asks
    // anew.
    if (chosen == 2 && lastImageSource_ != 2) {
        const int r = OnFuncImageRefBtn();
        if (r == 0)
            lastImageSource_ = 2;
        else if (r == 10)
            source->setCurrentIndex(std::max(0, source->findData(lastImageSource_)));
        else
            showCode(r);
    } else {
        lastImageSource_ = chosen;
    }
    Update_DispItem();
}

void CTestPrintDlg::OnBnClickedTpImageBtn() {
    UTL_LOG_IN();
    WaitCursor wait;
    const int source = control<QComboBox>(1062)->currentData().toInt();
    const int line = list_->currentRow();
    const int position = list_->Get_SelCmdIndex();
    if (source != 1) {
        CMyDibSection2 picture;
        if (source == 2) {
            const std::filesystem::path file = platform::nativePathOfText(imagePath);
            std::error_code ec;
            // The value rememberFolder saves for the next start is a folder, not a file, so until
            // a picture is chosen it leads to code 121 here.
            if (imagePath.empty() || !std::filesystem::is_regular_file(file, ec))
                return showCode(121);
            if (!std::ifstream(file, std::ios::binary))
                return showCode(244);
            if (picture.Load_FileImage(QString::fromStdString(file.string()), -1) != 0)
                return showCode(122);
        } else {
            const int id = PaperWidthsOf(mainApp->model).secondPrint >= 48 ? 300 : 390;
            if (picture.Load_ResourceImage(id) != 0)
                return showCode(122);
        }
        if (!picture.HasBitmap())
            return showCode(107);
        if (picture.BitCount() != 8 && picture.Convert_Bpp(8) != 0)
            return showCode(122);
        // Only pictures that are too wide are resized; narrower ones keep their size. The height
        // is tested after this, on the resized picture: with a limit of 576 dots, at most 2304
        // rows remain.
        if (picture.Width() > dotWidth_ && picture.Resize(dotWidth_, picture.Height(), 0, nullptr) != 0)
            return showCode(122);
        if (picture.Height() > 4 * dotWidth_ && picture.Clip(0, 0, picture.Width(), 4 * dotWidth_) != 0)
            return showCode(122);
        // Error diffusion must come before the change to 1 bit per pixel: it works on the shades
        // that the conversion drops.
        if (picture.ErrorDiffusion() != 0 || picture.Convert_Bpp(1) != 0)
            return showCode(122);
        working_.Set_MyDib(picture);
        if (working_.Make_ImageDataCmd(control<QRadioButton>(1054)->isChecked() ? 1 : 0) != 0)
            return showCode(122);
    }
    mainApp->SetProfileStr(u"PRO_STR_TP_IMAGE_MODE", kOtherMode);
    int at = position, lines = 1;
    if (source != 1 && line >= 1 && working_.Is_CharCmd(Get_CmdNo(line - 1))) {
        if (working_.Get_DispItemCount() + 2 > CCmdListFunc::kMaxCommands)
            return showCode(12);
        if (const int r = OnRegist_CmdData(TP_CMD_LF, at))
            return showCode(r);
        ++at;
        ++lines;
    }
    if (const int r = OnRegist_CmdData(TP_CMD_IMAGE, at))
        return showCode(r);
    Updata_CustomCmd_Items(line + lines);
}

// Tests the file and asks the user before DelAll_Cmd, so an unreadable file or a refusal leaves
// the list as it was. Returns 0, 10 for a refusal, or the code whose message was shown.
int CTestPrintDlg::OpenCommandFile(const std::u16string& path) {
    WaitCursor wait;
    const std::filesystem::path file = platform::nativePathOfText(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || !std::ifstream(file, std::ios::binary)) {
        showCode(244);
        return 244;
    }
    if (working_.Get_CmdCount() > 0 && ask(1023, kOkCancel | kIconQuestion) != kIdOk)
        return 10;
    working_.DelAll_Cmd();
    const int r = working_.ReadFile_TestPrintCmd(path);
    if (r != 0) {
        showCode(r);
        return r;
    }
    rememberFolder(u"WqtFileOpenSavePath", path);
    Updata_CustomCmd_Items(kEndLine);
    // The radio button follows what the file held; setChecked sends no buttonClicked, so the init
    // command is not added or deleted a second time.
    control<QRadioButton>(working_.Is_CmdExit() ? 1353 : 1354)->setChecked(true);
    return 0;
}

int CTestPrintDlg::SaveCommandFile(const std::u16string& path) {
    WaitCursor wait;
    const std::filesystem::path file = platform::nativePathOfText(path);
    // The extension is compared exactly, capitals included: "a.stp" is written, while "a.STP" or
    // plain "a" gives 245 and no write is tried.
    int r = file.extension() == ".stp" ? 0 : 245;
    if (r == 0)
        r = working_.WriteFile_TestPrintCmd(path);
    if (r != 0) {
        showCode(r);
        return r;
    }
    rememberFolder(u"WqtFileOpenSavePath", path);
    return 0;
}

// The command-file dialog of the open (1) or save (0) button; false when it was cancelled or failed.
bool CTestPrintDlg::chooseCommandFile(int open, std::u16string& path) {
    const QString filter = res(181);
    if (filter.isEmpty()) {
        showCode(109);
        return false;
    }
    // Result 1 alone counts as a choice. Other results give false with no message from here,
    // unlike the missing filter text above.
    return mainApp->Open_FileDialog(path, open, u"stp", open ? u"" : u"NewProject", open ? 0x1004 : 0x0006,
                                    filter.toStdU16String(), this, mainApp->documentsFolder,
                                    u"WqtFileOpenSavePath") == 1;
}

void CTestPrintDlg::OnBnClickedOpenBtn() {
    std::u16string path;
    if (chooseCommandFile(1, path))
        OpenCommandFile(path);
}

void CTestPrintDlg::OnBnClickedSaveBtn() {
    std::u16string path;
    if (chooseCommandFile(0, path))
        SaveCommandFile(path);
}
