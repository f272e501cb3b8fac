// Paints the vertical gradients behind the previews and arrow buttons, and switches a push
// button's default state on and off. The painting functions draw with the caller's painter and
// return 1; the button functions accept any widget and change push buttons only.
#define KBX_LOG_SOURCE ".\\utility\\printer\\MyUtil.cpp"
// MyUtil's drawing and button helpers, apart from its file helpers so that the file readers need no window
// library.
#include "MyUtil.h"

#include "UtlLog.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

int FillRoundRectGradient(QPainter& painter, const QRect& rect) {
    // The saved state keeps anti-aliasing from leaking into whatever the caller draws next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, rect.top(), 0, rect.bottom());
    gradient.setColorAt(0, QColor(10, 8, 17));
    gradient.setColorAt(1, QColor(113, 119, 138));
    QPainterPath panel;
    // A radius of 3 makes each corner arc 6 pixels across.
    panel.addRoundedRect(QRectF(rect), 3, 3);
    painter.fillPath(panel, gradient);
    painter.restore();
    return 1;
}

int FillGradientRect(QPainter& painter, const QRect& rect) {
    QLinearGradient gradient(0, rect.top(), 0, rect.bottom());
    gradient.setColorAt(0, QColor(0x69, 0x6F, 0x81));
    gradient.setColorAt(1, QColor(0x6F, 0x75, 0x88));
    painter.fillRect(rect, gradient);
    return 1;
}

int Set_DefStyleButton(QWidget* window) {
    if (!window) {
        UTL_ASSERT(ERROR_INVALID_WINDOW_HANDLE);
        return 107;
    }
    // Checkable buttons are passed over here and still return 0; releasing makes no such
    // distinction.
    if (auto* button = qobject_cast<QPushButton*>(window); button && !button->isCheckable())
        button->setDefault(true);
    return 0;
}

int Release_DefStyleButton(QWidget* window) {
    if (!window) {
        UTL_ASSERT(ERROR_INVALID_WINDOW_HANDLE);
        return 107;
    }
    if (auto* button = qobject_cast<QPushButton*>(window))
        button->setDefault(false);
    return 0;
}
