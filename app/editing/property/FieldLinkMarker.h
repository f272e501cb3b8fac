#pragma once
// Field-link markers: in barcode data and rich-edit texts the database fields FLD01 to FLD22 are single
// characters U+00A0 to U+00AC and U+00AE to U+00B6 (U+00AD is skipped). In an edit control such a character
// is a link only in the marker format (the private face "RARuru", the symbol character set, red); typed
// as plain text it is data.

#include <QColor>
#include <QString>
#include <QTextCharFormat>

#include <cstdint>
#include <vector>

class QTextDocument;

namespace fieldlink {

inline constexpr int kMaxPerObject = 3;
inline constexpr int kMaxPerLabel = 22;
inline constexpr int kFieldCount = 22;
inline const QString kMarkerFace = QStringLiteral("RARuru");
inline constexpr int kSymbolCharSet = 2;
// The letter spacing of a marker's cell, in percent of its glyph's advance.
inline constexpr double kMarkerSpacingPercent = 180;
// The character set of a run of a rich edit, as a property of its format.
inline constexpr int kCharSetProperty = QTextFormat::UserProperty + 1;

// The marker of field 1 .. 22, 0 for any other number.
char16_t markerOfField(int field);
// The field 1 .. 22 of a marker character, 0 for any other character.
int fieldOfMarker(char16_t c);

QTextCharFormat markerFormat();
// Whether a character in its format is a field link.
bool isMarker(char16_t c, const QTextCharFormat& format);

// Positions of the characters in marker format, in text order; a paragraph break counts as two (CR LF).
std::vector<std::uint32_t> markerPositions(const QTextDocument& document);
// The document's text with CR LF between its lines.
QString plainTextCrLf(const QTextDocument& document);

} // namespace fieldlink
