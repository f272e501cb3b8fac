#include "app/render/UImage.h"

#include <QBuffer>
#include <QPainter>

#include <cmath>
#include <limits>

namespace {

inline std::uint8_t grayOf(int r, int g, int b) {
    return std::uint8_t((3 * r + 6 * g + b) / 10);
}

QVector<QRgb> monoTable() {
    return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
}

inline bool bitAt(const uchar* row, int x) {
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

inline void setBit(uchar* row, int x) {
    row[x >> 3] |= uchar(0x80u >> (x & 7));
}

} // namespace

RawGrayImage* UImage::CreateRawImage(const QImage* image, int flag) {
    if (!image || image->isNull())
        return nullptr;
    QImage source = *image;
    const bool indexed = source.format() == QImage::Format_Indexed8;
    const bool mono = source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB;
    const bool gray8 = source.format() == QImage::Format_Grayscale8;
    const bool rgb24 = source.format() == QImage::Format_RGB888 || source.format() == QImage::Format_BGR888;
    if (!indexed && !mono && !gray8 && !rgb24 && source.format() != QImage::Format_RGB32 &&
        source.format() != QImage::Format_ARGB32) {
        // Any other layout is read through 32 bits, so that every image gives defined gray values.
        source =
            source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (source.isNull())
            return nullptr;
    }
    if (source.format() == QImage::Format_BGR888)
        source = source.convertToFormat(QImage::Format_RGB888);
    const std::uint64_t w = std::uint64_t(source.width()), h = std::uint64_t(source.height());
    if (w * h > std::numeric_limits<std::uint32_t>::max() - 16)
        return nullptr;
    auto* out = static_cast<RawGrayImage*>(std::malloc(std::size_t(w * h + 16)));
    if (!out)
        return nullptr;
    out->width = std::uint32_t(w);
    out->height = std::uint32_t(h);
    out->pixelCount = std::uint32_t(w * h);
    std::uint8_t* px = out->pixels();
    const QVector<QRgb> table = indexed && flag == 0 ? source.colorTable() : QVector<QRgb>();

    bool uniformAlpha = true;
    if (source.format() == QImage::Format_ARGB32 && h > 0 && w > 0) {
        const int first = qAlpha(reinterpret_cast<const QRgb*>(source.constScanLine(0))[0]);
        for (int y = 0; y < int(h) && uniformAlpha; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; x < int(w); ++x)
                if (qAlpha(row[x]) != first) {
                    uniformAlpha = false;
                    break;
                }
        }
    }
    for (int y = 0; y < int(h); ++y) {
        const uchar* row = source.constScanLine(y);
        std::uint8_t* o = px + std::size_t(y) * w;
        if (mono) {
            const bool lsb = source.format() == QImage::Format_MonoLSB;
            for (int x = 0; x < int(w); ++x) {
                const bool set = lsb ? (row[x >> 3] >> (x & 7)) & 1 : bitAt(row, x);
                o[x] = set ? 255 : 0;
            }
        } else if (gray8) {
            std::copy(row, row + w, o);
        } else if (indexed) {
            for (int x = 0; x < int(w); ++x) {
                const uchar index = row[x];
                if (table.isEmpty())
                    o[x] = index;
                else {
                    const QRgb c = index < table.size() ? table[index] : 0;
                    o[x] = grayOf(qRed(c), qGreen(c), qBlue(c));
                }
            }
        } else if (rgb24) {
            for (int x = 0; x < int(w); ++x)
                o[x] = grayOf(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
        } else {
            const auto* p = reinterpret_cast<const QRgb*>(row);
            const bool blend = source.format() == QImage::Format_ARGB32 && !uniformAlpha;
            for (int x = 0; x < int(w); ++x) {
                int r = qRed(p[x]), g = qGreen(p[x]), b = qBlue(p[x]);
                if (blend) {
                    // Over white.
                    const double a = qAlpha(p[x]) / 255.0;
                    r = int(r * a + (1 - a) * 255) & 0xFF;
                    g = int(g * a + (1 - a) * 255) & 0xFF;
                    b = int(b * a + (1 - a) * 255) & 0xFF;
                }
                o[x] = grayOf(r, g, b);
            }
        }
    }
    return out;
}

CBitmap* UImage::CreateMonoBitmap(int width, int height, const std::uint8_t* gray) {
    if (!gray || width <= 0 || height <= 0)
        return nullptr;
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull())
        return nullptr;
    image.setColorTable(monoTable());
    image.fill(0);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        const std::uint8_t* g = gray + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x)
            if (g[x] >= 81)
                setBit(row, x);
    }
    return new (std::nothrow) CBitmap(std::move(image));
}

CBitmap* UImage::CreateBitmap(int width, int height, const std::uint8_t* gray) {
    if (!gray || width <= 0 || height <= 0)
        return nullptr;
    QImage image(width, height, QImage::Format_Indexed8);
    if (image.isNull())
        return nullptr;
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    image.setColorTable(table);
    for (int y = 0; y < height; ++y)
        std::copy(gray + std::size_t(y) * width, gray + std::size_t(y + 1) * width, image.scanLine(y));
    return new (std::nothrow) CBitmap(std::move(image));
}

CBitmap* UImage::CreateDIBFromDDB(CDC*, const CBitmap* bitmap) {
    if (!bitmap || bitmap->image().isNull())
        return nullptr;
    QImage copy = bitmap->image().copy();
    if (copy.isNull())
        return nullptr;
    return new (std::nothrow) CBitmap(std::move(copy));
}

QImage UImage::turnMono(const QImage& mono, int degrees) {
    const int W = mono.width(), H = mono.height();
    const bool sideways = degrees == 90 || degrees == 270;
    QImage out(sideways ? H : W, sideways ? W : H, QImage::Format_Mono);
    if (out.isNull())
        return out;
    out.setColorTable(monoTable());
    out.fill(0);
    for (int y = 0; y < H; ++y) {
        const uchar* row = mono.constScanLine(y);
        for (int xb = 0; xb < (W + 7) / 8; ++xb) {
            uchar bits = row[xb];
            if (!bits)
                continue; // eight black pixels: nothing to set
            for (int k = 0; k < 8 && xb * 8 + k < W; ++k) {
                if (!(bits & (0x80u >> k)))
                    continue;
                const int x = xb * 8 + k;
                switch (degrees) {
                case 90:
                    setBit(out.scanLine(W - 1 - x), y);
                    break;
                case 180:
                    setBit(out.scanLine(H - 1 - y), W - 1 - x);
                    break;
                case 270:
                    setBit(out.scanLine(x), H - 1 - y);
                    break;
                default:
                    setBit(out.scanLine(y), x);
                    break;
                }
            }
        }
    }
    return out;
}

void UImage::TransferBitmap(CDC* destination, POINT p0, POINT p1, POINT p2, CDC* source, int sx, int sy,
                            int sw, int sh, int* outLeft, int* outTop, int* outWidth, int* outHeight,
                            bool transparent) {
    int turn = -1, left = 0, top = 0, width = 0, height = 0;
    if (p0.x == p1.x && p0.y == p2.y) {
        if (p1.y < p0.y) {
            turn = 90;
            left = p0.x;
            top = p1.y;
        } else {
            turn = 270;
            left = p2.x;
            top = p0.y;
        }
        width = std::abs(p2.x - p0.x);
        height = std::abs(p0.y - p1.y);
    } else if (p0.y == p1.y && p0.x == p2.x) {
        if (p2.y >= p0.y) {
            turn = 0;
            left = p0.x;
            top = p0.y;
        } else {
            turn = 180;
            left = p1.x;
            top = p2.y;
        }
        width = std::abs(p1.x - p0.x);
        height = std::abs(p2.y - p0.y);
    }
    const auto report = [&](int l, int t, int w, int h) {
        if (outLeft)
            *outLeft = l;
        if (outTop)
            *outTop = t;
        if (outWidth)
            *outWidth = w;
        if (outHeight)
            *outHeight = h;
    };
    if (turn < 0 || !destination || !source) {
        report(0, 0, 0, 0);
        return;
    }
    report(left, top, width, height);
    if (turn == 0) {
        if (transparent)
            destination->TransparentBlt(left, top, width, height, source, sx, sy, sw, sh, RGB(255, 255, 255));
        else
            destination->StretchBlt(left, top, width, height, source, sx, sy, sw, sh, gdi::SRCCOPY);
        return;
    }
    // The unturned size, stretched into one bit: the background (white) stays white, all else is black.
    const bool sideways = turn == 90 || turn == 270;
    const int uw = sideways ? height : width, uh = sideways ? width : height;
    if (uw <= 0 || uh <= 0 || sw <= 0 || sh <= 0)
        return;
    const QImage part = source->image().copy(sx, sy, sw, sh);
    const QImage scaled =
        (sw == uw && sh == uh) ? part : part.scaled(uw, uh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage mono(uw, uh, QImage::Format_Mono);
    if (scaled.isNull() || mono.isNull())
        return;
    mono.setColorTable(monoTable());
    mono.fill(0);
    const QImage rgb = scaled.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < uh; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = mono.scanLine(y);
        for (int x = 0; x < uw; ++x)
            if ((row[x] & 0xFFFFFF) == 0xFFFFFF)
                setBit(out, x);
    }
    const QImage turned = turnMono(mono, turn);
    if (turned.isNull())
        return;
    CDC work(turned.width(), turned.height(), CDC::Depth::Mono);
    if (!work.isValid())
        return;
    work.DrawImage(QRectF(0, 0, turned.width(), turned.height()), turned);
    if (transparent)
        destination->TransparentBlt(left, top, width, height, &work, 0, 0, turned.width(), turned.height(),
                                    RGB(255, 255, 255));
    else
        destination->BitBlt(left, top, width, height, &work, 0, 0, gdi::SRCCOPY);
}

bool IconToPngImage(QByteArray* png, const QImage* icon) {
    if (!png)
        return false;
    QImage image(48, 24, QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    image.fill(Qt::transparent);
    if (icon && !icon->isNull()) {
        QPainter painter(&image);
        painter.drawImage(QPointF(0, 0), *icon);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    *png = std::move(bytes);
    return true;
}
