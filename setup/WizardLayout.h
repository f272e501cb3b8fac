#pragma once
// Dialog units of the wizard's templates as pixels, and the static texts placed by them.

#include "setup/discovery/DialogUnits.h"

#include <QLabel>

namespace setup {

inline QLabel* placeLabel(QWidget* parent, int id, const char* text, int x, int y, int width, int height,
                          Qt::Alignment align = Qt::AlignLeft) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::number(id));
    label->setGeometry(dluRect(x, y, width, height));
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

} // namespace setup
