/*
 * Hosts a tree of root, background and card stack in a widget: a 10 ms timer steps it through
 * StepHostTree, and painting copies the root's bitmap.
 */
#include "CMyFadePreview.h"

#include <QTimerEvent>

CMyFadePreview::CMyFadePreview(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CMyFadePreview::~CMyFadePreview() {
    m_timer.stop();
    Destroy_Items();
}

bool CMyFadePreview::Create(QWidget* parent, const QRect& rect) {
    setParent(parent);
    setGeometry(rect);
    const int result = CreateHostTree(this, m_root, [this] { return Create_Items(); });
    // The timer and the window start even when the items failed; without a root bitmap the window
    // paints black.
    m_timer.start(10, this);
    show();
    return result == 0;
}

int CMyFadePreview::Create_Items() {
    const int W = width(), H = height();
    if (const int error = m_background.Create(&m_root, 0, 0, W, H, 24))
        return error;
    m_background.Fill(0x202020);
    if (const int error = Fill_Gradient(&m_background, W, H, 0x12090B, 0x82706B, true))
        return error;
    // The view needs 32 bits, since its Invalidate draws cards only on such a bitmap. Its frame is
    // not allocated here, so the picture stays clear until the view's two-argument Create runs.
    if (const int error = m_thumbView.CMyFadeItem::Create(&m_background, 0, 0, W, H, 32))
        return error;
    m_thumbView.Fill(0x00FFFFFF);
    return m_thumbView.Invalidate(0);
}

int CMyFadePreview::Destroy_Items() {
    return 0;
}

void CMyFadePreview::OnFadeItemAction(int, CMyFadeItem*) {
    TimerStep();
}

void CMyFadePreview::TimerStep() {
    // The card stack has no hover of its own: the move goes out also while a button is down.
    StepHostTree(this, m_root, true);
}

void CMyFadePreview::timerEvent(QTimerEvent* e) {
    if (e->timerId() == m_timer.timerId())
        TimerStep();
    else
        QWidget::timerEvent(e);
}

void CMyFadePreview::paintEvent(QPaintEvent*) {
    PaintHostTree(this, m_root);
}
