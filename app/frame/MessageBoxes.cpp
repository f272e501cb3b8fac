/*
 * Shows texts, string ids and error codes as boxes through one replaceable provider.
 * ShowErrorCodeMessage turns its code into a text and goes on through ShowMessageText, while
 * ShowMessageById calls the provider itself. Both routes fill in the owner and caption the same
 * way and return the provider's result.
 */
#include "app/frame/MessageBoxes.h"

#include "app/frame/LanguageLibrary.h"
#include "app/widgets/Win32MessageBox.h"

#include <utility>
#include <vector>

namespace {

class QtMessageBoxProvider : public MessageBoxProvider {
public:
    int show(QWidget* owner, const QString& text, const QString& caption, std::uint32_t style) override {
        return showWin32MessageBox(owner, text, caption, style);
    }
};

// Built on first use, so a box can be asked for at any time. The slot is never left null, which
// lets messageBoxProvider dereference it unchecked.
std::unique_ptr<MessageBoxProvider>& providerSlot() {
    static std::unique_ptr<MessageBoxProvider> provider = std::make_unique<QtMessageBoxProvider>();
    return provider;
}

MainWindowSource g_mainWindow = nullptr;

QWidget* ownerOrMainWindow(QWidget* owner) {
    return owner ? owner : (g_mainWindow ? g_mainWindow() : nullptr);
}

QString textOf(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace

std::unique_ptr<MessageBoxProvider> setMessageBoxProvider(std::unique_ptr<MessageBoxProvider> provider) {
    std::unique_ptr<MessageBoxProvider> previous = std::move(providerSlot());
    providerSlot() = provider ? std::move(provider) : std::make_unique<QtMessageBoxProvider>();
    return previous;
}

MessageBoxProvider& messageBoxProvider() {
    return *providerSlot();
}

void setMainWindowSource(MainWindowSource source) {
    g_mainWindow = source;
}

QString messageBoxCaption() {
    std::u16string caption;
    if (loadResourceString(kStringProductName, caption))
        return QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size()));
    return QStringLiteral("Kabrix Didovav");
}

int ShowMessageText(std::uint32_t flags, QWidget* owner, std::uint32_t type, const char16_t* text) {
    // The error style replaces the whole style word, so buttons asked for in type are dropped too.
    const std::uint32_t style = (flags & kForceErrorIcon) ? mb::ICONERROR : type;
    return messageBoxProvider().show(ownerOrMainWindow(owner), textOf(text), messageBoxCaption(), style);
}

int ShowErrorCodeMessage(std::uint32_t code, QWidget* owner, std::uint32_t type) {
    std::uint32_t id = 0;
    switch (code) {
    case 1:
    case 0x100000:
        id = kStringFileCannotOpen;
        break;
    case 3:
        id = kStringNoMemory;
        break;
    case 0x10000:
        id = kStringNoMoreFieldLinks;
        break;
    default:
        break;
    }
    std::u16string text;
    if (id)
        loadResourceString(id, text);
    // A code without a string of its own still gives a box, with an empty text. The code also
    // serves as the flags word here.
    return ShowMessageText(code, owner, type, text.c_str());
}

int ShowMessageById(std::uint32_t id, QWidget* owner, std::uint32_t type) {
    std::u16string text;
    // An unknown id gives two boxes: first an error box with the file message, then the requested
    // one with an empty text. The second still carries the caller's buttons, so the answer
    // returned fits the question.
    if (!loadResourceString(id, text)) {
        std::u16string missing;
        loadResourceString(kStringFileCannotOpen, missing);
        ShowMessageText(1, owner, mb::ICONERROR, missing.c_str());
        text.clear();
    }
    return messageBoxProvider().show(ownerOrMainWindow(owner), textOf(text.c_str()), messageBoxCaption(),
                                     type);
}
