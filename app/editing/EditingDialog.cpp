#include "EditingDialog.h"

#include "EditingMessage.h"
#include "EditingText.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

int EditingDialog::DoModal() {
    initialiseOnce();
    // Initialisation may already have ended the dialog; it is then not shown at all.
    if (ending_)
        return result() == editing::kIdOk ? editing::kIdOk : editing::kIdCancel;
    return exec() == editing::kIdOk ? editing::kIdOk : editing::kIdCancel;
}

void EditingDialog::endDialog(int code) {
    if (ending_)
        return;
    ending_ = true;
    done(code);
}

void EditingDialog::initialiseOnce() {
    if (initialised_)
        return;
    initialised_ = true;
    ending_ = false;
    initDialog();
}

void EditingDialog::showEvent(QShowEvent* event) {
    initialiseOnce();
    QDialog::showEvent(event);
}

void EditingDialog::closeEvent(QCloseEvent* event) {
    if (!ending_)
        cancelRequested();
    event->accept();
}

void EditingDialog::reject() {
    if (!ending_)
        cancelRequested();
}

EditingDialog::Buttons EditingDialog::layOut(int templateId, std::initializer_list<QWidget*> content,
                                             int okId, int cancelId) {
    setObjectName(QString::number(templateId));
    setWindowTitle(editing::text(templateId));
    Buttons buttons{new QPushButton(editing::text(okId), this),
                    new QPushButton(editing::text(cancelId), this)};
    buttons.ok->setObjectName(QString::number(okId));
    buttons.ok->setDefault(true);
    buttons.cancel->setObjectName(QString::number(cancelId));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(buttons.ok);
    row->addWidget(buttons.cancel);
    auto* column = new QVBoxLayout(this);
    int left = int(content.size());
    for (QWidget* widget : content)
        column->addWidget(widget, --left == 0 ? 1 : 0);
    column->addLayout(row);
    return buttons;
}
