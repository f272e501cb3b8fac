#include "FrontendMessageBox.h"

namespace {

FrontendBoxHook& hook() {
    static FrontendBoxHook h;
    return h;
}

} // namespace

void setFrontendBoxHook(FrontendBoxHook h) {
    hook() = std::move(h);
}

void showFrontendBox(QWidget* owner, const QString& caption, const QString& text, QMessageBox::Icon icon) {
    if (hook()) {
        hook()(owner, caption, text);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    if (owner)
        owner->setEnabled(true);
}
