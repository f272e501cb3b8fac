#include "DatabaseUiText.h"

#include "app/lang/LanguageLibrary.h"

#include <QFont>
#include <QPainter>

namespace dbui {

namespace {

struct TextRow {
    int id;
    const char16_t* text;
};

// The texts when no language library is loaded.
constexpr TextRow kTexts[] = {
    {kDeleteRecordsQuestion, u"Delete the selected records?"},
    {kSearchEnded, u"The search has reached the last record."},
    {kBinaryWorkbookRefused, u"Binary workbooks (.xls, .xlsb) are not supported. Save the workbook as .xlsx "
                             u"or CSV and import that file."},
};

TextHook& textHook() {
    static TextHook hook;
    return hook;
}

ImageHook& imageHook() {
    static ImageHook hook;
    return hook;
}

// A badge in the shape of the library's: "FLD" over the two-digit field number.
QPixmap fieldBadge(int field) {
    QPixmap pixmap(42, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x80, 0x00, 0x00));
    painter.setBrush(QColor(0xFF, 0xF0, 0xF0));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 41, 31), 4, 4);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 2, 42, 14), Qt::AlignCenter, QStringLiteral("FLD"));
    painter.drawText(QRect(0, 15, 42, 14), Qt::AlignCenter, QString::asprintf("%02d", field));
    return pixmap;
}

} // namespace

QString text(int id) {
    if (textHook()) {
        QString found = textHook()(id);
        if (!found.isEmpty())
            return found;
    }
    if (resourceLibrary())
        return resourceString(static_cast<std::uint32_t>(id));
    for (const TextRow& row : kTexts) {
        if (row.id == id)
            return QString::fromUtf16(row.text);
    }
    return {};
}

QPixmap image(int id) {
    if (imageHook()) {
        QPixmap found = imageHook()(id);
        if (!found.isNull())
            return found;
    }
    if (resourceLibrary()) {
        QPixmap fromLibrary;
        if (fromLibrary.loadFromData(resourceImage(static_cast<std::uint32_t>(id)), "PNG"))
            return fromLibrary;
    }
    if (id >= kFieldImageFirst && id < kFieldImageFirst + 22)
        return fieldBadge(id - kFieldImageFirst + 1);
    return {};
}

void setTextHook(TextHook hook) {
    textHook() = std::move(hook);
}

void setImageHook(ImageHook hook) {
    imageHook() = std::move(hook);
}

} // namespace dbui
