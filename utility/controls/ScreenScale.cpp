#include "ScreenScale.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
std::atomic<int> dpiInstead{0};
} // namespace

void SetScreenDpiInstead(int dpi) {
    dpiInstead = dpi;
}

ScreenScale PrimaryScreenScale() {
    if (const int dpi = dpiInstead; dpi > 0)
        return ScreenScale{dpi};
    if (!qGuiApp)
        return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    return ScreenScale{screen ? std::max(96, static_cast<int>(std::lround(screen->logicalDotsPerInchX())))
                              : 96};
}

namespace {
// Lists, drop-downs and number fields lay out their own parts at every resize.
bool placesItsParts(const QWidget* w) {
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

void scaleControls(QWidget* parent, ScreenScale s) {
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        const QRect r = child->geometry();
        // Edges, not sizes, so that controls side by side at 96 dpi stay side by side.
        const int left = r.x() * s, top = r.y() * s;
        child->setGeometry(left, top, (r.x() + r.width()) * s - left, (r.y() + r.height()) * s - top);
        if (!placesItsParts(child))
            scaleControls(child, s);
    }
}
} // namespace

void ScaleTemplate(QWidget* page, ScreenScale s) {
    if (!page || s.dpi == 96)
        return;
    page->resize(page->width() * s, page->height() * s);
    scaleControls(page, s);
}
