#include "app/widgets/Win32MessageBox.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <vector>

int showWin32MessageBox(QWidget* owner, const QString& text, const QString& caption, std::uint32_t style) {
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
        buttons = {
            {QMessageBox::Yes, mb::IDYES}, {QMessageBox::No, mb::IDNO}, {QMessageBox::Cancel, mb::IDCANCEL}};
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
