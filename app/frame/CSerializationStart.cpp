/*
 * Asks for a start number and, on OK, stores it in the text or barcode record that m_pProperty and
 * m_nKind select. The caller sets both members before DoModal, which fills the field from the
 * record and then runs the dialog. OnStartNumberUpdate tidies the field as it changes, and
 * startNumber finds the target for both reading and writing.
 */
#include "app/frame/CSerializationStart.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/Label/KbxProperty.h"
#include "app/editing/property/CMyEdit.h"
#include "app/frame/LanguageLibrary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// The print engine logs the dialog's construction and end around its run.
CSerializationStart::CSerializationStart(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kTemplate));
    setWindowTitle(resourceString(kTemplate));
    setModal(true);
    auto* text = new QLabel(resourceString(kTextId), this);
    text->setObjectName(QString::number(kTextId));
    m_editStart = new CMyEdit(this);
    m_editStart->setObjectName(QString::number(kEditId));
    // The template's buttons carry the common OK and Cancel texts.
    auto* ok = new QPushButton(resourceString(41011), this);
    ok->setObjectName(QString::number(kOkId));
    ok->setDefault(true);
    auto* cancel = new QPushButton(resourceString(41012), this);
    cancel->setObjectName(QString::number(kCancelId));
    // Cancel thus does not become the default button when it takes the focus, and Enter still
    // means OK.
    cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(text);
    row->addWidget(m_editStart);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CSerializationStart::OnClickedOk);
    connect(cancel, &QPushButton::clicked, this, &CSerializationStart::OnClickedCancel);
    // textChanged also fires for setText, so updating_ must be set around the dialog's own changes
    // to stop them re-entering the slot.
    connect(m_editStart, &QLineEdit::textChanged, this, &CSerializationStart::OnStartNumberUpdate);
}

CSerializationStart::~CSerializationStart() = default;

int CSerializationStart::DoModal() {
    if (!OnInitDialog())
        return QDialog::Rejected;
    return exec();
}

// The text bit wins if both bits are set. A null property or one of another type gives null; the
// field then starts empty and OK stores nothing.
std::uint32_t* CSerializationStart::startNumber() const {
    if (m_nKind & kText) {
        if (auto* text = dynamic_cast<TextProperty*>(m_pProperty))
            return &text->serialStart;
        return nullptr;
    }
    if (m_nKind & kBarcode)
        if (auto* barcode = dynamic_cast<BarcodeProperty*>(m_pProperty))
            return &barcode->serialStart;
    return nullptr;
}

bool CSerializationStart::OnInitDialog() {
    m_editStart->setMaxLength(kMaxDigits);
    m_editStart->numberMode = 1;
    m_editStart->decimalsAllowed = 0;
    m_editStart->minusAllowed = 0;
    m_editStart->rangePaste = 1;
    m_editStart->minimum = 1;
    m_editStart->maximum = 99999;
    const std::uint32_t* start = startNumber();
    updating_ = true;
    m_editStart->setText(start ? QString::number(std::int32_t(*start)) : QString());
    updating_ = false;
    return true;
}

// An empty field is left alone so that the user can clear it and type anew. A value of 0 becomes
// 1, and text that is not the plain form of its value is rewritten, as 007 would be for 7. The new
// text is selected, so the next digit replaces it.
void CSerializationStart::OnStartNumberUpdate() {
    if (updating_)
        return;
    const QString text = m_editStart->text();
    if (text.isEmpty())
        return;
    const int value = windowTextInt(text);
    QString replacement;
    if (value == 0)
        replacement = QStringLiteral("1");
    else if (text != QString::number(value))
        replacement = QString::number(value);
    else
        return;
    updating_ = true;
    m_editStart->setText(replacement);
    m_editStart->selectAll();
    updating_ = false;
}

void CSerializationStart::OnClickedOk() {
    kbxlog::info(u"Start Serialization:OK:Click");
    // The field may still be empty here, so the lower limit is applied again.
    const int value = std::max(1, windowTextInt(m_editStart->text()));
    if (std::uint32_t* start = startNumber()) {
        *start = std::uint32_t(value);
        std::u16string line = (m_nKind & kText) ? u"Text:Start Number = " : u"Barcode:Start Number = ";
        line += QString::number(value).toStdU16String();
        kbxlog::debug(line);
    }
    done(QDialog::Accepted);
}

void CSerializationStart::OnClickedCancel() {
    kbxlog::info(u"Start Serialization:Cancel:Click");
    // Ends through done, not reject: the class overrides reject to call this method, so Escape
    // also arrives here, and calling reject would recurse without end.
    done(QDialog::Rejected);
}
