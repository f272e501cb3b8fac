#include "app/frame/CAboutDlg.h"

#include "app/frame/LanguageLibrary.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kTemplate));
    setWindowTitle(resourceString(kCaption));
    auto* layout = new QVBoxLayout(this);
    for (std::uint32_t id : {kProduct, kVersion, kWebAddress, kNotice}) {
        auto* label = new QLabel(resourceString(id), this);
        label->setObjectName(QString::number(id));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(resourceString(kOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1")); // IDOK
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
