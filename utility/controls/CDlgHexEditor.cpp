/*
 * Shows a caller's bytes in an editable hex grid and copies them back only on OK. Exec_Modal
 * stores the caller's values, has OnInitDialog build the grid and the layout, and runs the dialog;
 * accept moves the result into the members, from which Exec_Modal passes it out. The window is
 * placed by its outer frame, first with guessed margins and again from event once the real ones
 * are known, until the user drags it. paintEvent draws the surroundings of the grid from the
 * rectangles that OnInitDialog computed, so the layout has to come first.
 */
#include "CDlgHexEditor.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cstring>

CDlgHexEditor::CDlgHexEditor(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("311"));
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("2"));
    connect(m_ok, &QPushButton::clicked, this, &CDlgHexEditor::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CDlgHexEditor::reject);
}

// The caller's buffer is kept as a plain pointer and written by accept, so it must outlive the
// call. On OK, where receives the window's final frame, not the rectangle it was opened at. On
// Cancel, used and where stay as they were.
int CDlgHexEditor::Exec_Modal(std::uint8_t* data, int size, int& used, QRect& where, int how) {
    buffer = data;
    capacity = size;
    length = used;
    anchor = where;
    placement = how;
    // The result is not tested: if the grid fails, the dialog still opens, and accept then leaves
    // the bytes alone.
    OnInitDialog();
    const int result = exec();
    if (result == QDialog::Accepted) {
        used = length;
        where = anchor;
    }
    return result;
}

bool CDlgHexEditor::OnInitDialog() {
    const auto S = ScaleByScreenDpi;
    if (corner.Load_ResourceData(740) == 0 && corner.HasBitmap())
        corner.Scale_ScreenDpi();
    m_rowH = S(13);
    m_colW = S(21);
    const int left = S(68), top = S(45);
    const int right = left + 16 * m_colW + m_colW / 3 + 2;
    // Rounds up to full rows of 16: a capacity of 20 gives 2 rows. At least one row is kept, so a
    // capacity of 0 still has a grid area.
    const int rows = std::max(1, (capacity + 15) / 16);
    // QRect built from two points includes both corners, hence the -1 on the right and bottom
    // edges.
    m_gridRect = QRect(QPoint(left, top), QPoint(right - 1, top + rows * m_rowH - 1));
    // The dialog can be run again, so the grid of the previous run goes first, and its signal
    // connection with it.
    delete m_grid;
    m_grid = new CMyCtrlHexEdit(this);
    m_grid->setObjectName(QStringLiteral("1000"));
    if (m_grid->Init_Buffer(capacity, length, buffer) != 0) {
        delete m_grid;
        m_grid = nullptr;
        return false;
    }
    m_grid->setGeometry(m_gridRect);
    // The grid emits the signal on a change; the byte count is drawn by this dialog from the
    // grid's length, so its rectangle needs repainting as well.
    connect(m_grid, &CMyCtrlHexEdit::WM_HEXEDIT_CHANGE, this, [this] {
        update(m_gridRect);
        update(m_sizeTextRect);
    });
    const int bottom = top + rows * m_rowH;
    const QSize client(right + S(32), bottom + S(60));
    setFixedSize(client);
    // Until the window manager has framed the window, its frame is taken as a title bar above the client
    // area.
    m_placedFrame = QMargins(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this), 0, 0);
    // Needs the fixed size and m_gridRect set above, since both enter the frame calculation.
    place();
    const int buttonTop = bottom + S(16);
    const QSize okSize = m_ok->sizeHint(), cancelSize = m_cancel->sizeHint();
    m_cancel->setGeometry(right + 2 - m_rowH / 3 - cancelSize.width(), buttonTop, cancelSize.width(),
                          cancelSize.height());
    m_ok->setGeometry(right + 2 - m_rowH - 2 * okSize.width(), buttonTop, okSize.width(), okSize.height());
    const QRect ok = m_ok->geometry();
    // Sets the text two fifths of the spare height below the button's top: a 23 pixel button and a
    // 13 pixel row give an offset of 4.
    const int textTop = ok.top() + 2 * (ok.height() - m_rowH) / 5;
    m_sizeTextRect =
        QRect(QPoint(left - 37 * m_rowH / 10, textTop), QPoint(ok.left() - 16 - 1, textTop + m_rowH - 1));
    m_grid->setFocus();
    return true;
}

// Example with anchor (100, 200), size 50 x 20, and gridLeft 68: placement 1 puts the top left at
// (32, 228), placement 2 puts the bottom at 191, leaving rows 192 to 199 free. Another placement
// value or a null anchor keeps the frame's position, which is then only fitted into the work area.
QRect PlaceHexEditorFrame(const QRect& frame, const QRect& anchor, int gridLeft, int placement,
                          const QRect& work) {
    QRect placed = frame;
    if (!anchor.isNull()) {
        if (placement == 1)
            placed.moveTopLeft(QPoint(anchor.left() - gridLeft, anchor.bottom() + 1 + 8));
        else if (placement == 2)
            placed.moveBottomLeft(QPoint(anchor.left() - gridLeft, anchor.top() - 8 - 1));
    }
    if (work.isValid()) {
        if (placed.left() < work.left())
            placed.moveLeft(work.left());
        else if (placed.right() > work.right())
            placed.moveRight(work.right());
        if (placed.top() < work.top())
            placed.moveTop(work.top());
        else if (placed.bottom() > work.bottom())
            placed.moveBottom(work.bottom());
    }
    return placed;
}

// pos() is the corner of the outer frame, while width() and height() measure the client area, so
// the margins are added to the size only. If the frame's centre lies on no screen the primary one
// is used; with no screen at all the invalid rectangle switches the fitting off.
void CDlgHexEditor::place() {
    const QMargins m = m_placedFrame;
    const QRect frame(pos(), QSize(width() + m.left() + m.right(), height() + m.top() + m.bottom()));
    const QScreen* screen = QGuiApplication::screenAt(frame.center())
                                ? QGuiApplication::screenAt(frame.center())
                                : QGuiApplication::primaryScreen();
    move(PlaceHexEditorFrame(frame, anchor, m_gridRect.left(), placement,
                             screen ? screen->availableGeometry() : QRect())
             .topLeft());
}

// The window is placed by its outer frame, which only the window manager knows once it has framed the window:
// when the frame it reports differs from the one the window was placed by, the window is placed again.
bool CDlgHexEditor::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    const QEvent::Type type = event->type();
    if (!m_dragged && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Expose)) {
        const QRect frame = frameGeometry(), inner = geometry();
        const QMargins real(inner.left() - frame.left(), inner.top() - frame.top(),
                            frame.right() - inner.right(), frame.bottom() - inner.bottom());
        // Equal rectangles mean that no frame has been reported yet. The new margins are stored
        // before place, because its move brings another Move event here, and the comparison must
        // then find them equal or the placing would repeat.
        if (frame != inner && real != m_placedFrame) {
            m_placedFrame = real;
            place();
        }
    }
    return handled;
}

void CDlgHexEditor::accept() {
    // Without a grid nothing was edited: the caller's bytes and length stay.
    if (m_grid && buffer) {
        // The grid's length is cut to capacity, so the copy stays inside the caller's buffer.
        const int n = std::min(m_grid->length(), capacity);
        std::memcpy(buffer, m_grid->data(), static_cast<std::size_t>(n));
        length = n;
    }
    // Taken before the base class closes the dialog, while the window still has its place on the
    // screen.
    anchor = frameGeometry();
    QDialog::accept();
}

void CDlgHexEditor::paintEvent(QPaintEvent*) {
    const auto S = ScaleByScreenDpi;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor window = palette().color(QPalette::Window), text = palette().color(QPalette::WindowText);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, MixColorPercent(window, text, 97));
    gradient.setColorAt(1, window);
    painter.fillRect(rect(), gradient);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::SansSerif);
    mono.setPointSize(9);
    mono.setBold(true);
    painter.setFont(mono);
    QColor reddish = text;
    reddish.setRed(0x80);
    painter.setPen(MixColorPercent(text, reddish, 68));
    // One label per row of 16 bytes, in four hexadecimal digits: the second row reads 0010, the
    // eleventh 00A0.
    const int lines = (capacity + 15) / 16;
    for (int line = 0; line < lines; ++line)
        painter.drawText(QRect(m_gridRect.left() - S(52), m_gridRect.top() + line * m_rowH, width(), m_rowH),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1").arg(line * 16, 4, 16, QChar('0')).toUpper());
    // Headings run from +0 to +F; those from column 8 on are shifted 2 pixels to the right.
    for (int column = 0; column < 16; ++column)
        painter.drawText(QRect(m_gridRect.left() + column * m_colW + (column >= 8 ? 2 : 0),
                               m_gridRect.top() - S(10) - m_rowH, m_colW, m_rowH),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("+%1").arg(column, 1, 16).toUpper());
    if (corner.HasBitmap())
        corner.Blt(&painter, m_gridRect.left() - S(51), m_gridRect.top() - m_rowH - S(26) + S(4),
                   corner.Width(), corner.Height(), 0);
    QFont sans(QStringLiteral("Arial"));
    sans.setStyleHint(QFont::SansSerif);
    sans.setPointSize(9);
    painter.setFont(sans);
    painter.setPen(text);
    // Without a grid the count falls back to the length the caller passed in.
    painter.drawText(m_sizeTextRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1 Bytes").arg(m_grid ? m_grid->length() : length));
    painter.setPen(QPen(QColor(211, 211, 211), 1));
    const int y = m_gridRect.bottom() + 1 + 2 * m_rowH / 3 + 1;
    painter.drawLine(12, y, m_gridRect.right() + 1, y);
    painter.drawLine(S(54), m_gridRect.top(), S(54), m_gridRect.bottom() + 1);
}

// Every point of the surface outside a child drags the window.
void CDlgHexEditor::mousePressEvent(QMouseEvent* event) {
    // Remembers the pointer's distance from the frame's corner, because move also sets the frame's
    // corner; the client corner would make the window jump by its title bar.
    m_dragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CDlgHexEditor::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        // From here on event no longer places the window again, so a late frame report cannot undo
        // the user's move.
        m_dragged = true;
        move(event->globalPosition().toPoint() - m_dragFrom);
    }
}
