// Keeps a bitmap and paints it in the middle of a framed widget, enlarged from 96 dpi to the
// widget's logical dpi. WA_OpaquePaintEvent stops Qt from clearing the background, so paintEvent
// has to cover the area around the picture itself.
#define KBX_LOG_SOURCE ".\\MyPreview.cpp"
#include "MyPreview.h"

#include "DocPageHelpers.h"

#include <QPainter>

CMyPreview::CMyPreview(QWidget* parent) : QFrame(parent) {
    KBX_UILOG_IN();
    setFrameShape(QFrame::StyledPanel); // the client edge
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_bitmap.Alloc(128, 128, 24, 96);
    m_bitmap.Fill(0xF0F0F0);
}

CMyPreview::~CMyPreview() {
    KBX_UILOG_IN();
}

int CMyPreview::SetBitmap(const CMyDibSection2& picture) {
    KBX_UILOG_IN();
    m_bitmap = picture;
    update();
    return kUiOk;
}

QRect CMyPreview::PictureRect(int dpiX, int dpiY) const {
    const QRect client = contentsRect();
    // At 144 dpi a 128-pixel picture becomes 144 * 128 / 96 = 192 pixels. std::abs allows for a
    // bitmap with a negative height.
    const int w = dpiX * m_bitmap.Width() / 96, h = dpiY * std::abs(m_bitmap.Height()) / 96;
    const int left = (client.width() - w) / 2;
    const int top = std::max((client.height() - h) / 2, 4);
    return QRect(client.left() + left, client.top() + top, w, h);
}

void CMyPreview::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect client = contentsRect();
    painter.setClipRect(client);
    QRegion rest(client);
    if (m_bitmap.HasBitmap()) {
        const QRect target = PictureRect(logicalDpiX(), logicalDpiY());
        painter.drawImage(target, m_bitmap.ToImage());
        rest -= QRegion(target);
    }
    // The fill may touch only what the picture left uncovered.
    painter.setClipRegion(rest);
    painter.fillRect(client, Qt::white);
}
