/*
 * Draws a fixed set of black pictures on white and saves each as a JPEG file in a given folder. A
 * table pairs each picture's name with a function that paints it on a 100 x 100 grid; writeClipArt
 * walks the table, scales a painter to the pixel size, calls the function and names the file after
 * the entry. The drawing functions share nothing but the painter they are handed, and each sets
 * its own pen and brush before its first shape, so the order of the table does not matter.
 */
#include "ClipArt.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>

namespace {

// Pictures are drawn on a 100 x 100 grid and rendered at 300 x 300 pixels (25 mm at 300 dpi): strokes of
// 4 units are 12 pixels, which stay solid at 203 dpi.
constexpr int kPixels = 300;
constexpr qreal kStroke = 4;

using Drawing = std::function<void(QPainter&)>;

// Places 2 * points corners around the centre, even ones on the outer radius and odd ones on the
// inner. The angle starts at -90 degrees, which is straight up because y grows downwards. With 5
// points the step is 36 degrees; for centre (50, 54) and radii 46 and 19 the first corner is (50,
// 8) and the second about (61.2, 38.6).
QPainterPath star(QPointF centre, qreal outer, qreal inner, int points) {
    QPainterPath path;
    for (int i = 0; i < 2 * points; ++i) {
        const qreal r = i % 2 ? inner : outer;
        const qreal a = -M_PI / 2 + i * M_PI / points;
        const QPointF p(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// Starts at the bottom tip, goes up the left lobe to the notch at (50, 30) and down the right one.
// The right half mirrors the left about x = 50 (18 and 82, 30 and 70), so a change to one side
// needs the same on the other.
QPainterPath heart() {
    QPainterPath path(QPointF(50, 88));
    path.cubicTo(10, 60, 4, 36, 18, 22);
    path.cubicTo(30, 10, 46, 16, 50, 30);
    path.cubicTo(54, 16, 70, 10, 82, 22);
    path.cubicTo(96, 36, 90, 60, 50, 88);
    return path;
}

// Pen and brush are both set, as the painter keeps its state between shapes and a drawing may
// switch from solid to outlined midway.
void outlined(QPainter& p) {
    p.setPen(QPen(Qt::black, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// Without a pen a shape keeps its exact size. Lines drawn after this call need a new pen, or
// nothing appears.
void solid(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
}

// The name is also the file name, so "Check Mark" becomes "Check Mark.jpg". Names must be unique,
// or a later picture overwrites an earlier one, and must be valid in a file name.
const std::pair<const char*, Drawing> kPictures[] = {
    {"Heart",
     [](QPainter& p) {
         solid(p);
         p.drawPath(heart());
     }},
    {"Star",
     [](QPainter& p) {
         solid(p);
         // The centre lies below the middle because a five-pointed star reaches less far down than
         // up: it spans y 8 to about 91, which is nearly centred on the grid.
         p.drawPath(star({50, 54}, 46, 19, 5));
     }},
    {"Check Mark",
     [](QPainter& p) {
         p.setPen(QPen(Qt::black, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
         p.drawPolyline(QPolygonF({{14, 52}, {40, 78}, {88, 22}}));
     }},
    {"Envelope",
     [](QPainter& p) {
         outlined(p);
         p.drawRect(QRectF(8, 22, 84, 56));
         p.drawPolyline(QPolygonF({{8, 22}, {50, 56}, {92, 22}}));
     }},
    {"Telephone",
     [](QPainter& p) {
         solid(p);
         QPainterPath path(QPointF(24, 10));
         path.lineTo(38, 10);
         path.lineTo(44, 30);
         path.lineTo(34, 38);
         path.cubicTo(40, 52, 48, 60, 62, 66);
         path.lineTo(70, 56);
         path.lineTo(90, 62);
         path.lineTo(90, 76);
         path.cubicTo(88, 86, 80, 90, 70, 90);
         path.cubicTo(36, 86, 14, 64, 10, 30);
         path.cubicTo(10, 20, 14, 12, 24, 10);
         p.drawPath(path);
     }},
    {"House",
     [](QPainter& p) {
         outlined(p);
         p.drawPolygon(QPolygonF({{10, 48}, {50, 12}, {90, 48}}));
         p.drawRect(QRectF(20, 48, 60, 42));
         solid(p);
         p.drawRect(QRectF(44, 64, 14, 26));
     }},
    {"Arrow",
     [](QPainter& p) {
         solid(p);
         p.drawPolygon(QPolygonF({{8, 40}, {56, 40}, {56, 20}, {92, 50}, {56, 80}, {56, 60}, {8, 60}}));
     }},
    {"Sun",
     [](QPainter& p) {
         solid(p);
         p.drawEllipse(QPointF(50, 50), 20, 20);
         // Set after the disc, since solid() leaves no pen. The round caps add 3 units at both
         // ends, so rays from 30 to 44 cover 27 to 47 and stay clear of the disc's radius of 20.
         p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap));
         for (int i = 0; i < 12; ++i) {
             const qreal a = i * M_PI / 6;
             p.drawLine(QPointF(50 + 30 * std::cos(a), 50 + 30 * std::sin(a)),
                        QPointF(50 + 44 * std::cos(a), 50 + 44 * std::sin(a)));
         }
     }},
    {"Gift",
     [](QPainter& p) {
         outlined(p);
         p.drawRect(QRectF(14, 40, 72, 50));
         p.drawRect(QRectF(10, 28, 80, 12));
         solid(p);
         p.drawRect(QRectF(45, 28, 10, 62));
         // Back to outlines after the filled ribbon, or the two loops of the bow would be drawn
         // solid.
         outlined(p);
         p.drawEllipse(QRectF(30, 12, 20, 16));
         p.drawEllipse(QRectF(50, 12, 20, 16));
     }},
    {"Music Note",
     [](QPainter& p) {
         solid(p);
         p.drawEllipse(QRectF(16, 66, 26, 20));
         p.drawEllipse(QRectF(58, 58, 26, 20));
         // The stems end flush with the right edge of their note heads: 36 + 6 = 16 + 26 and 78 +
         // 6 = 58 + 26.
         p.drawRect(QRectF(36, 16, 6, 60));
         p.drawRect(QRectF(78, 8, 6, 60));
         p.drawPolygon(QPolygonF({{36, 16}, {84, 8}, {84, 20}, {36, 28}}));
     }},
    {"Leaf",
     [](QPainter& p) {
         solid(p);
         QPainterPath path(QPointF(14, 86));
         path.cubicTo(10, 40, 40, 12, 90, 10);
         path.cubicTo(88, 60, 60, 90, 14, 86);
         p.drawPath(path);
         // The vein is white on the black leaf, so it has to be drawn after the shape is filled.
         p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(QPointF(20, 80), QPointF(78, 22));
     }},
    {"Warning",
     [](QPainter& p) {
         p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
         p.setBrush(Qt::NoBrush);
         p.drawPolygon(QPolygonF({{50, 10}, {92, 86}, {8, 86}}));
         solid(p);
         p.drawRect(QRectF(46, 36, 8, 30));
         p.drawEllipse(QPointF(50, 76), 5, 5);
     }},
    {"Fragile Glass",
     [](QPainter& p) {
         outlined(p);
         QPainterPath cup(QPointF(26, 10));
         cup.lineTo(74, 10);
         cup.cubicTo(76, 40, 64, 52, 50, 54);
         cup.cubicTo(36, 52, 24, 40, 26, 10);
         p.drawPath(cup);
         p.drawLine(QPointF(50, 54), QPointF(50, 84));
         p.drawLine(QPointF(32, 88), QPointF(68, 88));
         p.drawPolyline(QPolygonF({{44, 10}, {52, 22}, {46, 30}, {54, 40}}));
     }},
    {"Snowflake",
     [](QPainter& p) {
         p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap));
         for (int i = 0; i < 6; ++i) {
             const qreal a = i * M_PI / 3;
             // For the first arm the tip is (92, 50) and the fork at (76, 50); its two branches,
             // turned 0.6 radians to either side, end near (85.9, 43.2) and (85.9, 56.8).
             const QPointF tip(50 + 42 * std::cos(a), 50 + 42 * std::sin(a));
             p.drawLine(QPointF(50, 50), tip);
             const QPointF mid(50 + 26 * std::cos(a), 50 + 26 * std::sin(a));
             for (const qreal side : {-0.6, 0.6})
                 p.drawLine(mid,
                            QPointF(mid.x() + 12 * std::cos(a + side), mid.y() + 12 * std::sin(a + side)));
         }
     }},
    {"Keep Dry",
     [](QPainter& p) {
         solid(p);
         QPainterPath canopy(QPointF(8, 48));
         canopy.cubicTo(12, 20, 40, 10, 50, 10);
         canopy.cubicTo(60, 10, 88, 20, 92, 48);
         canopy.closeSubpath();
         p.drawPath(canopy);
         p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap));
         // solid() left a black brush, and drawPath fills even an open path, so the hook of the
         // handle would become a black patch without this.
         p.setBrush(Qt::NoBrush);
         QPainterPath handle(QPointF(50, 48));
         handle.lineTo(50, 80);
         handle.cubicTo(50, 90, 36, 90, 36, 80);
         p.drawPath(handle);
     }},
    {"This Way Up",
     [](QPainter& p) {
         solid(p);
         for (const qreal x : {18.0, 56.0}) {
             p.drawPolygon(QPolygonF({{x, 40}, {x + 13, 12}, {x + 26, 40}}));
             p.drawRect(QRectF(x + 9, 40, 8, 40));
         }
         p.drawRect(QRectF(10, 86, 80, 6));
     }},
};

} // namespace

// Creates the folder with its parents if needed; an existing one is fine. The first picture that
// cannot be saved ends the run, and those already written stay.
bool writeClipArt(const QString& folder) {
    if (!QDir().mkpath(folder))
        return false;
    for (const auto& [name, draw] : kPictures) {
        QImage image(kPixels, kPixels, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the white ground must be painted.
        image.fill(Qt::white);
        {
            // The inner block destroys the painter before the image is saved, so painting is
            // finished by then.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(kPixels / 100.0, kPixels / 100.0);
            draw(painter);
        }
        if (!image.save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".jpg")), "JPG", 95))
            return false;
    }
    return true;
}
