#include "GridCellEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

namespace {

bool isOwnKey(const QKeyEvent* key) {
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_C:
    case Qt::Key_V:
        return ctrl;
    default:
        return false;
    }
}

} // namespace

GridCellEdit::GridCellEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(kMaxLength);
    setFrame(true);
}

bool GridCellEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && isOwnKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    // Tab would move the focus along the chain before keyPressEvent sees it.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            emit finishRequested();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void GridCellEdit::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit finishRequested();
        return;
    case Qt::Key_Delete:
        if (!hasSelectedText())
            cursorForward(true, 1);
        if (hasSelectedText())
            del();
        return;
    case Qt::Key_C:
        if (ctrl) {
            copy();
            return;
        }
        break;
    case Qt::Key_V:
        if (ctrl) {
            pasteWithoutControls();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void GridCellEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit focusLost();
}

void GridCellEdit::pasteWithoutControls() {
    QString pasted = QGuiApplication::clipboard()->text();
    pasted.remove(QLatin1Char('\r'));
    pasted.remove(QLatin1Char('\n'));
    pasted.replace(QLatin1Char('\t'), QLatin1Char(' '));
    insert(pasted);
    QString all = text();
    if (all.contains(QLatin1Char('\t')))
        setText(all.replace(QLatin1Char('\t'), QLatin1Char(' ')));
}
