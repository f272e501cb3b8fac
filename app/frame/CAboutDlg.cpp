/*
 * Builds the whole dialog in its constructor: a label for each text id in the listed order, then
 * the OK button.
 */
#include "app/frame/CAboutDlg.h"

#include "Models/Common/win/KbxFileManager.h"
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
        QString text = resourceString(id);
        // The version line names the program's one version, the one --version prints.
        if (id == kVersion)
            text.replace(QLatin1String("%s"), QString::fromStdU16String(getProductVersion()));
        auto* label = new QLabel(text, this);
        // Labels carry their string id as object name, so a control can be found by number.
        label->setObjectName(QString::number(id));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(resourceString(kOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1")); // IDOK
    ok->setDefault(true);
    // The button's AcceptRole makes the box emit accepted on a click, which closes the dialog with
    // QDialog::Accepted.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
