#include "app/frame/MessageBoxes.h"

#include "app/frame/LanguageLibrary.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <utility>
#include <vector>

namespace {

class QtMessageBoxProvider : public MessageBoxProvider {
public:
    int show(QWidget* owner, const QString& text, const QString& caption, std::uint32_t style) override {
        QMessageBox box(owner);
        box.setWindowTitle(caption);
        box.setText(text);
        switch (style & mb::IconMask) {
        case mb::ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case mb::ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case mb::ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case mb::ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
        }
        struct Button {
            QMessageBox::StandardButton button;
            int result;
        };
        std::vector<Button> buttons;
        switch (style & mb::TypeMask) {
        case mb::OKCANCEL:
            buttons = {{QMessageBox::Ok, mb::IDOK}, {QMessageBox::Cancel, mb::IDCANCEL}};
            break;
        case mb::ABORTRETRYIGNORE:
            buttons = {{QMessageBox::Abort, mb::IDABORT},
                       {QMessageBox::Retry, mb::IDRETRY},
                       {QMessageBox::Ignore, mb::IDIGNORE}};
            break;
        case mb::YESNOCANCEL:
            buttons = {{QMessageBox::Yes, mb::IDYES},
                       {QMessageBox::No, mb::IDNO},
                       {QMessageBox::Cancel, mb::IDCANCEL}};
            break;
        case mb::YESNO:
            buttons = {{QMessageBox::Yes, mb::IDYES}, {QMessageBox::No, mb::IDNO}};
            break;
        case mb::RETRYCANCEL:
            buttons = {{QMessageBox::Retry, mb::IDRETRY}, {QMessageBox::Cancel, mb::IDCANCEL}};
            break;
        default:
            buttons = {{QMessageBox::Ok, mb::IDOK}};
            break;
        }
        QMessageBox::StandardButtons all;
        for (const Button& b : buttons)
            all |= b.button;
        box.setStandardButtons(all);
        const std::size_t defaultIndex = (style & mb::DefMask) >> 8;
        if (defaultIndex < buttons.size())
            box.setDefaultButton(buttons[defaultIndex].button);
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        for (const Button& b : buttons)
            if (clicked && box.button(b.button) == clicked)
                return b.result;
        // Closed without a button (Escape, the close box): Cancel where there is one, OK for a plain box.
        for (const Button& b : buttons)
            if (b.result == mb::IDCANCEL)
                return mb::IDCANCEL;
        if ((style & mb::TypeMask) == mb::OK)
            return mb::IDOK;
        return 0;
    }
};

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
    return ShowMessageText(code, owner, type, text.c_str());
}

int ShowMessageById(std::uint32_t id, QWidget* owner, std::uint32_t type) {
    std::u16string text;
    if (!loadResourceString(id, text)) {
        std::u16string missing;
        loadResourceString(kStringFileCannotOpen, missing);
        ShowMessageText(1, owner, mb::ICONERROR, missing.c_str());
        text.clear();
    }
    return messageBoxProvider().show(ownerOrMainWindow(owner), textOf(text.c_str()), messageBoxCaption(),
                                     type);
}
