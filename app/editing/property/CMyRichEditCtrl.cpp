#include "app/editing/property/CMyRichEditCtrl.h"

#include "app/editing/property/CMyEdit.h"
#include "app/editing/property/FieldLinkMarker.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextCursor>

CMyRichEditCtrl::CMyRichEditCtrl(QWidget* parent) : QTextEdit(parent) {
    decimalComma = CMyEdit::localeDecimalComma() ? 1 : 0;
    setAcceptRichText(false);
    default_ = currentCharFormat();
}

QTextCharFormat CMyRichEditCtrl::defaultFormat() const {
    return default_;
}

bool CMyRichEditCtrl::OnChar(char16_t c) const {
    if (c == 3 || c == 24 || c == 22)
        return true;
    if (multiLine && (c == u'\r' || c == u'\n'))
        return true;
    return filterAccepts(c, toPlainText(), numberMode, decimalsAllowed, minusAllowed, decimalComma, code39Set,
                         0, symbolSet);
}

QString CMyRichEditCtrl::storedText() const {
    return fieldlink::plainTextCrLf(*document());
}

int CMyRichEditCtrl::length() const {
    return int(storedText().size());
}

void CMyRichEditCtrl::insertPlain(const QString& text) {
    QString piece = text;
    if (!multiLine) {
        const qsizetype end = piece.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (end >= 0)
            piece.truncate(end);
    }
    if (textLimit > 0) {
        QTextCursor c = textCursor();
        const int room = textLimit - (length() - int(c.selectedText().size()));
        if (room <= 0)
            return;
        if (piece.size() > room)
            piece.truncate(room);
    }
    QTextCursor cursor = textCursor();
    cursor.insertText(piece, default_);
    setTextCursor(cursor);
}

void CMyRichEditCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Paste)) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (OnChar(u'\r'))
            insertPlain(QStringLiteral("\n"));
        else
            event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        if (OnChar(typed[0].unicode()))
            insertPlain(typed);
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool CMyRichEditCtrl::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void CMyRichEditCtrl::insertFromMimeData(const QMimeData* source) {
    if (source->hasText())
        insertPlain(source->text());
}
