/*
 * Draws a horizontal usage bar: a frame, the free colour over the whole inside, and the used
 * colour over its left part. UsedWidth turns the two public amounts into pixels on every paint, so
 * a new value shows with the next repaint.
 */
#include "CMemoryIndicator.h"

#include "CommLib/Log.h"
#include "ControlSupport.h"
#include "DibResources.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>

CMemoryIndicator::CMemoryIndicator(QWidget* parent) : QWidget(parent) {}

// 300 of 1000 in an inside of 200 gives 60 pixels. A used amount above total fills the bar, and a
// negative one gives 0.
int CMemoryIndicator::UsedWidth(int used, int total, int insideWidth) {
    if (total == 0) {
        OutputAssertLog(0, ".\\MemoryIndicator", "CMemoryIndicator::OnPaint", __LINE__, 0);
        return 0;
    }
    // Byte counts times a width pass 32 bits; the used part never leaves the bar.
    const std::int64_t width = static_cast<std::int64_t>(used) * insideWidth / total;
    return static_cast<int>(std::clamp<std::int64_t>(width, 0, std::max(0, insideWidth)));
}

void CMemoryIndicator::paintEvent(QPaintEvent*) {
    const DibResources* resources = CurrentDibResources();
    const QImage colours = resources ? resources->Bitmap(206) : QImage();
    // Columns 5 and 9 are read below, so a narrower picture cannot be used and nothing is drawn.
    if (colours.isNull() || colours.width() < 10)
        return;
    QImage canvas(size(), QImage::Format_RGB32);
    canvas.fill(GetSysColor(COLOR_BTNFACE, this));
    {
        QPainter dc(&canvas);
        dc.setPen(GetSysColor(COLOR_BTNSHADOW, this));
        dc.drawRect(0, 0, width() - 1, height() - 1);
        dc.setPen(GetSysColor(COLOR_BTNFACE, this));
        // Painting the corner points in the face colour makes the frame look rounded.
        dc.drawPoint(0, 0);
        dc.drawPoint(width() - 1, 0);
        dc.drawPoint(0, height() - 1);
        dc.drawPoint(width() - 1, height() - 1);
        const QRect inside = rect().adjusted(1, 1, -1, -1);
        dc.setRenderHint(QPainter::SmoothPixmapTransform);
        // A single column of the picture is stretched over the whole width, so its vertical
        // shading is kept.
        dc.drawImage(inside, colours, QRect(9, 0, 1, colours.height()));
        const int usedWidth = UsedWidth(used, total, inside.width());
        if (usedWidth > 0)
            dc.drawImage(QRect(inside.left(), inside.top(), usedWidth, inside.height()), colours,
                         QRect(5, 0, 1, colours.height()));
    }
    QPainter(this).drawImage(0, 0, canvas);
}
