/*
 * Filters what enters a single-line field and reports editing to its parent. Typed keys pass
 * keepsChar before QLineEdit sees them, while pasted text and input method commits pass Check_Val;
 * both read the flags that Set_EditAttribute derives from the input kind. Text set by program
 * skips the filter, so Get_Value validates again with Is_ValueInEdit_Invalid. Notifications leave
 * through one signal, either at once from Notify_Parent or from the event loop through
 * PostNotify_Parent.
 */
#include "CMyEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

namespace {

constexpr char kSource[] = ".\\driver\\oemui\\MyEdit.cpp";

// The user's decimal separator, shared by every instance; each constructor reads it again.
QChar decimalSeparator = u'.';

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(char16_t c) {
    return isDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Backspace and the clipboard and undo control characters.
bool isEditingControl(char16_t c) {
    return c == 8 || c == 3 || c == 22 || c == 24 || c == 26;
}

} // namespace

CMyEdit::CMyEdit(QWidget* parent, ControlBuild build) : QLineEdit(parent), m_build(build) {
    ControlTrace(m_build, "CMyEdit::CMyEdit", kSource);
    const QString separator = QLocale().decimalPoint();
    // An empty locale string has no first character to index, hence the fallback to a full stop.
    decimalSeparator = separator.isEmpty() ? QChar(u'.') : separator[0];
    // Drops would insert unfiltered text.
    setAcceptDrops(false);
    // Only this build listens to its own text changes, so automatic capitalising of hex digits and
    // the kChange code depend on this connection.
    if (m_build == ControlBuild::Utility)
        connect(this, &QLineEdit::textChanged, this, &CMyEdit::OnEnChange);
}

CMyEdit::~CMyEdit() {
    ControlTrace(m_build, "CMyEdit::~CMyEdit", kSource);
}

QChar CMyEdit::DecimalSeparator() {
    return decimalSeparator;
}

void CMyEdit::Set_EditAttribute(int kind) {
    ControlTrace(m_build, "CMyEdit::Set_EditAttribute", kSource);
    m_nEditAttribute = kind;
    // The kind is stored before this check: a value outside 0 to 7 is seen by Get_Value and
    // OnEnChange, while the filter flags keep their earlier state.
    if (kind < 0 || kind > 7)
        return;
    // Kind 1 takes digits, separator and minus ("-1.5"), 2 drops the minus, 3 drops the separator,
    // and 4 takes digits alone. Kind 5 takes characters below 256, 6 printable ASCII and 7 hex
    // digits. Kind 0 clears every flag, which leaves free text.
    m_bNumber = kind >= 1 && kind <= 4;
    m_bDecimal = kind == 1 || kind == 2;
    m_bMinus = kind == 1 || kind == 3;
    m_bSingleByte = kind == 5 || kind == 6;
    m_bAnyByte = kind == 5;
    m_bHex = kind == 7;
}

void CMyEdit::SetWindowTextW(const QString& value) {
    ControlTrace(m_build, "CMyEdit::SetWindowTextW", kSource);
    // Setting equal text again would still move the cursor to the end and clear the undo history.
    if (value != text())
        setText(value);
}

void CMyEdit::SetWindowInt(int value, BOOL isSigned) {
    ControlTrace(m_build, "CMyEdit::SetWindowInt", kSource);
    // The unsigned path turns -1 into "4294967295"; the signed one gives "-1".
    const QString formatted = isSigned && m_build == ControlBuild::Utility
                                  ? QString::number(value)
                                  : QString::number(static_cast<unsigned>(value));
    if (m_build == ControlBuild::Utility)
        SetWindowTextIfChanged(this, formatted);
    else
        SetWindowTextW(formatted);
}

BOOL CMyEdit::Get_Value(int& value) {
    ControlTrace(m_build, "CMyEdit::Get_Value", kSource);
    QString current = text();
    if (Is_ValueInEdit_Invalid(current, m_nEditAttribute, m_build)) {
        // A failed read also gives 0, so callers must look at the return value to tell it from a
        // real zero.
        value = 0;
        return FALSE;
    }
    value = TextToInt(current);
    return TRUE;
}

BOOL CMyEdit::Get_Value(QString& value) {
    ControlTrace(m_build, "CMyEdit::Get_Value", kSource);
    QString current = text();
    if (Is_ValueInEdit_Invalid(current, m_nEditAttribute, m_build)) {
        value.clear();
        return FALSE;
    }
    value = current;
    return TRUE;
}

unsigned CMyEdit::wParam(unsigned code) const {
    // The mask keeps a wide or negative control id out of the code's bits. Code 4 with id 1001
    // (0x3E9) gives 0x403E9.
    return (code << 16) | (static_cast<unsigned>(ControlId(this)) & 0xFFFF);
}

int CMyEdit::Notify_Parent(unsigned code) {
    // A slot that edits the text while it handles the signal would come back here through
    // OnEnChange. The nested notification is dropped, not queued, which stops the recursion.
    if (m_bNotifying)
        return 0;
    m_bNotifying = TRUE;
    emit WM_MYEDIT_CHECK(wParam(code), this);
    m_bNotifying = FALSE;
    return 1;
}

int CMyEdit::PostNotify_Parent() {
    const unsigned w = wParam(kChar);
    // The signal goes out after the current key has been handled, and the timer is cancelled if
    // the edit is destroyed first. This path does not consult m_bNotifying.
    QTimer::singleShot(0, this, [this, w] { emit WM_MYEDIT_CHECK(w, this); });
    return 1;
}

BOOL CMyEdit::Check_Val(const char16_t* value, QString& kept) const {
    // A null pointer counts as empty text that passed the filter.
    if (!value) {
        kept.clear();
        return TRUE;
    }
    return Check_Val(QString::fromUtf16(value), kept);
}

// Judges each character alone, not its position: with kind 4, "a1b2" leaves "12" in kept and
// returns FALSE, while with kind 3 "1-2" passes whole. The two arguments must be different
// strings, because kept is cleared before value is read.
BOOL CMyEdit::Check_Val(const QString& value, QString& kept) const {
    ControlTrace(m_build, "CMyEdit::Check_Val", kSource);
    kept.clear();
    BOOL all = TRUE;
    for (const QChar ch : value) {
        const char16_t c = ch.unicode();
        bool keep;
        if (m_bNumber)
            keep = isDigit(c) || (m_bMinus && c == u'-') || (m_bDecimal && ch == decimalSeparator);
        else if (m_bHex)
            keep = isHexDigit(c);
        else if (m_bSingleByte)
            keep = c < 256 && (m_bAnyByte || (c >= 32 && c <= 126));
        else
            keep = c != u'\r' && c != u'\n';
        if (keep) {
            kept += ch;
        } else {
            all = FALSE;
            ControlWarning(m_build, "CMyEdit::Check_Val", kSource, u"Invalid input.[char:%s]", value);
        }
    }
    if (kept != value)
        ControlWarning(m_build, "CMyEdit::Check_Val", kSource, u"Run with rounded values.[val:%s -> %s]",
                       value, kept);
    return all;
}

// The typing counterpart of Check_Val. It also lets editing control characters through, since
// Backspace and the Ctrl shortcuts arrive as key text and QLineEdit must still receive them.
bool CMyEdit::keepsChar(char16_t c) const {
    if (m_bNumber)
        return isDigit(c) || c == 8 || (m_bDecimal && QChar(c) == decimalSeparator) ||
               (m_bMinus && c == u'-') || isEditingControl(c);
    if (m_bHex)
        return isHexDigit(c) || isEditingControl(c);
    // Must come before the any-byte test, which would accept these three because they are below
    // 256.
    if (c == 9 || c == 10 || c == 13)
        return false;
    if (!m_bSingleByte)
        return true;
    if (c >= 256)
        return false;
    return m_bAnyByte || (c >= 32 && c <= 126) || isEditingControl(c);
}

void CMyEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_bEnterNotify == 1) {
            // The parent gets the focus loss code before the Enter code, and QLineEdit never sees
            // the key, so its returnPressed signal is not emitted.
            Notify_Parent(kKillFocus);
            Notify_Parent(kEnter);
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Escape: {
        // The owner (the dialog) decides what Escape means.
        if (QWidget* owner = parentWidget())
            QApplication::postEvent(owner, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        event->accept();
        return;
    }
    // Delete carries the text 0x7F, which the character test below treats as no character; without
    // its own case the parent would hear nothing.
    case Qt::Key_Delete:
        QLineEdit::keyPressEvent(event);
        PostNotify_Parent();
        return;
    default:
        break;
    }
    // Must precede the character filter: Ctrl+V arrives as character 22, which keepsChar lets
    // through, and QLineEdit would then paste unfiltered text.
    if (event->matches(QKeySequence::Paste)) {
        OnPaste();
        PostNotify_Parent();
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool character = !typed.isEmpty() && typed[0] != u'\x7f' &&
                           (typed[0] >= u' ' || isEditingControl(typed[0].unicode()) || typed[0] == u'\t' ||
                            typed[0] == u'\n' || typed[0] == u'\r');
    // Arrows, function keys and the remaining shortcuts go to QLineEdit unfiltered and post no
    // notification.
    if (!character) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (!keepsChar(typed[0].unicode())) {
        // Accepting a refused key swallows it, so it does not travel on to the parent widget.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    PostNotify_Parent();
}

bool CMyEdit::focusNextPrevChild(bool next) {
    if (m_bEnterNotify != 1)
        return QLineEdit::focusNextPrevChild(next);
    // As WM_NEXTDLGCTL posted to the dialog: the focus moves once the key has been handled.
    QTimer::singleShot(0, this, [this, next] { QWidget::focusNextPrevChild(next); });
    return true;
}

void CMyEdit::mousePressEvent(QMouseEvent* event) {
    ControlTrace(m_build, "CMyEdit::OnLButtonDown", kSource);
    if (!m_focusByClick || event->button() != Qt::LeftButton) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    // The first click into the field selects all of it.
    m_focusByClick = false;
    // The press is not handed to QLineEdit, because placing the cursor would undo this selection.
    // The next click works normally.
    selectAll();
    event->accept();
}

void CMyEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    m_focusByClick = event->reason() == Qt::MouseFocusReason;
}

void CMyEdit::focusOutEvent(QFocusEvent* event) {
    m_focusByClick = false;
    QLineEdit::focusOutEvent(event);
    // A popup of the edit itself (its menu) takes no focus from the field.
    if (m_build == ControlBuild::Utility && event->reason() != Qt::PopupFocusReason)
        Notify_Parent(kKillFocus);
}

void CMyEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (event->commitString().isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QString kept;
    Check_Val(event->commitString(), kept);
    // The replacement event differs only in its commit string; preedit text, attributes and
    // replacement range are carried over so that composition continues undisturbed.
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}

void CMyEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    // The menu's paste goes through the filter as the key does.
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            // Removes the standard paste connection; otherwise the unfiltered paste would run
            // beside OnPaste.
            action->disconnect();
            connect(action, &QAction::triggered, this, &CMyEdit::OnPaste);
        }
    }
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CMyEdit::OnPaste() {
    ControlTrace(m_build, "CMyEdit::OnPaste", kSource);
    if (isReadOnly()) {
        ControlWarning(m_build, "CMyEdit::OnPaste", kSource, u"Invalid input.");
        return;
    }
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText())
        return;
    QString kept;
    Check_Val(data->text(), kept);
    // Inserting an empty string would still delete the selected text, so a paste with nothing left
    // to keep stops here.
    if (kept.isEmpty())
        return;
    insert(kept);
    // The EN_CHANGE the paste sends its parent on top of the edit's own.
    if (m_build == ControlBuild::Utility)
        OnEnChange();
    else
        emit textChanged(text());
}

void CMyEdit::OnEnChange() {
    if (m_nEditAttribute == 7) {
        const QString current = text();
        QString upper = current;
        for (QChar& c : upper)
            if (c >= u'a' && c <= u'f')
                c = QChar(c.unicode() - u'a' + u'A');
        // The change this makes runs here again, finds nothing left to capitalise and notifies.
        if (upper != current) {
            // setText drops the selection and moves the cursor to the end. Capitalising replaces
            // characters one for one, so the saved positions still fit: "1Fa" becomes "1FA" with
            // the cursor where it was.
            const int start = selectionStart(), length = selectionLength(), caret = cursorPosition();
            setText(upper);
            if (start >= 0)
                setSelection(start, length);
            else
                setCursorPosition(caret);
        }
    }
    Notify_Parent(kChange);
}

BOOL Is_ValueInEdit_Invalid(QString& text, int kind, ControlBuild build) {
    ControlTrace(build, "Is_ValueInEdit_Invalid", kSource);
    // The length cap applies before trimming, so leading blanks count towards it. The caller's
    // string is replaced by the result even when the check fails.
    text = TrimString(text.left(build == ControlBuild::Utility ? 127 : 519));
    if (text.isEmpty()) {
        ControlWarning(build, "Is_ValueInEdit_Invalid", kSource, u"Invalid input.");
        return TRUE;
    }
    // Free text is acceptable as soon as it is not blank.
    if (kind == 0)
        return FALSE;
    const QChar separator = CMyEdit::DecimalSeparator();
    const bool separatorAllowed = kind == 1 || kind == 2, minusAllowed = kind == 1 || kind == 3;
    BOOL invalid = TRUE;
    int separators = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isDigit(c.unicode())) {
            invalid = FALSE;
        } else if (separatorAllowed && c == separator) {
            // One separator is allowed: "1.5" passes, while the second one in "1.2.3" ends the
            // loop as invalid.
            if (++separators == 2) {
                invalid = TRUE;
                break;
            }
        } else if (i == 0 && minusAllowed && c == u'-') {
            invalid = FALSE;
        } else if (i == 0) {
            invalid = TRUE;
            break;
        }
    }
    // A leading minus has already cleared invalid in the loop, so a lone "-" must be caught here.
    if (text.size() == 1 && ((separatorAllowed && text[0] == separator) || (minusAllowed && text[0] == u'-')))
        invalid = TRUE;
    if (invalid)
        ControlWarning(build, "Is_ValueInEdit_Invalid", kSource, u"Invalid input.[char:%s]", text);
    return invalid;
}
