/*
 * Carries a styled address between a KBXString, with its attributes per character, and a
 * QTextDocument, and sums up the format of a range. showText and readText are opposites built on
 * the same small converters for style, face, size and alignment. Both rely on equal indexes: a
 * line end is one '\r' in the stored text and one paragraph separator in the document. The
 * character set is kept in the character format under kCharSetProperty, and 1 is used where that
 * is not set. Without a positive dpi, sizes are not converted.
 */
#include "ReturnAddressText.h"

#include "app/render/MyFont.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <cstdlib>

namespace retaddr {

// Pixels to twips, 1440 to the inch, with the fraction cut off: 12 at 96 dpi gives 180, 11 at 100
// dpi gives 158. The product is formed in 64 bits so that a large size cannot overflow it.
int sizeToTwips(int size, int dpi) {
    if (dpi <= 0)
        return 0;
    return int(std::llabs(std::int64_t{size} * 72 * 20 / dpi));
}

int twipsToSize(int twips, int dpi) {
    if (dpi <= 0)
        return 0;
    const std::int64_t scaled = std::int64_t{twips} * dpi;
    // Adding half of 1440 rounds to the nearest pixel, which makes up for the cut fraction: 158
    // twips at 100 dpi give (15800 + 720) / 1440 = 11 again.
    return int((scaled + 720) / 1440);
}

// Bit 2 is bold and bit 1 italic, so 3 is both. Weights above bold also count as bold and come
// back as plain bold through setStyleOfFormat.
int styleOfFormat(const QTextCharFormat& format) {
    const bool bold = format.fontWeight() >= QFont::Bold;
    const bool italic = format.fontItalic();
    return (bold ? 2 : 0) | (italic ? 1 : 0);
}

void setStyleOfFormat(QTextCharFormat& format, int style) {
    format.setFontWeight((style & 2) ? QFont::Bold : QFont::Normal);
    format.setFontItalic((style & 1) != 0);
}

QString faceOfFormat(const QTextCharFormat& format) {
    // Only the first family counts; a format without one gives an empty name.
    const QStringList families = format.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.front();
}

void setFaceOfFormat(QTextCharFormat& format, const QString& face) {
    // 31 characters and the closing null fill the 32 places of a LOGFONT face name.
    format.setFontFamilies(QStringList{face.left(31)});
}

int twipsOfFormat(const QTextCharFormat& format) {
    // Rounded, since the point size is a floating-point number: 8.25 points give 165. A format
    // without a size gives 0.
    return int(std::lround(format.fontPointSize() * 20));
}

void setTwipsOfFormat(QTextCharFormat& format, int twips) {
    // A size below one twip is no size the document can show.
    if (twips > 0)
        format.setFontPointSize(twips / 20.0);
}

int alignmentValue(Qt::Alignment alignment) {
    // The vertical flags and the absolute flag are masked off first. No horizontal flag counts as
    // left; justified text has no stored value and gives 0.
    switch (alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
    case 0:
    case Qt::AlignLeft:
        return 101;
    case Qt::AlignHCenter:
        return 102;
    case Qt::AlignRight:
        return 103;
    default:
        return 0;
    }
}

Qt::Alignment alignmentOfValue(int value) {
    switch (value) {
    case 101:
        return Qt::AlignLeft;
    case 102:
        return Qt::AlignHCenter;
    case 103:
        return Qt::AlignRight;
    default:
        // Empty flags test as false, which showText uses to leave the paragraph's alignment
        // unchanged.
        return {};
    }
}

std::u16string storedText(const QTextDocument& document) {
    // The raw text keeps non-breaking spaces (the first field-link marker) that the plain text turns into
    // spaces.
    QString raw = document.toRawText();
    std::u16string out(reinterpret_cast<const char16_t*>(raw.utf16()), std::size_t(raw.size()));
    // One character replaces one character, so the indexes into the document stay valid for the
    // result.
    for (char16_t& c : out)
        if (c == char16_t(QChar::ParagraphSeparator))
            c = u'\r';
    return out;
}

QTextCharFormat characterFormat(const QTextDocument& document, int index) {
    // Qt keeps the format of a separator as the character format of the block that follows it,
    // hence the block at index + 1.
    if (document.characterAt(index) == QChar::ParagraphSeparator)
        return document.findBlock(index + 1).charFormat();
    // The cursor constructor wants a non-const document; it is only read here. charFormat
    // describes the character before the position, so the cursor ends at index + 1.
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(index);
    cursor.setPosition(index + 1, QTextCursor::KeepAnchor);
    return cursor.charFormat();
}

void showText(QTextDocument& document, const KBXString& text, const QTextCharFormat& defaultFormat, int dpi) {
    QString plain = QString::fromUtf16(text.getText() ? text.getText() : u"", qsizetype(text.length()));
    // One paragraph per line end, so that the indexes agree with the stored text.
    plain.replace(u'\r', u'\n');
    document.setPlainText(plain);
    QTextCursor cursor(&document);
    const int count = int(text.length());
    for (int i = 0; i < count; ++i) {
        std::int32_t run = 0;
        const KBXStringAttribute a = text.getAttribute(i, &run);
        cursor.setPosition(i);
        cursor.setPosition(i + 1, QTextCursor::KeepAnchor);
        // Alignment belongs to the whole paragraph, so the last of its characters with a known
        // value decides. A line end counts to the paragraph it closes.
        if (const Qt::Alignment alignment = alignmentOfValue(a.horizontalAlign)) {
            QTextBlock block = document.findBlock(i);
            QTextCursor paragraph(block);
            QTextBlockFormat format = block.blockFormat();
            format.setAlignment(alignment);
            paragraph.setBlockFormat(format);
        }
        // Each character starts from the default format, so nothing carries over from the one
        // before; a style outside 0 to 3 keeps the default's.
        QTextCharFormat format = defaultFormat;
        if (a.fontStyle >= 0 && a.fontStyle <= 3)
            setStyleOfFormat(format, a.fontStyle);
        if (dpi > 0)
            setTwipsOfFormat(format, sizeToTwips(a.pointSize, dpi));
        const char16_t* face = a.faceName.get();
        setFaceOfFormat(format, face ? QString::fromUtf16(face) : QString());
        format.setProperty(kCharSetProperty, int(a.charSet));
        cursor.setCharFormat(format);
    }
    // Comes last, because setting the text and its formats marks the document as modified.
    document.setModified(false);
}

void readText(const QTextDocument& document, KBXString& text, int dpi,
              const std::vector<ENUMLOGFONTEXW>& faceVariants) {
    const std::u16string stored = storedText(document);
    // The text must be there before the loop can give its characters attributes.
    text.setText(stored.c_str());
    // One attribute serves the whole loop, so a field that a step skips keeps its value: a
    // justified paragraph takes the alignment read before it.
    KBXStringAttribute working;
    const int count = int(stored.size());
    for (int i = 0; i < count; ++i) {
        if (const int value = alignmentValue(document.findBlock(i).blockFormat().alignment()))
            working.horizontalAlign = value;
        const QTextCharFormat format = characterFormat(document, i);
        const int style = styleOfFormat(format);
        working.fontStyle = style;
        const QVariant charSet = format.property(kCharSetProperty);
        working.charSet = charSet.isValid() ? std::uint32_t(charSet.toInt()) : 1u;
        const QString face = faceOfFormat(format);
        working.faceName.assign(reinterpret_cast<const char16_t*>(face.utf16()));
        const int twips = twipsOfFormat(format);
        if (dpi > 0)
            working.pointSize = std::uint16_t(twipsToSize(twips, dpi));
        LOGFONTW search{};
        // A negative height asks Windows for the character height rather than the cell height. The
        // twips are first cut to whole points: 165 at 96 dpi gives 8 points, 10.67 pixels and thus
        // -11.
        search.lfHeight = dpi > 0 ? -LONG(std::lround(double(twips / 20) * dpi / 72.0)) : 0;
        search.lfWeight = (style & 2) ? gdi::FW_BOLD : gdi::FW_NORMAL;
        search.lfItalic = (style & 1) ? 255 : 0;
        search.lfCharSet = BYTE(working.charSet);
        copyFontName(search.lfFaceName, 32, reinterpret_cast<const WCHAR*>(face.left(31).utf16()));
        LOGFONTW found{};
        // The document knows only the family, so the full name is looked up among the face's
        // variants by bold and italic; it is taken over when the search returns 0.
        WCHAR fullName[64] = {};
        if (Search_Use_LOGFONT_Base((style & 2) ? 1 : 0, (style & 1) ? 1 : 0, faceVariants, search, &found,
                                    fullName) == 0)
            working.fullName.assign(fullName);
        text.setAttribute(i, 1, working);
    }
}

RangeFormat rangeFormat(const QTextDocument& document, int start, int end) {
    RangeFormat out;
    // A selection made backwards gives the larger position first.
    if (start > end)
        std::swap(start, end);
    // The paragraphs the range touches.
    std::optional<int> alignment;
    bool alignmentMixed = false;
    for (QTextBlock block = document.findBlock(start); block.isValid(); block = block.next()) {
        const int value = alignmentValue(block.blockFormat().alignment());
        if (!alignment)
            alignment = value;
        else if (*alignment != value)
            alignmentMixed = true;
        // A block's length includes its separator. With "AB" as first paragraph (position 0,
        // length 3), the range 0 to 2 ends there, while 0 to 3 also takes in the next paragraph.
        if (block.position() + block.length() > end)
            break;
    }
    if (alignment && *alignment != 0 && !alignmentMixed)
        out.alignment = alignment;
    std::vector<QTextCharFormat> formats;
    // A bare caret has no characters, so the format at the cursor stands for the range; this also
    // keeps formats from being empty when front is called.
    if (start == end) {
        QTextCursor cursor(const_cast<QTextDocument*>(&document));
        cursor.setPosition(start);
        formats.push_back(cursor.charFormat());
    } else {
        for (int i = start; i < end; ++i)
            formats.push_back(characterFormat(document, i));
    }
    const QTextCharFormat& first = formats.front();
    out.face = faceOfFormat(first);
    out.twips = twipsOfFormat(first);
    const QVariant charSet = first.property(kCharSetProperty);
    out.charSet = charSet.isValid() ? charSet.toInt() : 1;
    out.style = styleOfFormat(first);
    // The first character supplies the values, and one that differs clears the field for good. The
    // test of the field before each comparison keeps a cleared optional from being read.
    for (const QTextCharFormat& f : formats) {
        if (out.face && faceOfFormat(f) != *out.face)
            out.face.reset();
        if (out.twips && twipsOfFormat(f) != *out.twips)
            out.twips.reset();
        const QVariant set = f.property(kCharSetProperty);
        if (out.charSet && (set.isValid() ? set.toInt() : 1) != *out.charSet)
            out.charSet.reset();
        if (out.style && styleOfFormat(f) != *out.style)
            out.style.reset();
    }
    return out;
}

} // namespace retaddr
