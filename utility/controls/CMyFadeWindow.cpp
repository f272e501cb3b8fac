/*
 * Runs a row of fading tab buttons as one widget. Qt events become FadeMessage values for the
 * root, a 10 ms timer advances the fades, and painting copies the composed root bitmap. OnCreate
 * builds the layout and runs again when a tab is added or the size changes. A choice by arrow key
 * or by a button's action goes through Select_Item and then postCommand, while a direct
 * Select_Item call emits nothing. m_selected and the tabs' m_id are indices into m_ids, not the
 * owner's ids.
 */
#include "CMyFadeWindow.h"

#include "CommLib/Log.h"
#include "ControlSupport.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

#define FADE_ASSERT(function) OutputAssertLog(0, ".\\MyFadeWindow", function, __LINE__, 0)

int virtualKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    default:
        return 0;
    }
}

} // namespace

CMyFadeWindow::CMyFadeWindow(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive without a pressed button, or the tabs would get them only from the timer.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CMyFadeWindow::~CMyFadeWindow() {
    m_timer.stop();
    Destroy_Items();
}

bool CMyFadeWindow::Add_Item(const QString& caption, int id) {
    if (m_ids.size() >= kMaxItems)
        return false;
    m_captions.push_back(caption);
    m_ids.push_back(id);
    // The tab widths depend on the count, so a strip already created is laid out anew.
    if (m_created)
        OnCreate();
    return true;
}

bool CMyFadeWindow::Create(QWidget* parent, const QRect& rect, int controlId) {
    setParent(parent);
    setObjectName(QString::number(controlId));
    setGeometry(rect);
    const bool created = OnCreate() == 0;
    // Showing can bring a resize event, which lays the strip out again; created keeps the first
    // result.
    show();
    return created;
}

int CMyFadeWindow::OnCreate() {
    m_created = true;
    // The Create calls refill the child lists; clearing them first keeps the entries of an earlier
    // layout out of the new one.
    for (CMyFadeItem* item : {static_cast<CMyFadeItem*>(&m_root), static_cast<CMyFadeItem*>(&m_strip)})
        item->m_children.clear();
    const int result = CreateHostTree(this, m_root, [this] { return Create_Items(); });
    m_timer.start(10, this);
    update();
    return result;
}

int CMyFadeWindow::Create_Items() {
    const int W = width(), H = height();
    const int n = static_cast<int>(std::min<std::size_t>(m_ids.size(), kMaxItems));
    if (const int error = m_strip.Create(&m_root, 0, 0, W, H, 24))
        return error;
    m_strip.Fill(0x202020);
    for (int i = 0; i < n; ++i) {
        // The tabs share W + 2 pixels, from -1 to W + 1, and take their widths from rounded edges,
        // so no gap is left. With W 300 and 4 tabs they start at -1, 74, 150 and 225 and are 75,
        // 76, 75 and 76 wide. With no ids the loop is not entered, so n is never 0 in the
        // divisions.
        const int c = i * (W + 2);
        CMyFadeTabButton& tab = m_tabs[static_cast<std::size_t>(i)];
        if (const int error = tab.Create(&m_strip, c / n - 1, 0, (c + W + 2) / n - c / n, H, 24))
            return error;
        tab.m_id = i;
        tab.m_caption =
            i < static_cast<int>(m_captions.size()) ? m_captions[static_cast<std::size_t>(i)] : QString();
        tab.m_normalIndex = 1;
        tab.m_pressedIndex = 2;
        tab.m_hotIndex = 3;
        tab.m_disabledIndex = 4;
        tab.m_focusIndex = 5;
        tab.m_colorIndex = -1;
        tab.m_focused = tab.m_selected = i == m_selected;
        tab.Init();
        if (const int error = tab.Invalidate(0))
            return error;
    }
    return 0;
}

int CMyFadeWindow::Destroy_Items() {
    return 0;
}

// An unknown id or the tab already selected changes nothing; of duplicate ids the first is chosen.
void CMyFadeWindow::Select_Item(int id) {
    const auto found = std::find(m_ids.begin(), m_ids.end(), id);
    if (found == m_ids.end())
        return;
    const int index = static_cast<int>(found - m_ids.begin());
    if (index == m_selected)
        return;
    m_selected = index;
    int last = 0;
    for (int j = 0; j < static_cast<int>(m_ids.size()) && j < kMaxItems; ++j) {
        CMyFadeTabButton& tab = m_tabs[static_cast<std::size_t>(j)];
        tab.m_focused = tab.m_selected = j == index;
        last = tab.Invalidate(0);
    }
    // Compose brings the redrawn tabs into the root's bitmap, which is what the next paint copies.
    if (last == 0 && m_root.Invalidate(0) == 0)
        m_root.Compose(nullptr, 256);
    update();
}

int CMyFadeWindow::Get_SelItemId() const {
    if (m_ids.empty())
        return m_selected;
    if (m_selected < 0 || m_selected >= static_cast<int>(m_ids.size()))
        return -1;
    return m_ids[static_cast<std::size_t>(m_selected)];
}

QRect CMyFadeWindow::Get_SelItemRect() const {
    if (m_selected < 0 || m_selected >= static_cast<int>(m_ids.size()))
        return {};
    return m_tabs[static_cast<std::size_t>(m_selected)].m_rect;
}

// The signal goes out from the event loop, after the current event is done, and is dropped if the
// window is destroyed first.
void CMyFadeWindow::postCommand() {
    QTimer::singleShot(0, this, [this] { emit clicked(); });
}

void CMyFadeWindow::OnFadeItemAction(int index, CMyFadeItem*) {
    TimerStep();
    if (index >= 0 && index < static_cast<int>(m_ids.size())) {
        // Choosing the selected tab again changes nothing in Select_Item, yet clicked is still
        // emitted.
        Select_Item(m_ids[static_cast<std::size_t>(index)]);
        postCommand();
    }
}

bool CMyFadeWindow::event(QEvent* e) {
    FadeMessage m;
    bool route = true;
    switch (e->type()) {
    case QEvent::KeyPress: {
        const int key = virtualKey(static_cast<QKeyEvent*>(e)->key());
        const int n = static_cast<int>(m_ids.size());
        if (key >= 37 && key <= 40 && n >= 2) {
            // The arrows wrap round: with 3 tabs, Left from 0 goes to 2 and Right from 2 goes to
            // 0. With nothing selected, Left takes the last tab and Right the first. Up acts as
            // Left, Down as Right.
            int index;
            if (key <= 38)
                index = m_selected <= 0 ? n - 1 : m_selected - 1;
            else
                index = m_selected < 0 || m_selected >= n - 1 ? 0 : m_selected + 1;
            Select_Item(m_ids[static_cast<std::size_t>(index)]);
            postCommand();
        }
        m = CursorMessage(this, WM_KEYDOWN, key);
        break;
    }
    case QEvent::KeyRelease:
        m = CursorMessage(this, WM_KEYUP, virtualKey(static_cast<QKeyEvent*>(e)->key()));
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        if (e->type() != QEvent::MouseMove && mouse->button() != Qt::LeftButton) {
            route = false;
            break;
        }
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            if (!hasFocus())
                setFocus(Qt::MouseFocusReason);
        m.window = this;
        m.message = e->type() == QEvent::MouseMove            ? WM_MOUSEMOVE
                    : e->type() == QEvent::MouseButtonPress   ? WM_LBUTTONDOWN
                    : e->type() == QEvent::MouseButtonRelease ? WM_LBUTTONUP
                                                              : WM_LBUTTONDBLCLK;
        m.cursor = mouse->position().toPoint();
        // While the mouse is grabbed the position can lie outside the widget, so overHost is
        // checked against rect().
        m.overHost = rect().contains(m.cursor);
        // A press without a move before it (the window came up under the cursor) finds the button hot.
        if (m.message != WM_MOUSEMOVE) {
            FadeMessage move = m;
            move.message = WM_MOUSEMOVE;
            m_root.OnMessage(this, move);
        }
        break;
    }
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        m = CursorMessage(this, WM_CANCELMODE);
        break;
    default:
        route = false;
        break;
    }
    if (route)
        m_root.OnMessage(this, m);
    // The base class still gets the event, as it dispatches to the paint, timer, resize and focus
    // handlers below.
    return QWidget::event(e);
}

void CMyFadeWindow::TimerStep() {
    StepHostTree(this, m_root, false);
}

void CMyFadeWindow::timerEvent(QTimerEvent* e) {
    if (e->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(e);
        return;
    }
    TimerStep();
}

void CMyFadeWindow::paintEvent(QPaintEvent*) {
    PaintHostTree(this, m_root);
}

void CMyFadeWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The strip is laid out for its size: a new size lays it out again.
    if (m_created || parentWidget())
        OnCreate();
}

void CMyFadeWindow::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (m_selected < 0 || m_selected >= static_cast<int>(m_ids.size()))
        FADE_ASSERT("CMyFadeWindow::OnSetFocus");
    else
        m_tabs[static_cast<std::size_t>(m_selected)].Invalidate(0);
    if (m_root.HasBitmap())
        m_root.Compose(nullptr, 256);
    else
        FADE_ASSERT("CMyFadeWindow::OnSetFocus");
    update();
}

void CMyFadeWindow::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    if (m_selected < 0 || m_selected >= static_cast<int>(m_ids.size()))
        return;
    // The selected tab is redrawn and composed first; the repaint is requested only when both
    // succeed.
    if (m_tabs[static_cast<std::size_t>(m_selected)].Invalidate(0) == 0 && m_root.Compose(nullptr, 256) == 0)
        update();
}

// Compiled here rather than with the other windows' meta-object code, so that this window's object is
// linked only into programs that use it.
#include "moc_CMyFadeWindow.cpp"
