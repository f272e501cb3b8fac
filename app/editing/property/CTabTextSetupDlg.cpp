#include "app/editing/property/CTabTextSetupDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/editing/property/CMyComboBox.h"
#include "app/editing/property/CMyEdit.h"
#include "app/editing/property/PropertyText.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using namespace fieldmask;

namespace {

struct Entry {
    int stringId;
    std::int32_t value;
};

const Entry kPositions[] = {{10028, 0}, {10029, 1}, {10030, 2}};
const Entry kSymbologies[] = {{15190, 0},  {15191, 1},  {15197, 7},  {15198, 8},  {15199, 9},
                              {15200, 10}, {15535, 11}, {15201, 12}, {15202, 13}, {15203, 14},
                              {15204, 15}, {15205, 16}, {15206, 17}, {15207, 18}};
const Entry kIdentifiers[] = {{15160, 0}, {15161, 10}, {15162, 20}, {15163, 30}, {15164, 40}, {15165, 50}};
const Entry kServices[] = {{15166, 700}, {15167, 702}, {15168, 704}, {15169, 706},
                           {15170, 708}, {15171, 710}, {15172, 712}};
constexpr int kIntelligentMail = 7;

template <std::size_t N> void fill(CMyComboBox* box, const Entry (&entries)[N]) {
    for (const Entry& e : entries)
        box->addItem(propertyui::text(e.stringId), e.value);
}

// The entry of a stored value; entry 0 for a value not in the list.
int entryOf(const CMyComboBox* box, std::int32_t value) {
    const int found = box->findData(value);
    return found < 0 ? 0 : found;
}

QString linkName(int entry) {
    return entry <= 0 ? QStringLiteral("NONE") : QString::asprintf("FLD%02d", entry);
}

} // namespace

CTabTextSetupDlg::CTabTextSetupDlg(TextProperty* property, CommonFieldMask* mask)
    : property_(property), mask_(mask) {
    setObjectName(propertyui::idName(kTemplateId));
    const auto named = [](auto* w, int id) {
        w->setObjectName(propertyui::idName(id));
        return w;
    };
    auto* postal = named(new QGroupBox(this), 43010);
    auto* tracking = named(new QGroupBox(this), 43015);
    link_ = named(new CMyComboBox(postal), 43012);
    symbology_ = named(new CMyComboBox(postal), 43025);
    position_ = named(new CMyComboBox(postal), 43014);
    mailer_ = named(new CMyEdit(tracking), 43017);
    serial_ = named(new CMyEdit(tracking), 43019);
    identifier_ = named(new CMyComboBox(tracking), 43021);
    service_ = named(new CMyComboBox(tracking), 43023);
    auto* p = new QGridLayout(postal);
    p->addWidget(named(new QLabel(postal), 43011), 0, 0);
    p->addWidget(link_, 0, 1);
    p->addWidget(named(new QLabel(postal), 43024), 1, 0);
    p->addWidget(symbology_, 1, 1);
    p->addWidget(named(new QLabel(postal), 43013), 2, 0);
    p->addWidget(position_, 2, 1);
    auto* t = new QGridLayout(tracking);
    t->addWidget(named(new QLabel(tracking), 43016), 0, 0);
    t->addWidget(mailer_, 0, 1);
    t->addWidget(named(new QLabel(tracking), 43018), 1, 0);
    t->addWidget(serial_, 1, 1);
    t->addWidget(named(new QLabel(tracking), 43020), 2, 0);
    t->addWidget(identifier_, 2, 1);
    t->addWidget(named(new QLabel(tracking), 43022), 3, 0);
    t->addWidget(service_, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(postal);
    layout->addWidget(tracking);
    layout->addStretch(1);
    connect(link_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdatePostalControls(); });
    connect(symbology_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { UpdatePostalControls(); });
    connect(mailer_, &QLineEdit::textChanged, this, [this] { OnMailerIdUpdate(); });
    connect(serial_, &QLineEdit::textChanged, this, [this] { OnSerialNumberUpdate(); });
}

TextProperty* CTabTextSetupDlg::target(bool factory, bool userDefault) const {
    if (property_ && !factory && !userDefault)
        return property_;
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings)
        return nullptr;
    kbxlog::debug(factory ? u"Get Default of Text Property:Call" : u"Get User Default of Text Property:Call");
    return factory ? settings->factoryDefaults.text.get() : settings->userDefaults.text.get();
}

bool CTabTextSetupDlg::singleObject() const {
    return !mask_ || (mask_->high & kTextPostalGroup);
}

void CTabTextSetupDlg::show(const TextProperty& p, bool useMask) {
    const auto knownBit = [&](std::uint32_t bit) { return !useMask || !mask_ || (mask_->low & bit); };
    int link = 0;
    for (int i = 0; i <= 22; ++i)
        if (QString::fromStdU16String(p.postalFieldLink.str()) == linkName(i)) {
            link = i;
            break;
        }
    link_->setCurrentIndex(knownBit(kPostalLink) ? link : -1);
    position_->setCurrentIndex(knownBit(kPostalPosition) ? entryOf(position_, p.postalBarcodePosition) : -1);
    symbology_->setCurrentIndex(knownBit(kPostalType) ? entryOf(symbology_, p.postalBarcodeType) : -1);
    identifier_->setCurrentIndex(knownBit(kPostalIdentifier) ? entryOf(identifier_, p.barcodeIdentifier)
                                                             : -1);
    service_->setCurrentIndex(knownBit(kPostalService) ? entryOf(service_, p.serviceType) : -1);
    mailer_->setText(knownBit(kPostalMailer) ? QString::asprintf("%u", unsigned(p.mailerId)) : QString());
    serial_->setText(knownBit(kPostalSerial) ? QString::asprintf("%u", unsigned(p.mailSerialNumber))
                                             : QString());
    UpdatePostalControls();
}

bool CTabTextSetupDlg::OnInitDialog() {
    for (int id = 15130; id <= 15152; ++id)
        link_->addItem(propertyui::text(id));
    fill(position_, kPositions);
    fill(symbology_, kSymbologies);
    fill(identifier_, kIdentifiers);
    fill(service_, kServices);
    mailer_->numberMode = 1;
    mailer_->setMaxLength(6);
    serial_->numberMode = 1;
    serial_->setMaxLength(9);
    if (TextProperty* p = target(false, false))
        show(*p, true);
    if (!singleObject())
        for (QWidget* w : std::initializer_list<QWidget*>{link_, position_, mailer_, serial_, identifier_,
                                                          service_, symbology_})
            w->setEnabled(false);
    return true;
}

void CTabTextSetupDlg::UpdatePostalControls() {
    if (!singleObject())
        return;
    const bool linked = link_->currentIndex() > 0;
    const bool tracking = linked && symbology_->currentIndex() == kIntelligentMail;
    for (QWidget* w : findChildren<QWidget*>()) {
        const int id = w->objectName().toInt();
        if (id == 43013 || id == 43014 || id == 43024 || id == 43025)
            w->setEnabled(linked);
        else if (id >= 43016 && id <= 43023)
            w->setEnabled(tracking);
    }
}

void CTabTextSetupDlg::digitsOnly(CMyEdit* edit, QString& last) {
    const QString t = edit->text();
    for (QChar c : t)
        if (c < u'0' || c > u'9') {
            edit->setText(last);
            edit->selectAll();
            return;
        }
    last = t;
}

int CTabTextSetupDlg::OnApplyRequest() {
    if (!singleObject())
        return 0;
    TextProperty* p = target(false, false);
    if (!p)
        return 0;
    if (link_->currentIndex() >= 0)
        p->postalFieldLink.assign(linkName(link_->currentIndex()).toStdU16String().c_str());
    const auto store = [](const CMyComboBox* box, std::int32_t& field) {
        if (box->currentIndex() >= 0)
            field = box->currentData().toInt();
    };
    store(position_, p->postalBarcodePosition);
    store(symbology_, p->postalBarcodeType);
    store(identifier_, p->barcodeIdentifier);
    store(service_, p->serviceType);
    p->mailerId = std::uint32_t(std::max(0, windowTextInt(mailer_->text())));
    p->mailSerialNumber = std::uint32_t(std::max(0, windowTextInt(serial_->text())));
    return 0;
}

int CTabTextSetupDlg::OnDefaultRequest() {
    if (!singleObject())
        return 0;
    // An object's dialog falls back to the user default, the default settings dialog to the factory's.
    if (TextProperty* d = target(property_ == nullptr, property_ != nullptr))
        show(*d, false);
    return 0;
}
