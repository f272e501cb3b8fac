#include "platform/win32/CaseFold.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(CaseFold, NamesCompareWithoutCaseBeyondAscii) {
    struct Row {
        std::u16string a;
        std::u16string b;
        bool equal;
        const char* why;
    };
    const Row rows[] = {
        {u"Printer", u"PRINTER", true, "ASCII"},
        {u"Caf\u00e9", u"CAF\u00c9", true, "Latin-1: e acute"},
        {u"\u00ff", u"\u0178", true, "y diaeresis, whose capital lies outside Latin-1"},
        {u"\u0142\u00f3d\u017a", u"\u0141\u00d3D\u0179", true, "Latin Extended-A pairs (lodz)"},
        {u"\u03c3\u03bf\u03c6\u03af\u03b1", u"\u03a3\u039f\u03a6\u038a\u0391", true, "Greek"},
        {u"\u03c2", u"\u03a3", true, "Greek final sigma"},
        {u"\u043f\u0440\u0438\u043d\u0442\u0435\u0440", u"\u041f\u0420\u0418\u041d\u0422\u0415\u0420", true,
         "Cyrillic"},
        {u"\u0451", u"\u0401", true, "Cyrillic yo"},
        {u"\uff41", u"\uff21", true, "full-width a"},
        {u"\u0131", u"I", false, "dotless i never meets ASCII"},
        {u"stra\u00dfe", u"STRASSE", false, "one character stays one character"},
        {u"Caf\u00e9", u"Cafe", false, "accents count"},
        {u"abc", u"abcd", false, "length"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(equalsNoCase(rows[i].a, rows[i].b), rows[i].equal) << "row " << i << ": " << rows[i].why;
        EXPECT_EQ(foldCase(rows[i].a) == foldCase(rows[i].b), rows[i].equal) << "row " << i;
    }
}

// Folding twice gives what folding once gave, so folded names can be keys.
TEST(CaseFold, FoldingIsStable) {
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        const char16_t once = foldCase(char16_t(c));
        ASSERT_EQ(foldCase(once), once) << std::hex << c;
    }
    EXPECT_EQ(foldCase(u'7'), u'7');
    EXPECT_EQ(foldCase(u'\u4e2d'), u'\u4e2d');
}

} // namespace
