/*
 * Reads and writes a widget's text as a 32-bit number, choosing by widget type which text is
 * meant. Reading passes that text through windowTextToInt, and a null window reads as 0 and
 * ignores a write.
 */
#include "app/frame/WindowText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <limits>

namespace {

// The text a window shows as its own: an edit's contents, a label's or button's text, else its title.
QString windowText(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return t->toPlainText();
    return w->windowTitle();
}

// A combo box takes the text only when it is editable; otherwise the text goes to its window
// title.
void setWindowText(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable())
        c->setEditText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setPlainText(text);
    else
        w->setWindowTitle(text);
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

} // namespace

// "  -12x" gives -12, while "--5" gives 0, because only one sign is skipped. The terminating zero
// ends each loop, so the text must be zero-terminated.
std::int32_t windowTextToInt(const char16_t* text) {
    if (!text)
        return 0;
    const char16_t* p = text;
    while (isBlank(*p))
        ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-')
        negative = *p++ == u'-';
    std::int64_t value = 0;
    // One above the largest int, 2147483648, so that -2147483648 can still be formed. For
    // "99999999999" the value sticks at this limit and the final clamp returns 2147483647.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        value = std::min(value * 10 + (*p - u'0'), limit); // no overflow: stops growing at the limit
    if (negative)
        return static_cast<std::int32_t>(
            std::max(-value, std::int64_t{std::numeric_limits<std::int32_t>::min()}));
    return static_cast<std::int32_t>(std::min(value, std::int64_t{std::numeric_limits<std::int32_t>::max()}));
}

std::int32_t GetWindowTextInt(const QWidget* window) {
    if (!window)
        return 0;
    // Kept in a variable because utf16() points into this string's own buffer.
    const QString text = windowText(window);
    return windowTextToInt(reinterpret_cast<const char16_t*>(text.utf16()));
}

void SetWindowTextInt(QWidget* window, std::int32_t value) {
    if (window)
        setWindowText(window, QString::number(value));
}
