#include "app/render/BarcodePainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace {

// The corners of a hexagon of radius 1 with one vertex up, y upwards.
const std::array<QPointF, 6>& unitHexagon() {
    static const std::array<QPointF, 6> corners = [] {
        std::array<QPointF, 6> c;
        for (int k = 0; k < 6; ++k) {
            const double a = (90.0 + 60.0 * k) * 3.14159265358979323846 / 180.0;
            c[std::size_t(k)] = QPointF(std::cos(a), std::sin(a));
        }
        return c;
    }();
    return corners;
}

int g_paperResolution = 203;

} // namespace

int paperResolution() {
    return g_paperResolution;
}

void setPaperResolution(int dotsPerInch) {
    if (dotsPerInch > 0)
        g_paperResolution = dotsPerInch;
}

double paperDotPixels(float s) {
    return double(s) * 96.0 / double(g_paperResolution);
}

void playBarcodePicture(CDC* dc, const platform::BarcodePicture& picture, const QRectF& target,
                        bool snapToPixels) {
    playBarcodePicture(dc, picture, target, snapToPixels ? 1.0 : 0.0);
}

void playBarcodePicture(CDC* dc, const platform::BarcodePicture& picture, const QRectF& target,
                        double dotPixels) {
    const bool snapToPixels = dotPixels > 0;
    if (!dc || !dc->isValid() || target.width() <= 0 || target.height() <= 0)
        return;
    QPainter& painter = dc->painter();
    painter.save();
    // Snap in device pixels: the picture is scaled to the device size of the target, drawn without transform.
    const QTransform t = painter.worldTransform();
    const QRectF device = t.mapRect(target);
    const bool axisAligned = t.type() <= QTransform::TxScale;
    const double w = axisAligned ? device.width() : target.width();
    const double h = axisAligned ? device.height() : target.height();
    const platform::BarcodePicture scaled =
        picture.scaledTo(w, h, snapToPixels && axisAligned ? dotPixels : 0.0);
    if (axisAligned) {
        painter.resetTransform();
        painter.translate(std::round(device.left()), std::round(device.top()));
    } else {
        painter.translate(target.topLeft());
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor black = dc->depth() == CDC::Depth::Mono ? QColor(Qt::black) : QColor(0, 0, 0);
    if (axisAligned) {
        // Under a plain translation, rectangles take the painter's span fill in one call; a path of hundreds
        // of modules would go through the general rasterizer. Snapped bars lie on whole pixels already.
        painter.setPen(Qt::NoPen);
        painter.setBrush(black);
        if (snapToPixels && std::abs(dotPixels - 1) < 1e-6) {
            QList<QRect> rects;
            rects.reserve(qsizetype(scaled.bars.size()));
            for (const platform::BarcodeBar& bar : scaled.bars)
                rects.push_back(QRect(int(std::lround(bar.x)), int(std::lround(bar.y)),
                                      int(std::lround(bar.x + bar.width)) - int(std::lround(bar.x)),
                                      int(std::lround(bar.y + bar.height)) - int(std::lround(bar.y))));
            painter.drawRects(rects.constData(), int(rects.size()));
        } else {
            QList<QRectF> rects;
            rects.reserve(qsizetype(scaled.bars.size()));
            for (const platform::BarcodeBar& bar : scaled.bars)
                rects.push_back(QRectF(bar.x, bar.y, bar.width, bar.height));
            painter.drawRects(rects.constData(), int(rects.size()));
        }
    } else {
        QPainterPath bars;
        for (const platform::BarcodeBar& bar : scaled.bars)
            bars.addRect(QRectF(bar.x, bar.y, bar.width, bar.height));
        painter.fillPath(bars, black);
    }
    // A MaxiCode has some 900 hexagons: each is filled as a plain polygon of corners worked out once for all,
    // which the painter fills as it fills a path of that polygon, without building one.
    painter.setPen(Qt::NoPen);
    painter.setBrush(black);
    const std::array<QPointF, 6>& unit = unitHexagon();
    for (const platform::BarcodeHexagon& hex : scaled.hexagons) {
        const double r = hex.diameter / 2;
        QPointF corners[6];
        for (int k = 0; k < 6; ++k)
            corners[k] = QPointF(hex.x + r * unit[std::size_t(k)].x(), hex.y - r * unit[std::size_t(k)].y());
        painter.drawPolygon(corners, 6);
    }
    for (const platform::BarcodeRing& ring : scaled.rings) {
        QPen pen(black);
        pen.setWidthF(ring.lineWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(ring.x, ring.y), ring.diameter / 2, ring.diameter / 2);
    }
    for (const platform::BarcodeText& text : scaled.texts) {
        QFont font(scaled.fontName.empty() ? QStringLiteral("DejaVu Sans")
                                           : QString::fromStdU16String(scaled.fontName));
        font.setPixelSize(std::max(1, int(text.height * 0.8)));
        if (dc->depth() == CDC::Depth::Mono)
            font.setStyleStrategy(QFont::NoAntialias);
        const QString s = QString::fromStdU16String(text.text);
        // The line is never cut to its box (that lost its last characters): a face wider than the symbol
        // is made smaller until the whole line fits.
        if (text.width > 0) {
            const double advance = QFontMetricsF(font, painter.device()).horizontalAdvance(s);
            if (advance > text.width)
                font.setPixelSize(std::max(1, int(double(font.pixelSize()) * text.width / advance)));
        }
        painter.setFont(font);
        painter.setPen(black);
        QRectF box(text.x, text.y, text.width, text.height);
        int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
        if (text.align == platform::BarcodeTextAlign::Left) {
            flags |= Qt::AlignLeft;
        } else if (text.align == platform::BarcodeTextAlign::Right) {
            box.moveRight(text.x);
            flags |= Qt::AlignRight;
        } else {
            box.moveCenter(QPointF(text.x, text.y + text.height / 2));
            flags |= Qt::AlignHCenter;
        }
        painter.drawText(box, flags, s);
    }
    painter.restore();
}
