#pragma once
// Dialog units of the wizard's templates as pixels, and the static texts placed by them.

#include <QLabel>
#include <QRect>

namespace setup {

// Horizontal units are a quarter, vertical ones an eighth of the dialog font's average character cell.
inline QRect dluRect(int x, int y, int width, int height) {
    constexpr double kX = 1.75, kY = 1.875;
    return QRect(int(x * kX), int(y * kY), int(width * kX), int(height * kY));
}

inline QLabel* placeLabel(QWidget* parent, int id, const char* text, int x, int y, int width, int height,
                          Qt::Alignment align = Qt::AlignLeft) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::number(id));
    label->setGeometry(dluRect(x, y, width, height));
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

} // namespace setup
