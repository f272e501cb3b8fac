#include "EditingMessage.h"

#include "EditingText.h"
#include "app/widgets/Win32MessageBox.h"

#include <utility>

namespace editing {

namespace {

MessageBoxHook& hook() {
    static MessageBoxHook installed;
    return installed;
}

} // namespace

void setMessageBoxHook(MessageBoxHook replacement) {
    hook() = std::move(replacement);
}

int showMessageText(unsigned flags, QWidget* owner, unsigned type, const QString& message) {
    if (flags & kForceErrorIcon)
        type = (type & ~0xF0u) | kMbIconError;
    if (hook())
        return hook()(owner, message, type);
    QString caption = text(kProductName);
    if (caption.isEmpty())
        caption = QStringLiteral("Kabrix Didovav");
    showWin32MessageBox(owner, message, caption, type & 0xF0u);
    return kIdOk;
}

int showMessageById(int stringId, QWidget* owner, unsigned type) {
    return showMessageText(0, owner, type, loadText(stringId, owner));
}

int showErrorCodeMessage(std::uint32_t code, QWidget* owner, unsigned type) {
    const int id = code == 3 ? kOutOfMemory : code == 0x10000 ? kNoMoreFieldLinks : kStringMissing;
    return showMessageText(0, owner, type, text(id));
}

} // namespace editing
