#include "app/widgets/ResourceImages.h"

#include "app/lang/LanguageLibrary.h"

#include <QByteArray>

QImage maskedResourceImage(std::uint32_t id) {
    QImage image;
    const QByteArray bytes = resourceImage(id);
    if (bytes.isEmpty() || !image.loadFromData(bytes))
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xFFFFFFu) == 0xFF00FFu)
                row[x] = 0;
    }
    return image;
}
