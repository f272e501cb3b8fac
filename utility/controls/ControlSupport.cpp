/*
 * Gives the shared controls small helpers that keep nothing between calls, so they can be called
 * in any order. Windows-style colour indexes are answered from a Qt palette, control ids are read
 * back from object names, and texts are set, trimmed or turned into numbers. The two logging
 * functions pass a line to OutputLogEx for the UI plug-in's build and do nothing for any other.
 */
#include "ControlSupport.h"

#include "CommLib/LogCall.h"
#include "platform/clock/Clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <limits>

// An index without a case gets the palette's Window colour instead of an error.
QColor GetSysColor(int index, const QWidget* widget) {
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    switch (index) {
    case COLOR_WINDOW:
        return palette.color(QPalette::Base);
    case COLOR_WINDOWTEXT:
        return palette.color(QPalette::Text);
    case COLOR_HIGHLIGHT:
        return palette.color(QPalette::Highlight);
    case COLOR_HIGHLIGHTTEXT:
        return palette.color(QPalette::HighlightedText);
    case COLOR_BTNFACE:
        return palette.color(QPalette::Button);
    case COLOR_BTNSHADOW:
        return palette.color(QPalette::Mid);
    // Read from the Disabled group whatever state the widget is in; the other cases follow the
    // palette's current group.
    case COLOR_GRAYTEXT:
        return palette.color(QPalette::Disabled, QPalette::Text);
    case COLOR_BTNTEXT:
        return palette.color(QPalette::ButtonText);
    case COLOR_BTNHIGHLIGHT:
        return palette.color(QPalette::Light);
    default:
        return palette.color(QPalette::Window);
    }
}

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is ignored.
QColor FromColorRef(std::uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// "1093" gives 1093; a null widget or a name that is not wholly a number gives 0.
int ControlId(const QWidget* widget) {
    bool ok = false;
    const int id = widget ? widget->objectName().toInt(&ok) : 0;
    return ok ? id : 0;
}

// An equal text is left alone because setting it again would, in a line edit, move the cursor to
// the end. A combo box without a line edit falls through to the window title, and a null widget
// returns 0.
int SetWindowTextIfChanged(QWidget* widget, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (edit->text() == text)
            return 0;
        edit->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text() == text)
            return 0;
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text() == text)
            return 0;
        button->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit()) {
        if (combo->lineEdit()->text() == text)
            return 0;
        combo->lineEdit()->setText(text);
    } else if (widget) {
        if (widget->windowTitle() == text)
            return 0;
        widget->setWindowTitle(text);
    } else {
        return 0;
    }
    return 1;
}

// first and last bound a half-open range, so a text of blanks only ends with first == last and
// gives an empty string. Blanks between other characters stay.
QString TrimString(const QString& text) {
    const auto blank = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    qsizetype first = 0, last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

// " -42x" gives -42. Base 16 adds the letters A to F in either case but knows no prefix: "0x1F"
// stops at the x and gives 0.
int TextToInt(const QString& text, int base) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size(); ++i) {
        const int digit = text[i] >= u'0' && text[i] <= u'9' ? text[i].unicode() - u'0'
                          : base == 16 && text[i].toUpper() >= u'A' && text[i].toUpper() <= u'F'
                              ? text[i].toUpper().unicode() - u'A' + 10
                              : -1;
        if (digit < 0)
            break;
        // Far enough past 32 bits to saturate without overflowing.
        value = std::min<long long>(value * base + digit, 1LL << 40);
    }
    // The sign goes on before the clamp, so that -2147483648 can be reached. "FFFFFFFF" in base 16
    // is held at 2147483647 and does not become -1.
    if (negative)
        value = -value;
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The count wraps to 0 after 4294967295. Unsigned subtraction still gives the right interval
// across the wrap: from 0xFFFFFFF0 to 0x10 is 32.
std::uint32_t GetTickCount32() {
    return static_cast<std::uint32_t>(platform::tickCount64());
}

void ControlTrace(ControlBuild build, const char* function, const char* source) {
    if (build == ControlBuild::UiPlugin)
        OutputLogEx(LOG_TRACE, LOG_MODULE_DRV_UI, function, source, 0, commlib::logProcessId(),
                    commlib::logThreadId(), u"[IN] ");
}

void ControlWarning(ControlBuild build, const char* function, const char* source, const char16_t* format,
                    const QString& a, const QString& b) {
    if (build != ControlBuild::UiPlugin)
        return;
    // Named copies, so that the pointers handed to the variadic call stay valid until it returns.
    const std::u16string first = a.toStdU16String(), second = b.toStdU16String();
    OutputLogEx(LOG_WARNING, LOG_MODULE_DRV_UI, function, source, 0, commlib::logProcessId(),
                commlib::logThreadId(), format, first.c_str(), second.c_str());
}
