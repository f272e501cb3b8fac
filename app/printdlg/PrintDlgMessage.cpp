#include "PrintDlgMessage.h"

#include "PrintDlgText.h"

#include <QMessageBox>

#include <utility>

namespace printdlg {

namespace {

MessageBoxHook& hook() {
    static MessageBoxHook installed;
    return installed;
}

} // namespace

void setMessageBoxHook(MessageBoxHook replacement) {
    hook() = std::move(replacement);
}

int showMessageById(int stringId, QWidget* owner, unsigned type) {
    if (hook())
        return hook()(owner, stringId, type);
    QString caption = text(kProductName);
    if (caption.isEmpty())
        caption = QStringLiteral("Kabrix Didovav");
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text(stringId));
    switch (type & 0xF0) {
    case kMbIconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case kMbIconWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    default:
        break;
    }
    if ((type & 0x0F) == kMbYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton((type & kMbDefButton2) ? QMessageBox::No : QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? kIdYes : kIdNo;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return kIdOk;
}

} // namespace printdlg
