/*
 * Reduces a rendered canvas to facts a test can compare: the bounding box of its ink, and whether
 * it holds pure black and white only. Both the box and the pixel probes of the tests go through
 * one threshold, gray below 128, so they agree on what ink is. Images are saved as PNG only when
 * the build defines an output folder.
 */
#pragma once
// Structural checks of rendered canvases: ink bounding boxes and colour counts, and PNG output for a person.

#include "app/render/CDC.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <string>

namespace drawtest {

struct InkBox {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive; right < left when there is no ink
    bool empty() const { return right < left; }
    friend bool operator==(const InkBox&, const InkBox&) = default;
};

inline bool isInk(QRgb p) {
    return qGray(p) < 128;
}

inline InkBox inkBox(const QImage& image) {
    // Starts inside out, so the first ink pixel sets all four sides. A right side still at -1
    // means no ink, and the default box is returned so that blank images of different sizes
    // compare equal.
    InkBox box{image.width(), image.height(), -1, -1};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixel(x, y))) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    if (box.right < 0)
        return InkBox{};
    return box;
}

inline bool onlyBlackAndWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, which would make opaque black differ from 0.
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            if (p != 0 && p != 0xFFFFFF)
                return false;
        }
    return true;
}

inline void saveRender(const QImage& image, const std::string& name) {
#ifdef KBX_RENDER_OUTPUT_DIR
    const QString dir = QStringLiteral(KBX_RENDER_OUTPUT_DIR);
    QDir().mkpath(dir);
    image.save(dir + u'/' + QString::fromStdString(name) + QStringLiteral(".png"));
#else
    (void)image;
    (void)name;
#endif
}

} // namespace drawtest
