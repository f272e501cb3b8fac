/*
 * Builds the question window and turns the way it was left into a result code. OnYes and OnNo
 * first store the check box's state in doNotAsk and then end the dialog, so the caller can read
 * the field once DoModal returns. Closing by other means goes through reject, which ends with
 * kIdCancel and leaves doNotAsk as it was.
 */
#include "app/editing/property/CMsgBarcodeError.h"

#include "Models/Common/KbxModelLog.h"
#include "app/editing/property/ModalRun.h"
#include "app/editing/property/PropertyText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The construction and destruction lines are the print run's, which keeps one question for the run.
CMsgBarcodeError::CMsgBarcodeError(QWidget* parent) : QDialog(parent) {
    setObjectName(propertyui::idName(kTemplateId));
    setWindowTitle(propertyui::text(kTemplateId));
    setModal(true);
    auto* message = new QLabel(propertyui::text(kTextId), this);
    message->setObjectName(propertyui::idName(kTextId));
    message->setWordWrap(true);
    check_ = new QCheckBox(propertyui::text(kDoNotAskId), this);
    check_->setObjectName(propertyui::idName(kDoNotAskId));
    auto* yes = new QPushButton(propertyui::text(kYesId), this);
    yes->setObjectName(propertyui::idName(kYesId));
    // Enter answers Yes. With auto-default off on the No button, that holds even while No has the
    // focus; Space still presses No there.
    yes->setDefault(true);
    auto* no = new QPushButton(propertyui::text(kNoId), this);
    no->setObjectName(propertyui::idName(kNoId));
    no->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(check_);
    layout->addLayout(buttons);
    connect(yes, &QPushButton::clicked, this, &CMsgBarcodeError::OnYes);
    connect(no, &QPushButton::clicked, this, &CMsgBarcodeError::OnNo);
}

CMsgBarcodeError::~CMsgBarcodeError() = default;

// A result of 0 is QDialog's own code for a rejected dialog and none of the three ids, so it is
// reported as kIdCancel. The caller only has to tell 6, 7 and 2 apart.
int CMsgBarcodeError::DoModal() {
    const int result = propertyui::runModal(*this);
    return result == 0 ? kIdCancel : result;
}

void CMsgBarcodeError::OnYes() {
    kbxlog::info(u"Barcode Error:Yes:Click");
    // The box counts for either answer, so OnNo stores it in the same way.
    doNotAsk = check_->isChecked() ? 1 : 0;
    done(kIdYes);
}

void CMsgBarcodeError::OnNo() {
    kbxlog::info(u"Barcode Error:No:Click");
    doNotAsk = check_->isChecked() ? 1 : 0;
    done(kIdNo);
}
