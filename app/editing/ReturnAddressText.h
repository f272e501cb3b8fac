#pragma once
// The styled text of a return address in a text document, one character at a time: each character's face,
// style, size and character set as its character format and its horizontal alignment as its paragraph's.
// Stored lines are separated by a single CR, each a paragraph of the document, so that the character indexes
// of the stored text and of the document agree. Sizes are points of the label; the document holds them in
// twips of the display (size x 72 / dpi points), so a dpi of 0 (no display) sets and reads no size.

#include "Models/Common/KbxString.h"
#include "app/render/GdiTypes.h"

#include <QTextCharFormat>

#include <optional>
#include <vector>

class QTextDocument;

namespace retaddr {

// The character set of a character format (no such format property in the document model).
inline constexpr int kCharSetProperty = QTextFormat::UserProperty + 0x520;

// A label size as the document's character height in twips, and back (exact integer arithmetic; reading
// rounds, so that every size shown at up to 192 dpi reads back as itself).
int sizeToTwips(int size, int dpi);
int twipsToSize(int twips, int dpi);

// The format's style: 0 regular, 1 italic, 2 bold, 3 bold italic.
int styleOfFormat(const QTextCharFormat& format);
void setStyleOfFormat(QTextCharFormat& format, int style);
QString faceOfFormat(const QTextCharFormat& format);
void setFaceOfFormat(QTextCharFormat& format, const QString& face);
int twipsOfFormat(const QTextCharFormat& format);
void setTwipsOfFormat(QTextCharFormat& format, int twips);
// 101 left, 102 centre, 103 right; 0 for any other alignment.
int alignmentValue(Qt::Alignment alignment);
Qt::Alignment alignmentOfValue(int value); // 0 for a value outside 101 .. 103

// The document's text with CR between paragraphs (other characters as they stand).
std::u16string storedText(const QTextDocument& document);
// The character format of character index (the format a paragraph end keeps for itself included).
QTextCharFormat characterFormat(const QTextDocument& document, int index);

// Puts the text into the document: its characters, each with the default format and the attribute's style,
// size (with a dpi), face and character set; each paragraph aligned as its last character asks.
void showText(QTextDocument& document, const KBXString& text, const QTextCharFormat& defaultFormat, int dpi);
// Reads the document back into text: one attribute per character from its format and its paragraph's
// alignment (a justified paragraph keeps the character before it), starting from a new attribute. The full
// face name is the variant of faceVariants with the character's weight and slant, else the one before.
void readText(const QTextDocument& document, KBXString& text, int dpi,
              const std::vector<ENUMLOGFONTEXW>& faceVariants);

// What every character of a range shares (empty range: the character before start); an empty value where the
// characters differ. Alignment over the paragraphs the range touches.
struct RangeFormat {
    std::optional<QString> face;
    std::optional<int> twips;
    std::optional<int> charSet;
    std::optional<int> style;
    std::optional<int> alignment; // 101 .. 103
};
RangeFormat rangeFormat(const QTextDocument& document, int start, int end);

} // namespace retaddr
