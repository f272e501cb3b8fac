/*
 * Limits a plain-text editor to a fixed number of paragraphs and gives new text a stored default
 * format. A line here is a document block, so a long address line that wraps on screen still
 * counts once. Enter and paste test the limit before they change the document, while other keys go
 * straight to QTextEdit.
 */
#include "CRARichEditCtrl.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

CRARichEditCtrl::CRARichEditCtrl(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

int CRARichEditCtrl::lineCount() const {
    return document()->blockCount();
}

void CRARichEditCtrl::clearText() {
    clear();
    setCurrentCharFormat(default_);
}

void CRARichEditCtrl::setDefaultFormat(const QTextCharFormat& format) {
    default_ = format;
    // In a document with text the format is just stored, and clearText applies it later.
    if (document()->isEmpty())
        setCurrentCharFormat(default_);
}

void CRARichEditCtrl::setSelection(int start, int end) {
    QTextCursor cursor = textCursor();
    // The count includes the final paragraph separator: abc counts 4, so the last position is 3,
    // and start 1 with end -1 selects bc.
    const int last = document()->characterCount() - 1;
    if (start < 0) {
        // -1 removes the selection and leaves the caret where it was.
        cursor.clearSelection();
    } else {
        cursor.setPosition(std::clamp(start, 0, last));
        cursor.setPosition(end < 0 ? last : std::clamp(end, 0, last), QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
}

int CRARichEditCtrl::selectionStart() const {
    return textCursor().selectionStart();
}

int CRARichEditCtrl::selectionEnd() const {
    return textCursor().selectionEnd();
}

void CRARichEditCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (lineCount() >= kMaxLines) {
            event->accept();
            return;
        }
        // A soft line break (Shift+Enter) would be a line without a stored line end: always a paragraph.
        textCursor().insertBlock();
        ensureCursorVisible();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool CRARichEditCtrl::canInsertFromMimeData(const QMimeData* source) const {
    return source && source->hasText();
}

void CRARichEditCtrl::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText())
        return;
    QString text = source->text();
    // Pairs must be replaced before single carriage returns, or each Windows line end would become
    // two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    QTextCursor cursor = textCursor();
    // The paragraphs after the paste: those now, less the ones the selection joins, plus the new line ends.
    const QTextDocument* doc = document();
    // With 4 paragraphs and a selection across 2 of them, 1 is joined; pasting 2 line ends gives 4
    // - 1 + 2 = 5 and passes, while 3 give 6 and the whole paste is refused.
    const int joined = doc->findBlock(cursor.selectionEnd()).blockNumber() -
                       doc->findBlock(cursor.selectionStart()).blockNumber();
    if (lineCount() - joined + int(text.count(u'\n')) > kMaxLines)
        return;
    cursor.insertText(text);
    setTextCursor(cursor);
}
