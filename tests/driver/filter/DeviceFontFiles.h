#pragma once
// The built device-font files made known to Qt, and PDF pages typed in them, as a word processor makes them.

#include "TempRoot.h"

#include <QFontDatabase>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <initializer_list>
#include <vector>

namespace kbxtest {

inline bool loadDeviceFonts(std::initializer_list<const char*> files) {
    const auto folder = builtBinFolder().parent_path() / "fonts";
    for (const char* file : files)
        if (QFontDatabase::addApplicationFont(QString::fromStdString((folder / file).string())) < 0)
            return false;
    return true;
}

struct TypedText {
    const char* family;
    const char* text;
    QPointF baselineMm;
    double degrees = 0; // turned about the baseline's start, clockwise on the page
};

// A page (54 x 50 mm unless given) with the texts, 4 mm high, and a black box (millimetres) when one is
// given.
inline void writeTypedPdf(const std::filesystem::path& file, const std::vector<TypedText>& texts,
                          QRectF boxMm = {}, QSizeF pageMm = QSizeF(54, 50)) {
    constexpr double perMm = 720 / 25.4;
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setPageSize(QPageSize(pageMm, QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(720);
    QPainter painter(&pdf);
    if (!boxMm.isEmpty())
        painter.fillRect(QRectF(boxMm.topLeft() * perMm, boxMm.size() * perMm), Qt::black);
    painter.setPen(Qt::black);
    for (const TypedText& t : texts) {
        QFont font(t.family);
        font.setPixelSize(int(4 * perMm));
        painter.setFont(font);
        painter.save();
        painter.translate(t.baselineMm * perMm);
        painter.rotate(t.degrees);
        painter.drawText(QPointF(0, 0), t.text);
        painter.restore();
    }
}

} // namespace kbxtest
