/*
 * Fills a page of controls from a barcode record, keeps them consistent while the user edits, and
 * writes them back on request. The constructor builds the widgets and OnInitDialog loads them;
 * user signals then run the change handlers, and StoreBarcodeSettings puts the result into the
 * record or, without one, into the user default. The row chosen in the symbology list indexes
 * kSymbologies and decides layout, value ranges and ratio entries. multiLine_ picks which of the
 * two data boxes is live, so it must be set before data is loaded or moved. Field links live in
 * that box as specially formatted characters.
 */
#include "app/editing/property/CBarcodeEditDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "app/editing/property/CMyComboBox.h"
#include "app/editing/property/CMyEdit.h"
#include "app/editing/property/CMyRichEditCtrl.h"
#include "app/editing/property/FieldLinkMarker.h"
#include "app/editing/property/ModalRun.h"
#include "app/editing/property/PropertyText.h"
#include "app/render/CWinLabelObject.h"
#include "app/widgets/UpDownControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace fieldmask;

// Row order is fixed: the list shows the rows in this order and the index constants below count
// them. The stored type code is independent of the row, as in row 5, which has type 1. Reordering
// rows means changing those constants too.
const SymbologyInfo CBarcodeEditDlg::kSymbologies[kSymbologyCount] = {
    {10031, 2, false, false, 75, true, 1},    {10032, 3, false, true, 75, true, 2},
    {10033, 4, false, false, 75, true, 0},    {10034, 5, false, true, 11, true, 0},
    {10035, 8, false, true, 12, true, 0},     {10036, 1, false, false, 75, true, 1},
    {10037, 6, false, true, 7, true, 0},      {10038, 7, false, true, 7, true, 0},
    {10039, 9, false, false, 75, true, 0},    {10040, 14, false, true, 13, true, 0},
    {10041, 15, false, true, 13, true, 0},    {10042, 16, false, true, 13, false, 0},
    {10043, 17, false, true, 13, false, 0},   {10044, 18, false, true, 13, true, 0},
    {10045, 19, false, false, 4750, true, 0}, {10046, 20, false, false, 4750, false, 0},
    {10047, 10, true, false, 4750, false, 0}, {10048, 11, true, false, 4750, false, 0},
    {10049, 12, true, false, 4750, false, 0}, {10050, 13, true, false, 4750, false, 0},
};

namespace {

// These are row numbers of kSymbologies, not stored type codes: kMaxiCode is row 16, whose type is
// 10, while type 16 belongs to row 11.
constexpr int kMaxiCode = 16, kPdf417 = 17, kDataMatrix = 18, kQrCode = 19;
constexpr int kFirstTwoD = 9; // GS1 DataBar and the 2D symbologies have a mode
// Typing limit of both data boxes, equal to the largest maxLength in the table. The smaller limit
// of a symbology is tested separately by IsDataTooLong.
constexpr int kDataLimit = 4750;
// Cap on the text as it is written to the record, applied in StoreBarcodeSettings.
constexpr int kStoredDataLimit = 5000;
constexpr std::int32_t kFixedRatio = 0; // the stored code of the fixed ratio

// Ratio entries of each group: string id and stored code.
const std::pair<int, std::int32_t> kRatioGroups[3][3] = {
    {{10055, kFixedRatio}, {0, 0}, {0, 0}},
    {{10051, 2}, {10052, 3}, {10053, 4}},
    {{10054, 1}, {10052, 3}, {10053, 4}},
};

// Returns a reference to a function-local static, so the setter can replace the counter in place.
// It starts empty, which makes currentLabelFieldLinks walk the label instead.
CBarcodeEditDlg::LabelFieldLinkCounter& counter() {
    static CBarcodeEditDlg::LabelFieldLinkCounter installed;
    return installed;
}

// A field of the list as the Object menu names it: the current database's name for it with its id,
// "Url (FLD03)"; the id alone while the field has no name of its own.
QString fieldItemText(int field, const QString& id) {
    DatabaseManager* manager = DatabaseManager::GetInstance();
    const DatabaseSet* set = manager ? manager->getDatabase() : nullptr;
    // Field 0 is the list's "no field" entry and has no name to look up. Without a database the id
    // is the best available text.
    if (field < 1 || field > int(kDatabaseFieldCount) || !set || set->databases.empty())
        return id;
    // Fields count from 1 and names from 0, so field 3 reads fieldNames[2]. Names come from the
    // first database of the set.
    const OwnedWideString& name = set->databases.front().table.fieldNames[std::size_t(field - 1)];
    if (name.isNull() || name.view().empty() || QString::fromStdU16String(std::u16string(name.view())) == id)
        return id;
    return QString::fromStdU16String(std::u16string(name.view())) + QStringLiteral(" (") + id +
           QStringLiteral(")");
}

// The field links of the current label's objects.
int currentLabelFieldLinks() {
    // An installed counter takes precedence over walking the current label.
    if (counter())
        return counter()();
    LabelManager* labels = LabelManager::GetInstance();
    Label* label = labels ? labels->getCurrentLabel() : nullptr;
    if (!label || !label->root)
        return 0;
    int links = 0;
    // Objects that CWinLabelObject::from does not convert contribute nothing to the sum.
    for (const RefPtr<LabelObject>& o : label->root->objects())
        if (CWinLabelObject* drawing = CWinLabelObject::from(o.get()))
            links += drawing->GetFieldLinkCount();
    return links;
}

// The text of from with every character's format into to (the first line only when allLines is false).
void copyDocument(const QTextDocument& from, QTextDocument& to, bool allLines) {
    // Copies fragment by fragment rather than as plain text, because a field-link marker is told
    // from an ordinary character by its format.
    to.clear();
    QTextCursor c(&to);
    for (QTextBlock block = from.begin(); block.isValid(); block = block.next()) {
        // The cleared target already has one empty block, so a break goes in before each block
        // except the first; otherwise the copy would start with a blank line.
        if (block != from.begin()) {
            if (!allLines)
                break;
            c.insertBlock();
        }
        for (auto it = block.begin(); !it.atEnd(); ++it)
            c.insertText(it.fragment().text(), it.fragment().charFormat());
    }
}

// True for rows 9 to 15. No selection (-1) gives false.
bool isGs1DataBar(int index) {
    return index >= kFirstTwoD && index < kMaxiCode;
}

} // namespace

// Passing an empty function goes back to counting the objects of the current label.
void CBarcodeEditDlg::setLabelFieldLinkCounter(LabelFieldLinkCounter replacement) {
    counter() = std::move(replacement);
}

// A linear search, since type codes do not follow row order: type 1 gives row 5. An unknown code
// gives 0, the same answer as type 2, so storing afterwards writes type 2.
int CBarcodeEditDlg::indexOfType(std::int32_t type) {
    for (int i = 0; i < kSymbologyCount; ++i)
        if (kSymbologies[i].type == type)
            return i;
    return 0;
}

// Creates and connects the widgets but leaves them without values; those come in OnInitDialog. The
// record and mask are kept as plain pointers and must outlive the page. A null mask means that
// each field counts as known.
CBarcodeEditDlg::CBarcodeEditDlg(BarcodeProperty* property, CommonFieldMask* mask)
    : property_(property), mask_(mask) {
    setObjectName(propertyui::idName(kTemplateId));
    // Returns the widget with its own type, so creation, naming and assignment fit in one
    // expression.
    const auto named = [](auto* w, int id) {
        w->setObjectName(propertyui::idName(id));
        return w;
    };
    symbology_ = named(new CMyComboBox(this), 40852);
    ratio_ = named(new CMyComboBox(this), 40861);
    oneLine_ = named(new CMyRichEditCtrl(this), 40856);
    multi_ = named(new CMyRichEditCtrl(this), 40857);
    multi_->multiLine = 1;
    barHeight_ = named(new CMyComboBox(this), 40854);
    fieldLink_ = named(new CMyComboBox(this), 40863);
    readable_ = named(new QCheckBox(this), 40865);
    mode_ = named(new CMyEdit(this), 40867);
    security_ = named(new CMyEdit(this), 40870);
    modeSpin_ = named(new UpDownControl(this), 40868);
    securitySpin_ = named(new UpDownControl(this), 40871);
    modeSpin_->setBuddy(mode_);
    securitySpin_->setBuddy(security_);
    // The range is computed when the spin control asks for it, so it follows the current symbology
    // and, for security, the current mode without being set again.
    modeSpin_->setRangeSource([this] { return modeRange(); });
    securitySpin_->setRangeSource([this] { return securityRange(); });
    postalLink_ = named(new CMyComboBox(this), 40880);
    postalText_ = named(new CMyEdit(this), 40877);
    countryLink_ = named(new CMyComboBox(this), 40881);
    countryText_ = named(new CMyEdit(this), 40875);
    serviceLink_ = named(new CMyComboBox(this), 40882);
    serviceText_ = named(new CMyEdit(this), 40879);
    ok_ = named(new QPushButton(propertyui::text(43001), this), 40872);
    cancel_ = named(new QPushButton(propertyui::text(43002), this), 40873);
    auto* modeLabel = named(new QLabel(this), 40866);
    auto* securityLabel = named(new QLabel(this), 40869);
    auto* linkLabel = named(new QLabel(this), 40883);
    modeRow_ = {modeLabel, mode_, modeSpin_};
    securityRow_ = {securityLabel, security_, securitySpin_};
    // Order matters here: these seven take places 0 to 6, and the three captions pushed below land
    // at 7, 8 and 9, which the grid code uses by number.
    carrier_ = {postalLink_, postalText_, countryLink_, countryText_, serviceLink_, serviceText_, linkLabel};
    oneLine_->setFixedHeight(oneLine_->fontMetrics().height() * 2);
    oneLine_->setLineWrapMode(QTextEdit::NoWrap);

    // Each input has its caption in the first column; the carrier rows hold a field link and a value.
    const auto caption = [&](int id, QWidget* input) {
        auto* label = named(new QLabel(this), id);
        label->setBuddy(input);
        return label;
    };
    auto* dataLabel = caption(40855, oneLine_);
    carrier_.push_back(caption(40876, postalLink_));
    carrier_.push_back(caption(40874, countryLink_));
    carrier_.push_back(caption(40878, serviceLink_));
    auto* grid = new QGridLayout(this);
    grid->addWidget(caption(40851, symbology_), 0, 0);
    grid->addWidget(symbology_, 0, 1, 1, 2);
    grid->addWidget(caption(40853, barHeight_), 1, 0);
    grid->addWidget(barHeight_, 1, 1, 1, 2);
    grid->addWidget(caption(40860, ratio_), 2, 0);
    grid->addWidget(ratio_, 2, 1, 1, 2);
    grid->addWidget(dataLabel, 3, 0, Qt::AlignTop);
    grid->addWidget(oneLine_, 3, 1, 1, 2);
    // Both data boxes share one grid cell; ApplySymbologyLayout shows one and hides the other.
    grid->addWidget(multi_, 3, 1, 1, 2);
    grid->addWidget(caption(40862, fieldLink_), 5, 0);
    grid->addWidget(fieldLink_, 5, 1);
    grid->addWidget(readable_, 5, 2);
    grid->addWidget(modeLabel, 6, 0);
    const auto withSpin = [](QWidget* edit, QWidget* spin) {
        auto* box = new QHBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        box->addWidget(edit, 1);
        box->addWidget(spin);
        return box;
    };
    grid->addLayout(withSpin(mode_, modeSpin_), 6, 1, 1, 2);
    grid->addWidget(securityLabel, 7, 0);
    grid->addLayout(withSpin(security_, securitySpin_), 7, 1, 1, 2);
    grid->addWidget(linkLabel, 8, 1, 1, 2);
    grid->addWidget(carrier_[7], 9, 0);
    grid->addWidget(postalLink_, 9, 1);
    grid->addWidget(postalText_, 9, 2);
    grid->addWidget(carrier_[8], 10, 0);
    grid->addWidget(countryLink_, 10, 1);
    grid->addWidget(countryText_, 10, 2);
    grid->addWidget(carrier_[9], 11, 0);
    grid->addWidget(serviceLink_, 11, 1);
    grid->addWidget(serviceText_, 11, 2);
    grid->addWidget(ok_, 12, 1);
    grid->addWidget(cancel_, 12, 2);
    modeLabel->setBuddy(mode_);
    securityLabel->setBuddy(security_);

    // activated is sent for a user's choice and not for setCurrentIndex, so loading a record does
    // not reset its mode and security. It is also sent when the same entry is chosen again, which
    // does reset them.
    connect(symbology_, qOverload<int>(&QComboBox::activated), this, [this] { OnSymbologyChanged(); });
    connect(fieldLink_, qOverload<int>(&QComboBox::activated), this, [this](int i) { OnInsertFieldLink(i); });
    // Unlike the signals of the line edits below, textChanged also fires for changes made by code.
    // That is why loading, copying and undoing set restoring_ around their work.
    connect(oneLine_, &QTextEdit::textChanged, this, [this] { OnDataChanged(false); });
    connect(multi_, &QTextEdit::textChanged, this, [this] { OnDataChanged(true); });
    connect(readable_, &QCheckBox::clicked, this, [this] { OnShowHriClicked(); });
    // textEdited is not sent by setText, so the corrections made inside the check do not call it
    // again.
    connect(mode_, &QLineEdit::textEdited, this, [this] { CheckModeValue(false); });
    connect(security_, &QLineEdit::textEdited, this, [this] { CheckSecurityValue(false); });
    // A step counts as a finished entry, so the value is completed and clamped at once.
    connect(modeSpin_, &UpDownControl::stepped, this, [this] { CheckModeValue(true); });
    connect(securitySpin_, &UpDownControl::stepped, this, [this] { CheckSecurityValue(true); });
    for (CMyComboBox* link : {postalLink_, countryLink_, serviceLink_})
        connect(link, qOverload<int>(&QComboBox::activated), this, [this] { OnCarrierLinkChanged(); });
    connect(ok_, &QPushButton::clicked, this, [this] { OnOkClicked(); });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        kbxlog::info(u"Edit Barcode:Cancel:Click");
        endHost(0);
    });
    // Leaving either edit must complete a half-typed value; eventFilter watches for the loss of
    // focus.
    mode_->installEventFilter(this);
    security_->installEventFilter(this);
}

// Defined here, where QTextDocument is a complete type: the header only declares it, and the
// unique_ptr members need the full type to delete it.
CBarcodeEditDlg::~CBarcodeEditDlg() = default;

// The layout makes the page a child of the host dialog on the stack, so the page is destroyed with
// it. The null mask leaves all controls editable.
int CBarcodeEditDlg::RunStandalone(BarcodeProperty* property) {
    QDialog host(QApplication::activeWindow());
    host.setObjectName(propertyui::idName(kTemplateId));
    host.setWindowTitle(propertyui::text(kTemplateId));
    auto* page = new CBarcodeEditDlg(property, nullptr);
    // Must be set before the page is initialised, because OnInitDialog shows OK and Cancel
    // according to it.
    page->standalone = 1;
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(page);
    page->initializeOnce();
    page->SetInitialFocus();
    // The value given to endHost comes back here: 1 from OK becomes kIdOk, and other results
    // become kIdCancel.
    return propertyui::runModal(host) == 1 ? propertyui::kIdOk : propertyui::kIdCancel;
}

// Without flags this gives the edited record, or the user default if there is none. The factory
// flag wins over userDefault. Callers must handle null, which is returned when there is no
// settings manager. The result is not owned by the caller.
BarcodeProperty* CBarcodeEditDlg::target(bool factory, bool userDefault) const {
    if (property_ && !factory && !userDefault)
        return property_;
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings)
        return nullptr;
    kbxlog::debug(factory ? u"Get Default of Barcode Property:Call"
                          : u"Get User Default of Barcode Property:Call");
    return factory ? settings->factoryDefaults.barcode.get() : settings->userDefaults.barcode.get();
}

// Either bit is enough, and callers pass 0 for the half they do not use. Fields that are not known
// are shown blank or partially checked instead of with the record's value.
bool CBarcodeEditDlg::known(std::uint32_t lowBit, std::uint32_t highBit) const {
    return !mask_ || (mask_->low & lowBit) || (mask_->high & highBit);
}

// When false, the page is disabled, and both applying and restoring defaults do nothing.
bool CBarcodeEditDlg::singleObject() const {
    return !mask_ || (mask_->high & kBarcodeGroup);
}

// Follows multiLine_, not the list selection, so during a symbology change it still gives the old
// box until the flag is updated.
CMyRichEditCtrl* CBarcodeEditDlg::dataBox() const {
    return multiLine_ ? multi_ : oneLine_;
}

int CBarcodeEditDlg::SymbologyIndex() const {
    return symbology_->currentIndex();
}

// The label's count includes the links this record held when the page was filled, so they are
// subtracted: 10 in the label with 2 of them here leaves 8. The result does not go below 0.
int CBarcodeEditDlg::labelLinksElsewhere() const {
    return std::max(0, currentLabelFieldLinks() - ownLinks_);
}

// Order matters: lists are filled before entries are selected, multiLine_ is set before loadData
// picks a box, and ApplySymbologyLayout fills the ratio list before its entry is chosen. Returns
// false when there is no record to show.
bool CBarcodeEditDlg::OnInitDialog() {
    BarcodeProperty* p = target();
    if (!p)
        return false;
    ownLinks_ = property_ ? int(property_->fieldLinks.size()) : 0;
    ok_->setVisible(standalone != 0);
    cancel_->setVisible(standalone != 0);
    // Added in table order, so the list index is the table row.
    for (const SymbologyInfo& s : kSymbologies)
        symbology_->addItem(propertyui::text(s.nameId));
    // Heights run from 1 to 140, so the entry index is the height less one.
    for (int h = 1; h <= 140; ++h)
        barHeight_->addItem(QString::asprintf("%i", h));
    for (CMyComboBox* box : {fieldLink_, postalLink_, countryLink_, serviceLink_})
        for (int id = 15130; id <= 15152; ++id)
            box->addItem(fieldItemText(id - 15130, propertyui::text(id)));
    symbology_->setCurrentIndex(known(kSymbology, 0) ? indexOfType(p->barcodeKind) : -1);
    // A height outside 1 to 140 leaves the list without a selection, and storing then keeps the
    // record's height.
    barHeight_->setCurrentIndex(
        known(kBarHeight, 0) && p->barHeight >= 1 && p->barHeight <= 140 ? p->barHeight - 1 : -1);
    fieldLink_->setCurrentIndex(known(kFieldLink, 0) ? 0 : -1);
    // The third state stands for a value that is not known.
    readable_->setTristate(true);
    readable_->setCheckState(!known(0, kShowText) ? Qt::PartiallyChecked
                             : p->showText        ? Qt::Checked
                                                  : Qt::Unchecked);
    mode_->numberMode = 1;
    security_->numberMode = 1;
    oneLine_->textLimit = kDataLimit;
    multi_->textLimit = kDataLimit;
    // With no symbology selected, the layout and limits of row 0 are used.
    const int index = std::max(0, symbology_->currentIndex());
    multiLine_ = kSymbologies[index].multiLine;
    ApplySymbologyLayout();
    ShowSymbologyOptions(*p, true);
    loadData(*p, known(kData, 0));
    const int group = kSymbologies[index].ratioGroup;
    int entry = 0;
    // Finds the entry with the stored code: in group 1 a ratio of 3 gives entry 1. An unmatched
    // code falls back to entry 0. Group 0 is skipped because its padding also has code 0, so the
    // loop would end on entry 2, which the list does not have.
    for (int i = 0; i < 3; ++i)
        if (group != 0 && kRatioGroups[group][i].second == p->barRatio)
            entry = i;
    ratio_->setCurrentIndex(known(kRatio, 0) ? entry : -1);
    if (!singleObject())
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
    return true;
}

// Selects the whole data text, so typing replaces it.
bool CBarcodeEditDlg::SetInitialFocus() {
    CMyRichEditCtrl* box = dataBox();
    box->setFocus();
    box->selectAll();
    box->ensureCursorVisible();
    return false;
}

// Sets only the one-line box, as no multi-line row of the table is limited to digits.
void CBarcodeEditDlg::setDataFilter() {
    const int index = std::max(0, symbology_->currentIndex());
    oneLine_->numberMode = kSymbologies[index].digitsOnly ? 1 : 0;
}

void CBarcodeEditDlg::fillRatio(int group) {
    // Symbologies of one group share their entries, so moving between them, as from row 0 to row
    // 5, keeps the chosen ratio. The initial -1 forces the first fill.
    if (group == ratioGroup_)
        return;
    ratioGroup_ = group;
    ratio_->clear();
    for (const auto& entry : kRatioGroups[group])
        if (entry.first)
            ratio_->addItem(propertyui::text(entry.first));
    ratio_->setCurrentIndex(0);
}

// Works from the list selection and leaves multiLine_ alone; callers update that flag themselves.
void CBarcodeEditDlg::ApplySymbologyLayout() {
    const int index = std::max(0, symbology_->currentIndex());
    const SymbologyInfo& s = kSymbologies[index];
    fillRatio(s.ratioGroup);
    barHeight_->setEnabled(!s.multiLine);
    oneLine_->setVisible(!s.multiLine);
    multi_->setVisible(s.multiLine);
    // This shows the carrier value boxes as well, so for MaxiCode updateCarrierControls has to run
    // afterwards to hide the ones replaced by a link.
    for (QWidget* w : carrier_)
        w->setVisible(index == kMaxiCode);
    readable_->setEnabled(s.readableText);
    if (index != previousIndex_)
        setDataFilter();
    previousIndex_ = index;
}

// Both ends are allowed values. Symbologies without a mode, and an empty selection, give {0, 0}.
std::pair<int, int> CBarcodeEditDlg::modeRange() const {
    const int index = symbology_->currentIndex();
    if (isGs1DataBar(index) || index == kQrCode)
        return {0, 3};
    if (index == kMaxiCode)
        return {2, 5};
    if (index == kPdf417)
        return {0, 4};
    if (index == kDataMatrix)
        return {0, 1};
    return {0, 0};
}

// For Data Matrix the range depends on the mode text at the moment of the call: 1 to 6 in mode 1,
// otherwise 0 to 24. The mode therefore has to be corrected before the security is checked.
std::pair<int, int> CBarcodeEditDlg::securityRange() const {
    const int index = symbology_->currentIndex();
    if (index == kQrCode)
        return {1, 4};
    if (index == kPdf417)
        return {-1, 8};
    if (index == kDataMatrix)
        return windowTextInt(mode_->text()) == 1 ? std::pair{1, 6} : std::pair{0, 24};
    return {0, 0};
}

// Sets visibility and input limits, not values. It must run before new texts are set, because a
// line edit cuts text to its maximum length: "24" under a limit of 1 would become "2".
void CBarcodeEditDlg::resetOptions() {
    const int index = symbology_->currentIndex();
    const bool shown = index >= kFirstTwoD;
    for (QWidget* w : modeRow_)
        w->setVisible(shown);
    for (QWidget* w : securityRow_)
        w->setVisible(shown);
    mode_->setMaxLength(1);
    security_->minusAllowed = index == kPdf417 ? 1 : 0;
    // Two characters leave room for "-1" and "24"; QR Code values have one digit.
    security_->setMaxLength(index == kQrCode ? 1 : 2);
    // GS1 DataBar and MaxiCode show the security row but cannot edit it.
    security_->setEnabled(index == kPdf417 || index == kDataMatrix || index == kQrCode);
    securitySpin_->setEnabled(security_->isEnabled());
    if (index == kMaxiCode) {
        postalText_->lettersAndDigits = 1;
        postalText_->setMaxLength(9);
        for (CMyEdit* e : {countryText_, serviceText_}) {
            e->numberMode = 1;
            e->setMaxLength(3);
        }
    }
}

// Arranges the page for the new row, sets that symbology's starting options and finally moves the
// data if the other box is now in use. Earlier mode and security values are not carried over.
void CBarcodeEditDlg::OnSymbologyChanged() {
    kbxlog::info(standalone ? u"Edit Barcode:Symbology:Click"
                            : u"Barcode Property:Settings:Symbology:Select");
    const bool wasMultiLine = multiLine_;
    ApplySymbologyLayout();
    resetOptions();
    const int index = symbology_->currentIndex();
    const auto set = [](CMyEdit* e, const QString& t) { e->setText(t); };
    if (isGs1DataBar(index)) {
        set(mode_, QStringLiteral("1"));
        security_->clear();
    } else if (index == kMaxiCode) {
        set(mode_, QStringLiteral("4"));
        security_->clear();
        for (CMyEdit* e : {postalText_, countryText_, serviceText_})
            e->clear();
        for (CMyComboBox* b : {postalLink_, countryLink_, serviceLink_})
            b->setCurrentIndex(0);
        // Needs the mode text and the links set above: with mode 4 it disables the carrier fields.
        updateCarrierControls();
    } else if (index == kPdf417) {
        set(mode_, QStringLiteral("0"));
        set(security_, QStringLiteral("-1"));
    } else if (index == kDataMatrix) {
        set(mode_, QStringLiteral("0"));
        set(security_, QStringLiteral("0"));
    } else if (index == kQrCode) {
        set(mode_, QStringLiteral("0"));
        set(security_, QStringLiteral("2"));
    }
    // setText does not pass through the checks, so the values to return to after a rejected key
    // are recorded here.
    lastMode_ = mode_->text();
    lastSecurity_ = security_->text();
    multiLine_ = kSymbologies[std::max(0, index)].multiLine;
    // The flag is already updated at this point, as switchDataBox requires; a change within the
    // same kind of box leaves the data untouched.
    if (multiLine_ != wasMultiLine)
        switchDataBox(multiLine_);
}

// With useMask, fields that are not known stay blank; restoring defaults passes false to show each
// value. The list selection must already match the record.
void CBarcodeEditDlg::ShowSymbologyOptions(const BarcodeProperty& p, bool useMask) {
    resetOptions();
    const bool modeKnown = !useMask || known(0, kMode);
    const bool securityKnown = !useMask || known(0, kSecurity);
    const int index = symbology_->currentIndex();
    mode_->setText(modeKnown && index >= kFirstTwoD ? QString::number(p.mode2D) : QString());
    const bool securityUsed = index == kPdf417 || index == kDataMatrix || index == kQrCode;
    security_->setText(securityKnown && securityUsed ? QString::number(p.security2D) : QString());
    lastMode_ = mode_->text();
    lastSecurity_ = security_->text();
    if (index == kMaxiCode) {
        const auto text = [](const OwnedWideString& s) { return QString::fromStdU16String(s.str()); };
        postalText_->setText(!useMask || known(0, kPostalText) ? text(p.maxiPostalCode) : QString());
        countryText_->setText(!useMask || known(0, kCountryText) ? text(p.maxiCountryCode) : QString());
        serviceText_->setText(!useMask || known(0, kServiceText) ? text(p.maxiServiceClass) : QString());
        // A link that is not known has no selection, which differs from entry 0, no link.
        postalLink_->setCurrentIndex(!useMask || known(0, kPostalCodeLink) ? p.maxiPostalCodeLink : -1);
        countryLink_->setCurrentIndex(!useMask || known(0, kCountryLink) ? p.maxiCountryCodeLink : -1);
        serviceLink_->setCurrentIndex(!useMask || known(0, kServiceLink) ? p.maxiServiceClassLink : -1);
        updateCarrierControls();
    }
}

void CBarcodeEditDlg::updateCarrierControls() {
    const int mode = windowTextInt(mode_->text());
    // Carrier values can be edited in modes 2 and 3 only.
    const bool enabled = mode == 2 || mode == 3;
    const std::pair<CMyComboBox*, CMyEdit*> pairs[] = {
        {postalLink_, postalText_}, {countryLink_, countryText_}, {serviceLink_, serviceText_}};
    for (const auto& [link, text] : pairs) {
        link->setEnabled(enabled);
        text->setEnabled(enabled);
        // A chosen field supplies the value, so its text box is hidden. No link (0) and an unknown
        // link (-1) both keep it visible.
        text->setVisible(link->currentIndex() <= 0);
    }
    if (mode == 2)
        postalText_->setMaxLength(9);
    else if (mode == 3) {
        // Mode 3 has a six-character postal code, so "123456789" is cut to "123456". Returning to
        // mode 2 raises the limit but does not bring back the lost characters.
        postalText_->setMaxLength(6);
        if (postalText_->text().size() > 6)
            postalText_->setText(postalText_->text().left(6));
    }
}

void CBarcodeEditDlg::OnCarrierLinkChanged() {
    updateCarrierControls();
}

// Rebuilds the box from the stored text, or leaves it empty when show is false. The links of the
// record are positions in that stored text.
void CBarcodeEditDlg::loadData(const BarcodeProperty& p, bool show) {
    // Clearing and each insertion fire textChanged; the flag holds back the limit check until the
    // text is complete.
    restoring_ = true;
    CMyRichEditCtrl* box = dataBox();
    box->clear();
    if (show && p.data.get()) {
        const QString text = QString::fromStdU16String(p.data.str());
        QTextCursor c(box->document());
        std::uint32_t position = 0;
        for (qsizetype i = 0; i < text.size(); ++i, ++position) {
            const char16_t ch = text[i].unicode();
            // A stored line break takes two positions but becomes one block. In "A\r\nB" the B is
            // at position 3, and skipping the second unit keeps later link positions right.
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                c.insertBlock();
                ++i;
                ++position;
                continue;
            }
            // A marker code alone is not enough: its position must also be listed in fieldLinks.
            // Otherwise the character goes in as ordinary text.
            const bool marker = fieldlink::fieldOfMarker(ch) != 0 &&
                                std::find(p.fieldLinks.begin(), p.fieldLinks.end(), std::int32_t(position)) !=
                                    p.fieldLinks.end();
            c.insertText(QString(QChar(ch)), marker ? fieldlink::markerFormat() : box->defaultFormat());
        }
    }
    QTextCursor end(box->document());
    end.movePosition(QTextCursor::End);
    box->setTextCursor(end);
    // Without this, text typed after a marker at the end would take on the marker's format.
    box->setCurrentCharFormat(box->defaultFormat());
    restoring_ = false;
    // Drops the snapshot of the previous text so that an undo cannot return to it. The call below
    // then checks the loaded text and makes it the new snapshot; text over the link limits is
    // cleared.
    lastGood_[multiLine_ ? 1 : 0].reset();
    OnDataChanged(multiLine_);
}

// Replaces the content of the target box and leaves the source as it was. Lines dropped on the way
// to the one-line box do not return on switching back, since that overwrites the multi-line box.
// multiLine_ must already equal toMultiLine, or the final check is ignored.
void CBarcodeEditDlg::switchDataBox(bool toMultiLine) {
    CMyRichEditCtrl* from = toMultiLine ? oneLine_ : multi_;
    CMyRichEditCtrl* to = toMultiLine ? multi_ : oneLine_;
    restoring_ = true;
    // The one-line box takes the text up to the first line break; markers stay markers.
    copyDocument(*from->document(), *to->document(), toMultiLine);
    for (CMyRichEditCtrl* box : {from, to}) {
        QTextCursor end(box->document());
        end.movePosition(QTextCursor::End);
        box->setTextCursor(end);
        box->setCurrentCharFormat(box->defaultFormat());
    }
    restoring_ = false;
    OnDataChanged(toMultiLine);
}

void CBarcodeEditDlg::OnDataChanged(bool multiLine) {
    // Ignores the box that is not in use and changes made by the page itself.
    if (restoring_ || multiLine != multiLine_)
        return;
    CMyRichEditCtrl* box = dataBox();
    const std::vector<std::uint32_t> positions = fieldlink::markerPositions(*box->document());
    const int count = int(positions.size());
    std::unique_ptr<QTextDocument>& last = lastGood_[multiLine ? 1 : 0];
    // Tested after the edit, so reaching a limit exactly is allowed: with 22 links for a label, 19
    // elsewhere and 3 here stand, while 20 and 3 are undone. This also catches markers that arrive
    // other than through the field list.
    if (count > fieldlink::kMaxPerObject || labelLinksElsewhere() + count > fieldlink::kMaxPerLabel) {
        // Undo the edit that broke the limits: the last good text with its markers.
        restoring_ = true;
        if (last)
            copyDocument(*last, *box->document(), true);
        else
            box->clear();
        QTextCursor end(box->document());
        end.movePosition(QTextCursor::End);
        box->setTextCursor(end);
        box->setCurrentCharFormat(box->defaultFormat());
        restoring_ = false;
        return;
    }
    // Each accepted state is cloned with its formats, separately for each box, and is what the
    // next broken limit restores.
    last.reset(box->document()->clone());
    // With a selection, setCurrentCharFormat would apply to the selected text and turn selected
    // markers into ordinary characters.
    if (!box->textCursor().hasSelection())
        box->setCurrentCharFormat(box->defaultFormat());
}

void CBarcodeEditDlg::OnInsertFieldLink(int field) {
    kbxlog::info(standalone ? u"Edit Barcode:Insert Field-link:Select"
                            : u"Barcode Property:Settings:Insert Field-Link:Select");
    // Entry 0 and an empty selection insert nothing.
    if (field <= 0)
        return;
    CMyRichEditCtrl* box = dataBox();
    const int count = int(fieldlink::markerPositions(*box->document()).size());
    // Tested before the insertion, hence >= where OnDataChanged uses >. The user gets a message
    // here instead of an insertion that is silently undone.
    if (count >= fieldlink::kMaxPerObject || labelLinksElsewhere() + count >= fieldlink::kMaxPerLabel) {
        propertyui::showMessageById(propertyui::kNoMoreFieldLinks, this,
                                    propertyui::kMbOk | propertyui::kMbIconWarning);
        return;
    }
    QTextCursor c = box->textCursor();
    // Replaces the selection, if there is one, and fires textChanged, so OnDataChanged takes the
    // snapshot of the new state.
    c.insertText(QString(QChar(fieldlink::markerOfField(field))), fieldlink::markerFormat());
    // textCursor() gives a copy, so the moved cursor has to be put back into the box.
    box->setTextCursor(c);
    box->setCurrentCharFormat(box->defaultFormat());
}

// Text of exactly the maximum length passes. Changing to a symbology with a smaller maximum does
// not shorten the data; it is found here.
bool CBarcodeEditDlg::IsDataTooLong() const {
    const int index = std::max(0, symbology_->currentIndex());
    return dataBox()->length() > kSymbologies[index].maxLength;
}

// Qt steps from unchecked to partial, to checked and back, so partial here means the box was
// unchecked. The user therefore cannot choose the partial state. setCheckState does not send
// clicked, so this is not called again.
void CBarcodeEditDlg::OnShowHriClicked() {
    kbxlog::info(standalone ? u"Edit Barcode:HRI Character:Show:Click"
                            : u"Barcode Property:Settings:HRI Character:Show:Click");
    // The box has stepped on by itself; unchecked becomes checked, the others unchecked.
    readable_->setCheckState(readable_->checkState() == Qt::PartiallyChecked ? Qt::Checked : Qt::Unchecked);
}

// Runs in two strengths: while typing (false) it tolerates unfinished input, and when focus is
// lost, on a spin step or before storing (true) it leaves a complete value in range.
void CBarcodeEditDlg::CheckModeValue(bool focusLost) {
    const QString t = mode_->text();
    const qsizetype minus = t.indexOf(u'-');
    // While typing, a minus after the first character or a second minus brings back the last
    // accepted text.
    if (!focusLost && ((minus > 0) || t.count(u'-') > 1)) {
        mode_->setText(lastMode_);
        return;
    }
    const auto [low, high] = modeRange();
    const bool empty = t.isEmpty() || t == QStringLiteral("-") || t == QStringLiteral("--");
    // An empty box or a lone minus may be the start of a number, so it is left alone until the
    // entry is finished.
    if (empty && !focusLost)
        return;
    const int typed = empty ? low : windowTextInt(t);
    // For MaxiCode, with range 2 to 5, a typed 9 becomes 5 and a 1 becomes 2. An empty entry takes
    // the lower end.
    const int value = std::clamp(typed, low, high);
    if (empty || value != typed) {
        mode_->setText(QString::number(value));
        // Selects the corrected value so that the next key replaces it.
        mode_->selectAll();
    }
    lastMode_ = mode_->text();
    const int index = symbology_->currentIndex();
    if (index == kMaxiCode)
        updateCarrierControls();
    if (index == kDataMatrix) {
        // The mode text is final by now, so the security is checked against the new range: going
        // to mode 1 turns a security of 0 into 1. An empty security stays empty.
        security_->setMaxLength(value == 1 ? 1 : 2);
        if (!security_->text().isEmpty())
            CheckSecurityValue(true);
    }
}

// Follows the same two strengths as CheckModeValue, with a range that can include -1.
void CBarcodeEditDlg::CheckSecurityValue(bool focusLost) {
    const QString t = security_->text();
    if (!focusLost && (t.indexOf(u'-') > 0 || t.count(u'-') > 1)) {
        security_->setText(lastSecurity_);
        return;
    }
    const auto [low, high] = securityRange();
    const bool empty = t.isEmpty() || t == QStringLiteral("-") || t == QStringLiteral("--");
    if (empty && !focusLost)
        return;
    const int index = symbology_->currentIndex();
    // An empty PDF417 entry becomes 0, although its lowest value is -1; QR Code takes 1 and Data
    // Matrix the low end of its current range.
    const int fallback = index == kQrCode ? 1 : index == kPdf417 ? 0 : low;
    const int typed = empty ? fallback : windowTextInt(t);
    const int value = std::clamp(typed, low, high);
    // The length test also rewrites text that is in range but longer than the box now allows.
    if (empty || value != typed || security_->text().size() > security_->maxLength()) {
        security_->setText(QString::number(value));
        security_->selectAll();
    }
    lastSecurity_ = security_->text();
}

bool CBarcodeEditDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == mode_)
            CheckModeValue(true);
        else if (watched == security_)
            CheckSecurityValue(true);
    }
    // The event is still passed on, so the edit does its own focus handling.
    return CTabPage::eventFilter(watched, event);
}

// Writes to the edited record, or to the user default without one. Height and ratio keep their
// stored values when nothing is selected, but the symbology is written in any case, as row 0 if
// none is selected.
void CBarcodeEditDlg::StoreBarcodeSettings() {
    BarcodeProperty* p = target();
    if (!p)
        return;
    const int index = std::max(0, symbology_->currentIndex());
    p->barcodeKind = kSymbologies[index].type;
    if (barHeight_->currentIndex() >= 0)
        p->barHeight = std::uint16_t(barHeight_->currentIndex() + 1);
    CMyRichEditCtrl* box = dataBox();
    QString data = box->storedText();
    if (data.size() > kStoredDataLimit)
        data.truncate(kStoredDataLimit);
    p->data.assign(data.toStdU16String().c_str());
    const int entry = ratio_->currentIndex();
    if (entry >= 0)
        p->barRatio = kRatioGroups[kSymbologies[index].ratioGroup][std::min(entry, 2)].second;
    // The partial state is stored as shown.
    p->showText = readable_->checkState() == Qt::Unchecked ? 0 : 1;
    if (index >= kFirstTwoD) {
        // Completes the entry first, so a blank mode is stored as the lowest of its range. It
        // comes before the security, whose range can depend on it.
        CheckModeValue(true);
        p->mode2D = std::int16_t(windowTextInt(mode_->text()));
        // Symbologies without an editable security keep the value already in the record.
        if (security_->isEnabled()) {
            CheckSecurityValue(true);
            p->security2D = std::int16_t(windowTextInt(security_->text()));
        }
        if (index == kMaxiCode) {
            // Each carrier text is cut to nine characters. The text is stored even when a link
            // hides its box.
            const auto text = [](CMyEdit* e) { return e->text().left(9).toStdU16String(); };
            p->maxiPostalCode.assign(text(postalText_).c_str());
            p->maxiCountryCode.assign(text(countryText_).c_str());
            p->maxiServiceClass.assign(text(serviceText_).c_str());
            // No selection is stored as 0, no link.
            p->maxiPostalCodeLink = std::uint16_t(std::max(0, postalLink_->currentIndex()));
            p->maxiCountryCodeLink = std::uint16_t(std::max(0, countryLink_->currentIndex()));
            p->maxiServiceClassLink = std::uint16_t(std::max(0, serviceLink_->currentIndex()));
        }
    }
    // Taken from the same box as the text above: loadData finds the markers again by these
    // positions, so data and fieldLinks must be written together.
    const std::vector<std::uint32_t> positions = fieldlink::markerPositions(*box->document());
    p->fieldLinks.clear();
    for (std::size_t i = 0; i < positions.size() && i < std::size_t(fieldlink::kMaxPerObject); ++i)
        p->fieldLinks.push_back(std::int32_t(positions[i]));
}

// Does not check the length of the data; IsDataTooLong is a separate call.
int CBarcodeEditDlg::OnApplyRequest() {
    if (singleObject())
        StoreBarcodeSettings();
    return 0;
}

void CBarcodeEditDlg::OnOkClicked() {
    kbxlog::info(u"Edit Barcode:OK:Click");
    if (IsDataTooLong()) {
        propertyui::showMessageById(propertyui::kDataTooLong, this,
                                    propertyui::kMbOk | propertyui::kMbIconWarning);
        // Leaves the dialog open and the record unchanged, so the user can shorten the data.
        return;
    }
    StoreBarcodeSettings();
    endHost(1);
}

// Fills the controls only; the edited record changes when the settings are next stored.
int CBarcodeEditDlg::OnDefaultRequest() {
    if (!singleObject())
        return 0;
    // An object's dialog falls back to the user default, the default settings dialog to the factory's.
    BarcodeProperty* defaults = target(property_ == nullptr, property_ != nullptr);
    if (!defaults)
        return 0;
    const bool wasMultiLine = multiLine_;
    symbology_->setCurrentIndex(indexOfType(defaults->barcodeKind));
    barHeight_->setCurrentIndex(
        defaults->barHeight >= 1 && defaults->barHeight <= 140 ? defaults->barHeight - 1 : -1);
    // indexOfType does not return a negative row, so the selection can index the table directly
    // here.
    multiLine_ = kSymbologies[symbology_->currentIndex()].multiLine;
    ApplySymbologyLayout();
    ShowSymbologyOptions(*defaults, false);
    if (multiLine_ != wasMultiLine)
        (multiLine_ ? oneLine_ : multi_)->clear();
    loadData(*defaults, true);
    const int group = kSymbologies[symbology_->currentIndex()].ratioGroup;
    int entry = 0;
    // The same lookup as in OnInitDialog, but with no mask test, because a default's values are
    // all known. It has to follow ApplySymbologyLayout, which may have refilled the list.
    for (int i = 0; i < 3; ++i)
        if (group != 0 && kRatioGroups[group][i].second == defaults->barRatio)
            entry = i;
    ratio_->setCurrentIndex(entry);
    readable_->setCheckState(defaults->showText ? Qt::Checked : Qt::Unchecked);
    fieldLink_->setCurrentIndex(0);
    return 0;
}
