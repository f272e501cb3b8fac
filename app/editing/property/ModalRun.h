#pragma once
// How the property dialogs run modally: exec() normally; tests install a runner that, with the dialog shown,
// fills in values and presses its buttons instead of a person.

#include <functional>

class QDialog;

namespace propertyui {

using ModalRunner = std::function<void(QDialog& dialog)>;

// The dialog's result: exec(), or, with a runner installed, the dialog shown, handed to the runner, and its
// result then (0, cancel, when the runner ended nothing).
int runModal(QDialog& dialog);
// An empty runner restores exec().
void setModalRunner(ModalRunner runner);

} // namespace propertyui
