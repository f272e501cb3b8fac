#include "PageTabStrip.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// The font the strip's tab buttons draw their captions in, and the room kept on either side of one.
QFont tabCaptionFont() {
    QFont font(QStringLiteral("MS Pゴシック"));
    font.setPointSize(8);
    font.setBold(true);
    return font;
}
constexpr int kCaptionPadding = 8;

} // namespace

CPageTabStrip::CPageTabStrip(QWidget* parent) : CMyFadeWindow(parent) {
    setObjectName(QString::number(kControlId));
}

int CPageTabStrip::itemId(int item) const {
    return item >= 0 && item < Get_ItemCount() ? m_ids[static_cast<std::size_t>(item)] : -1;
}

QString CPageTabStrip::itemCaption(int item) const {
    return item >= 0 && item < Get_ItemCount() ? m_captions[static_cast<std::size_t>(item)] : QString();
}

int CPageTabStrip::WidthFor(const QStringList& captions) {
    const QFontMetrics metrics(tabCaptionFont());
    int widest = 0;
    for (const QString& caption : captions)
        widest = std::max(widest, metrics.horizontalAdvance(caption));
    return static_cast<int>(captions.size()) * (widest + 2 * kCaptionPadding);
}
