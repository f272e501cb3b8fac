/*
 * Edits plain text that can hold field markers, and draws each marker as a numbered red frame.
 * Typed characters pass OnChar and then insertPlain; pasted text reaches insertPlain through
 * insertFromMimeData, so both get the same length limit and character format. paintEvent lets
 * QTextEdit draw the text first and then covers each marker with its frame.
 */
#include "app/editing/property/CMyRichEditCtrl.h"

#include "app/editing/property/CMyEdit.h"
#include "app/editing/property/FieldLinkMarker.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

CMyRichEditCtrl::CMyRichEditCtrl(QWidget* parent) : QTextEdit(parent) {
    decimalComma = CMyEdit::localeDecimalComma() ? 1 : 0;
    setAcceptRichText(false);
    // Taken while the document is still empty. insertPlain uses it for all new text, so that text
    // added beside a marker does not pick up the marker's format.
    default_ = currentCharFormat();
}

QTextCharFormat CMyRichEditCtrl::defaultFormat() const {
    return default_;
}

bool CMyRichEditCtrl::OnChar(char16_t c) const {
    if (c == 3 || c == 24 || c == 22)
        return true;
    // Line breaks are settled before the filter, which refuses them in every mode. In a
    // single-line control Enter therefore fails here, and keyPressEvent passes it on.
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
        // A single-line control keeps only what comes before the first line break: "AB\r\nCD"
        // becomes "AB".
        const qsizetype end = piece.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (end >= 0)
            piece.truncate(end);
    }
    if (textLimit > 0) {
        QTextCursor c = textCursor();
        // The selection is about to be replaced, so its characters count as free. With a limit of
        // 10, a length of 8 and 3 selected, the room is 10 - (8 - 3) = 5. A limit of 0 or less
        // means no limit.
        const int room = textLimit - (length() - int(c.selectedText().size()));
        if (room <= 0)
            return;
        if (piece.size() > room)
            piece.truncate(room);
    }
    // textCursor() returns a copy, so the moved cursor has to be set back after the insertion,
    // which also replaces any selection.
    QTextCursor cursor = textCursor();
    cursor.insertText(piece, default_);
    setTextCursor(cursor);
}

void CMyRichEditCtrl::keyPressEvent(QKeyEvent* event) {
    // The base class handles these; for a paste it calls insertFromMimeData, so the text still
    // ends in insertPlain.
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
        // Tab is not entered as text; ignoring it leaves the key to the parent.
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

void CMyRichEditCtrl::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red(255, 0, 0);
    // Walks the text of the whole document on each paint, fragment by fragment, because a marker
    // is recognised by its character together with its format.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString chars = fragment.text();
            for (qsizetype i = 0; i < chars.size(); ++i) {
                const int field = fieldlink::fieldOfMarker(chars[i].unicode());
                if (!fieldlink::isMarker(chars[i].unicode(), fragment.charFormat()))
                    continue;
                QTextCursor at(document());
                // A marker's width is the distance between the cursor positions before and after
                // it, in viewport coordinates.
                at.setPosition(fragment.position() + int(i));
                const QRect start = cursorRect(at);
                at.setPosition(fragment.position() + int(i) + 1);
                const QRect end = cursorRect(at);
                // When the next position lies on another line, or not to the right, there is no
                // usable width and the marker gets no frame.
                if (end.top() != start.top() || end.left() <= start.left())
                    continue;
                const QRectF cell(start.left(), start.top(), end.left() - start.left(), start.height());
                // Hides the glyph that QTextEdit has just drawn, so only the frame and number
                // remain visible.
                painter.fillRect(cell, palette().base());
                const QRectF frame = cell.adjusted(1.5, 1.5, -1.5, -1.5);
                painter.setPen(QPen(red, 1));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(frame, 2, 2);
                QFont numbers(QStringLiteral("DejaVu Sans"));
                // The number scales with the line: a cell 18 high gives a frame of 15 and a font
                // of 8 pixels, with 6 as the smallest. Field 3 is shown as "03".
                numbers.setPixelSize(std::max(6, int(frame.height() * 0.55)));
                painter.setFont(numbers);
                painter.drawText(frame, Qt::AlignCenter, QString::asprintf("%02d", field));
            }
        }
}
