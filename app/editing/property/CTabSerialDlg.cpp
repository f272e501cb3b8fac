#include "app/editing/property/CTabSerialDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/editing/property/CMyEdit.h"
#include "app/editing/property/PropertyText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

using namespace fieldmask;

namespace {

// Unchecked becomes checked; checked and undetermined become unchecked (after the box stepped on itself).
void cycle(QCheckBox* box) {
    box->setCheckState(box->checkState() == Qt::PartiallyChecked ? Qt::Checked : Qt::Unchecked);
}

bool onOrUndetermined(const QCheckBox* box) {
    return box->checkState() != Qt::Unchecked;
}

std::uint32_t atLeastOne(const QString& text) {
    return std::uint32_t(std::max(1, windowTextInt(text)));
}

} // namespace

CTabSerialDlg::CTabSerialDlg(CommonProperty* property, CommonFieldMask* mask)
    : property_(property), mask_(mask) {
    setObjectName(propertyui::idName(kTemplateId));
    const auto named = [](auto* w, int id) {
        w->setObjectName(propertyui::idName(id));
        return w;
    };
    enable_ = named(new QCheckBox(this), 43050);
    replace_ = named(new QLineEdit(this), 43052);
    start_ = named(new CMyEdit(this), 43054);
    increment_ = named(new CMyEdit(this), 43056);
    prompt_ = named(new QCheckBox(this), 43057);
    zeros_ = named(new QCheckBox(this), 43058);
    digits_ = named(new CMyEdit(this), 43060);
    digitsLabel_ = named(new QLabel(this), 43059);
    auto* grid = new QGridLayout(this);
    grid->addWidget(enable_, 0, 0, 1, 2);
    grid->addWidget(named(new QLabel(this), 43051), 1, 0);
    grid->addWidget(replace_, 1, 1);
    grid->addWidget(named(new QLabel(this), 43053), 2, 0);
    grid->addWidget(start_, 2, 1);
    grid->addWidget(named(new QLabel(this), 43055), 3, 0);
    grid->addWidget(increment_, 3, 1);
    grid->addWidget(prompt_, 4, 0, 1, 2);
    grid->addWidget(zeros_, 5, 0, 1, 2);
    grid->addWidget(digitsLabel_, 6, 0);
    grid->addWidget(digits_, 6, 1);
    grid->setRowStretch(7, 1);
    connect(enable_, &QCheckBox::clicked, this, [this] { OnEnableSerialClicked(); });
    connect(zeros_, &QCheckBox::clicked, this, [this] { OnLeadingZerosClicked(); });
    connect(prompt_, &QCheckBox::clicked, this, [this] { OnPromptClicked(); });
    for (CMyEdit* e : {start_, increment_, digits_})
        connect(e, &QLineEdit::textChanged, this, [this, e] { OnSerialNumberTextUpdate(e); });
}

CommonProperty* CTabSerialDlg::target(bool factory, bool userDefault) const {
    if (property_ && !factory && !userDefault)
        return property_;
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings)
        return nullptr;
    std::u16string line = factory ? u"Get Default of " : u"Get User Default of ";
    line += objectKind == kBarcode ? u"Barcode" : u"Text";
    line += u" Property:Call";
    kbxlog::debug(line);
    ObjectDefaults& d = factory ? settings->factoryDefaults : settings->userDefaults;
    return objectKind == kBarcode ? static_cast<CommonProperty*>(d.barcode.get()) : d.text.get();
}

bool CTabSerialDlg::singleObject() const {
    return !mask_ || (mask_->high & (objectKind == kBarcode ? kBarcodeSerialGroup : kTextSerialGroup));
}

template <typename R> void CTabSerialDlg::show(const R& p, bool useMask) {
    const auto knownBit = [&](std::uint32_t bit) { return !useMask || !mask_ || (mask_->low & bit); };
    const auto box = [&](QCheckBox* b, std::uint8_t value, std::uint32_t bit) {
        b->setTristate(useMask);
        b->setCheckState(!knownBit(bit) ? Qt::PartiallyChecked : value ? Qt::Checked : Qt::Unchecked);
    };
    box(enable_, p.serialEnabled, kSerialOn);
    box(prompt_, p.serialPrompt, kSerialPrompt);
    box(zeros_, p.serialLeadingZeros, kSerialZeros);
    replace_->setText(knownBit(kSerialReplace) ? QString::fromStdU16String(p.serialReplace.str())
                                               : QString());
    start_->setText(knownBit(kSerialStart) ? QString::asprintf("%u", unsigned(p.serialStart)) : QString());
    increment_->setText(knownBit(kSerialIncrement) ? QString::asprintf("%u", unsigned(p.serialIncrement))
                                                   : QString());
    digits_->setText(knownBit(kSerialDigits) ? QString::asprintf("%u", unsigned(p.serialDigits)) : QString());
}

template <typename R> void CTabSerialDlg::store(R& p) const {
    p.serialEnabled = onOrUndetermined(enable_) ? 1 : 0;
    p.serialReplace.assign(replace_->text().toStdU16String().c_str());
    p.serialStart = atLeastOne(start_->text());
    p.serialIncrement = atLeastOne(increment_->text());
    p.serialDigits = std::uint16_t(atLeastOne(digits_->text()));
    p.serialLeadingZeros = onOrUndetermined(zeros_) ? 1 : 0;
    p.serialPrompt = onOrUndetermined(prompt_) ? 1 : 0;
}

bool CTabSerialDlg::OnInitDialog() {
    CommonProperty* p = target(false, false);
    replace_->setMaxLength(10);
    for (CMyEdit* e : {start_, increment_, digits_}) {
        e->numberMode = 1;
        e->rangePaste = 1;
        e->minimum = 1;
        e->maximum = e == digits_ ? 99 : 99999;
        e->setMaxLength(e == digits_ ? 2 : 5);
    }
    if (auto* t = dynamic_cast<TextProperty*>(p))
        show(*t, true);
    else if (auto* b = dynamic_cast<BarcodeProperty*>(p))
        show(*b, true);
    UpdateSerialControls();
    if (!singleObject())
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
    return true;
}

void CTabSerialDlg::UpdateSerialControls() {
    const bool on = enable_->checkState() == Qt::Checked;
    for (QWidget* w : findChildren<QWidget*>()) {
        const int id = w->objectName().toInt();
        if (id >= 43051 && id <= 43058)
            w->setEnabled(on);
    }
    const bool digitsOn = on && zeros_->checkState() == Qt::Checked;
    digitsLabel_->setEnabled(digitsOn);
    digits_->setEnabled(digitsOn);
}

void CTabSerialDlg::OnEnableSerialClicked() {
    kbxlog::info(objectKind == kBarcode ? u"Barcode Property:Serialization:Enable Serialization:Click"
                                        : u"Text Property:Serialization:Enable Serialization:Click");
    cycle(enable_);
    UpdateSerialControls();
}

void CTabSerialDlg::OnLeadingZerosClicked() {
    kbxlog::info(objectKind == kBarcode ? u"Barcode Property:Serialization:Put Leading Zeros:Click"
                                        : u"Text Property:Serialization:Use Leading Zeros:Click");
    cycle(zeros_);
    UpdateSerialControls();
}

void CTabSerialDlg::OnPromptClicked() {
    kbxlog::info(objectKind == kBarcode
                     ? u"Barcode Property:Serialization:Prompt Beginning-number:Click"
                     : u"Text Property:Serialization:Prompt for Start-number before Print:Click");
    cycle(prompt_);
}

void CTabSerialDlg::OnSerialNumberTextUpdate(CMyEdit* edit) {
    const QString t = edit->text();
    if (t.isEmpty())
        return;
    const int value = windowTextInt(t);
    const QString normal = value == 0 ? QStringLiteral("1") : QString::asprintf("%i", value);
    if (normal != t) {
        edit->setText(normal);
        edit->selectAll();
    }
}

int CTabSerialDlg::OnApplyRequest() {
    if (!singleObject())
        return 0;
    CommonProperty* p = target(false, false);
    if (auto* t = dynamic_cast<TextProperty*>(p))
        store(*t);
    else if (auto* b = dynamic_cast<BarcodeProperty*>(p))
        store(*b);
    return 0;
}

int CTabSerialDlg::OnDefaultRequest() {
    if (!singleObject())
        return 0;
    // An object's dialog falls back to the user default, the default settings dialog to the factory's.
    CommonProperty* d = target(property_ == nullptr, property_ != nullptr);
    if (auto* t = dynamic_cast<TextProperty*>(d))
        show(*t, false);
    else if (auto* b = dynamic_cast<BarcodeProperty*>(d))
        show(*b, false);
    UpdateSerialControls();
    return 0;
}
