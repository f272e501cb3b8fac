/*
 * Maps field numbers to marker characters and back, builds the format that turns such a character
 * into a link, and finds the links in a document. isMarker ties character and format together, and
 * markerPositions applies it to a whole document. The offsets it returns fit the string from
 * plainTextCrLf, since both count a paragraph break as two characters.
 */
#include "app/editing/property/FieldLinkMarker.h"

#include <QTextBlock>
#include <QTextDocument>

namespace fieldlink {

// The range has a gap at U+00AD: field 13 gives 0xAC, field 14 gives 0xAE and field 22 gives 0xB6.
// fieldOfMarker has to keep the same split.
char16_t markerOfField(int field) {
    if (field < 1 || field > kFieldCount)
        return 0;
    return field <= 13 ? char16_t(0xA0 + field - 1) : char16_t(0xAE + field - 14);
}

int fieldOfMarker(char16_t c) {
    if (c >= 0xA0 && c <= 0xAC)
        return c - 0xA0 + 1;
    if (c >= 0xAE && c <= 0xB6)
        return c - 0xAE + 14;
    return 0;
}

QTextCharFormat markerFormat() {
    QTextCharFormat f;
    // The marker face is not installed: the fallback gives every marker the same cell, wide enough for the
    // field's tag that the edit control paints over it.
    f.setFontFamilies({kMarkerFace, QStringLiteral("DejaVu Sans Mono")});
    f.setFontLetterSpacingType(QFont::PercentageSpacing);
    f.setFontLetterSpacing(kMarkerSpacingPercent);
    f.setForeground(QColor(255, 0, 0));
    f.setProperty(kCharSetProperty, kSymbolCharSet);
    return f;
}

bool isMarker(char16_t c, const QTextCharFormat& format) {
    if (fieldOfMarker(c) == 0)
        return false;
    // Only the first family counts, and all the traits must agree, or the character stays data.
    const QStringList families = format.fontFamilies().toStringList();
    return !families.isEmpty() && families.front() == kMarkerFace &&
           format.intProperty(kCharSetProperty) == kSymbolCharSet &&
           format.hasProperty(QTextFormat::ForegroundBrush) &&
           format.foreground().color() == QColor(255, 0, 0);
}

std::vector<std::uint32_t> markerPositions(const QTextDocument& document) {
    std::vector<std::uint32_t> found;
    std::uint32_t position = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // With two plain characters in the first paragraph and a marker opening the second, the
        // marker's position is 2 + 2 = 4.
        if (block != document.begin())
            position += 2;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString chars = fragment.text();
            for (qsizetype i = 0; i < chars.size(); ++i)
                if (isMarker(chars[i].unicode(), fragment.charFormat()))
                    found.push_back(position + std::uint32_t(i));
            position += std::uint32_t(chars.size());
        }
    }
    return found;
}

QString plainTextCrLf(const QTextDocument& document) {
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            out += QStringLiteral("\r\n");
        out += block.text();
    }
    return out;
}

} // namespace fieldlink
