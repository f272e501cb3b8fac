/*
 * Chooses a tick spacing for the zoom and unit, turns it into a list of ticks and paints the ruler
 * from that list. setState stores the values and requests a repaint; paintEvent then calls ticks,
 * which takes its spacing from GetTickScale. Positions are widget pixels along the ruler's axis,
 * with the scale's zero at m_nOrigin - m_nScrollPos, which is negative once the scroll position
 * exceeds the origin.
 */
#include "app/frame/CRulerView.h"

#include <QPainter>

#include <cstdio>

namespace {

// The step is in inches or millimetres, the other two count ticks: {0.05f, 5, 20} means a half
// tick every 0.25 inch and a number every inch.
struct TickRow {
    float step;
    int halfEvery;
    int labelEvery;
};
// Rows run from fine to coarse because tickScale takes the first that fits.
constexpr TickRow kInchRows[] = {{0.05f, 5, 20}, {0.2f, 5, 10}, {0.5f, 2, 8}, {1.0f, 5, 10}};
constexpr TickRow kMillimetreRows[] = {{1, 5, 10}, {2, 5, 10}, {4, 5, 5}, {10, 5, 10}};

const QColor kEraseColour(240, 240, 245);
const QColor kScaleBackground(250, 250, 250);
const QColor kEdgeColour(207, 207, 207);
const QColor kTickColour(157, 157, 180);
const QColor kNumberColour(8, 55, 114);

} // namespace

CRulerView::CRulerView(QWidget* parent) : QWidget(parent), m_font(QStringLiteral("Verdana")) {
    m_font.setPointSizeF(6.3);
    // Qt does not clear the background with this attribute set, so paintEvent has to fill the
    // whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CRulerView::~CRulerView() = default;

// Takes the first row whose ticks are at least 4 pixels apart for inches or 3.5 for millimetres,
// else the coarsest. At zoom 1 an inch tick of 0.05 is 4.8 pixels and a millimetre about 3.78, so
// both use their first row; at zoom 0.5 a millimetre is only 1.89 pixels and the step becomes 2.
RulerTickScale CRulerView::tickScale(float zoom, bool inch) {
    const float perInch = zoom * 96.0f;
    RulerTickScale scale;
    if (inch) {
        scale.pixelsPerUnit = perInch;
        const TickRow* chosen = &kInchRows[3];
        for (const TickRow& row : kInchRows)
            if (perInch * row.step >= 4.0f) {
                chosen = &row;
                break;
            }
        scale.step = chosen->step;
        scale.halfTickEvery = chosen->halfEvery;
        scale.labelEvery = chosen->labelEvery;
    } else {
        scale.pixelsPerUnit = perInch / 25.4f;
        const TickRow* chosen = &kMillimetreRows[3];
        for (const TickRow& row : kMillimetreRows)
            if (double(row.step) * double(scale.pixelsPerUnit) >= 3.5) {
                chosen = &row;
                break;
            }
        scale.step = chosen->step;
        scale.halfTickEvery = chosen->halfEvery;
        scale.labelEvery = chosen->labelEvery;
    }
    return scale;
}

RulerTickScale CRulerView::GetTickScale() const {
    return tickScale(m_fZoom, m_bInch != 0);
}

bool CRulerView::setState(float zoom, int origin, int scroll, int inch, int orientation) {
    if (zoom == m_fZoom && origin == m_nOrigin && scroll == m_nScrollPos && inch == m_bInch &&
        orientation == m_nOrientation)
        return false;
    m_fZoom = zoom;
    m_nOrigin = origin;
    m_nScrollPos = scroll;
    m_bInch = inch;
    m_nOrientation = orientation;
    update();
    return true;
}

std::vector<RulerTick> CRulerView::ticks(int width, int height) const {
    std::vector<RulerTick> out;
    const RulerTickScale scale = GetTickScale();
    // The loop below ends when a position reaches the far edge; with a scale of zero pixels the
    // ticks would never advance.
    if (scale.step <= 0 || scale.pixelsPerUnit <= 0)
        return out;
    const bool horizontal = m_nOrientation == kHorizontal;
    const int zero = m_nOrigin - m_nScrollPos;
    const int along = horizontal ? width : height;
    const int across = horizontal ? height : width;
    if (across <= 0)
        return out;
    float value = 0;
    for (int i = 0;; ++i, value += scale.step) {
        RulerTick tick;
        // Long is tested first because label ticks are also multiples of the half interval; in the
        // {4, 5, 5} row the two coincide and no half tick appears.
        if (i % scale.labelEvery == 0)
            tick.kind = RulerTick::Long;
        else if (scale.halfTickEvery != 0 && i % scale.halfTickEvery == 0)
            tick.kind = RulerTick::Half;
        // In a ruler 20 pixels across, long ticks start at 0, half ticks at 10 and short ones at
        // 15.
        tick.start = tick.kind == RulerTick::Long   ? 0
                     : tick.kind == RulerTick::Half ? across / 2
                                                    : across - across / 4;
        // Each pixel is computed from the running value, so cutting to whole pixels does not add
        // up: at zoom 1 the 10 mm tick lies 37 pixels from zero.
        tick.position = zero + static_cast<int>(value * scale.pixelsPerUnit);
        // The window's far edge ends the scale; ticks left of the window are counted and clipped.
        if (tick.position < zero || tick.position >= along || tick.start >= across)
            break;
        tick.value = value;
        out.push_back(tick);
    }
    return out;
}

void CRulerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width(), h = height();
    painter.fillRect(rect(), kEraseColour);
    const bool horizontal = m_nOrientation == kHorizontal;
    painter.setPen(kEdgeColour);
    if (horizontal) {
        painter.drawLine(0, 0, 0, h - 1);
        painter.drawLine(0, h - 1, w, h - 1);
    } else {
        painter.drawLine(0, 0, w - 1, 0);
        painter.drawLine(w - 1, 0, w - 1, h);
    }
    const int zero = m_nOrigin - m_nScrollPos;
    const QRect scale =
        horizontal ? QRect(QPoint(zero, 0), QPoint(w, h)) : QRect(QPoint(0, zero), QPoint(w, h));
    if (zero >= (horizontal ? w : h))
        return;
    painter.fillRect(scale, kScaleBackground);
    painter.setPen(kTickColour);
    // The fill has just covered the edge line from zero onwards, so that stretch is drawn again.
    if (horizontal)
        painter.drawLine(zero, h - 1, w, h - 1);
    else
        painter.drawLine(w - 1, zero, w - 1, h);
    painter.setFont(m_font);
    for (const RulerTick& tick : ticks(w, h)) {
        painter.setPen(kTickColour);
        if (horizontal)
            painter.drawLine(tick.position, tick.start, tick.position, h);
        else
            painter.drawLine(tick.start, tick.position, w, tick.position);
        if (tick.kind != RulerTick::Long)
            continue;
        char number[32];
        // Rounding to no decimals hides the small float error left by adding the step repeatedly.
        std::snprintf(number, sizeof number, "%.0f", double(tick.value));
        const QRect box = horizontal ? QRect(QPoint(tick.position + 3, 2), QPoint(tick.position + 43, 12))
                                     : QRect(QPoint(1, tick.position + 3), QPoint(41, tick.position + 13));
        painter.setPen(kNumberColour);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromLatin1(number));
    }
}
