#include "FrontendMessageBox.h"

#include <cstdio>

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
    // Also on standard error, where a run from a terminal or a service log keeps it.
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    if (owner)
        owner->setEnabled(true);
}
