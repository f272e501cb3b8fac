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
        return key->matches(QKeySequence::Paste);
    }
}

// A record value holds no tab or line break (they would split the record in the saved file): tabs become
// spaces, line breaks go.
QString withoutControls(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

} // namespace

GridCellEdit::GridCellEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(kMaxLength);
    setFrame(true);
    // Text that arrives by other ways than the keys (the context menu, a drop) is cleaned the same way.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
        const QString clean = withoutControls(now);
        if (clean == now)
            return;
        const int cursor = withoutControls(now.left(cursorPosition())).size();
        setText(clean);
        setCursorPosition(cursor);
    });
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
    if (event->matches(QKeySequence::Paste)) { // Ctrl+V, Shift+Insert
        pasteWithoutControls();
        return;
    }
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
    insert(withoutControls(QGuiApplication::clipboard()->text()));
}
