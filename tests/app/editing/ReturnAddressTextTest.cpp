// The styled text of a return address in a text document and back, without widgets: the size unit at the
// usual display densities, characters of mixed looks, paragraph alignment, line ends and marker characters.

#include "app/editing/ReturnAddressText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Builds the look of one character, with the same name as face and full face. For the alignment,
// 102 is centred and 103 right-aligned.
KBXStringAttribute look(const char16_t* face, int style, int size, int align, int charSet = 0) {
    KBXStringAttribute a;
    a.faceName.assign(face);
    a.fullName.assign(face);
    a.fontStyle = style;
    a.pointSize = std::uint16_t(size);
    a.horizontalAlign = align;
    a.charSet = std::uint32_t(charSet);
    return a;
}

// Gives character i the look i, one character at a time. Carriage returns count as characters, so
// a text with paragraph marks needs a look for each mark as well, and there must not be more looks
// than characters.
KBXString styled(const char16_t* text, const std::vector<KBXStringAttribute>& looks) {
    KBXString s;
    s.initialize(text);
    for (std::size_t i = 0; i < looks.size(); ++i)
        s.setAttribute(std::int32_t(i), 1, looks[i]);
    return s;
}

} // namespace

TEST(ReturnAddressText, SizesShowAsDisplayTwipsAndReadBackAsThemselves) {
    // The twips are size * 1440 / dpi with the fraction dropped: 12 at 168 dpi is 102.86 and
    // becomes 102. Reading 102 back gives 11.9, so the way back must round to the nearest size to
    // return 12.
    struct Row {
        int size, dpi, twips;
    } const rows[] = {
        {12, 96, 180}, // 9 points on a 96 dpi display
        {12, 120, 144}, {12, 144, 120}, {12, 168, 102},   {12, 192, 90},
        {9, 192, 67},   {1, 96, 15},    {144, 168, 1234},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(retaddr::sizeToTwips(rows[i].size, rows[i].dpi), rows[i].twips) << "row " << i;
        EXPECT_EQ(retaddr::twipsToSize(rows[i].twips, rows[i].dpi), rows[i].size) << "row " << i;
    }
    // Every size of the boxes' range survives at every usual density.
    for (int dpi : {96, 120, 144, 168, 192})
        for (int size = 1; size <= 144; ++size)
            ASSERT_EQ(retaddr::twipsToSize(retaddr::sizeToTwips(size, dpi), dpi), size)
                << size << " @ " << dpi;
    // The density is the divisor, so zero needs its own answer.
    EXPECT_EQ(retaddr::sizeToTwips(12, 0), 0) << "no display, no size";
}

TEST(ReturnAddressText, MixedLooksAlignmentAndLineEndsRoundTripCharacterByCharacter) {
    // "Ab" CR "c" CR "d": the second paragraph right-aligned (its mark too), the third centred.
    const std::vector<KBXStringAttribute> looks = {
        look(u"DejaVu Sans", 2, 12, 101),    look(u"DejaVu Serif", 1, 20, 101, 128),
        look(u"DejaVu Sans", 0, 12, 101),    look(u"Liberation Mono", 3, 9, 103),
        look(u"Liberation Mono", 3, 9, 103), look(u"DejaVu Sans", 0, 36, 102),
    };
    // Neighbouring characters differ on purpose, as between "A" and "b", where face, style, size
    // and character set all change. A reader that took one format for a whole paragraph would fail
    // here.
    const KBXString original = styled(u"Ab\rc\rd", looks);
    for (int dpi : {96, 120, 144, 168, 192}) {
        QTextDocument document;
        retaddr::showText(document, original, QTextCharFormat(), dpi);
        ASSERT_EQ(document.blockCount(), 3) << dpi;
        // Position 3 is the "c": A, b and the first paragraph mark take 0 to 2. The mask removes
        // vertical alignment flags, which would spoil the comparison.
        EXPECT_EQ(document.findBlock(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        KBXString back;
        retaddr::readText(document, back, dpi, {});
        // This has to hold before the loop, which indexes the attributes by the number of looks.
        ASSERT_EQ(std::u16string(back.getText()), u"Ab\rc\rd") << dpi;
        for (std::size_t i = 0; i < looks.size(); ++i) {
            const KBXStringAttribute& a = back.attributes()[i];
            EXPECT_EQ(a.faceName.view(), looks[i].faceName.view()) << "char " << i << " @ " << dpi;
            EXPECT_EQ(a.fontStyle, looks[i].fontStyle) << "char " << i << " @ " << dpi;
            EXPECT_EQ(a.pointSize, looks[i].pointSize) << "char " << i << " @ " << dpi;
            EXPECT_EQ(a.horizontalAlign, looks[i].horizontalAlign) << "char " << i << " @ " << dpi;
            EXPECT_EQ(a.charSet, looks[i].charSet) << "char " << i << " @ " << dpi;
        }
    }
}

TEST(ReturnAddressText, AJustifiedParagraphTakesTheAlignmentBeforeItAndMarkersStayCharacters) {
    // The field-link marker characters (U+00A0 first) are plain characters of a return address.
    const std::u16string text = u"a\u00A0\u00AC\u00AE\u00B6\rb";
    KBXString original;
    original.initialize(text.c_str());
    QTextDocument document;
    retaddr::showText(document, original, QTextCharFormat(), 96);
    QTextCursor first(document.findBlock(0));
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    first.setBlockFormat(right);
    // The five characters and the mark of the first paragraph take positions 0 to 5, so position 6
    // is the "b" in the second one.
    QTextCursor second(document.findBlock(6));
    QTextBlockFormat justify;
    justify.setAlignment(Qt::AlignJustify);
    second.setBlockFormat(justify);
    KBXString back;
    retaddr::readText(document, back, 96, {});
    // QTextDocument::toPlainText() turns U+00A0 into an ordinary space, so this comparison fails
    // for a reader that relies on it.
    EXPECT_EQ(std::u16string(back.getText()), text);
    ASSERT_EQ(back.attributes().size(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The "b" is justified in the document, yet it must read back as 103, carried over from
        // the right-aligned paragraph before it.
        EXPECT_EQ(back.attributes()[i].horizontalAlign, 103) << "char " << i;
        EXPECT_EQ(back.attributes()[i].fieldLinkMark, 0) << "char " << i;
    }
}

TEST(ReturnAddressText, ARangeReportsOnlyWhatAllItsCharactersShare) {
    const KBXString original =
        styled(u"abc", {look(u"DejaVu Sans", 2, 12, 101), look(u"DejaVu Sans", 0, 12, 101),
                        look(u"DejaVu Serif", 0, 14, 101)});
    QTextDocument document;
    retaddr::showText(document, original, QTextCharFormat(), 96);
    // The end is exclusive. The range 1 to 3 covers "b" and "c", which share style 0 but differ in
    // face and in size (12 and 14), so just the style has a value. The empty range 3 to 3 at the
    // end of the text has nothing to disagree about and still reports all three.
    struct Row {
        int start, end;
        bool face, style, size;
    } const rows[] = {{0, 1, true, true, true},
                      {0, 2, true, false, true},
                      {1, 3, false, true, false},
                      {0, 3, false, false, false},
                      {3, 3, true, true, true}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const retaddr::RangeFormat range = retaddr::rangeFormat(document, rows[i].start, rows[i].end);
        EXPECT_EQ(range.face.has_value(), rows[i].face) << "row " << i;
        EXPECT_EQ(range.style.has_value(), rows[i].style) << "row " << i;
        EXPECT_EQ(range.twips.has_value(), rows[i].size) << "row " << i;
        EXPECT_EQ(range.alignment, 101) << "row " << i;
    }
}
