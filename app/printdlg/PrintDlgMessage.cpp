#include "PrintDlgMessage.h"

#include "PrintDlgText.h"
#include "app/widgets/Win32MessageBox.h"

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
    // Only the yes-no question and the plain box are asked here.
    const unsigned buttons = (type & 0x0F) == kMbYesNo ? kMbYesNo : 0u;
    const int result =
        showWin32MessageBox(owner, text(stringId), caption, buttons | (type & 0xF0) | (type & 0xF00));
    if (buttons == kMbYesNo)
        return result == kIdYes ? kIdYes : kIdNo;
    return kIdOk;
}

} // namespace printdlg
