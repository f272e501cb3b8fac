#include "CDlg1DBarcode.h"

#include "CmdFunc.h"
#include "OemUiResources.h"

#include "CommLib/BarcodeData.h"
#include "CommLib/ErrorCodes.h"
#include "CommLib/Log.h"
#include "CommLib/ModelDefinition.h"

#define KBX_LOG_SOURCE ".\\dlg1dbarcode"
#include "CommLib/LogCall.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

constexpr Barcode1DTypeRow kTypes[] = {
    {22, 0, u"012345678905", u"UPC-A"},
    {23, 1, u"012345000065", u"UPC-E"},
    {24, 2, u"4901234567894", u"JAN13(EAN13)"},
    {25, 3, u"49012347", u"JAN8(EAN8)"},
    {26, 4, u"ABC012", u"Code39"},
    {27, 5, u"012345", u"ITF"},
    {28, 6, u"012345", u"CODABAR"},
    {29, 7, u"{A{1AB{Bab", u"CODE128"},
    {30, 8, u"ABC012345", u"CODE93"},
    {31, 9, u"490123456789401", u"JAN13 add-on2"},
    {32, 10, u"490123456789401234", u"JAN13 add-on5"},
    {504, 11, u"1491234567890", u"GS1 Databar Omni-directional"},
    {505, 12, u"1491234567890", u"GS1 Databar Truncated"},
    {506, 13, u"1491234567890", u"GS1 Databar Limited"},
    {507, 14, u"Sample", u"GS1 Databar Expanded"},
};

struct HriRow {
    std::uint32_t captionId;
    const char16_t* shortName;
};
constexpr HriRow kHri[] = {
    {35, u"None"},
    {36, u"Over (Font A)"},
    {37, u"Under (Font A)"},
    {38, u"Over and under (Font A)"},
    {39, u"Over (Font B)"},
    {40, u"Under (Font B)"},
    {41, u"Over and under (Font B)"},
};

constexpr int kCodabar = 6;

} // namespace

std::span<const Barcode1DTypeRow> Barcode1DTypeTable(BYTE modelFlags) {
    return std::span<const Barcode1DTypeRow>(kTypes, (modelFlags & 0x01) ? 15 : 11);
}

CDlg1DBarcode::CDlg1DBarcode(QWidget* parent, const FontPageLink& link) : QWidget(parent), link_(link) {
    setObjectName("112");
    resize(420, 430);
}

BarcodeFontSetting& CDlg1DBarcode::slot(int n) {
    return link_.state->workOemDm.barcodes1D[std::size_t(std::clamp(n, 0, 9))];
}

int CDlg1DBarcode::selectedSlot() const {
    const int data = ItemData(fontName_);
    return data < 0 ? 0 : data;
}

int CDlg1DBarcode::typeValue() const {
    return std::max(0, ItemData(system_));
}

const Barcode1DTypeRow* CDlg1DBarcode::typeRow(int value) const {
    for (const Barcode1DTypeRow& row : Barcode1DTypeTable(link_.barcodeFlags()))
        if (row.value == value)
            return &row;
    return nullptr;
}

DWORD CDlg1DBarcode::onInitDialog() {
    if (!link_.state) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed in internal processing.", link_.printerName.c_str());
        return kUiNoWindow;
    }
    if (!link_.model) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to acquire model dependent information.",
                 link_.printerName.c_str());
        return kUiInternal;
    }
    DialogLabel(this, 1256, 5910, 8, 8);
    fontName_ = Named(new QComboBox(this), 1117);
    fontName_->setGeometry(120, 8, 280, 24);
    DialogLabel(this, 1190, 5911, 8, 38);
    system_ = Named(new QComboBox(this), 1118);
    system_->setGeometry(120, 38, 280, 24);
    codabarControls_ = {DialogLabel(this, 1257, 5912, 8, 68, 50), DialogLabel(this, 1259, 5913, 200, 68, 50)};
    start_ = Named(new QComboBox(this), 1119);
    start_->setGeometry(60, 68, 120, 24);
    stop_ = Named(new QComboBox(this), 1120);
    stop_->setGeometry(260, 68, 120, 24);
    codabarControls_.push_back(start_);
    codabarControls_.push_back(stop_);
    codabarControls_.push_back(DialogLabel(this, 1191, 5914, 8, 92, 0));
    codabarControls_.push_back(DialogLabel(this, 1261, 5914, 200, 92, 0));
    DialogLabel(this, 1192, 5915, 8, 122);
    width_ = Named(new QLineEdit(this), 1030);
    width_->setGeometry(120, 122, 50, 24);
    widthSpin_ = Named(new FontSpinEdit(this, width_), 1221);
    widthSpin_->setGeometry(170, 122, 18, 24);
    DialogLabel(this, 1193, 5916, 200, 122, 60);
    height_ = Named(new QLineEdit(this), 1263);
    height_->setGeometry(260, 122, 60, 24);
    heightSpin_ = Named(new FontSpinEdit(this, height_), 1220);
    heightSpin_->setGeometry(320, 122, 18, 24);
    DialogLabel(this, 1194, 5917, 8, 152);
    hri_ = Named(new QComboBox(this), 1121);
    hri_->setGeometry(120, 152, 280, 24);
    DialogLabel(this, 1260, 5918, 8, 182);
    auto* hexGroup = new QButtonGroup(this);
    hexOn_ = DialogRadio(this, 1048, 2095, 120, 182, hexGroup);
    hexOff_ = DialogRadio(this, 1049, 2096, 230, 182, hexGroup);
    rotateControls_ = {DialogLabel(this, 1364, 5919, 8, 212), DialogLabel(this, 1195, 5914, 8, 234, 0)};
    rotate_ = Named(new QComboBox(this), 1122);
    rotate_->setGeometry(120, 212, 280, 24);
    rotateControls_.push_back(rotate_);
    const TestPrintControls foot = MakeTestPrintControls(this, {1262, 1251, 1258, 1254, 1196, 1264, 1265});
    std::copy(std::begin(foot.position), std::end(foot.position), position_);
    infoOn_ = foot.infoOn;
    infoOff_ = foot.infoOff;
    testData_ = foot.testData;
    print_ = foot.print;

    width_->setMaxLength(1);
    width_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), width_));
    widthSpin_->SetRange(2, 6);
    height_->setMaxLength(3);
    height_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), height_));
    heightSpin_->SetRange(1, 255);
    testData_->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[^\\x{100}-\\x{FFFF}\\t\\r\\n]*"), testData_));
    fill();

    Reflect_SettingItem();
    Update_TestData();
    for (QWidget* w : rotateControls_) {
        w->setVisible(link_.canRotate());
        w->setEnabled(link_.canRotate());
    }
    Update_DispItem();

    QObject::connect(fontName_, &QComboBox::currentIndexChanged, this, [this] { onCmbSelChange(fontName_); });
    QObject::connect(system_, &QComboBox::currentIndexChanged, this, [this] { onCmbSelChange(system_); });
    for (QComboBox* list : {start_, stop_, hri_, rotate_})
        QObject::connect(list, &QComboBox::currentIndexChanged, this, [this, list] { onCmbSelChange(list); });
    QObject::connect(width_, &QLineEdit::textEdited, this, [this] { onEditCheck(width_); });
    QObject::connect(height_, &QLineEdit::textEdited, this, [this] { onEditCheck(height_); });
    QObject::connect(height_, &QLineEdit::editingFinished, this, [this] { onHeightLeft(); });
    QObject::connect(testData_, &QLineEdit::textChanged, this, [this] { Update_DispItem(); });
    widthSpin_->onStep = [this](int) {
        SetControlLimit();
        link_.changed();
    };
    heightSpin_->onStep = [this](int) { link_.changed(); };
    QObject::connect(hexGroup, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        const int choice = b == hexOn_ ? 1 : 0;
        if (choice == hexChoice_)
            return;
        hexChoice_ = choice;
        Update_TestData();
        link_.changed();
    });
    QObject::connect(print_, &QPushButton::clicked, this, [this] {
        KBX_CLOG(LOG_INFO, u"[%s] Test printing barcode font.", link_.printerName.c_str());
        const DWORD r = onBtnTestPrint();
        if (r) {
            MyMessageBox(this, r, kMbIconError);
            KBX_CLOG(LOG_INFO, u"[%s] Display error message box.[res:%d]", link_.printerName.c_str(), int(r));
        }
    });
    ready_ = true;
    return kUiOk;
}

void CDlg1DBarcode::fill() {
    const QString fontFormat = OemUiText(20);
    for (int i = 0; i < 10; ++i)
        fontName_->addItem(QString(fontFormat).replace("%d", QString::number(i + 1)), i);
    for (const Barcode1DTypeRow& row : Barcode1DTypeTable(link_.barcodeFlags()))
        system_->addItem(OemUiText(row.captionId), int(row.value));
    for (int i = 0; i < 4; ++i) {
        start_->addItem(QString(QChar(u'A' + i)), i);
        stop_->addItem(QString(QChar(u'A' + i)), i);
    }
    for (int i = 0; i < 7; ++i)
        hri_->addItem(OemUiText(kHri[i].captionId), i);
    for (int i = 0; i < 4; ++i)
        rotate_->addItem(OemUiText(42u + std::uint32_t(i)), i);
}

void CDlg1DBarcode::Reflect_SettingItem() {
    updating_ = true;
    const int n = selectedSlot();
    BarcodeFontSetting& s = slot(n);
    SelectItemData(fontName_, n);
    SelectItemData(system_, s.type);
    SelectItemData(start_, s.codabarStart);
    SelectItemData(stop_, s.codabarStop);
    SelectItemData(hri_, s.hriPosition);
    SelectItemData(rotate_, s.direction);
    widthSpin_->SetPos(s.moduleWidth);
    const BYTE least = LeastBarcodeHeight(BYTE(typeValue()), s.moduleWidth);
    if (s.height < least)
        s.height = least;
    heightSpin_->SetRange(least, 255);
    heightSpin_->SetPos(s.height);
    hexChoice_ = s.hexInput ? 1 : 0;
    (s.hexInput ? hexOn_ : hexOff_)->setChecked(true);
    QComboBox* lists[] = {fontName_, system_, start_, stop_, hri_, rotate_};
    for (int i = 0; i < 6; ++i)
        lastData_[i] = ItemData(lists[i]);
    updating_ = false;
}

DWORD CDlg1DBarcode::Save_UISetting(int n) {
    if (!link_.state || !fontName_)
        return kUiOk;
    BarcodeFontSetting& s = slot(n < 0 ? selectedSlot() : n);
    s.type = BYTE(typeValue());
    s.codabarStart = BYTE(std::max(0, ItemData(start_)));
    s.codabarStop = BYTE(std::max(0, ItemData(stop_)));
    s.moduleWidth = BYTE(std::clamp(LeadingNumber(width_->text()), 2, 6));
    const BYTE least = LeastBarcodeHeight(s.type, s.moduleWidth);
    s.height = BYTE(std::max<int>(std::min(LeadingNumber(height_->text()), 255), least));
    s.hriPosition = BYTE(std::max(0, ItemData(hri_)));
    s.hexInput = hexOn_->isChecked() ? 1 : 0;
    s.wideNarrowRatio = 1;
    // A printer that cannot turn barcodes never gets the rotation command.
    if (link_.canRotate())
        s.direction = BYTE(std::max(0, ItemData(rotate_)));
    return kUiOk;
}

void CDlg1DBarcode::onCmbSelChange(QComboBox* list) {
    if (updating_)
        return;
    QComboBox* lists[] = {fontName_, system_, start_, stop_, hri_, rotate_};
    const int index = int(std::find(std::begin(lists), std::end(lists), list) - std::begin(lists));
    const int data = ItemData(list);
    if (data == lastData_[index])
        return;
    const int previous = lastData_[index];
    lastData_[index] = data;
    BarcodeFontSetting& s = slot(selectedSlot());
    if (list == fontName_) {
        if (const DWORD r = Save_UISetting(previous); r) {
            KBX_CLOG(LOG_ERROR, u"[%s] Failed to save UI settings.[sel:%d, err:%d]",
                     link_.printerName.c_str(), previous, int(r));
            return;
        }
        SetControlLimit();
        Reflect_SettingItem();
        Update_TestData();
    } else if (list == system_) {
        s.type = BYTE(data);
        SetControlLimit();
        SetDefaultData();
        Update_TestData();
    } else if (list == start_) {
        s.codabarStart = BYTE(data);
    } else if (list == stop_) {
        s.codabarStop = BYTE(data);
    } else if (list == hri_) {
        s.hriPosition = BYTE(data);
    } else if (list == rotate_) {
        s.direction = BYTE(data);
    }
    Update_DispItem();
    link_.changed();
}

void CDlg1DBarcode::SetControlLimit() {
    const BYTE least = LeastBarcodeHeight(BYTE(typeValue()), BYTE(LeadingNumber(width_->text())));
    heightSpin_->SetRange(least, 255);
    const int height = LeadingNumber(height_->text());
    if (height < least) {
        heightSpin_->SetPos(least);
        KBX_CLOG(LOG_INFO, u"[%s] Run with rounded values.[barcode height:%d -> %d]",
                 link_.printerName.c_str(), height, int(least));
    }
}

void CDlg1DBarcode::SetDefaultData() {
    BarcodeFontSetting scratch;
    SetDefaultBarcodeFont(DWORD(typeValue()), &scratch, link_.model);
    updating_ = true;
    SelectItemData(start_, scratch.codabarStart);
    SelectItemData(stop_, scratch.codabarStop);
    lastData_[2] = ItemData(start_);
    lastData_[3] = ItemData(stop_);
    updating_ = false;
    widthSpin_->SetPos(scratch.moduleWidth);
    heightSpin_->SetPos(scratch.height);
    SetControlLimit();
}

void CDlg1DBarcode::Update_TestData() {
    const Barcode1DTypeRow* row = typeRow(typeValue());
    if (!row)
        return;
    const QString data = QString::fromUtf16(row->testData);
    testData_->setText(hexChoice_ == 1 ? HexFormOf(data) : data);
}

void CDlg1DBarcode::Update_DispItem() {
    const bool codabar = typeValue() == kCodabar;
    for (QWidget* w : codabarControls_) {
        w->setVisible(codabar);
        w->setEnabled(codabar && link_.state->canChange);
    }
    print_->setEnabled(!testData_->text().isEmpty());
}

void CDlg1DBarcode::onEditCheck(QLineEdit* edit) {
    const bool isWidth = edit == width_;
    const int low = isWidth ? 2 : 1;
    const int high = isWidth ? 6 : 255;
    const int value = LeadingNumber(edit->text());
    const int kept = std::clamp(value, low, high);
    if (kept != value || edit->text() != QString::number(kept)) {
        if (kept != value)
            KBX_CLOG(LOG_INFO, u"[%s] Run with rounded values.[barcode height:%d -> %d]",
                     link_.printerName.c_str(), value, kept);
        const int caret = std::max(1, edit->cursorPosition());
        (isWidth ? widthSpin_ : heightSpin_)->SetPos(kept);
        edit->setCursorPosition(std::min(caret, int(edit->text().size())));
    } else {
        (isWidth ? widthSpin_ : heightSpin_)->SetPos(kept);
    }
    if (isWidth)
        SetControlLimit();
    link_.changed();
}

void CDlg1DBarcode::onHeightLeft() {
    const BYTE least = LeastBarcodeHeight(BYTE(typeValue()), BYTE(LeadingNumber(width_->text())));
    const int value = LeadingNumber(height_->text());
    const int kept = std::clamp(value, int(least), 255);
    if (kept != value || height_->text() != QString::number(kept)) {
        KBX_CLOG(LOG_INFO, u"[%s] Run with rounded values.[barcode height:%d -> %d]",
                 link_.printerName.c_str(), value, kept);
        heightSpin_->SetPos(kept);
        link_.changed();
    }
}

BarcodeTestJob CDlg1DBarcode::Build_TestJob(const QString& testData, int position, bool info) {
    const BarcodeFontSetting& s = slot(selectedSlot());
    std::string text = {'\x1B', '\x40', '\x0A', '\x1B', '\x61', char(std::clamp(position, 0, 2))};
    if (info) {
        text += std::string("\x1B\x21\x00", 3);
        AppendInfoLine(text, 2078, fontName_->currentText());
        const Barcode1DTypeRow* row = typeRow(s.type);
        AppendInfoLine(text, 2079, row ? QString::fromUtf16(row->shortName) : QString());
        if (s.type == kCodabar) {
            AppendInfoLine(text, 2092, start_->currentText());
            AppendInfoLine(text, 2093, stop_->currentText());
        }
        AppendInfoLine(text, 2080, width_->text());
        AppendInfoLine(text, 2081, height_->text());
        AppendInfoLine(text, 2082, QString::fromUtf16(kHri[std::min<int>(s.hriPosition, 6)].shortName));
        AppendInfoLine(text, 2094, OemUiText(s.hexInput ? 2095 : 2096));
        if (link_.canRotate())
            AppendInfoLine(text, 2083, RotationText(s.direction));
        AppendInfoLine(text, 2084, PositionText(position), "\n\n");
    }
    if (text.size() > 512)
        text.resize(512);
    return MakeBarcodeTestJob(text, link_.state->hPrinter, &s, nullptr, testData, link_.printerName);
}

DWORD CDlg1DBarcode::onBtnTestPrint() {
    const QString data = testData_->text().left(255);
    const int position = CheckedPosition(position_);
    const bool info = infoOn_->isChecked();
    Save_UISetting();
    const BarcodeFontSetting& s = slot(selectedSlot());
    const DWORD length = s.hexInput ? StringToHexWrap(data.toStdU16String()) : DWORD(data.size());
    if (length == 0) {
        KBX_CLOG(LOG_ERROR, u"[%s] Invalid format barcode.[Incorrect data length:%d]",
                 link_.printerName.c_str(), int(length));
        KBX_CLOG(LOG_ERROR, u"[%s] Error in inputting bar code.[err:%d]", link_.printerName.c_str(),
                 int(kUiBarcodeLength));
        return kUiBarcodeLength;
    }
    const std::u16string job = LoadOemUiString(2106);
    KBX_CLOG(LOG_INFO, u"[%s] Execute JOB printing.[job:%s, info:%d]", link_.printerName.c_str(), job.c_str(),
             int(info));
    return RunBarcodeTestPrint(link_.state->hPrinter, job, Build_TestJob(data, position, info),
                               link_.printerName, {u"barcode", position, info});
}

bool CDlg1DBarcode::event(QEvent* e) {
    return HandleSubDialogMessage(this, e, ready_, link_.state->canChange,
                                  [this] { return Save_UISetting(); }) ||
           QWidget::event(e);
}
