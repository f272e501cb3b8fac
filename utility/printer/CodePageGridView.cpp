/*
 * Relays a grid's change notice to the owner's callback and repaints the grid when it gains or
 * loses focus.
 */
#include "CodePageGridView.h"

#include <QKeyEvent>

CCodePageGridView::CCodePageGridView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

int CCodePageGridView::Send_CheckMessage() {
    // If onCheck itself causes another notice, that inner call ends here with 0, which stops
    // endless recursion.
    if (notifying_)
        return 0;
    notifying_ = true;
    const int r = onCheck ? onCheck() : 0;
    notifying_ = false;
    return r;
}

void CCodePageGridView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    focus_ = 1;
    update();
}

void CCodePageGridView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    focus_ = 0;
    update();
}

bool CCodePageGridView::swallowed(const QKeyEvent* event) {
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}
