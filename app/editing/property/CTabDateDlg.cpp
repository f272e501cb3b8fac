#include "app/editing/property/CTabDateDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/editing/property/CDefaultSettingDialog.h"
#include "app/editing/property/CMyEdit.h"
#include "app/editing/property/DateTimePreview.h"
#include "app/editing/property/PageControls.h"
#include "app/editing/property/PropertyText.h"
#include "app/render/CWinTextLabelObject.h"
#include "platform/clock/Clock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

using namespace fieldmask;
using namespace datetimepage;

namespace {

const char* const kDateStyles[] = {"YYYY/MM/DD", "MM/DD/YYYY", "DD/MM/YYYY",
                                   "YYYY.MM.DD", "MM.DD.YYYY", "DD.MM.YYYY"};

// The controls that only a single object's page may use.
constexpr int kContentIds[] = {43351, 43352, 43353, 43355, 43357, 43359, 43361, 43362, 43365,
                               43366, 43367, 43369, 43370, 43373, 43374, 43377, 40461};
constexpr int kExpiryText = 43379;

Moment now() {
    const platform::LocalTime t = platform::localTime();
    return {t.year, t.month, t.day, t.hour, t.minute};
}

QString number(int value) {
    return QString::asprintf("%d", value);
}

} // namespace

CTabDateDlg::CTabDateDlg(DateTimeProperty* property, CommonFieldMask* mask, QWidget* parent)
    : CTabPage(parent), property_(property), mask_(mask) {
    kbxlog::debug(u"Date-Time Object:Format:Construct ");
    setObjectName(propertyui::idName(kTemplateId));
    const auto named = [](auto* w, int id) {
        w->setObjectName(propertyui::idName(id));
        if constexpr (requires { w->setText(QString()); })
            w->setText(propertyui::text(id));
        return w;
    };
    auto* typeBox = named(new QGroupBox(this), 43350);
    typeBox->setTitle(propertyui::text(43350));
    types_ = new QButtonGroup(this);
    auto* typeGrid = new QGridLayout(typeBox);
    for (int i = 0; i < 3; ++i) {
        auto* radio = named(new QRadioButton(typeBox), 43351 + i);
        types_->addButton(radio, i);
        typeGrid->addWidget(radio, i == 2 ? 2 : i, 0);
    }
    expiryBox_ = named(new QCheckBox(typeBox), 40461);
    // The control id's string is the barcode error message; the box's text has an id of its own.
    expiryBox_->setText(propertyui::text(kExpiryText));
    daysLabel_ = named(new QLabel(typeBox), 43375);
    hoursLabel_ = named(new QLabel(typeBox), 43376);
    days_ = named(new CMyEdit(typeBox), 43373);
    hours_ = named(new CMyEdit(typeBox), 43374);
    auto* expiryRow = new QHBoxLayout;
    expiryRow->addWidget(expiryBox_);
    expiryRow->addWidget(days_);
    expiryRow->addWidget(daysLabel_);
    expiryRow->addWidget(hours_);
    expiryRow->addWidget(hoursLabel_);
    typeGrid->addLayout(expiryRow, 1, 1);
    year_ = named(new CMyEdit(typeBox), 43355);
    month_ = named(new CMyEdit(typeBox), 43357);
    day_ = named(new CMyEdit(typeBox), 43359);
    hour_ = named(new CMyEdit(typeBox), 43361);
    minute_ = named(new CMyEdit(typeBox), 43362);
    auto* userRow = new QHBoxLayout;
    const int labels[] = {43354, 43356, 43358, 43360, 43363};
    int n = 0;
    for (CMyEdit* e : userEdits()) {
        userRow->addWidget(e);
        userRow->addWidget(named(new QLabel(typeBox), labels[n++]));
    }
    typeGrid->addLayout(userRow, 3, 0, 1, 2);

    auto* shownBox = named(new QGroupBox(this), 43364);
    shownBox->setTitle(propertyui::text(43364));
    shownGroup_ = new QButtonGroup(this);
    auto* shownGrid = new QGridLayout(shownBox);
    for (int i = 0; i < 3; ++i) {
        auto* radio = named(new QRadioButton(shownBox), 43365 + i);
        shownGroup_->addButton(radio, i);
        shownGrid->addWidget(radio, 0, i);
    }
    dateLabel_ = named(new QLabel(shownBox), 43371);
    dateList_ = named(new QComboBox(shownBox), 43370);
    timeLabel_ = named(new QLabel(shownBox), 43378);
    timeList_ = named(new QComboBox(shownBox), 43377);
    shownGrid->addWidget(dateLabel_, 1, 0);
    shownGrid->addWidget(dateList_, 1, 1, 1, 2);
    shownGrid->addWidget(timeLabel_, 2, 0);
    shownGrid->addWidget(timeList_, 2, 1, 1, 2);
    shownGrid->addWidget(named(new QLabel(shownBox), 43368), 3, 0);
    preview_ = named(new QLabel(shownBox), 43369);
    preview_->setMinimumHeight(90);
    shownGrid->addWidget(preview_, 3, 1, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(typeBox);
    layout->addWidget(shownBox);
    layout->addStretch(1);

    connect(types_, &QButtonGroup::idClicked, this, [this] { OnTypeClicked(); });
    connect(shownGroup_, &QButtonGroup::idClicked, this, [this] { OnShownClicked(); });
    connect(expiryBox_, &QCheckBox::clicked, this, [this] { OnExpiryClicked(); });
    connect(dateList_, qOverload<int>(&QComboBox::activated), this, [this] { OnStyleSelected(dateList_); });
    connect(timeList_, qOverload<int>(&QComboBox::activated), this, [this] { OnStyleSelected(timeList_); });
    for (CMyEdit* e : {days_, hours_})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!correcting_)
                UpdatePreview();
        });
    for (CMyEdit* e : userEdits())
        connect(e, &QLineEdit::textChanged, this, [this] { OnUserEditChanged(); });
}

CTabDateDlg::~CTabDateDlg() {
    kbxlog::debug(u"Date-Time Object:Format:Destroy ");
}

std::vector<CMyEdit*> CTabDateDlg::userEdits() const {
    return {year_, month_, day_, hour_, minute_};
}

DateTimeProperty* CTabDateDlg::target(bool factory, bool userDefault) const {
    return propertyui::pageRecord(property_, factory, userDefault, &ObjectDefaults::dateTime, u"Date-Time");
}

bool CTabDateDlg::singleObject() const {
    return !mask_ || (mask_->high & kDateGroup);
}

bool CTabDateDlg::hourWordOffered() const {
    return !renderString(kHourWordString).empty();
}

void CTabDateDlg::readControls() {
    type = types_->checkedId();
    shown = shownGroup_->checkedId();
    dateStyle = dateList_->currentIndex();
    timeStyle = timeList_->currentIndex();
    expiry = expiryBox_->isChecked();
}

void CTabDateDlg::writeControls() {
    propertyui::checkRadio(types_, type);
    propertyui::checkRadio(shownGroup_, shown);
    dateList_->setCurrentIndex(dateStyle);
    timeList_->setCurrentIndex(timeStyle < timeList_->count() ? timeStyle : -1);
    expiryBox_->setChecked(expiry);
}

void CTabDateDlg::showExpiry(bool visible) {
    for (QWidget* w : std::initializer_list<QWidget*>{daysLabel_, hoursLabel_, days_, hours_})
        w->setVisible(visible);
}

void CTabDateDlg::applyTypeRules() {
    if (type < 0)
        return;
    for (CMyEdit* e : userEdits())
        e->setEnabled(type == 2);
    expiryBox_->setEnabled(type == 1);
    showExpiry(type == 1 && expiry);
}

void CTabDateDlg::applyShownRules() {
    if (shown < 0)
        return;
    dateList_->setVisible(shown != 1);
    dateLabel_->setVisible(shown != 1);
    timeList_->setVisible(shown != 0);
    timeLabel_->setVisible(shown != 0);
}

void CTabDateDlg::showUserValue(const DateTimeProperty& p, bool useMask) {
    const DateTimeValue& v = p.userValue;
    if (v.year == 0) {
        const bool shownNow = !useMask || !mask_ || (mask_->high & kDateType);
        const Moment m = now();
        const int values[] = {m.year, m.month, m.day, m.hour, m.minute};
        int i = 0;
        for (CMyEdit* e : userEdits())
            e->setText(shownNow ? number(values[i++]) : QString());
        return;
    }
    const int values[] = {v.year, v.month, v.day, v.hour, v.minute};
    const std::uint32_t bits[] = {kUserYear, kUserMonth, kUserDay, kUserHour, kUserMinute};
    int i = 0;
    for (CMyEdit* e : userEdits()) {
        const bool known = !useMask || !mask_ || (mask_->high & bits[i]);
        e->setText(known ? number(values[i]) : QString());
        ++i;
    }
}

bool CTabDateDlg::OnInitDialog() {
    for (const char* s : kDateStyles)
        dateList_->addItem(QString::fromLatin1(s));
    timeList_->addItem(QStringLiteral("hh:mm"));
    timeList_->addItem(QStringLiteral("hh [AM/PM]"));
    const QString word = QString::fromStdU16String(renderString(kHourWordString));
    if (!word.isEmpty())
        timeList_->addItem(QString(QStringLiteral("hh[%1]")).arg(word));
    dateStyle = timeStyle = 0;
    DateTimeProperty* p = target(false, false);
    for (CMyEdit* e : {days_, hours_, year_, month_, day_, hour_, minute_}) {
        e->numberMode = 1;
        e->rangePaste = 1;
        e->setMaxLength(2);
    }
    const auto range = [](CMyEdit* e, int lo, int hi, int digits) {
        e->minimum = lo;
        e->maximum = hi;
        e->setMaxLength(digits);
    };
    range(days_, 0, 999, 3);
    range(hours_, 0, 999, 3);
    range(year_, 1, 9999, 4);
    range(month_, 1, 12, 2);
    range(day_, 1, 31, 2);
    range(hour_, 0, 23, 2);
    range(minute_, 0, 59, 2);
    if (!p)
        return true;
    correcting_ = true;
    const bool typeKnown = !mask_ || (mask_->high & kDateType);
    bool offset = false;
    type = typeKnown ? typeIndex(p->dateSource, offset) : -1;
    expiry = typeKnown && offset;
    if (!mask_ || (mask_->high & kDateFormat)) {
        shown = shownIndex(p->displayKind);
        timeStyle = timeStyleIndex(p->displayKind, hourWordOffered());
    } else {
        shown = timeStyle = -1;
    }
    showExpiry(expiry);
    days_->setText(expiry ? number(p->stampValue.day) : QStringLiteral("0"));
    hours_->setText(expiry ? number(p->stampValue.hour) : QStringLiteral("0"));
    dateStyle = !mask_ || (mask_->high & kDateStyle) ? dateStyleIndex(p->dateFormat) : -1;
    showUserValue(*p, true);
    previewFont_ = QFont(QStringLiteral("Arial"));
    previewFont_.setPixelSize(36);
    previewFont_.setWeight(QFont::Normal);
    previewFont_.setStyleHint(QFont::SansSerif);
    preview_->setFont(previewFont_);
    writeControls();
    correcting_ = false;
    applyTypeRules();
    applyShownRules();
    if (typeKnown)
        UpdatePreview();
    if (!singleObject())
        for (int id : kContentIds)
            if (auto* w = findChild<QWidget*>(propertyui::idName(id)))
                w->setEnabled(false);
    return true;
}

void CTabDateDlg::OnTypeClicked() {
    kbxlog::info(u"Date-Time Property:Setting:Date-Time Type:Select");
    readControls();
    applyTypeRules();
    UpdatePreview();
}

void CTabDateDlg::OnShownClicked() {
    kbxlog::info(u"Date-Time Property:Setting:Date-Time Format:Select");
    readControls();
    applyShownRules();
    UpdatePreview();
}

void CTabDateDlg::OnExpiryClicked() {
    expiry = expiryBox_->isChecked();
    showExpiry(expiry);
    UpdatePreview();
}

void CTabDateDlg::OnStyleSelected(QComboBox*) {
    kbxlog::info(u"Date-Time Property:Setting:Date Style:Select");
    readControls();
    UpdatePreview();
}

void CTabDateDlg::OnUserEditChanged() {
    // The page's own writes into the edits are not typing.
    if (correcting_)
        return;
    readControls();
    if (type == 2) {
        const TypedDate typed{year_->text(), month_->text(), day_->text(), hour_->text(), minute_->text()};
        const TypedDate fixed = correctTypedDate(typed);
        correcting_ = true;
        const QString TypedDate::*fields[] = {&TypedDate::year, &TypedDate::month, &TypedDate::day,
                                              &TypedDate::hour, &TypedDate::minute};
        int i = 0;
        for (CMyEdit* e : userEdits()) {
            const QString& corrected = fixed.*fields[i++];
            if (e->text() != corrected) {
                e->setText(corrected);
                e->selectAll();
            }
        }
        correcting_ = false;
    }
    UpdatePreview();
}

void CTabDateDlg::UpdatePreview() {
    Moment m = now();
    if (type == 1 && expiryBox_->isChecked())
        m = addExpiry(m, windowTextInt(days_->text()), windowTextInt(hours_->text()));
    else if (type == 2)
        m = {windowTextInt(year_->text()), windowTextInt(month_->text()), windowTextInt(day_->text()),
             windowTextInt(hour_->text()), windowTextInt(minute_->text())};
    const QString word = QString::fromStdU16String(renderString(kHourWordString));
    preview_->setText(previewText(type, shown, dateStyle, timeStyle, m, word));
}

int CTabDateDlg::OnDefaultRequest() {
    if (!singleObject())
        return 0;
    readControls();
    const DateTimeProperty* d = target(property_ == nullptr, property_ != nullptr);
    if (!d)
        return 0;
    bool offset = false;
    correcting_ = true;
    type = typeIndex(d->dateSource, offset);
    expiry = offset;
    shown = shownIndex(d->displayKind);
    timeStyle = timeStyleIndex(d->displayKind, hourWordOffered());
    dateStyle = dateStyleIndex(d->dateFormat);
    days_->setText(expiry ? number(d->stampValue.day) : QStringLiteral("0"));
    hours_->setText(expiry ? number(d->stampValue.hour) : QStringLiteral("0"));
    showUserValue(*d, false);
    writeControls();
    correcting_ = false;
    applyTypeRules();
    applyShownRules();
    UpdatePreview();
    return 0;
}

int CTabDateDlg::OnApplyRequest() {
    if (!singleObject())
        return 0;
    readControls();
    DateTimeProperty* p = target(false, false);
    if (!p)
        return 0;
    const bool withExpiry = type == 1 && expiry;
    p->dateSource = storedType(type, withExpiry);
    p->displayKind = storedFormat(shown, timeStyle, withExpiry);
    p->dateFormat = storedDateStyle(dateStyle, withExpiry);
    if (type == 2) {
        DateTimeValue& v = p->userValue;
        v.year = std::uint16_t(windowTextInt(year_->text()));
        v.month = std::uint16_t(windowTextInt(month_->text()));
        v.day = std::uint16_t(windowTextInt(day_->text()));
        v.hour = std::uint16_t(windowTextInt(hour_->text()));
        v.minute = std::uint16_t(windowTextInt(minute_->text()));
    } else if (withExpiry) {
        p->stampValue = DateTimeValue();
        p->stampValue.day = std::uint16_t(windowTextInt(days_->text()));
        p->stampValue.hour = std::uint16_t(windowTextInt(hours_->text()));
    } else if (DefaultSettingsApplying != 1) {
        const Moment m = now();
        p->stampValue.year = std::uint16_t(m.year);
        p->stampValue.month = std::uint16_t(m.month);
        p->stampValue.day = std::uint16_t(m.day);
        p->stampValue.hour = std::uint16_t(m.hour);
        p->stampValue.minute = std::uint16_t(m.minute);
    }
    return 0;
}
