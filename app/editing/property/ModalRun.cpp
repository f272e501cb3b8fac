/*
 * Runs a dialog through exec() or through an installed runner, which is kept in one function-local
 * static.
 */
#include "app/editing/property/ModalRun.h"

#include <QDialog>

#include <utility>

namespace propertyui {

namespace {

ModalRunner& runner() {
    static ModalRunner installed;
    return installed;
}

} // namespace

int runModal(QDialog& dialog) {
    if (!runner())
        return dialog.exec();
    // Clears a result left by an earlier run.
    dialog.setResult(0);
    dialog.show();
    runner()(dialog);
    dialog.hide();
    return dialog.result();
}

void setModalRunner(ModalRunner replacement) {
    runner() = std::move(replacement);
}

} // namespace propertyui
