/*
 * Checks the conversions between code page bytes, UTF-16 and UTF-8, and the choice of code pages
 * from the language. Known pairs of text and bytes are converted in both directions, so a fault in
 * either one shows. Broken or unrepresentable input then goes through the strict and the replacing
 * form of the same calls. The language test works through the KBX_LANG environment variable, which
 * it sets for each row and clears at the end.
 */
#include "platform/codepage/CodePage.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Each row: a code page, a text and its bytes in that page (from the pages' published tables).
struct Row {
    std::uint32_t page;
    std::u16string text;
    std::string bytes;
};

TEST(CodePage, ConvertsBothWaysPerPage) {
    const Row rows[] = {
        {932, u"\u30c6\u30b9\u30c8", "\x83\x65\x83\x58\x83\x67"}, // テスト
        {936, u"\u4e2d\u6587", "\xd6\xd0\xce\xc4"},               // 中文
        {949, u"\ud55c\uad6d", "\xc7\xd1\xb1\xb9"},               // 한국
        {950, u"\u4e2d\u6587", "\xa4\xa4\xa4\xe5"},               // 中文
        {874, u"\u0e01", "\xa1"},                                 // ก
        {1250, u"\u010d", "\xe8"},                                // č
        {1251, u"\u0416", "\xc6"},                                // Ж
        {1252, u"\u20ac\u00e9", "\x80\xe9"},                      // €é
        {1253, u"\u03a9", "\xd9"},                                // Ω
        {1254, u"\u011f", "\xf0"},                                // ğ
        {1255, u"\u05d0", "\xe0"},                                // א
        {1256, u"\u0639", "\xda"},                                // ع
        {1257, u"\u0105", "\xe0"},                                // ą
        {1258, u"\u0111", "\xf0"},                                // đ
        {65001, u"\u00e9\U0001F600", "\xc3\xa9\xf0\x9f\x98\x80"},
        {437, u"\u00e7", "\x87"},
        {855, u"\u0452\u0402\u0436", "\x80\x81\xe9"},           // ђЂж
        {858, u"\u20ac\u00f8", "\xd5\x9b"},                     // €ø: 850 with the euro sign
        {860, u"\u00e3\u00c3\u00c0", "\x84\x8e\x91"},           // ãÃÀ
        {863, u"\u00c2\u00b6\u2017", "\x84\x86\x8d"},           // Â¶‗
        {864, u"\u066a\u0660\u00b0\u0640", "\x25\xb0\x80\xe0"}, // ٪٠°ـ
        {865, u"\u00f8\u00d8\u00a4", "\x9b\x9d\xaf"},           // øØ¤
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_TRUE(isCodePageSupported(r.page)) << "row " << i;
        EXPECT_EQ(toUtf16(r.page, r.bytes, true), r.text) << "row " << i;
        // Starts out true, so the check below passes only if the call itself clears it.
        bool lossy = true;
        EXPECT_EQ(fromUtf16(r.page, r.text, &lossy), r.bytes) << "row " << i;
        EXPECT_FALSE(lossy) << "row " << i;
    }
}

TEST(CodePage, InvalidAndUnrepresentable) {
    // With the third argument true, a bad sequence fails the whole conversion; the next line
    // leaves it out and gets U+FFFD in place of the byte.
    EXPECT_FALSE(toUtf16(932, "\x83", true)); // a lead byte alone
    EXPECT_EQ(toUtf16(932, "a\x83"), u"a\uFFFD");
    bool lossy = false;
    EXPECT_EQ(fromUtf16(1252, u"a\u0416b", &lossy), "a?b");
    EXPECT_TRUE(lossy);
    EXPECT_EQ(fromUtf16(1252, u"\U0001F600", &lossy), "?"); // a surrogate pair is one character
    EXPECT_EQ(fromUtf16(1252,
                        u"\xd800"
                        u"b",
                        &lossy),
              "?b"); // a lone high surrogate is one character
    // The last argument turns the question mark into a failure, and a null flag pointer is
    // accepted.
    EXPECT_FALSE(fromUtf16(1252, u"\u0416", nullptr, true));
    EXPECT_FALSE(isCodePageSupported(12345));
    EXPECT_FALSE(toUtf16(12345, "x"));
    // Empty input succeeds with an empty text, unlike the unknown page above, which gives no value
    // at all.
    EXPECT_EQ(toUtf16(1252, ""), u"");
}

TEST(CodePage, SystemPagesFollowTheLanguage) {
    struct Lang {
        const char* lang;
        std::uint32_t ansi, oem;
    };
    const Lang rows[] = {{"ja_JP.UTF-8", 932, 932},  {"zh_CN", 936, 936},  {"zh_TW.UTF-8", 950, 950},
                         {"ko_KR", 949, 949},        {"ru_RU", 1251, 866}, {"de_DE", 1252, 850},
                         {"en_US.UTF-8", 1252, 437}, {"C", 1252, 437},     {"th_TH", 874, 874}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        // Replaces the value for each row, so the pages have to follow the variable on every call
        // and not be remembered from the first.
        setenv("KBX_LANG", rows[i].lang, 1);
        EXPECT_EQ(ansiCodePage(), rows[i].ansi) << "row " << i;
        EXPECT_EQ(oemCodePage(), rows[i].oem) << "row " << i;
        EXPECT_EQ(resolveCodePage(CP_ACP), rows[i].ansi) << "row " << i;
    }
    // The environment belongs to the whole process; left set, the last row's language would reach
    // tests that run later.
    unsetenv("KBX_LANG");
}

TEST(CodePage, Utf8HandlesMalformedInput) {
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    EXPECT_EQ(utf8ToUtf16("a\xff"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(utf8ToUtf16("\xc0\x80"), u"\uFFFD\uFFFD"); // overlong
    EXPECT_EQ(utf8ToUtf16("\xe2\x82"), u"\uFFFD\uFFFD"); // cut short
    EXPECT_EQ(utf16ToUtf8(u"\xd800x"), "\xef\xbf\xbdx"); // lone surrogate
    // A character beyond U+FFFF passes through a surrogate pair and must come back as the same
    // four bytes.
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16("\xf0\x9f\x98\x80")), "\xf0\x9f\x98\x80");
}

} // namespace
