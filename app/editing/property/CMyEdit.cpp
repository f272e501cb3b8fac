/*
 * Filters what is typed into a line edit and limits pasted numbers. keyPressEvent sorts the keys:
 * clipboard shortcuts and editing keys go on to QLineEdit, while a printable character must first
 * pass OnChar, which hands the field's settings to filterAccepts. With rangePaste set, a paste
 * goes through PasteInRange, which reads numbers with windowTextInt. Both free functions are also
 * usable by other edits with the same rules.
 */
#include "app/editing/property/CMyEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLocale>

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isCapital(char16_t c) {
    return c >= u'A' && c <= u'Z';
}
bool isLetter(char16_t c) {
    return isCapital(c) || (c >= u'a' && c <= u'z');
}
bool oneOf(char16_t c, std::u16string_view set) {
    return set.find(c) != std::u16string_view::npos;
}

constexpr char16_t kBackspace = 8;

} // namespace

bool filterAccepts(char16_t c, const QString& text, std::int32_t numberMode, std::int32_t decimalsAllowed,
                   std::int32_t minusAllowed, std::int32_t decimalComma, std::int32_t code39Set,
                   std::int32_t lettersAndDigits, std::int32_t symbolSet) {
    // The modes are tried in a fixed order and the first one set decides alone, so with numberMode
    // on the later sets have no effect.
    if (numberMode) {
        if (isDigit(c) || c == kBackspace)
            return true;
        if (c == u'-')
            return minusAllowed != 0;
        const char16_t separator = decimalComma ? u',' : u'.';
        // A second separator is refused: with "1.5" in the field another "." does not pass. Only
        // the separator chosen by decimalComma counts, so "," is refused where "." is expected.
        return decimalsAllowed && c == separator && !text.contains(QChar(separator));
    }
    if (code39Set)
        return c == kBackspace || isDigit(c) || isCapital(c) || oneOf(c, u"-. $/+%*");
    if (lettersAndDigits)
        return c == kBackspace || isDigit(c) || isLetter(c);
    if (symbolSet)
        return c == kBackspace || isDigit(c) || isCapital(c) || oneOf(c, u"-$:/+");
    return c != u'\r' && c != u'\n' && c != u'\t';
}

// Reading stops at the first character that does not fit: " -12x" gives -12 and "abc" gives 0.
int windowTextInt(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    // QChar::isDigit also accepts digits of other scripts, for which subtracting '0' would give a
    // wrong value, hence the limit to ASCII.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Holding the value at 2147483648 keeps a long run of digits from overflowing. The final
        // clamp turns it into 2147483647, or into -2147483648 after a minus sign.
        if (value > 0x7FFFFFFFLL)
            value = 0x7FFFFFFFLL + 1;
    }
    if (negative)
        value = -value;
    return int(std::max<long long>(std::min<long long>(value, 0x7FFFFFFFLL), -0x7FFFFFFFLL - 1));
}

bool CMyEdit::localeDecimalComma() {
    return QLocale().decimalPoint().startsWith(u',');
}

CMyEdit::CMyEdit(QWidget* parent) : QLineEdit(parent) {
    decimalComma = localeDecimalComma() ? 1 : 0;
}

bool CMyEdit::OnChar(char16_t c) const {
    // 3, 24 and 22 are the control codes of Ctrl+C, Ctrl+X and Ctrl+V; they pass whatever the
    // mode.
    if (c == 3 || c == 24)
        return true;
    if (c == 22)
        return true;
    return filterAccepts(c, text(), numberMode, decimalsAllowed, minusAllowed, decimalComma, code39Set,
                         lettersAndDigits, symbolSet);
}

void CMyEdit::PasteInRange() {
    const QString clip = QApplication::clipboard()->text();
    // Text that does not read as a positive number is dropped unless it begins with "0": "abc" and
    // "-5" are ignored, "0" and "12" go on.
    if (windowTextInt(clip) <= 0 && !clip.startsWith(u'0'))
        return;
    // The field's text as the paste would leave it.
    QString result = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? int(selectedText().size()) : 0;
    result.replace(start, length, clip);
    if (maxLength() > 0 && result.size() > maxLength())
        result.truncate(maxLength());
    const int value = windowTextInt(result);
    // The test is on the whole resulting number, not on the clipboard alone. Pasting "34" after
    // "12" makes 1234; with a maximum of 999 the field then becomes "999" and the paste itself is
    // skipped.
    if (value < minimum || value > maximum) {
        setText(QString::number(value < minimum ? minimum : maximum));
        setCursorPosition(int(text().size()));
        return;
    }
    paste();
}

void CMyEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        if (rangePaste)
            PasteInRange();
        else
            QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    if (event->key() == Qt::Key_Backspace) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (typed.size() == 1 && typed[0].isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        if (OnChar(typed[0].unicode()))
            QLineEdit::keyPressEvent(event);
        // A refused character ends here with the event still accepted, so it does not travel on to
        // the parent widget.
        return;
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Not typed into the field: the dialog takes them.
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CMyEdit::mousePressEvent(QMouseEvent* event) {
    // Skipping the base class keeps the cursor and selection unchanged on a right click.
    if (event->button() == Qt::RightButton)
        return;
    QLineEdit::mousePressEvent(event);
}

void CMyEdit::contextMenuEvent(QContextMenuEvent* event) {
    // Accepting the event without opening a menu also keeps it from being passed to the parent.
    event->accept();
}
