// Font helpers: member picking and synthesis on hand-made candidate lists, and lookups of installed fonts.

#include "app/render/MyFont.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <string>

namespace {

// All fields not set here stay zero, so face, full name, weight and the italic byte are all that
// the pickers can tell candidates apart by. Italic is stored as 255, the value the expectations
// below compare with.
ENUMLOGFONTEXW candidate(const char16_t* face, const char16_t* full, LONG weight, bool italic) {
    ENUMLOGFONTEXW e{};
    copyFontName(e.elfLogFont.lfFaceName, 32, face);
    copyFontName(e.elfFullName, 64, full);
    e.elfLogFont.lfWeight = weight;
    e.elfLogFont.lfItalic = italic ? 255 : 0;
    return e;
}

// The buffers have a fixed size, so the capacity is passed along to bound the read.
std::u16string name(const WCHAR* n, std::size_t capacity) {
    return std::u16string(fontNameView(n, capacity));
}

TEST(FontHelpers, DefaultMemberByDistanceToRegular) {
    // Distance is measured from 400: 300 and 500 are both 100 away, 700 is 300 away. The list
    // order settles a tie, so sorting or reordering candidates can change the default member.
    struct Row {
        LONG weights[3];
        LONG expected;
    } rows[] = {
        {{300, 700, 500}, 500}, // equal distance: the later one wins
        {{300, 500, 700}, 300}, // 500 follows a candidate of the same distance and is skipped
    };
    for (const Row& r : rows) {
        // No full name here equals the face name, which leaves the weights to decide.
        std::vector<ENUMLOGFONTEXW> list;
        for (LONG w : r.weights)
            list.push_back(candidate(u"Face", u"Face Other", w, false));
        LOGFONTW out{};
        EXPECT_EQ(Search_Default_LOGFONT(&out, list), 0);
        EXPECT_EQ(out.lfWeight, r.expected) << r.weights[0] << " " << r.weights[1] << " " << r.weights[2];
    }
    std::vector<ENUMLOGFONTEXW> named{candidate(u"Face", u"Face Bold", 700, false),
                                      candidate(u"Face", u"Face", 350, false)};
    LOGFONTW out{};
    Search_Default_LOGFONT(&out, named);
    EXPECT_EQ(out.lfWeight, 350) << "a full name equal to the face name wins";
}

TEST(FontHelpers, BoldAndItalicMembersArePickedOrSynthesized) {
    const std::vector<ENUMLOGFONTEXW> family{
        candidate(u"Face", u"Face", 400, false), candidate(u"Face", u"Face Bold", 700, false),
        candidate(u"Face", u"Face Italic", 400, true), candidate(u"Face", u"Face Bold Italic", 700, true)};
    // A family without bold or italic members forces the synthesis.
    const std::vector<ENUMLOGFONTEXW> regularOnly{candidate(u"Face", u"Face", 400, false)};
    // The full name tells picking from synthesis: a picked member brings its own name, such as
    // Face Bold, while a synthesized one keeps Face and only has weight 700 or the italic byte set
    // on the regular member.
    struct Row {
        const std::vector<ENUMLOGFONTEXW>* list;
        int bold, italic;
        LONG weight;
        BYTE italicByte;
        const char16_t* fullName;
    } rows[] = {
        {&family, 1, 0, 700, 0, u"Face Bold"},     {&family, 1, 1, 700, 255, u"Face Bold Italic"},
        {&family, 0, 1, 400, 255, u"Face Italic"}, {&family, 0, 0, 400, 0, u"Face"},
        {&regularOnly, 1, 0, 700, 0, u"Face"},     {&regularOnly, 0, 1, 400, 255, u"Face"},
        {&regularOnly, 1, 1, 700, 255, u"Face"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        LOGFONTW base{};
        // The default member has to be found first, since it is the base that the bold and italic
        // search starts from.
        Search_Default_LOGFONT(&base, *r.list);
        LOGFONTW out{};
        WCHAR full[64] = {};
        ASSERT_EQ(Search_Use_LOGFONT_Base(r.bold, r.italic, *r.list, base, &out, full), 0) << "row " << i;
        EXPECT_EQ(out.lfWeight, r.weight) << "row " << i;
        EXPECT_EQ(out.lfItalic, r.italicByte) << "row " << i;
        EXPECT_EQ(name(full, 64), r.fullName) << "row " << i;
    }
    LOGFONTW out{};
    // An empty candidate list is reported as 1, not as a font. The buffer for the full name is
    // optional and may be null.
    EXPECT_EQ(Search_Use_LOGFONT_Base(0, 0, {}, LOGFONTW{}, &out, nullptr), 1);
}

TEST(FontHelpers, InstalledFaceResolvesToItsMembers) {
    LOGFONTW lf{};
    copyFontName(lf.lfFaceName, 32, u"DejaVu Sans");
    lf.lfCharSet = gdi::ANSI_CHARSET;
    WCHAR full[64] = {};
    // The record is both input and output: it goes in with a face and character set and comes back
    // with the weight of the bold member that was found. The two numbers ask for bold and not
    // italic. No device context is passed.
    ASSERT_EQ(GetLOGFONTFullData_From_LOGFONT(nullptr, 1, 0, &lf, full), 0);
    EXPECT_EQ(name(lf.lfFaceName, 32), u"DejaVu Sans");
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(name(full, 64), u"DejaVu Sans Bold");
}

TEST(FontHelpers, MissingFaceFallsBackToTheFallbackFace) {
    LOGFONTW lf{};
    copyFontName(lf.lfFaceName, 32, u"No Such Face At All");
    lf.lfCharSet = gdi::SHIFTJIS_CHARSET;
    ASSERT_EQ(GetLOGFONTFullData_From_LOGFONT(nullptr, 0, 0, &lf, nullptr), 0);
    const std::u16string face = name(lf.lfFaceName, 32);
    // The result depends on the fonts of the machine. If the fallback face is installed it must be
    // the one chosen; otherwise the test can only demand that the missing name was replaced.
    if (QFontDatabase::families().contains(QString::fromStdU16String(fontFallbackFace())))
        EXPECT_EQ(face, fontFallbackFace());
    else
        EXPECT_NE(face, u"No Such Face At All") << "the message font's family is the last fallback";
}

TEST(FontHelpers, ScriptListsGroupAFaceByCharacterSet) {
    // The canvas serves only as a device context for the font lookup, so a single pixel is enough.
    CDC dc(1, 1, CDC::Depth::Color);
    FontScriptList list;
    ASSERT_EQ(FillFontComboList(&dc, u"DejaVu Sans", &list), 0);
    // One face can fill several slots: DejaVu Sans must appear under both the Western and the
    // Russian character set.
    EXPECT_FALSE(list.candidates[fontCharSetSlot(gdi::ANSI_CHARSET)].empty());
    EXPECT_FALSE(list.candidates[fontCharSetSlot(gdi::RUSSIAN_CHARSET)].empty());
    bool cyrillic = false;
    for (const auto& [script, charSet] : list.scripts)
        cyrillic = cyrillic || charSet == gdi::RUSSIAN_CHARSET;
    EXPECT_TRUE(cyrillic);
    // The result tells whether the list holds anything, not whether this face was found. A caller
    // who must notice a missing face has to pass a fresh list, as is done next.
    EXPECT_EQ(FillFontComboList(&dc, u"No Such Face At All", &list), 0) << "the list was filled before";
    FontScriptList empty;
    EXPECT_EQ(FillFontComboList(&dc, u"No Such Face At All", &empty), 1);
    EXPECT_EQ(FillFontComboList(nullptr, u"DejaVu Sans", &empty), 1);
}

TEST(FontHelpers, NamesFromStoredRecords) {
    // Left uninitialized, so the function must terminate both names itself. Without a stored full
    // name the face name serves for both.
    WCHAR face[32], full[64];
    EXPECT_EQ(SetFontNamesFromCommonUnitInfo(u"Face", nullptr, face, full), 0);
    EXPECT_EQ(name(face, 32), u"Face");
    EXPECT_EQ(name(full, 64), u"Face");
    EXPECT_EQ(SetFontNamesFromCommonUnitInfo(u"Face", u"Face Bold", face, full), 0);
    EXPECT_EQ(name(full, 64), u"Face Bold");
    EXPECT_EQ(SetFontNamesFromCommonUnitInfo(nullptr, nullptr, face, full), 0);
    EXPECT_FALSE(name(face, 32).empty()) << "the message font's face";
    // Names longer than the records are cut, never overrun.
    const std::u16string longName(100, u'x');
    // Each name is cut to its own buffer, less one place for the terminator: 100 characters become
    // 31 and 63.
    EXPECT_EQ(SetFontNamesFromCommonUnitInfo(longName.c_str(), nullptr, face, full), 0);
    EXPECT_EQ(name(face, 32).size(), 31u);
    EXPECT_EQ(name(full, 64).size(), 63u);
}

} // namespace
