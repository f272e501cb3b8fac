/*
 * Runs the settings page for five 2D barcode font slots kept in the working device mode and sends
 * a test print of the selected one. The type chosen in one list decides what the size, second,
 * error level and layer lists offer and which of them show, so a type's lists are refilled before
 * values are selected in them. Reflect_SettingItem carries a slot to the controls and
 * Save_UISetting carries the controls back. A selection change enters at onCmbSelChange, which
 * picks between these two paths. The updating_ flag silences that handler while code changes the
 * lists, and lastData_ holds the selections last dealt with.
 */
#include "CDlg2DBarcode.h"

#include "CmdFunc.h"
#include "OemUiResources.h"
#include "StaticText.h"

#include "CommLib/BarcodeData.h"
#include "CommLib/ErrorCodes.h"
#include "CommLib/Log.h"
#include "CommLib/ModelDefinition.h"

#define KBX_LOG_SOURCE ".\\dlg2dbarcode"
#include "CommLib/LogCall.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

// These values are the stored type byte, the item data of the System list and the value column of
// kTypes, so the three must stay in step. SetDefaultData rejects anything above kAztec, which
// therefore has to remain the last one.
enum Type2D : int {
    kQr = 0,
    kPdf417,
    kDataMatrix,
    kMaxiCode,
    kStacked,
    kStackedOmni,
    kExpandedStacked,
    kAztec
};

// Row order matters: Get_2DTypeTable hands out only the first 4, 7 or 8 rows, so a row moved
// across one of these borders changes which models offer it. The Maxi Code sample packs three
// texts separated by tabs, and Update_TestData picks one by mode.
constexpr Barcode2DTypeRow kTypes[] = {
    {33, 0, u"ABC0123456789", u"QR Code Model-2"},
    {34, 1, u"ABC0123456789", u"PDF417"},
    {508, 2, u"ABC0123", u"Data Matrix"},
    {509, 3, u"123123123456789ABC0123\t0123123123456ABC0123\tABC0123", u"Maxi Code"},
    {510, 4, u"1491234567890", u"GS1 Databar Stacked"},
    {511, 5, u"1491234567890", u"GS1 Databar Stacked Omni-directional"},
    {512, 6, u"Sample Data", u"GS1 Databar Expanded Stacked"},
    {117, 7, u"Sample Data", u"AZTEC"},
};

// The position in this table plus one is the stored value, 0 being the extra item placed ahead of
// it. For example, 8x18 at index 24 is stored as 25. Reordering would change the meaning of saved
// settings, and Save_UISetting splits the text at the x, so that format must stay.
constexpr const char* kDataMatrixSizes[] = {
    "10x10",   "12x12",   "14x14",   "16x16",   "18x18", "20x20", "22x22", "24x24", "26x26", "32x32",
    "36x36",   "40x40",   "44x44",   "48x48",   "52x52", "64x64", "72x72", "80x80", "88x88", "96x96",
    "104x104", "120x120", "132x132", "144x144", "8x18",  "8x32",  "12x26", "12x36", "16x36", "16x48",
};

// Both ends are included and the item data equals the number shown. Calling it with 2, 20, 2 adds
// the ten even values 2 to 20, while an upper limit below the start adds nothing.
void numbers(QComboBox* list, int from, int to, int step = 1) {
    for (int v = from; v <= to; v += step)
        list->addItem(QString::number(v), v);
}

} // namespace

std::span<const Barcode2DTypeRow> Get_2DTypeTable(BYTE modelFlags) {
    // Bit 0x04 is tested first and wins: flags 0x04 or 0x05 give all 8 rows, 0x01 alone gives 7,
    // and neither bit gives 4.
    const std::size_t count = (modelFlags & 0x04) ? 8 : (modelFlags & 0x01) ? 7 : 4;
    return std::span<const Barcode2DTypeRow>(kTypes, count);
}

// Creates no controls; the list pointers stay unset until onInitDialog runs, which is why
// Save_UISetting tests fontName_ before reading anything.
CDlg2DBarcode::CDlg2DBarcode(QWidget* parent, const FontPageLink& link) : QWidget(parent), link_(link) {
    setObjectName("113");
    resize(420, 430);
}

// Returns a reference into the device mode, so writing through it changes the working settings at
// once. The index is clamped: -1 lands on slot 0 and 9 on slot 4.
Barcode2DFontSetting& CDlg2DBarcode::slot(int n) {
    return link_.state->workOemDm.barcodes2D[std::size_t(std::clamp(n, 0, 4))];
}

int CDlg2DBarcode::selectedSlot() const {
    return std::max(0, ItemData(fontName_));
}

// A negative result from ItemData becomes 0, so callers see QR Code in that case.
int CDlg2DBarcode::typeValue() const {
    return std::max(0, ItemData(system_));
}

// Builds the controls, fills the lists, shows slot 0 and connects the signals last, so that
// nothing done while building reaches onCmbSelChange. Without state or model it returns before
// creating a control. A failure from Reflect_SettingItem is returned too, but the page is then
// complete and marked ready.
DWORD CDlg2DBarcode::onInitDialog() {
    if (!link_.state) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed in internal processing.", link_.printerName.c_str());
        return kUiNoWindow;
    }
    if (!link_.model) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to acquire model dependent information.",
                 link_.printerName.c_str());
        return kUiInternal;
    }
    DialogLabel(this, 1298, 5910, 8, 8);
    fontName_ = Named(new QComboBox(this), 1123);
    fontName_->setGeometry(144, 8, 268, 24);
    DialogLabel(this, 1200, 5911, 8, 38);
    system_ = Named(new QComboBox(this), 1124);
    system_->setGeometry(144, 38, 268, 24);
    // Labels and lists that belong to one setting are collected in a group, because
    // Update_DispItem shows or hides them together when the type changes.
    sizeControls_ = {DialogLabel(this, 1296, 5926, 8, 68), DialogLabel(this, 1201, 5914, 8, 90, 0)};
    size_ = Named(new QComboBox(this), 1125);
    size_->setGeometry(144, 68, 120, 24);
    sizeControls_.push_back(size_);
    sizeControls_.push_back(DialogLabel(this, 1295, 5927, 269, 68, 40));
    secondLabel_ = DialogLabel(this, 1249, 520, 8, 98);
    second_ = Named(new QComboBox(this), 1126);
    second_->setGeometry(144, 98, 120, 24);
    secondUnit_ = DialogLabel(this, 1250, 5927, 269, 98, 40);
    secondControls_ = {secondLabel_, DialogLabel(this, 1202, 5914, 8, 120, 0), second_};
    layerControls_ = {DialogLabel(this, 1366, 5928, 8, 128)};
    layer_ = Named(new QComboBox(this), 1367);
    layer_->setGeometry(144, 128, 120, 24);
    layerControls_.push_back(layer_);
    errorControls_ = {DialogLabel(this, 1297, 5929, 8, 158, 134), DialogLabel(this, 1203, 5914, 8, 180, 0)};
    errorLevel_ = Named(new QComboBox(this), 1085);
    errorLevel_->setGeometry(144, 158, 120, 24);
    errorControls_.push_back(errorLevel_);
    DialogLabel(this, 1299, 5918, 8, 188);
    auto* hexGroup = new QButtonGroup(this);
    hexOn_ = DialogRadio(this, 1291, 2095, 144, 188, hexGroup);
    hexOff_ = DialogRadio(this, 1292, 2096, 254, 188, hexGroup);
    rotateControls_ = {DialogLabel(this, 1365, 5919, 8, 218), DialogLabel(this, 1204, 5914, 8, 240, 0)};
    rotate_ = Named(new QComboBox(this), 1127);
    rotate_->setGeometry(144, 218, 268, 24);
    rotateControls_.push_back(rotate_);
    const TestPrintControls foot = MakeTestPrintControls(this, {1300, 1001, 1302, 1004, 1303, 1073, 1266});
    std::copy(std::begin(foot.position), std::end(foot.position), position_);
    infoOn_ = foot.infoOn;
    infoOff_ = foot.infoOff;
    testData_ = foot.testData;
    print_ = foot.print;
    // Tabs and line breaks cannot be typed into the test data. The tabs in the Maxi Code sample
    // never get here, as Update_TestData splits the sample first.
    testData_->setValidator(new QRegularExpressionValidator(QRegularExpression("[^\\t\\r\\n]*"), testData_));

    const QString fontFormat = OemUiText(21);
    for (int i = 0; i < 5; ++i)
        fontName_->addItem(QString(fontFormat).replace("%d", QString::number(i + 1)), i);
    for (const Barcode2DTypeRow& row : Get_2DTypeTable(link_.barcodeFlags()))
        system_->addItem(OemUiText(row.captionId), int(row.value));
    for (int i = 0; i < 4; ++i)
        rotate_->addItem(OemUiText(42u + std::uint32_t(i)), i);
    // The lists must hold the items of the stored type before Reflect_SettingItem runs, since it
    // only selects among existing items. Update_TestData comes after it because it reads the type,
    // mode and hex choice set there.
    const Barcode2DFontSetting& stored = slot(0);
    refillForType(stored.type, stored.mode);
    const DWORD shown = Reflect_SettingItem();
    Update_TestData();
    // Turning depends on the printer and not on the barcode type, so this group is settled once
    // here and Update_DispItem leaves it alone.
    for (QWidget* w : rotateControls_) {
        w->setVisible(link_.canRotate());
        w->setEnabled(link_.canRotate());
    }
    Update_DispItem();

    for (QComboBox* list : {fontName_, system_, size_, second_, errorLevel_, rotate_, layer_})
        QObject::connect(list, &QComboBox::currentIndexChanged, this, [this, list] { onCmbSelChange(list); });
    QObject::connect(testData_, &QLineEdit::textChanged, this, [this] { Update_DispItem(); });
    // Reacts to clicks only, so the setChecked call in Reflect_SettingItem does not come through
    // here. A click on the choice already active is ignored; otherwise the sample text is put back
    // in the new form, replacing what the user typed. The slot takes the choice from the radio
    // button at the next Save_UISetting.
    QObject::connect(hexGroup, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        const int choice = b == hexOn_ ? 1 : 0;
        if (choice == hexChoice_)
            return;
        hexChoice_ = choice;
        Update_TestData();
        link_.changed();
    });
    QObject::connect(print_, &QPushButton::clicked, this, [this] {
        KBX_CLOG(LOG_INFO, u"[%s] Test printing 2Dbarcode font.", link_.printerName.c_str());
        const DWORD r = onBtnTestPrint();
        if (r) {
            MyMessageBox(this, r, kMbIconError);
            KBX_CLOG(LOG_INFO, u"[%s] Display error message box.[res:%d]", link_.printerName.c_str(), int(r));
        }
    });
    ready_ = true;
    return shown;
}

// Offers sizes from 2 up to the model's limit, with a separate limit for PDF417; a limit of 4
// gives 2, 3 and 4. The list stays empty for Maxi Code, which has no size setting here, and for a
// model without a barcode record.
void CDlg2DBarcode::Update_SizeContent(int type) {
    size_->clear();
    const BarcodeRecord* b = link_.model->option ? link_.model->option->barcode : nullptr;
    if (type == kMaxiCode || !b)
        return;
    numbers(size_, 2, type == kPdf417 ? b->maxPdf417ModuleWidth : b->maxModuleSize2D);
}

// The second list serves a different setting for each type, and its label changes with it. For
// Maxi Code and Aztec its data is saved as mode, for the other types that fill it as rowHeight;
// Save_UISetting, Reflect_SettingItem and SetDefaultData must all keep to that split. QR Code and
// GS1 Databar Stacked leave it empty.
void CDlg2DBarcode::Update_HeightContent(int type) {
    second_->clear();
    switch (type) {
    case kPdf417:
        numbers(second_, 2, 127);
        secondLabel_->setText(StaticTextShown(OemUiText(520)));
        break;
    case kDataMatrix:
        second_->addItem(OemUiText(1371), 0);
        for (int i = 0; i < 30; ++i)
            second_->addItem(QString::fromLatin1(kDataMatrixSizes[i]), i + 1);
        secondLabel_->setText(StaticTextShown(OemUiText(519)));
        break;
    case kMaxiCode:
        for (int m = 2; m <= 5; ++m)
            second_->addItem(OemUiText(513u + std::uint32_t(m - 2)), m);
        secondLabel_->setText(StaticTextShown(OemUiText(517)));
        break;
    case kStackedOmni:
        numbers(second_, 33, 255);
        secondLabel_->setText(StaticTextShown(OemUiText(520)));
        break;
    case kExpandedStacked:
        numbers(second_, 2, 20, 2);
        secondLabel_->setText(StaticTextShown(OemUiText(518)));
        break;
    case kAztec:
        second_->addItem(OemUiText(1368), 0);
        second_->addItem(OemUiText(1369), 1);
        secondLabel_->setText(StaticTextShown(OemUiText(517)));
        break;
    default:
        break;
    }
    secondUnit_->setVisible(type == kPdf417 || type == kStackedOmni);
}

// QR Code gets the values 0 to 3 and PDF417 gets 0 to 8. Aztec gets 0 followed by 5 to 95, so 1 to
// 4 cannot be chosen. For other types the list stays empty and Save_UISetting does not read it.
void CDlg2DBarcode::Update_ErrLevelContent(int type) {
    errorLevel_->clear();
    if (type == kQr) {
        for (int i = 0; i < 4; ++i)
            errorLevel_->addItem(OemUiText(46u + std::uint32_t(i)), i);
    } else if (type == kPdf417) {
        numbers(errorLevel_, 0, 8);
    } else if (type == kAztec) {
        errorLevel_->addItem(OemUiText(1370), 0);
        numbers(errorLevel_, 5, 95);
    }
}

// The range depends on the Aztec mode: 1 to 4 in mode 1, otherwise 4 to 32, with 0 offered ahead
// of either. Reflect_SettingItem checks the stored value against the same limits, so both places
// must change together.
void CDlg2DBarcode::Update_LayerContent(int type, int storedMode) {
    layer_->clear();
    if (type != kAztec)
        return;
    layer_->addItem(OemUiText(1371), 0);
    if (storedMode == 1)
        numbers(layer_, 1, 4);
    else
        numbers(layer_, 4, 32);
}

void CDlg2DBarcode::refillForType(int type, int storedMode) {
    // Clearing and filling a list changes its current index, which would make onCmbSelChange save
    // half-filled lists into the slot. The former flag value is restored, not simply cleared, so a
    // caller that already holds the guard keeps it.
    const bool was = updating_;
    updating_ = true;
    Update_SizeContent(type);
    Update_HeightContent(type);
    Update_ErrLevelContent(type);
    Update_LayerContent(type, storedMode);
    updating_ = was;
}

void CDlg2DBarcode::rememberSelections() {
    // The order must match the array in onCmbSelChange, which uses the same index into lastData_.
    QComboBox* lists[] = {fontName_, system_, size_, second_, errorLevel_, rotate_, layer_};
    for (int i = 0; i < 7; ++i)
        lastData_[i] = ItemData(lists[i]);
}

// Expects the lists to be filled for the slot's type already. Values outside the allowed range are
// corrected in the slot itself as well as on screen, so showing a slot can change the settings.
DWORD CDlg2DBarcode::Reflect_SettingItem() {
    const bool was = updating_;
    updating_ = true;
    const int n = selectedSlot();
    Barcode2DFontSetting& s = slot(n);
    const BarcodeRecord* b = link_.model->option ? link_.model->option->barcode : nullptr;
    SelectItemData(fontName_, n);
    SelectItemData(system_, s.type);
    // With a limit of 16, a stored 20 becomes 6. PDF417 is then checked again against its own
    // limit below, so with a limit of 5 there the same value ends as 3.
    if (b && s.moduleSize > b->maxModuleSize2D)
        s.moduleSize = 6;
    DWORD result = kUiOk;
    switch (typeValue()) {
    case kQr:
        SelectItemData(size_, s.moduleSize);
        SelectItemData(errorLevel_, s.errorCorrection);
        break;
    case kPdf417:
        if (b && s.moduleSize > b->maxPdf417ModuleWidth)
            s.moduleSize = 3;
        SelectItemData(size_, s.moduleSize);
        SelectItemData(errorLevel_, s.errorCorrection);
        SelectItemData(second_, s.rowHeight);
        break;
    case kDataMatrix:
    case kStackedOmni:
    case kExpandedStacked:
        SelectItemData(size_, s.moduleSize);
        SelectItemData(second_, s.rowHeight);
        break;
    case kMaxiCode:
        SelectItemData(second_, s.mode);
        break;
    case kStacked:
        SelectItemData(size_, s.moduleSize);
        break;
    case kAztec:
        // Mode 1 allows 0 to 4; other modes allow 0 or 4 to 32. A stored 3 is kept in mode 1 but
        // becomes 0 in mode 0.
        if (s.mode == 1 ? s.columns > 4 : (s.columns != 0 && (s.columns < 4 || s.columns > 32)))
            s.columns = 0;
        SelectItemData(size_, s.moduleSize);
        SelectItemData(second_, s.mode);
        SelectItemData(layer_, s.columns);
        SelectItemData(errorLevel_, s.errorCorrection);
        break;
    default:
        KBX_CLOG(LOG_ERROR, u"[%s] Failed in internal processing.[index:%d]", link_.printerName.c_str(),
                 typeValue());
        result = kUiIndexMissing;
    }
    SelectItemData(rotate_, s.direction);
    hexChoice_ = s.hexInput ? 1 : 0;
    (s.hexInput ? hexOn_ : hexOff_)->setChecked(true);
    // Taken after the selections are made, so that the next user change is compared with what the
    // page shows now.
    rememberSelections();
    updating_ = was;
    return result;
}

// Writes what the controls show into slot n, or into the selected slot when n is negative. The
// explicit index is needed when the font list has already moved on to another slot.
DWORD CDlg2DBarcode::Save_UISetting(int n) {
    if (!link_.state || !fontName_)
        return kUiOk;
    Barcode2DFontSetting& s = slot(n < 0 ? selectedSlot() : n);
    // The slot is reset first and only the fields its type uses are filled in below, so values
    // left from an earlier type do not survive.
    s = Barcode2DFontSetting{};
    s.type = BYTE(typeValue());
    const BarcodeRecord* b = link_.model->option ? link_.model->option->barcode : nullptr;
    const auto data = [](const QComboBox* list) { return BYTE(std::max(0, ItemData(list))); };
    DWORD result = kUiOk;
    switch (s.type) {
    case kQr:
        // These two have no control on the page and are written as fixed values for QR Code.
        s.qrModel = 2;
        s.mode = 77;
        s.errorCorrection = data(errorLevel_);
        s.moduleSize = data(size_);
        break;
    case kPdf417:
        s.errorCorrection = data(errorLevel_);
        s.moduleSize = data(size_);
        s.rowHeight = data(second_);
        break;
    case kDataMatrix: {
        s.moduleSize = data(size_);
        s.rowHeight = data(second_);
        // The size is kept twice, as list index and as rows and columns: 16x48 is stored as index
        // 30, rows 16 and columns 48. Item 0 is not a fixed size, so rows and columns then keep
        // their reset values.
        const QStringList parts = second_->currentText().split('x');
        if (s.rowHeight != 0 && parts.size() == 2) {
            s.dataMatrixRows = BYTE(parts[0].toInt());
            s.dataMatrixColumns = BYTE(parts[1].toInt());
        }
        break;
    }
    case kMaxiCode:
        s.mode = data(second_);
        break;
    case kStacked:
        s.moduleSize = data(size_);
        break;
    case kStackedOmni:
    case kExpandedStacked:
        s.moduleSize = data(size_);
        s.rowHeight = data(second_);
        break;
    case kAztec:
        s.mode = data(second_);
        s.errorCorrection = data(errorLevel_);
        s.columns = data(layer_);
        s.moduleSize = data(size_);
        break;
    default:
        KBX_CLOG(LOG_ERROR, u"[%s] Failed in internal processing.[index:%d]", link_.printerName.c_str(),
                 int(s.type));
        result = kUiIndexMissing;
    }
    // A printer that cannot turn barcodes never gets the rotation command.
    s.direction = link_.canRotate() ? data(rotate_) : 0xFF;
    s.hexInput = hexOn_->isChecked() ? 1 : 0;
    // The reset above also cleared the model's limits, so they are copied in again with each save.
    if (b) {
        s.maxModuleSize = b->maxModuleSize2D;
        s.maxPdf417Width = b->maxPdf417ModuleWidth;
        s.maxDataLength = b->maxDataLength;
    }
    return result;
}

// The defaults are built in a scratch setting and go to the controls only; the slot receives them
// when Save_UISetting next runs. The lists must have been refilled for the current type
// beforehand.
DWORD CDlg2DBarcode::SetDefaultData() {
    const int type = typeValue();
    if (type > kAztec) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed in internal processing.[index:%d]", link_.printerName.c_str(),
                 type);
        return ERROR_INVALID_PARAMETER;
    }
    Barcode2DFontSetting scratch;
    SetDefaultBarcode2DFont(DWORD(type), &scratch, link_.model);
    const bool was = updating_;
    updating_ = true;
    SelectItemData(size_, scratch.moduleSize);
    if (type == kMaxiCode || type == kAztec)
        SelectItemData(second_, scratch.mode);
    else
        SelectItemData(second_, scratch.rowHeight);
    SelectItemData(errorLevel_, scratch.errorCorrection);
    SelectItemData(layer_, 0);
    rememberSelections();
    updating_ = was;
    return kUiOk;
}

// Replaces the test data with the sample of the current type, in hex form when that is chosen. A
// type the model does not offer leaves the text as it is.
void CDlg2DBarcode::Update_TestData() {
    const int type = typeValue();
    const Barcode2DTypeRow* row = nullptr;
    for (const Barcode2DTypeRow& r : Get_2DTypeTable(link_.barcodeFlags()))
        if (r.value == type)
            row = &r;
    if (!row)
        return;
    QString data = QString::fromUtf16(row->testData);
    if (type == kMaxiCode) {
        const QStringList parts = data.split('\t');
        const int mode = ItemData(second_);
        if (mode < 2 || mode > 5 || parts.size() != 3)
            return;
        // Mode 2 uses the first sample, mode 3 the second, and modes 4 and 5 share the third.
        data = parts[mode == 2 ? 0 : mode == 3 ? 1 : 2];
    }
    testData_->setText(hexChoice_ == 1 ? HexFormOf(data) : data);
}

// A shown control is still disabled when the settings may not be changed.
void CDlg2DBarcode::setShown(std::initializer_list<QWidget*> controls, bool shown) {
    for (QWidget* w : controls) {
        w->setVisible(shown);
        w->setEnabled(shown && link_.state->canChange);
    }
}

void CDlg2DBarcode::Update_DispItem() {
    const int type = typeValue();
    const bool size = type != kMaxiCode;
    const bool second = type == kPdf417 || type == kDataMatrix || type == kMaxiCode || type == kStackedOmni ||
                        type == kExpandedStacked || type == kAztec;
    const bool layer = type == kAztec;
    const bool error = type == kQr || type == kPdf417 || type == kAztec;
    for (QWidget* w : sizeControls_)
        setShown({w}, size);
    for (QWidget* w : secondControls_)
        setShown({w}, second);
    setShown({secondUnit_}, type == kPdf417 || type == kStackedOmni);
    for (QWidget* w : layerControls_)
        setShown({w}, layer);
    for (QWidget* w : errorControls_)
        setShown({w}, error);
    print_->setEnabled(!testData_->text().isEmpty());
}

// A font change saves the old slot and loads the new one, a type change loads that type's
// defaults, and a change in another list saves the current slot.
void CDlg2DBarcode::onCmbSelChange(QComboBox* list) {
    if (updating_)
        return;
    QComboBox* lists[] = {fontName_, system_, size_, second_, errorLevel_, rotate_, layer_};
    const int index = int(std::find(std::begin(lists), std::end(lists), list) - std::begin(lists));
    const int data = ItemData(list);
    // Selecting the same value again is dropped here, so it neither saves nor reports a change.
    if (index >= 7 || data == lastData_[index])
        return;
    const int previous = lastData_[index];
    lastData_[index] = data;
    if (list == fontName_) {
        // The font list already shows the new slot, so the old one is named explicitly. Going from
        // slot 0 to slot 2 saves the controls to 0 before they are overwritten with 2.
        if (Save_UISetting(previous) == kUiOk) {
            const Barcode2DFontSetting& s = slot(data);
            // The type list has to be switched first, because typeValue reads it for the refill
            // that follows.
            updating_ = true;
            SelectItemData(system_, s.type);
            updating_ = false;
            refillForType(typeValue(), s.mode);
            Reflect_SettingItem();
            Update_TestData();
        }
    } else if (list == system_) {
        slot(selectedSlot()).type = BYTE(data);
        refillForType(data, 0);
        SetDefaultData();
        Update_TestData();
    } else {
        if (const DWORD r = Save_UISetting(); r)
            KBX_CLOG(LOG_ERROR, u"[%s] Failed to save UI settings.[err:%d]", link_.printerName.c_str(),
                     int(r));
        if (typeValue() == kMaxiCode)
            Update_TestData();
        // A new Aztec mode brings another layer range. If 20 layers were chosen in mode 0 and the
        // mode becomes 1, the save above stores 20, the list is refilled with 0 to 4, and
        // Reflect_SettingItem turns the 20 into 0.
        if (typeValue() == kAztec && list == second_) {
            updating_ = true;
            Update_LayerContent(kAztec, slot(selectedSlot()).mode);
            updating_ = false;
            Reflect_SettingItem();
        }
    }
    Update_DispItem();
    link_.changed();
}

// Takes the type, direction and hex flag from the slot but the printed captions from the lists, so
// the slot must be saved first, as onBtnTestPrint does.
BarcodeTestJob CDlg2DBarcode::Build_TestJob(const QString& testData, int position, bool info) {
    const Barcode2DFontSetting& s = slot(selectedSlot());
    std::string text = {'\x1B', '\x40', '\x0A'};
    if (info) {
        // The length is given because the sequence ends in a zero byte, which a plain C string
        // would lose.
        text += std::string("\x1B\x21\x00", 3);
        AppendInfoLine(text, 2078, fontName_->currentText());
        QString shortName;
        for (const Barcode2DTypeRow& r : kTypes)
            if (r.value == s.type)
                shortName = QString::fromUtf16(r.shortName);
        AppendInfoLine(text, 2079, shortName);
        if (s.type != kMaxiCode)
            AppendInfoLine(text, 2085, size_->currentText());
        switch (s.type) {
        case kPdf417:
        case kStackedOmni:
            AppendInfoLine(text, 2081, second_->currentText());
            break;
        case kDataMatrix:
            AppendInfoLine(text, 2130, second_->currentText());
            break;
        case kMaxiCode:
        case kAztec:
            AppendInfoLine(text, 2131, second_->currentText());
            break;
        case kExpandedStacked:
            AppendInfoLine(text, 2133, second_->currentText());
            break;
        default:
            break;
        }
        if (s.type == kAztec)
            AppendInfoLine(text, 2097, layer_->currentText());
        if (s.type == kQr || s.type == kPdf417 || s.type == kAztec)
            AppendInfoLine(text, 2086, errorLevel_->currentText());
        if (link_.canRotate())
            AppendInfoLine(text, 2083, RotationText(s.direction));
        AppendInfoLine(text, 2094, OemUiText(s.hexInput ? 2095 : 2096));
        AppendInfoLine(text, 2084, PositionText(position), "\n\n");
        // The limit covers the information text together with the opening bytes. The position
        // command is appended after the cut, so long captions cannot push it out.
        if (text.size() > 512)
            text.resize(512);
    }
    text += {'\x1B', '\x61', char(std::clamp(position, 0, 2))};
    return MakeBarcodeTestJob(text, link_.state->hPrinter, nullptr, &s, testData, link_.printerName);
}

DWORD CDlg2DBarcode::onBtnTestPrint() {
    // The cut to 255 characters comes before hex decoding, so in hex mode it counts typed
    // characters, not resulting bytes.
    const QString data = testData_->text().left(255);
    const int position = CheckedPosition(position_);
    const bool info = infoOn_->isChecked();
    Save_UISetting();
    const Barcode2DFontSetting& s = slot(selectedSlot());
    std::u16string chars = data.toStdU16String();
    if (s.hexInput) {
        // Each decoded byte becomes one character, so the checks below look at the data itself and
        // not at its hex digits. The job is still built from the text as typed.
        const std::vector<BYTE> bytes = HexTextToBytes(chars);
        chars.assign(bytes.begin(), bytes.end());
    }
    // Catches an empty field as well as hex text that yields no bytes.
    if (chars.empty()) {
        KBX_CLOG(LOG_ERROR, u"[%s] Invalid format barcode.[Incorrect data length:%d]",
                 link_.printerName.c_str(), 0);
        return kUiBarcodeLength;
    }
    // The GS1 Databar types accept only codes 32 to 126; one character outside that range, such as
    // 31 or 127, stops the print before a job is built.
    if (s.type == kStacked || s.type == kStackedOmni || s.type == kExpandedStacked) {
        for (char16_t c : chars)
            if (c < 32 || c > 126) {
                KBX_CLOG(LOG_ERROR, u"[%s] Invalid format barcode.[Include non ascii code:%s]",
                         link_.printerName.c_str(), chars.c_str());
                return kUiBarcodeData;
            }
    }
    const std::u16string job = LoadOemUiString(2107);
    KBX_CLOG(LOG_INFO, u"[%s] Execute JOB printing.[job:%s, info:%d]", link_.printerName.c_str(), job.c_str(),
             int(info));
    return RunBarcodeTestPrint(link_.state->hPrinter, job, Build_TestJob(data, position, info),
                               link_.printerName, {u"2Dbarcode", position, info});
}

// The shared sub-dialog handler sees each event first, with the save as its callback, and QWidget
// gets what it does not handle. It is also told through ready_ whether onInitDialog has finished.
bool CDlg2DBarcode::event(QEvent* e) {
    return HandleSubDialogMessage(this, e, ready_, link_.state->canChange,
                                  [this] { return Save_UISetting(); }) ||
           QWidget::event(e);
}
