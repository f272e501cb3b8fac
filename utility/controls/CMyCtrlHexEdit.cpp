/*
 * Shows a byte buffer as a hex grid and edits it by keyboard, mouse and clipboard. Init_Buffer
 * must succeed before keys and clicks have an effect. The caret is a byte index from 0 to the
 * length, and the selection is a signed distance from the caret to its fixed end, so whatever
 * moves the caret must adjust both. Key handling works out a new caret and an undo kind, and a
 * shared tail then clamps, repaints and records. Undo keeps whole snapshots in a ring, taken after
 * each edit.
 */
#include "CMyCtrlHexEdit.h"

#include "ScreenScale.h"

#include "CommLib/Log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <new>

namespace {

#define HEX_ASSERT(function) OutputAssertLog(0, ".\\MyCtrlHexEdit", function, __LINE__, 0)

bool multipleOf16(int n) {
    return n % 16 == 0;
}

} // namespace

int ScaleByScreenDpi(int x) {
    return x * PrimaryScreenScale();
}

QColor MixColorPercent(QColor a, QColor b, int p) {
    // p is the share of x. Starting from the smaller value keeps the products from going negative:
    // at p = 97, 100 mixed with 200 gives 103, and 200 mixed with 100 gives 197.
    const auto mix = [p](int x, int y) {
        return x < y ? x + (y - x) * (100 - p) / 100 : y + (x - y) * p / 100;
    };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

CMyCtrlHexEdit::CMyCtrlHexEdit(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // No input method for the grid: keys arrive as keys.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

int CMyCtrlHexEdit::Init_Buffer(int capacity, int length, const std::uint8_t* data) {
    // The ring reserves 33 times the capacity, so memory use grows fast: a 1 MiB buffer takes
    // about 34 MiB in all.
    if (capacity <= 0 || length < 0 || length > capacity || (length > 0 && !data) || capacity > (1 << 24))
        return 1;
    // Both buffers are had here, each undo record's room included, so that no edit asks for memory.
    std::vector<std::uint8_t> copy;
    std::vector<Record> ring;
    try {
        copy.assign(static_cast<std::size_t>(capacity) + 1, 0);
        ring.resize(kRecords);
        for (Record& r : ring)
            r.bytes.reserve(static_cast<std::size_t>(capacity));
    } catch (const std::bad_alloc&) {
        return 1;
    }
    std::copy_n(data, length, copy.begin());
    // Members change from here on, after the last allocation, so a failed call leaves the earlier
    // buffer and its undo history as they were.
    m_data = std::move(copy);
    m_insert = true;
    m_caret = length;
    m_digitPending = false;
    m_dragAnchor = -1;
    m_selection = 0;
    m_length = length;
    m_capacity = capacity;
    m_rowH = ScaleByScreenDpi(13);
    m_colW = ScaleByScreenDpi(21);
    m_undo = std::move(ring);
    m_undoCount = m_undoPosition = 0;
    // This first record is the state that undo can return to but not pass. It needs the new
    // length, caret and counters already set.
    UndoRecord(0);
    return 0;
}

QRect CMyCtrlHexEdit::cellRect(int i) const {
    // Two extra pixels part the eighth column from the ninth. Update_Caret and Get_PointIndex
    // repeat this offset and must change with it.
    const int c = i % 16, r = i / 16;
    return QRect(c * m_colW + (c >= 8 ? 2 : 0), r * m_rowH, m_colW, m_rowH);
}

bool CMyCtrlHexEdit::range(int& first, int& count) const {
    // Caret 5 with selection -3 and caret 2 with selection 3 both give first = 2 and count = 3.
    first = m_selection >= 0 ? m_caret : m_caret + m_selection;
    count = std::abs(m_selection);
    return first >= 0 && first + count <= m_length;
}

void CMyCtrlHexEdit::insertAt(int at, std::uint8_t value) {
    // The caller must have checked that the length is below the capacity. Copying backward keeps
    // the overlapping tail from overwriting itself.
    std::copy_backward(m_data.begin() + at, m_data.begin() + m_length, m_data.begin() + m_length + 1);
    m_data[static_cast<std::size_t>(at)] = value;
    ++m_length;
}

void CMyCtrlHexEdit::removeAt(int at, int count) {
    // Bytes beyond the new length keep their old values, so code that lengthens the buffer must
    // set the byte it takes in.
    std::copy(m_data.begin() + at + count, m_data.begin() + m_length, m_data.begin() + at);
    m_length -= count;
}

void CMyCtrlHexEdit::Notify_Change() {
    update();
    emit WM_HEXEDIT_CHANGE(1000);
}

void CMyCtrlHexEdit::Update_Caret() {
    int c = m_caret % 16, r = m_caret / 16;
    if (m_caret == m_capacity && multipleOf16(m_capacity) && m_capacity > 0) {
        c = 16;
        r = m_caret / 16 - 1;
    }
    // About one digit's width. The overwrite caret covers one digit, and a pending second digit
    // shifts the caret over the right half of the cell.
    const int narrow = 9 * m_colW / 21;
    QRect rect(c * m_colW + (c >= 8 ? 2 : 0), r * m_rowH, m_insert ? 2 : narrow, m_rowH);
    if (m_digitPending)
        rect.translate(narrow, 0);
    // The old place is invalidated before the rectangle is replaced, or the inverted caret would
    // stay on screen there.
    update(m_caretRect);
    m_caretRect = rect;
    m_caretShown = hasFocus();
    update(m_caretRect);
}

int CMyCtrlHexEdit::Get_PointIndex(QPoint point) const {
    const int x = std::clamp(point.x(), 0, std::max(0, width() - 1));
    const int y = std::clamp(point.y(), 0, (m_length / 16 + 1) * m_rowH - 1);
    // Rounds to the nearer byte boundary. With 21 pixel columns 12 is added, so x = 8 gives column
    // 0 and x = 9 gives column 1.
    const int column = (6 * m_colW / 10 - (x >= 8 * m_colW ? 2 : 0) + x) / m_colW;
    const int line = y / m_rowH;
    return std::clamp(column + 16 * line, 0, m_length);
}

// Works on the current selection and returns where the caret belongs. Paste leaves m_caret to the
// caller, and notifying the owner and recording undo are the caller's work too.
int CMyCtrlHexEdit::Edit(int operation) {
    int first = 0, count = 0;
    if (!range(first, count)) {
        HEX_ASSERT("CMyCtrlHexEdit::Edit");
        return 0;
    }
    switch (operation) {
    case kCopy: {
        if (count == 0)
            return m_caret;
        QString text;
        for (int i = 0; i < count; ++i) {
            text += QStringLiteral("%1")
                        .arg(m_data[static_cast<std::size_t>(first + i)], 2, 16, QChar('0'))
                        .toUpper();
            // The separator after each sixteenth byte is a line break, so a copy of exactly 16
            // bytes keeps its closing break while a final space is cut off below.
            text += (i + 1) % 16 == 0 ? QStringLiteral("\r\n") : QStringLiteral(" ");
        }
        if (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
        return m_caret;
    }
    case kCut:
        if (count == 0)
            return m_caret;
        // Copy must come first, since the deletion moves other bytes into the selected place.
        Edit(kCopy);
        return Edit(kDelete);
    case kDelete:
        if (count == 0)
            return m_caret;
        removeAt(first, count);
        m_selection = 0;
        m_caret = first;
        return first;
    case kPaste: {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString text = clipboard ? clipboard->text() : QString();
        // Without clipboard text the selection stays; past this point it is replaced.
        if (text.isNull())
            return m_caret;
        int at = Edit(kDelete);
        int high = -1;
        // The end of the text counts as one more separator, so that a single last digit still makes a byte.
        for (qsizetype i = 0; i <= text.size() && m_length < m_capacity; ++i) {
            // Two digits make a byte and a separator ends a lone digit: "4A 5 6b" gives 4A 05 6B,
            // and "0x41" gives 00 41. Text that no longer fits is dropped.
            const QChar ch = i < text.size() ? text[i] : QChar(0);
            // The limit of 128 keeps out digits of other scripts, which isDigit accepts but whose
            // codes do not count from '0'.
            const int digit = ch.isDigit() && ch.unicode() < 128 ? ch.unicode() - '0'
                              : ch >= 'A' && ch <= 'F'           ? ch.unicode() - 'A' + 10
                              : ch >= 'a' && ch <= 'f'           ? ch.unicode() - 'a' + 10
                                                                 : -1;
            if (digit >= 0 && high < 0) {
                high = digit;
                continue;
            }
            if (high < 0)
                continue;
            insertAt(at++, static_cast<std::uint8_t>(digit >= 0 ? high * 16 + digit : high));
            high = -1;
        }
        return at;
    }
    default:
        return m_caret;
    }
}

// Stores the state after an edit. Kind 3 overwrites the newest record, so the two digits of one
// byte undo as a single step; other kinds add a record unless the bytes are unchanged.
void CMyCtrlHexEdit::UndoRecord(int kind) {
    const auto store = [this](Record& r) {
        r.length = m_length;
        r.caret = m_caret;
        r.selection = m_selection;
        r.bytes.assign(m_data.begin(), m_data.begin() + m_length);
    };
    if (m_undo.empty())
        return;
    // m_undoPosition counts records without wrapping and the modulo finds the slot. Adding
    // kRecords - 1 instead of subtracting 1 keeps the index from going negative at position 0.
    Record& newest = m_undo[static_cast<std::size_t>((m_undoPosition + kRecords - 1) % kRecords)];
    if (kind == 3 && m_undoPosition > 0) {
        store(newest);
        return;
    }
    if (m_undoPosition > 0 && newest.length == m_length &&
        std::equal(newest.bytes.begin(), newest.bytes.end(), m_data.begin())) {
        // Same bytes, so a mere caret move costs no undo step but is remembered as the place to
        // return to.
        newest.caret = m_caret;
        newest.selection = m_selection;
        return;
    }
    store(m_undo[static_cast<std::size_t>(m_undoPosition % kRecords)]);
    ++m_undoPosition;
    // Records that had been undone are given up here, so redo ends at a new edit.
    m_undoCount = m_undoPosition;
}

void CMyCtrlHexEdit::UndoRedo(int direction) {
    const auto restore = [this](const Record& r) {
        m_length = r.length;
        m_caret = r.caret;
        m_selection = 0;
        std::copy(r.bytes.begin(), r.bytes.end(), m_data.begin());
        Notify_Change();
        Update_Caret();
    };
    if (direction < 0) {
        // The newest record is the current state, so one more must lie before it. After 40 records
        // the ring holds numbers 7 to 39, which allows 32 steps back.
        if (m_undoPosition - 1 <= std::max(0, m_undoCount - kRecords))
            return;
        --m_undoPosition;
        restore(m_undo[static_cast<std::size_t>((m_undoPosition - 1) % kRecords)]);
    } else {
        if (m_undoPosition >= m_undoCount)
            return;
        // The slot at m_undoPosition is the first undone record; the one just before it is what is
        // shown now.
        restore(m_undo[static_cast<std::size_t>(m_undoPosition % kRecords)]);
        ++m_undoPosition;
    }
}

int CMyCtrlHexEdit::hexDigit(const QKeyEvent* event) const {
    const int k = event->key();
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return k - Qt::Key_0;
    // By key alone, as the digits: Ctrl+A and Ctrl+C have their own rows before the digits' row.
    if (k >= Qt::Key_A && k <= Qt::Key_F)
        return k - Qt::Key_A + 10;
    return -1;
}

void CMyCtrlHexEdit::keyPressEvent(QKeyEvent* event) {
    if (m_data.empty())
        return QWidget::keyPressEvent(event);
    const int k = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
    const bool keypad = mods & Qt::KeypadModifier;
    const int oldCaret = m_caret, oldSelection = m_selection;
    const bool oldPending = m_digitPending;
    const int C = m_capacity;
    // The branches put the wanted caret in a, which may overshoot, and the undo kind in u, where 0
    // records nothing. Their order matters: hexDigit ignores modifiers, and the Shift forms of
    // Insert and Delete must be met before the plain keys.
    int a = m_caret;
    int u = 0;
    const int v = hexDigit(event);
    if ((ctrl && k == Qt::Key_C) || (ctrl && k == Qt::Key_Insert)) {
        m_digitPending = false;
        Edit(kCopy);
        m_selection = 0;
        Notify_Change();
        u = 1;
    } else if ((ctrl && k == Qt::Key_V) || (shift && k == Qt::Key_Insert)) {
        m_digitPending = false;
        a = Edit(kPaste);
        m_selection = 0;
        Notify_Change();
        u = 1;
    } else if ((ctrl && k == Qt::Key_X) || (shift && k == Qt::Key_Delete)) {
        m_digitPending = false;
        a = Edit(kCut);
        m_selection = 0;
        Notify_Change();
        u = 1;
    } else if (ctrl && k == Qt::Key_A) {
        m_digitPending = false;
        m_selection = 0;
        Notify_Change();
        a = m_length;
        // With the caret at the end, minus the length puts the fixed end at byte 0. The tail keeps
        // this selection because Ctrl is held.
        m_selection = -m_length;
        u = 1;
    } else if (ctrl && (k == Qt::Key_Z || k == Qt::Key_Y)) {
        UndoRedo(k == Qt::Key_Z ? -1 : 1);
        a = m_caret;
        m_digitPending = false;
    } else if (v >= 0) {
        if (m_selection != 0) {
            m_caret = a;
            a = Edit(kDelete);
            Notify_Change();
        }
        if (a < C) {
            if (m_digitPending) {
                // Second digit: it fills the low half that the first one left open, so 4 then A
                // turns 40 into 4A. The caret moves on only now.
                m_data[static_cast<std::size_t>(a)] =
                    static_cast<std::uint8_t>((m_data[static_cast<std::size_t>(a)] & 0xF0) | v);
                m_digitPending = false;
                Notify_Change();
                if (a < m_length)
                    ++a;
                u = 3;
            } else {
                // In insert mode a full buffer takes no new byte, so the digit is dropped.
                if (!m_insert || m_length < C) {
                    m_digitPending = true;
                    if (m_insert) {
                        insertAt(a, static_cast<std::uint8_t>(v * 16));
                    } else {
                        std::uint8_t& byte = m_data[static_cast<std::size_t>(a)];
                        // Overwriting 7F with 4 gives 4F until the second digit comes.
                        byte = static_cast<std::uint8_t>((byte & 0x0F) | v * 16);
                        if (a == m_length) {
                            // Just behind the last byte the low half is a leftover of earlier
                            // edits, so it is cleared as the byte joins the buffer.
                            byte &= 0xF0;
                            ++m_length;
                        }
                    }
                    Notify_Change();
                }
                u = 1;
            }
        }
    } else if (k == Qt::Key_Backspace) {
        m_digitPending = false;
        if (m_selection != 0) {
            a = Edit(kDelete);
            Notify_Change();
        } else if (a > 0) {
            removeAt(a - 1, 1);
            Notify_Change();
            --a;
        }
        u = 1;
    } else if (k == Qt::Key_End) {
        m_digitPending = false;
        // Ctrl+End switches between the last cell and the place behind it. Both are cut to the
        // length by the tail, so a partly filled buffer lands behind its last byte.
        if (ctrl)
            a = a == C - 1 ? C : C - 1;
        else if (multipleOf16(C) && a == C)
            a = (a - 1) | 0x0F;
        else if (multipleOf16(C) && a == C - 1)
            a = C;
        else
            a |= 0x0F;
        u = 1;
    } else if (k == Qt::Key_Home) {
        m_digitPending = false;
        if (ctrl) {
            a = 0;
        } else {
            // At a full last line the caret is drawn on the line above its index. With capacity
            // 32, stepping back to 31 first lets Home reach 16 instead of staying at 32.
            if (multipleOf16(C) && a == C)
                --a;
            a &= ~0x0F;
        }
        u = 1;
    } else if (k == Qt::Key_Left) {
        // With a digit pending, Left gives up the second digit and stays on the byte.
        if (!m_digitPending)
            --a;
        m_digitPending = false;
        u = 1;
    } else if (k == Qt::Key_Right) {
        m_digitPending = false;
        ++a;
        u = 1;
    } else if (k == Qt::Key_Up) {
        m_digitPending = false;
        // Behind a full last line the caret stands at column 16, so 17 is taken off: 32 goes to
        // 15, the end of the line above.
        if (a >= 16)
            a -= multipleOf16(C) && a == C ? 17 : 16;
        u = 1;
    } else if (k == Qt::Key_Down) {
        m_digitPending = false;
        // Finds the last line holding bytes. With length 40, Down takes 20 to 36 and 30 to 46,
        // which the tail cuts to 40.
        const int M = multipleOf16(m_length) ? m_length - 1 : m_length;
        if (a < M / 16 * 16)
            a += 16;
        u = 1;
    } else if (k == Qt::Key_Insert) {
        m_digitPending = false;
        m_insert = !m_insert;
        Update_Caret();
    } else if (k == Qt::Key_Delete) {
        m_digitPending = false;
        if (m_selection != 0) {
            a = Edit(kDelete);
            Notify_Change();
        } else if (a < m_length) {
            removeAt(a, 1);
            Notify_Change();
        }
        u = 1;
    } else if (keypad && (k == Qt::Key_Plus || k == Qt::Key_Minus)) {
        m_digitPending = false;
        // Behind the last byte a zero is appended first, so plus leaves 01 there and minus leaves
        // FF.
        if (a == m_length && m_length < C) {
            m_data[static_cast<std::size_t>(m_length++)] = 0;
            Notify_Change();
            u = 1;
        }
        if (a < C) {
            std::uint8_t& byte = m_data[static_cast<std::size_t>(a)];
            byte = static_cast<std::uint8_t>(byte + (k == Qt::Key_Plus ? 1 : 255));
            Notify_Change();
            u = 1;
        }
    } else {
        return QWidget::keyPressEvent(event);
    }
    const int n = std::clamp(a, 0, std::min(m_length, C));
    const bool moveKey = k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_Left || k == Qt::Key_Right ||
                         k == Qt::Key_Up || k == Qt::Key_Down;
    // Keeps the fixed end in place: Right from 5 to 6 with no selection gives -1, which covers
    // byte 5.
    if (shift && moveKey)
        m_selection += oldCaret - n;
    else if (!shift && !ctrl)
        m_selection = 0;
    if (m_selection != oldSelection)
        Notify_Change();
    // Edit may have moved m_caret already, so the new caret is compared with the starting one as
    // well.
    if (n != oldCaret || m_digitPending != oldPending || n != m_caret) {
        m_caret = n;
        Update_Caret();
    }
    m_caret = n;
    if (u != 0)
        UndoRecord(u);
}

void CMyCtrlHexEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_data.empty())
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const int p = Get_PointIndex(event->position().toPoint());
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int old = m_selection;
    // Caret 10 with selection -4 has its fixed end at 6; a Shift click at 3 gives selection 3,
    // with the fixed end still at 6.
    m_selection = shift ? m_selection + (m_caret - p) : 0;
    if (m_selection != old)
        Notify_Change();
    if (p != m_caret) {
        m_caret = p;
        Update_Caret();
    }
    m_dragAnchor = shift ? m_caret + m_selection : m_caret;
    // Keeps the drag going outside the widget, where Get_PointIndex clamps the point. The left
    // button's release ends it.
    grabMouse();
}

void CMyCtrlHexEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this event in place of the second press, so it must start a drag like any other
    // press.
    mousePressEvent(event);
}

void CMyCtrlHexEdit::followMouse(QPoint point) {
    const int p = Get_PointIndex(point);
    if (p != m_caret) {
        m_caret = p;
        Update_Caret();
    }
    m_selection = m_dragAnchor - m_caret;
    Notify_Change();
}

void CMyCtrlHexEdit::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragAnchor >= 0)
        followMouse(event->position().toPoint());
}

void CMyCtrlHexEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragAnchor < 0 || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    followMouse(event->position().toPoint());
    m_dragAnchor = -1;
    releaseMouse();
}

void CMyCtrlHexEdit::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    Update_Caret();
}

void CMyCtrlHexEdit::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    m_caretShown = false;
    update(m_caretRect);
}

bool CMyCtrlHexEdit::focusNextPrevChild(bool next) {
    // Tab stays with the dialog.
    return QWidget::focusNextPrevChild(next);
}

void CMyCtrlHexEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor window = palette().color(QPalette::Window), text = palette().color(QPalette::WindowText);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, MixColorPercent(window, text, 97));
    gradient.setColorAt(1, window);
    painter.fillRect(rect(), gradient);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(9);
    font.setBold(true);
    painter.setFont(font);
    const QColor placeholder = MixColorPercent(window, text, 87);
    for (int i = 0; i < m_capacity; ++i) {
        const bool valid = i < m_length;
        painter.setPen(valid ? text : placeholder);
        const QString cell =
            valid ? QStringLiteral("%1").arg(m_data[static_cast<std::size_t>(i)], 2, 16, QChar('0')).toUpper()
                  : QStringLiteral("..");
        painter.drawText(cellRect(i), Qt::AlignLeft | Qt::AlignVCenter, cell);
    }
    int first = 0, count = 0;
    if (m_selection != 0) {
        if (!range(first, count)) {
            HEX_ASSERT("CMyCtrlHexEdit::DrawScreen");
        } else {
            // Inverting is its own opposite, so the caret, painted later in the same mode, stays
            // visible over selected cells.
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            for (int i = first; i < first + count; ++i)
                painter.fillRect(cellRect(i).adjusted(0, 0, i % 16 == 7 ? 2 : 0, 0), Qt::black);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    if (m_caretShown) {
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(m_caretRect, Qt::black);
    }
}
