/*
 * Paints eight cells of which two are lit, working the lit pair out afresh at each repaint from
 * the ticks elapsed since the source's start tick. The static helpers turn style and phase into
 * places and lit states, and the finished canvas is drawn in one go. No timer runs here, so the
 * row moves when something else asks for repaints.
 */
#include "CMyCtrlCommPic.h"

#include "ControlSupport.h"

#include <QPainter>
#include <QPainterPath>

CMyCtrlCommPic::CMyCtrlCommPic(QWidget* parent, const CommPicSource* source)
    : QWidget(parent), m_source(source) {
    // Qt then leaves the background uncleared, so paintEvent must cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

const CommPicSource* CMyCtrlCommPic::source() const {
    return m_source ? m_source : dynamic_cast<const CommPicSource*>(parentWidget());
}

QRect CMyCtrlCommPic::CellRect(int index, QSize client, int style) {
    // A 118 pixel client with 6 pixel squares leaves gaps of (118 - 48) / 7 = 10, so cells start
    // at 0, 16 and so on up to 112.
    const int w = style & 0x01 ? 7 : 6, h = style & 0x01 ? 8 : 6;
    const int y = (client.height() - h) / 2;
    const int gap = (client.width() - 8 * w) / 7;
    return QRect(index * (gap + w), y, w, h);
}

bool CMyCtrlCommPic::IsLit(int index, unsigned phase, int style) {
    // Cells four apart share a place: phase 1 lights cells 1 and 5, or 2 and 6 when reversed.
    const unsigned place = static_cast<unsigned>(index % 4);
    return style & 0x10 ? phase == 3 - place : phase == place;
}

namespace {

QPainterPath cellPath(const QRect& cell, int style) {
    const qreal x = cell.x(), y = cell.y(), w = cell.width(), h = cell.height();
    QPainterPath path;
    if (style & 0x01) {
        if (style & 0x10) {
            path.moveTo(x + w, y);
            path.lineTo(x, y + cell.height() / 2);
            path.lineTo(x + w, y + h);
        } else {
            path.moveTo(x, y);
            path.lineTo(x + w, y + cell.height() / 2);
            path.lineTo(x, y + h);
        }
        path.closeSubpath();
        return path;
    }
    path.moveTo(x + 3, y);
    path.lineTo(x + w - 3, y);
    path.arcTo(QRectF(x + w - 6, y, 6, 6), 90, -90);
    path.lineTo(x + w, y + h - 3);
    path.arcTo(QRectF(x + w - 6, y + h - 6, 6, 6), 0, -90);
    path.lineTo(x + 3, y + h);
    path.arcTo(QRectF(x, y + h - 6, 6, 6), 270, -90);
    path.lineTo(x, y + 3);
    path.arcTo(QRectF(x, y, 6, 6), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

void CMyCtrlCommPic::paintEvent(QPaintEvent*) {
    QImage canvas(size(), QImage::Format_RGB32);
    canvas.fill(GetSysColor(COLOR_BTNHIGHLIGHT, this));
    if (const CommPicSource* from = source()) {
        const int style = from->CommPicStyle();
        // Unsigned subtraction survives the tick count's wrap to zero; 250 ms gives phase 2, 400
        // ms starts again at 0.
        const unsigned phase = ((GetTickCount32() - from->CommPicStartTick()) / 100) % 4;
        QPainter dc(&canvas);
        dc.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 8; ++i) {
            const QColor colour =
                GetSysColor(IsLit(i, phase, style) ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW, this);
            const QPainterPath path = cellPath(CellRect(i, size(), style), style);
            dc.fillPath(path, colour);
            dc.strokePath(path, QPen(colour, 1.0));
        }
    }
    QPainter(this).drawImage(0, 0, canvas);
}
