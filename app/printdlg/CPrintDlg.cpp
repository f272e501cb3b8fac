/*
 * Builds the print dialog's controls in the constructor, fills them from the installed printers
 * and the settings on the first show, and writes the choices back on OK. The label type must be
 * set before that first show, because the cut choices depend on it. UpdateData carries copies,
 * density and margin between fields and controls, while the printer is read by takeSelectedPrinter
 * and the cut choice straight from its list. OnOK runs its checks before it stores anything, so a
 * refused check leaves the dialog open and the settings as they were. Handlers of the copies field
 * change the text they listen to, and m_updatingCopies keeps them from answering their own edits.
 */
#include "CPrintDlg.h"

#include "PrintDlgMessage.h"
#include "PrintDlgText.h"
#include "app/printdlg/binding/CKbxVqPrintCmdBuilder.h"
#include "app/widgets/UpDownControl.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/Label/KbxLabel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>

#include <algorithm>
#include <memory>
#include <span>

namespace {

// Error lines of this dialog name its source file so.
constexpr const char* kLogSource = "PrintDlg.cpp";
constexpr std::uint32_t kLogListupFailed = 0x20001054;

constexpr int kDensityLowest = -5, kDensityHighest = 5;
constexpr int kMarginLowest = -8, kMarginHighest = 8;
constexpr int kCopiesLowest = 1, kCopiesHighest = 999;
// This length limit is what holds the copies at 999 or less; OnOK corrects them only upwards.
constexpr int kCopiesDigits = 3;

// Paper with marks: the cut choices are offered a second time, for marks.
bool isMarkedPaper(std::uint32_t labelTypeCode) {
    return labelTypeCode >= 48201 && labelTypeCode <= 48298;
}

// The length comes from the view, so the text needs no terminating zero.
QString fromU16(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string toU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

// The leading digits of a text as a number, as a C integer conversion reads them (0 without any).
int leadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    long long value = 0;
    // Stops adding digits once the value passes 9990, so a long run of digits cannot overflow:
    // "1234567" ends as 12345. A sign is not a digit, so "-5" gives 0.
    for (; i < text.size() && text[i].isDigit() && value <= kCopiesHighest * 10LL; ++i)
        value = value * 10 + text[i].digitValue();
    return static_cast<int>(std::min<long long>(value, 0x7FFFFFFF));
}

// Null when there is no settings manager; callers then use defaults and store nothing.
AppUserSettings* userSettings() {
    AppSettingManager* manager = AppSettingManager::GetInstance();
    return manager ? &manager->userSettings : nullptr;
}

// Item data above 0x7FFFFFFF is no model code.
std::int32_t itemModelCode(const QComboBox* list, int index) {
    // The list stores codes as unsigned, so a negative code comes back above 0x7FFFFFFF.
    const auto data = list->itemData(index).toUInt();
    return data > 0x7FFFFFFFu ? kModelCodeNotLabelPrinter : static_cast<std::int32_t>(data);
}

// Object names are the control ids in decimal, so the OK button is found as "41515".
QString idName(int id) {
    return QString::number(id);
}

} // namespace

CPrintDlg::CPrintDlg(Label* label, QWidget* parent) : QDialog(parent), m_label(label) {
    kbxlog::debug(u"Print Dialog:Construct");
    buildControls();
}

CPrintDlg::~CPrintDlg() {
    kbxlog::debug(u"Print Dialog:Destroy");
}

// The widgets get this dialog or one of its group boxes as parent, so Qt deletes them with it; the
// member pointers do not own them.
void CPrintDlg::buildControls() {
    setObjectName(idName(printdlg::kDialogId));
    setWindowTitle(printdlg::text(printdlg::kDialogId));
    setModal(true);

    auto label = [](int id, QWidget* parent) {
        auto* l = new QLabel(printdlg::text(id), parent);
        l->setObjectName(idName(id));
        return l;
    };
    // A group box holding a slider between the texts of its two ends.
    auto sliderGroup = [&label](int groupId, int lowEndId, int sliderId, int highEndId, int lowest,
                                int highest, QWidget* parent, QGroupBox*& group) {
        group = new QGroupBox(printdlg::text(groupId), parent);
        group->setObjectName(idName(groupId));
        auto* row = new QHBoxLayout(group);
        auto* s = new QSlider(Qt::Horizontal, group);
        s->setObjectName(idName(sliderId));
        s->setRange(lowest, highest);
        s->setTickPosition(QSlider::TicksBelow);
        s->setTickInterval(1);
        s->setPageStep(1);
        row->addWidget(label(lowEndId, group));
        row->addWidget(s, 1);
        row->addWidget(label(highEndId, group));
        return s;
    };
    auto button = [this](int id) {
        auto* b = new QPushButton(printdlg::text(id), this);
        b->setObjectName(idName(id));
        b->setAutoDefault(false); // Enter always means the default button
        return b;
    };

    auto* grid = new QGridLayout(this);
    m_printToLabel = label(IDC_PRINT_TO_LABEL, this);
    m_printerList = new QComboBox(this);
    m_printerList->setObjectName(idName(IDC_PRINTER_LIST));
    m_printerList->setMinimumContentsLength(24);
    m_cutLabel = label(IDC_CUT_LABEL, this);
    m_cutList = new QComboBox(this);
    m_cutList->setObjectName(idName(IDC_CUT_LIST));
    grid->addWidget(m_printToLabel, 0, 0);
    grid->addWidget(m_printerList, 0, 1, 1, 2);
    grid->addWidget(m_cutLabel, 1, 0);
    grid->addWidget(m_cutList, 1, 1, 1, 2);

    m_densitySlider = sliderGroup(IDC_DENSITY_GROUP, IDC_DENSITY_LIGHTER, IDC_DENSITY_SLIDER,
                                  IDC_DENSITY_DARKER, kDensityLowest, kDensityHighest, this, m_densityGroup);
    grid->addWidget(m_densityGroup, 2, 0, 1, 3);
    m_marginSlider = sliderGroup(IDC_MARGIN_GROUP, IDC_MARGIN_LEFT, IDC_MARGIN_SLIDER, IDC_MARGIN_RIGHT,
                                 kMarginLowest, kMarginHighest, this, m_marginGroup);
    grid->addWidget(m_marginGroup, 3, 0, 1, 3);

    grid->addWidget(label(IDC_COPIES_LABEL, this), 4, 0);
    auto* copiesRow = new QHBoxLayout;
    m_copiesEdit = new QLineEdit(this);
    m_copiesEdit->setObjectName(idName(IDC_COPIES_EDIT));
    m_copiesEdit->setMaxLength(kCopiesDigits);
    // The pattern also accepts empty text, so the user can clear the field before typing a new
    // number. It limits typing only; text set by the program is not checked against it.
    m_copiesEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_copiesEdit));
    m_copiesSpin = new UpDownControl(this);
    m_copiesSpin->setObjectName(idName(IDC_COPIES_SPIN));
    m_copiesSpin->setBuddy(m_copiesEdit);
    m_copiesSpin->setRange(kCopiesLowest, kCopiesHighest);
    copiesRow->addWidget(m_copiesEdit);
    copiesRow->addWidget(m_copiesSpin);
    copiesRow->addStretch(1);
    grid->addLayout(copiesRow, 4, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    m_okButton = button(IDC_OK);
    m_cancelButton = button(IDC_CANCEL);
    m_applyButton = button(IDC_APPLY);
    m_okButton->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_applyButton);
    grid->addLayout(buttons, 5, 0, 1, 3);

    connect(m_okButton, &QPushButton::clicked, this, &CPrintDlg::OnOK);
    connect(m_cancelButton, &QPushButton::clicked, this, &CPrintDlg::OnCancel);
    connect(m_applyButton, &QPushButton::clicked, this, &CPrintDlg::OnApply);
    // Qt sends activated only for a choice made by the user, so filling the list in OnInitDialog
    // does not enable Apply.
    connect(m_printerList, &QComboBox::activated, this, &CPrintDlg::OnPrinterSelected);
    // textChanged also fires for text set by the program. The order matters: OnCopiesUpdate first
    // tidies the text, then OnCopiesChange reads the tidied number into the fields.
    connect(m_copiesEdit, &QLineEdit::textChanged, this, [this] {
        OnCopiesUpdate();
        OnCopiesChange();
    });
}

int CPrintDlg::DoModal() {
    return exec() == QDialog::Accepted ? kResultOk : kResultCancel;
}

void CPrintDlg::showEvent(QShowEvent* event) {
    // Fills the controls once, before the dialog appears; showing it again keeps what the user
    // entered. OnInitDialog sets the flag too, so calling it directly beforehand does not lead to
    // a second fill.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

std::int32_t CPrintDlg::GetPrinterModel(const char16_t* driverName) const {
    return driverName ? PrinterModelOfDriver(driverName) : m_modelCode;
}

std::int32_t CPrintDlg::LoadSavedPrinter() {
    // The :: is needed: without it the member would call itself without end.
    return ::LoadSavedPrinter();
}

void CPrintDlg::OnInitDialog() {
    m_initialised = true;
    const std::vector<platform::PrinterInfo> installed = EnumeratePrinters();
    const std::u16string saved = ReadSavedPrinterName();

    m_printers.clear();
    for (const auto& printer : installed) {
        const std::int32_t code = PrinterModelOfDriver(printer.driverName);
        // Printers whose driver is not in the model table are left out of the list.
        if (code == kModelCodeNotLabelPrinter)
            continue;
        PRN_ST entry{printer.printerName, code, printer.offline() ? PRN_ST::kOffline : PRN_ST::kOnline};
        // The name must match exactly. At this point the saved printer only gets its own list
        // states; the selection is made after sorting.
        if (!saved.empty() && printer.printerName == saved) {
            entry.state = printer.offline() ? PRN_ST::kSavedOffline : PRN_ST::kSavedOnline;
            m_modelCode = code;
        }
        m_printers.push_back(std::move(entry));
    }

    m_printerList->clear();
    static constexpr int kSavedOrder[] = {PRN_ST::kSavedOnline, PRN_ST::kOnline, PRN_ST::kSavedOffline,
                                          PRN_ST::kOffline};
    static constexpr int kPlainOrder[] = {PRN_ST::kOnline, PRN_ST::kOffline};
    const std::span<const int> order =
        saved.empty() ? std::span<const int>(kPlainOrder) : std::span<const int>(kSavedOrder);
    // One pass per state sorts the list and keeps the system's order within a state. A saved
    // printer that is offline comes after the online ones: with A online and saved B offline, the
    // list is A, B and A is preselected.
    for (const int state : order) {
        for (const PRN_ST& entry : m_printers) {
            if (entry.state == state)
                m_printerList->addItem(fromU16(entry.printerName), static_cast<uint>(entry.modelCode));
        }
    }
    if (m_printerList->count() == 0) {
        kbxlog::error(u"[1002] Failed to Listup Printers", u"", kLogSource, __LINE__, kLogListupFailed);
        // The dialog still opens without a printer, but can then only be cancelled.
        m_okButton->setEnabled(false);
    } else {
        // The model code follows the preselected entry, which need not be the saved printer. The
        // printer name stays unset until takeSelectedPrinter runs.
        m_printerList->setCurrentIndex(0);
        m_modelCode = itemModelCode(m_printerList, 0);
    }

    AppUserSettings* settings = userSettings();
    kbxlog::debug(u"Get Print Pages:Call");
    m_copies = settings ? settings->printPages : 1;

    kbxlog::debug(u"Get PaperFeedAndCut:Call");
    // The stored value is an index into the cut list, so the order of the entries added below must
    // stay: 0 and 1 for plain cutting, 2 and 3 for marks.
    int feedCut = settings ? settings->paperFeedCut : 0;
    m_cutList->clear();
    m_cutList->addItem(printdlg::text(printdlg::kCutEachLabel));
    m_cutList->addItem(printdlg::text(printdlg::kCutLastLabel));
    if (isMarkedPaper(m_labelTypeId)) {
        m_cutList->addItem(printdlg::text(printdlg::kCutEachLabel) + QStringLiteral("(Mark)"));
        m_cutList->addItem(printdlg::text(printdlg::kCutLastLabel) + QStringLiteral("(Mark)"));
    }
    // A value the list does not offer (a marked-paper choice for other paper) starts at the first choice.
    if (feedCut < 0 || feedCut >= m_cutList->count())
        feedCut = 0;
    m_paperFeedCut = feedCut;
    m_cutList->setCurrentIndex(feedCut);
    showCutControls(m_modelCode >= kModelCodeCurrentSeries);
    m_applyButton->setEnabled(false);

    kbxlog::debug(u"Get Print Density:Call");
    m_density = settings ? settings->printDensity : 0;
    // A label with its own density overrides the settings, and the slider then shows that value
    // without letting the user change it.
    if (m_label && m_label->labelProperty.useOwnDensity) {
        m_density = m_label->labelProperty.density;
        m_densitySlider->setEnabled(false);
    }
    kbxlog::debug(u"Get Print Margin:Call");
    m_margin = settings ? settings->printMargin : 0;

    // The sliders limit what they are given to their range: a stored density of 9 shows as 5, and
    // 5 is what OnOK reads back.
    UpdateData(false);
}

void CPrintDlg::UpdateData(bool saveAndValidate) {
    // An empty copies field is read as 0 here; the callers raise it to 1.
    if (saveAndValidate) {
        m_copies = leadingNumber(m_copiesEdit->text());
        m_density = m_densitySlider->value();
        m_margin = m_marginSlider->value();
        return;
    }
    const QString copiesText = QString::number(m_copies);
    // Setting equal text again would needlessly move the cursor while the user types.
    if (m_copiesEdit->text() != copiesText) {
        m_updatingCopies = true;
        m_copiesEdit->setText(copiesText);
        m_updatingCopies = false;
    }
    m_densitySlider->setValue(m_density);
    m_marginSlider->setValue(m_margin);
}

void CPrintDlg::showCutControls(bool shown) {
    m_cutLabel->setVisible(shown);
    m_cutList->setVisible(shown);
}

// Without a selection both fields keep their former values, so OnOK checks the index itself before
// relying on them.
void CPrintDlg::takeSelectedPrinter() {
    const int index = m_printerList->currentIndex();
    if (index < 0)
        return;
    m_printerName = toU16(m_printerList->itemText(index));
    m_modelCode = itemModelCode(m_printerList, index);
}

void CPrintDlg::OnPrinterSelected() {
    takeSelectedPrinter();
    m_applyButton->setEnabled(true);
    // The cut choice applies to the current series alone, so it comes and goes with the selected
    // model.
    showCutControls(m_modelCode >= kModelCodeCurrentSeries);
}

void CPrintDlg::OnCopiesChange() {
    // An empty field is left alone, or the user could not delete the last digit to type another
    // number.
    if (m_updatingCopies || m_copiesEdit->text().isEmpty())
        return;
    // This also takes over density and margin, so those fields are refreshed on each change of the
    // copies.
    UpdateData(true);
    if (m_copies <= 0)
        m_copies = 1;
    UpdateData(false);
}

void CPrintDlg::OnCopiesUpdate() {
    if (m_updatingCopies)
        return;
    const QString old = m_copiesEdit->text();
    if (old.isEmpty())
        return;
    // Typing is corrected at once: "007" becomes "7" and "0" becomes "1".
    const int value = leadingNumber(old);
    const QString text = value == 0 ? QStringLiteral("1") : QString::number(value);
    if (text != old) {
        m_updatingCopies = true;
        m_copiesEdit->setText(text);
        // Selected so that the next digit replaces the corrected number instead of being added to
        // it.
        m_copiesEdit->selectAll();
        m_updatingCopies = false;
    }
}

// Saves just the printer and leaves the dialog open; copies, density, margin and cut are stored by
// OnOK alone. Enter now means Cancel, and Apply stays disabled until a printer is picked again.
void CPrintDlg::OnApply() {
    takeSelectedPrinter();
    WriteSavedPrinterName(m_printerName);
    m_okButton->setDefault(false);
    m_cancelButton->setDefault(true);
    m_applyButton->setEnabled(false);
}

void CPrintDlg::OnCancel() {
    kbxlog::info(u"Print:Cancel:Click");
    // Names the base class because this class's reject calls OnCancel, and an unqualified call
    // would go round in circles.
    QDialog::reject();
}

void CPrintDlg::reject() {
    OnCancel();
}

// Uses m_printerName and m_labelTypeId, so the selected printer must have been taken over before
// the call. False means the user has been told and the dialog should stay open.
bool CPrintDlg::checkCurrentSeriesPrinter() {
    auto binding = m_printerApiFolder.empty() ? std::make_unique<CKbxVqPrintCmdBuilder>()
                                              : std::make_unique<CKbxVqPrintCmdBuilder>(m_printerApiFolder);
    if (!binding->IsPrinterReachable(m_printerName)) {
        // Done before the message box, which blocks until it is answered; the printer would
        // otherwise be held all that time.
        binding.reset(); // closes the printer and frees the library
        printdlg::showMessageById(printdlg::kPrinterNotConnected, this, printdlg::kMbIconError);
        return false;
    }
    // Printing goes on whether or not the switches could be set.
    binding->ApplyPaperSwitches(m_labelTypeId);
    return true;
}

void CPrintDlg::OnOK() {
    kbxlog::info(u"Print:OK:Click");
    UpdateData(true);
    if (m_printerList->currentIndex() < 0)
        return;
    takeSelectedPrinter();
    // Asked when the application works with a current-series model but the chosen printer is an
    // older one. No is the default button, and an answer other than Yes returns to the dialog.
    if (m_currentSeries && m_modelCode <= kModelCodeOlderLast &&
        printdlg::showMessageById(printdlg::kPrinterDiffers, this,
                                  printdlg::kMbYesNo | printdlg::kMbIconWarning | printdlg::kMbDefButton2) !=
            printdlg::kIdYes)
        return;
    // Comes after the question, so the printer is not contacted when the user backs out there.
    if (m_modelCode == kModelCodeCurrentSeries && !checkCurrentSeriesPrinter())
        return;

    // An empty copies field arrives here as 0 and prints one copy.
    if (m_copies < kCopiesLowest)
        m_copies = kCopiesLowest;
    if (AppUserSettings* settings = userSettings()) {
        kbxlog::debug(u"Set PaperFeedAndCut:Call");
        // The index is -1 when nothing is selected in the cut list; the first choice is stored
        // then.
        settings->paperFeedCut = static_cast<std::int16_t>(std::max(m_cutList->currentIndex(), 0));
        kbxlog::debug(u"Set Print Pages:Call");
        settings->printPages = static_cast<std::int16_t>(m_copies);
        kbxlog::debug(u"Set Get Print Density:Call");
        settings->printDensity = static_cast<std::int16_t>(m_density);
        kbxlog::debug(u"Set Print Margin:Call");
        settings->printMargin = static_cast<std::int16_t>(m_margin);
    }
    // Last steps, reached only when the checks have passed: the printer is remembered for the next
    // run and DoModal returns kResultOk.
    WriteSavedPrinterName(m_printerName);
    QDialog::accept();
}
