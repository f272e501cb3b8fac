/*
 * Provides a combo box whose edit field can be locked against typing while the list stays usable,
 * and which signals before its list opens.
 */
#include "CRAComboEdit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

CRAComboEdit::CRAComboEdit(QWidget* parent) : QLineEdit(parent) {
    setEditable(false);
}

void CRAComboEdit::setEditable(bool on) {
    editable_ = on;
    // Read-only hides the caret and refuses typing and pasting alike.
    setReadOnly(!on);
}

void CRAComboEdit::keyPressEvent(QKeyEvent* event) {
    // Just keys that carry text are swallowed; arrows and Home have none and still reach
    // QLineEdit.
    if (!editable_ && !event->text().isEmpty()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CRAComboEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void CRAComboEdit::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

CRAListBox::CRAListBox(QWidget* parent) : QComboBox(parent), edit_(new CRAComboEdit(this)) {
    setEditable(true);
    setLineEdit(edit_);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    edit_->setMaxLength(kTextLimit);
    edit_->setEditable(false);
}

void CRAListBox::showPopup() {
    // Emitted before the base class opens the list, so a directly connected slot runs while it is
    // still closed.
    emit dropDown();
    QComboBox::showPopup();
}
