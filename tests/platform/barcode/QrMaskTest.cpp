// The QR Code mask chosen by the barcode library rather than by zint: over numeric, alphanumeric, byte and
// Kanji data, every error correction level and every version, and the merge print's URLs, the symbol is
// zint's own (automatic mask) module for module, the eight penalties are the ones zint prints, and the
// symbol drawn by the library reads back.

#include "platform/barcode/QrMask.h"
#include "tests/platform/barcode/BarcodeTestSupport.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using kbxtest::buildBarcode;
using kbxtest::decode;
using platform::BarcodePicture;

namespace {

// Frees a zint record through the library, which also releases what zint allocated inside it; a
// plain delete would not match ZBarcode_Create.
struct ZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, ZintDeleter>;

// The zint settings a case varies. Rows below fill it by position, as in {-1, 0, 0, UNICODE_MODE,
// 26}, so a field added or moved here changes their meaning.
struct Options {
    int option1 = -1; // -1 zint's level, 1 to 4 L M Q H
    int option2 = 0;  // version, 0 the smallest that holds the data
    // The low byte takes ZINT_FULL_MULTIBYTE; from bit 8 up stands the mask asked for plus one,
    // where 0 leaves the choice automatic.
    int option3 = 0;
    int inputMode = UNICODE_MODE;
    int eci = 0;
};

// Makes a fresh record for each encoding. The two encoders compared must start from the same
// settings, or a difference would say nothing about the mask.
Symbol record(const Options& o) {
    Symbol s(ZBarcode_Create());
    s->symbology = BARCODE_QRCODE;
    s->input_mode = o.inputMode;
    s->option_1 = o.option1;
    s->option_2 = o.option2;
    s->option_3 = o.option3;
    s->eci = o.eci;
    s->output_options = BARCODE_NO_QUIET_ZONES;
    return s;
}

int zintEncode(zint_symbol* s, const std::string& data) {
    return ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
}
int ourEncode(zint_symbol* s, const std::string& data) {
    return platform::encodeQrCode(s, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
}

// "" when the two records hold the same symbol, else where they first differ.
std::string difference(const zint_symbol& a, const zint_symbol& b) {
    // Sizes are compared first, because the loop below walks both records by a's row count.
    std::ostringstream out;
    if (a.rows != b.rows || a.width != b.width) {
        out << "size " << a.width << " x " << a.rows << " against " << b.width << " x " << b.rows;
        return out.str();
    }
    for (int y = 0; y < a.rows; ++y) {
        // memcmp covers the whole row buffer, columns past the width included, and the slower bit
        // search runs only on a row known to differ. Modules sit lowest bit first: column 10 is
        // bit 2 of byte 1.
        if (std::memcmp(a.encoded_data[y], b.encoded_data[y], sizeof a.encoded_data[y]) != 0) {
            for (int x = 0; x < int(sizeof a.encoded_data[y]) * 8; ++x) {
                const int m = (a.encoded_data[y][x >> 3] >> (x & 7)) & 1;
                if (m != ((b.encoded_data[y][x >> 3] >> (x & 7)) & 1)) {
                    out << "module row " << y << " column " << x;
                    return out.str();
                }
            }
        }
        if (a.row_height[y] != b.row_height[y]) {
            out << "height of row " << y;
            return out.str();
        }
    }
    if (a.height != b.height) {
        return "symbol height";
    }
    return "";
}

// The mask and the error correction level a symbol's format information names (from its top left copy).
struct Format {
    int mask = -1;
    int level = -1; // 0 L, 1 M, 2 Q, 3 H
};
Format formatOf(const zint_symbol& s) {
    // Indexed by five bits, the level's two above the mask's three. The words are held as they are
    // drawn in the symbol, so the bits read are compared directly, and only an exact match counts.
    static constexpr unsigned kFormat[32] = {0x5412, 0x5125, 0x5e7c, 0x5b4b, 0x45f9, 0x40ce, 0x4f97, 0x4aa0,
                                             0x77c4, 0x72f3, 0x7daa, 0x789d, 0x662f, 0x6318, 0x6c41, 0x6976,
                                             0x1689, 0x13be, 0x1ce7, 0x19d0, 0x0762, 0x0255, 0x0d0c, 0x083b,
                                             0x355f, 0x3068, 0x3f31, 0x3a06, 0x24b4, 0x2183, 0x2eda, 0x2bed};
    const auto at = [&](int y, int x) { return unsigned((s.encoded_data[y][x >> 3] >> (x & 7)) & 1); };
    unsigned seq = 0;
    for (int i = 0; i < 6; ++i)
        seq |= at(i, 8) << i;
    // Row 6 and column 6 carry the timing pattern, so the format bits step over them: row 7 gives
    // bit 6, the corner (8, 8) bit 7 and column 7 bit 8. Bits 9 to 14 then run along row 8 from
    // column 5 to column 0.
    seq |= at(7, 8) << 6 | at(8, 8) << 7 | at(8, 7) << 8;
    for (int i = 9; i < 15; ++i)
        seq |= at(8, 14 - i) << i;
    for (int f = 0; f < 32; ++f)
        if (kFormat[f] == seq) {
            // Index 21, for example, is mask 21 & 7 = 5 with level bits 21 >> 3 = 2, which kLevel
            // turns into 3, H.
            static constexpr int kLevel[4] = {1, 0, 3, 2}; // the format's bits 3 and 4: M L H Q
            return {f & 7, kLevel[f >> 3]};
        }
    return {};
}

// The penalties zint prints for its eight masks (debug output), or empty.
std::vector<int> zintPenalties(const Options& o, const std::string& data) {
    // Zint prints the penalties to standard output and does not return them, so descriptor 1 is
    // pointed at a temporary file while it encodes. The redirection holds for the whole process,
    // so nothing else should print meanwhile.
    Symbol s = record(o);
    s->debug = ZINT_DEBUG_PRINT;
    // Text already buffered has to go out first, or it would land in the captured file.
    std::fflush(stdout);
    std::FILE* captured = std::tmpfile();
    const int saved = ::dup(1);
    ::dup2(::fileno(captured), 1);
    const int result = zintEncode(s.get(), data);
    // Zint's text may still sit in the stdio buffer; flushed after descriptor 1 is restored, it
    // would reach the real output and be lost to the capture.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::string text;
    // Descriptor 1 shared this file's offset, which now stands at the end of the text.
    std::rewind(captured);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, captured)) > 0;)
        text.append(buffer, n);
    std::fclose(captured);
    std::vector<int> penalties;
    const std::size_t line = text.find("Mask: ");
    if (result >= ZINT_ERROR || line == std::string::npos)
        return penalties;
    std::istringstream in(text.substr(line, text.find('\n', line) - line));
    std::string word;
    // Each penalty follows a colon inside a word: "3:412" gives 412. "Mask:" ends with its colon
    // and is passed over.
    while (in >> word)
        if (const std::size_t colon = word.find(':'); colon != std::string::npos && colon + 1 < word.size())
            penalties.push_back(std::stoi(word.substr(colon + 1)));
    return penalties;
}

// Deterministic data of the given characters.
std::string pick(const std::vector<std::string>& alphabet, std::size_t count, unsigned seed) {
    // A small linear congruential generator, so that a failing case comes back the same on the
    // next run. The count is in alphabet entries, not bytes: 34 kana make 102 bytes of UTF-8.
    std::string s;
    unsigned x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < count; ++i) {
        // The upper half picks the entry, since the low bits of such a generator repeat quickly.
        // Seed 0 starts x at 1; the first step gives 1103527590, whose upper half is 16838, so an
        // alphabet of ten digits yields '8'.
        x = x * 1103515245u + 12345u;
        s += alphabet[(x >> 16) % alphabet.size()];
    }
    return s;
}
std::vector<std::string> characters(const char* chars) {
    // Splits by byte, so it suits ASCII only; range() builds the entries that take several bytes.
    std::vector<std::string> out;
    for (const char* c = chars; *c; ++c)
        out.emplace_back(1, *c);
    return out;
}
std::string utf8(char32_t c) {
    // Covers code points up to U+FFFF, in one to three bytes. U+3042 takes the last branch: 0xE0 |
    // 3, 0x80 | 1, 0x80 | 2, that is E3 81 82.
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}
std::vector<std::string> range(char32_t first, char32_t last) {
    std::vector<std::string> out;
    for (char32_t c = first; c <= last; ++c)
        out.push_back(utf8(c));
    return out;
}

struct Case {
    std::string name;
    Options options;
    std::string data;
};

// Data zint encodes (a symbol of the lengths below may be too long for the higher levels).
bool encodable(const Options& o, const std::string& data) {
    // Asking for mask 0 spares zint the scoring of all eight. Whether data fits depends on version
    // and level, not on the mask, so the answer holds for the automatic choice too. A warning
    // counts as encoded.
    Options fixed = o;
    fixed.option3 |= 1 << 8;
    Symbol s = record(fixed);
    return zintEncode(s.get(), data) < ZINT_ERROR;
}

// Data of every mode, level and version; each held by a symbol.
std::vector<Case> cases() {
    std::vector<Case> out;
    const auto digits = characters("0123456789");
    const auto alnum = characters("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:");
    const auto bytes = characters("abcdefghijklmnopqrstuvwxyz0123456789 .,;:!?-_/=&%#@ABCXYZ");
    // These letters take two bytes each in UTF-8 but one in the symbol's Latin-1, so input length
    // and encoded length differ.
    std::vector<std::string> latin1 = range(0xC0, 0xFF);
    latin1.insert(latin1.end(), bytes.begin(), bytes.end());
    std::vector<std::string> kana = range(0x3041, 0x3093); // hiragana, Kanji mode through Shift JIS
    const std::vector<std::string> katakana = range(0x30A1, 0x30F6);
    kana.insert(kana.end(), katakana.begin(), katakana.end());
    for (const char* k : {"日", "本", "語", "漢", "字", "東", "京", "大", "阪", "名", "古", "屋"})
        kana.emplace_back(k);
    std::vector<std::string> hanzi;
    for (const char* h : {"中", "文", "标", "签", "条", "码", "打", "印", "机", "数", "据", "库"})
        hanzi.emplace_back(h);
    struct Kind {
        const char* name;
        const std::vector<std::string>* alphabet;
        // Counted in characters. The longest entries of the numeric, alphanumeric, byte and Kanji
        // rows (7089, 4296, 2953, 1817) are what version 40 holds at level L.
        std::vector<std::size_t> lengths;
        Options options;
    };
    const Kind kinds[] = {
        {"numeric", &digits, {1, 7, 17, 41, 77, 150, 300, 652, 1000, 1700, 2500, 3400, 4500, 5600, 7089}, {}},
        {"alphanumeric", &alnum, {1, 10, 25, 47, 100, 250, 500, 900, 1400, 2100, 2900, 4296}, {}},
        {"byte", &bytes, {1, 5, 17, 32, 60, 130, 270, 500, 800, 1200, 1700, 2331, 2953}, {}},
        {"Latin-1 byte", &latin1, {3, 40, 200, 700, 1500}, {}},
        {"Kanji", &kana, {1, 10, 34, 80, 200, 400, 700, 1000, 1400, 1817}, {}},
        {"ECI 26 (UTF-8 bytes)", &kana, {2, 30, 150, 400}, {-1, 0, 0, UNICODE_MODE, 26}},
        {"ECI 29 (GB 2312, full multibyte)",
         &hanzi,
         {2, 30, 150, 600},
         {-1, 0, ZINT_FULL_MULTIBYTE, UNICODE_MODE, 29}},
    };
    for (const Kind& k : kinds) {
        for (std::size_t length : k.lengths) {
            for (int level = 0; level <= 4; ++level) {
                Options o = k.options;
                o.option1 = level == 0 ? -1 : level;
                for (unsigned seed = 0; seed < 2; ++seed) {
                    // The generator's seed mixes repetition and length: repetition 1 at length 7
                    // uses 984. The level stays out of it, so all five level settings encode the
                    // same text.
                    Case c{std::string(k.name) + ", " + std::to_string(length) + " characters, level " +
                               std::to_string(o.option1) + ", seed " + std::to_string(seed),
                           o, pick(*k.alphabet, length, seed * 977 + unsigned(length))};
                    // A length that fits level L may overflow at H. Such combinations are dropped,
                    // which lets the tests assert success for the rest.
                    if (encodable(c.options, c.data))
                        out.push_back(std::move(c));
                }
            }
        }
    }
    // Every version asked for, at every level, with short data (alignment and version patterns of each).
    for (int version = 1; version <= 40; ++version) {
        // These cases are not filtered, so the data must fit: version 1 at level H holds exactly
        // 10 alphanumeric characters, and 9 + version asks for 10 there.
        for (int level = 1; level <= 4; ++level) {
            Options o;
            o.option1 = level;
            o.option2 = version;
            out.push_back({"version " + std::to_string(version) + ", level " + std::to_string(level), o,
                           pick(alnum, 9 + version, unsigned(version * 5 + level))});
        }
    }
    // The merge print's data: one URL a record, as the library sets it (escapes read, level M).
    for (int i = 0; i < 2000; ++i) {
        // The numbers 100000 to 101999 keep the URLs at one length, so neighbouring cases differ
        // only in their last digits.
        Options o;
        o.option1 = 2;
        o.inputMode = UNICODE_MODE | ESCAPE_MODE;
        out.push_back(
            {"merge URL " + std::to_string(i), o, "https://example.org/track/" + std::to_string(100000 + i)});
    }
    Options escapes;
    escapes.inputMode = UNICODE_MODE | ESCAPE_MODE;
    out.push_back({"escapes", escapes, "Tab\\tthen \\d065\\x42 and \\\\"});
    Options gs1;
    gs1.inputMode = GS1_MODE;
    out.push_back({"GS1", gs1, "[01]09501101530003[10]ABC123[17]271231"});
    return out;
}

// Equality module for module is claimed for one zint release; with another, the tests that rest on
// it are skipped.
bool sameZint() {
    return ZBarcode_Version() == 21101;
}

TEST(QrMask, SymbolIsZintsAutomaticOneModuleForModule) {
    if (!sameZint())
        GTEST_SKIP() << "the mask is chosen by zint " << ZBarcode_Version() << " itself";
    // Collected to show below that the cases reach every version, level and mask, since equal
    // symbols from a narrow set would prove little.
    std::set<int> versions, levels, masks;
    int ties = 0;
    const std::vector<Case> all = cases();
    for (const Case& c : all) {
        Symbol zint = record(c.options);
        const int zintResult = zintEncode(zint.get(), c.data);
        Symbol ours = record(c.options);
        // Without this check, a record handed straight on to zint would match trivially.
        ASSERT_TRUE(platform::qrMaskChosenHere(ours.get())) << c.name;
        const int ourResult = ourEncode(ours.get(), c.data);
        ASSERT_EQ(zintResult, ourResult) << c.name << ": " << zint->errtxt;
        ASSERT_LT(zintResult, ZINT_ERROR) << c.name << ": " << zint->errtxt;
        ASSERT_EQ("", difference(*zint, *ours)) << c.name;
        // The options as they were set.
        EXPECT_EQ(c.options.option3, ours->option_3) << c.name;
        const Format f = formatOf(*zint);
        ASSERT_GE(f.mask, 0) << c.name;
        // The width is 17 + 4 * version: 21 modules are version 1, 177 are version 40.
        versions.insert((zint->width - 17) / 4);
        levels.insert(f.level);
        masks.insert(f.mask);
        int penalties[8];
        // Scores zint's finished symbol: the return value is the mask picked, and the eight scores
        // go to the array.
        ASSERT_EQ(f.mask, platform::qrMaskPenalties(zint.get(), penalties)) << c.name;
        int lowest = 0;
        // The strict comparison keeps the first of equal scores, the lower mask number, so only
        // later masks can tie with it. With 500, 480, 480 and higher scores after, lowest is 1 and
        // ties grows by one.
        for (int m = 1; m < 8; ++m)
            lowest = penalties[m] < penalties[lowest] ? m : lowest;
        for (int m = lowest + 1; m < 8; ++m)
            ties += penalties[m] == penalties[lowest] ? 1 : 0;
    }
    for (int v = 1; v <= 40; ++v)
        EXPECT_TRUE(versions.count(v)) << "version " << v << " not covered";
    EXPECT_EQ(4u, levels.size());
    EXPECT_EQ(8u, masks.size()) << "not every mask was chosen";
    // A tie has to occur at least once, or the rule for equal penalties would go untested.
    EXPECT_GT(ties, 0) << "no tie broken";
    std::printf("%zu symbols, versions %d to %d, %zu masks chosen, %d ties\n", all.size(), *versions.begin(),
                *versions.rbegin(), masks.size(), ties);
}

TEST(QrMask, PenaltiesAreTheOnesZintPrints) {
    if (!sameZint())
        GTEST_SKIP() << "zint " << ZBarcode_Version();
    const std::vector<Case> all = cases();
    std::size_t compared = 0;
    for (std::size_t i = 0; i < all.size(); i += 7) { // every seventh: zint's print is slow to capture
        const Case& c = all[i];
        const std::vector<int> printed = zintPenalties(c.options, c.data);
        ASSERT_EQ(8u, printed.size()) << c.name;
        // The symbol scored comes from a second record without the debug flag, as zintPenalties
        // keeps its own to itself.
        Symbol zint = record(c.options);
        ASSERT_LT(zintEncode(zint.get(), c.data), ZINT_ERROR) << c.name;
        int penalties[8];
        platform::qrMaskPenalties(zint.get(), penalties);
        for (int m = 0; m < 8; ++m)
            ASSERT_EQ(printed[m], penalties[m]) << c.name << ", mask " << m;
        ++compared;
    }
    // Keeps the test from passing on a handful of cases; the 2000 URLs alone give about 285
    // comparisons.
    EXPECT_GT(compared, 100u);
}

TEST(QrMask, PenaltiesDoNotDependOnTheMaskEncodedWith) {
    if (!sameZint())
        GTEST_SKIP() << "zint " << ZBarcode_Version();
    const std::vector<Case> all = cases();
    for (std::size_t i = 0; i < all.size(); i += 23) {
        const Case& c = all[i];
        // Holds the scores of the symbol encoded with mask 0, which the other seven must repeat:
        // the scoring has to see through the mask already applied.
        int first[8] = {};
        for (int mask = 0; mask < 8; ++mask) {
            Options o = c.options;
            // Stored plus one, as 0 means automatic: mask 0 is 0x100, mask 7 is 0x800.
            o.option3 |= (mask + 1) << 8;
            Symbol fixed = record(o);
            ASSERT_LT(zintEncode(fixed.get(), c.data), ZINT_ERROR) << c.name;
            // Confirms that zint obeyed the request; otherwise all eight rounds could score the
            // same symbol.
            ASSERT_EQ(mask, formatOf(*fixed).mask) << c.name;
            int penalties[8];
            ASSERT_GE(platform::qrMaskPenalties(fixed.get(), penalties), 0) << c.name;
            for (int m = 0; m < 8; ++m) {
                if (mask == 0)
                    first[m] = penalties[m];
                ASSERT_EQ(first[m], penalties[m]) << c.name << ": encoded with mask " << mask;
            }
        }
    }
}

// Where the mask is asked for, or the record is one the scoring does not cover, zint encodes as it is.
TEST(QrMask, OtherRecordsAreLeftToZint) {
    const std::string data = "https://example.org/track/100042";
    struct Other {
        const char* name;
        int symbology;
        int option3;
        int structappCount;
    };
    const Other others[] = {
        {"mask 3 asked for", BARCODE_QRCODE, 4 << 8, 0},
        {"mask 8 asked for, full multibyte", BARCODE_QRCODE, ZINT_FULL_MULTIBYTE | (8 << 8), 0},
        {"structured append", BARCODE_QRCODE, 0, 2},
        {"Micro QR", BARCODE_MICROQR, 0, 0},
        {"rMQR", BARCODE_RMQR, 0, 0},
        {"UPNQR", BARCODE_UPNQR, 0, 0},
        {"HIBC QR", BARCODE_HIBC_QR, 0, 0},
        {"Data Matrix", BARCODE_DATAMATRIX, 0, 0},
    };
    for (const Other& o : others) {
        Symbol zint(ZBarcode_Create()), ours(ZBarcode_Create());
        for (zint_symbol* s : {zint.get(), ours.get()}) {
            s->symbology = o.symbology;
            s->option_3 = o.option3;
            s->structapp.count = o.structappCount;
            // The index matters only where a count is set; a count of 0 means no structured
            // append.
            s->structapp.index = 1;
        }
        EXPECT_FALSE(platform::qrMaskChosenHere(ours.get())) << o.name;
        // Micro QR is too small for the 32 character URL, and HIBC's character set has no colon,
        // so both get short data they can hold.
        const std::string d =
            o.symbology == BARCODE_HIBC_QR || o.symbology == BARCODE_MICROQR ? "ABC-100042" : data;
        const int zintResult = zintEncode(zint.get(), d);
        ASSERT_EQ(zintResult, ourEncode(ours.get(), d)) << o.name << ": " << zint->errtxt;
        EXPECT_EQ("", difference(*zint, *ours)) << o.name;
    }
    // The penalty print comes from zint's own scoring, so a record with this flag has to stay with
    // zint.
    Symbol debug = record({});
    debug->debug = ZINT_DEBUG_PRINT;
    EXPECT_FALSE(platform::qrMaskChosenHere(debug.get()));
}

TEST(QrMask, RefusedDataGivesZintsError) {
    Options o;
    // Version 1 at level H holds 17 digits, so the 60 below cannot fit.
    o.option1 = 4;
    o.option2 = 1;
    Symbol zint = record(o), ours = record(o);
    const std::string data(60, '7');
    const int zintResult = zintEncode(zint.get(), data);
    EXPECT_GE(zintResult, ZINT_ERROR);
    EXPECT_EQ(zintResult, ourEncode(ours.get(), data));
    EXPECT_STREQ(zint->errtxt, ours->errtxt);
}

// Through the library's calls: the picture shows zint's automatic symbol, and the decoder reads it.
TEST(QrMask, LibrarySymbolIsZintsAndDecodes) {
    // One barcode described twice: for the library in UTF-16 with levels 0 to 3, and for zint in
    // UTF-8 with levels 1 to 4. Compaction 0 is paired with ECI 26, 2 with ECI 29 and full
    // multibyte, 1 and -1 with no ECI.
    struct LibraryCase {
        std::u16string data;
        std::int32_t compaction, level;
        std::string zintData;
        Options zintOptions;
    };
    std::u16string long16(1100, u'x');
    // Steps of 7 through 26 letters visit each one before repeating (a, h, o, v, c and on), since
    // 7 and 26 share no factor.
    for (std::size_t i = 0; i < long16.size(); ++i)
        long16[i] = char16_t(u'a' + (i * 7) % 26);
    const std::string long8(long16.begin(), long16.end());
    const LibraryCase libraryCases[] = {
        {u"https://example.org/track/100042",
         -1,
         1,
         "https://example.org/track/100042",
         {2, 0, 0, UNICODE_MODE | ESCAPE_MODE, 0}},
        {u"https://example.org/track/100043",
         -1,
         0,
         "https://example.org/track/100043",
         {1, 0, 0, UNICODE_MODE | ESCAPE_MODE, 0}},
        {u"0123456789012345678901234567890123456789",
         -1,
         3,
         "0123456789012345678901234567890123456789",
         {4, 0, 0, UNICODE_MODE | ESCAPE_MODE, 0}},
        {u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8",
         1,
         2,
         "\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8",
         {3, 0, 0, UNICODE_MODE | ESCAPE_MODE, 0}},
        {u"\u65E5\u672C", 0, 1, "\u65E5\u672C", {2, 0, 0, UNICODE_MODE | ESCAPE_MODE, 26}},
        {u"\u4E2D\u6587\u6807\u7B7E",
         2,
         1,
         "\u4E2D\u6587\u6807\u7B7E",
         {2, 0, ZINT_FULL_MULTIBYTE, UNICODE_MODE | ESCAPE_MODE, 29}},
        {long16, -1, 1, long8, {2, 0, 0, UNICODE_MODE | ESCAPE_MODE, 0}}, // version 27
    };
    for (const LibraryCase& c : libraryCases) {
        Symbol ref = record(c.zintOptions);
        ASSERT_LT(zintEncode(ref.get(), c.zintData), ZINT_ERROR) << c.zintData << ": " << ref->errtxt;
        const int n = ref->width;
        // A picture of n * 4 units gives each module a width of exactly 4, so module positions map
        // to whole pixels below.
        const int scale = 4;
        std::unique_ptr<BarcodePicture> picture;
        ASSERT_EQ(BC_OK, buildBarcode(
                             BC_TYPE_QRCODE, c.data,
                             [&](HBARCODE h) {
                                 BCSet_QR_KanjiChineseCompaction(h, c.compaction);
                                 return BCSet_QR_ECLevel(h, c.level);
                             },
                             n * scale, n * scale, picture))
            << c.zintData;
        ASSERT_DOUBLE_EQ(scale, picture->moduleWidth) << c.zintData;
        const kbxtest::GrayImage image = kbxtest::rasterize(*picture, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const bool dark = (ref->encoded_data[y][x >> 3] >> (x & 7)) & 1;
                // Samples inside the module, away from its edges: module 3 covers pixels 12 to 15
                // and is read at 14.
                ASSERT_EQ(dark, image.black(x * scale + scale / 2, y * scale + scale / 2))
                    << c.zintData.substr(0, 40) << ": module row " << y << " column " << x;
            }
        const kbxtest::Decoded decoded = decode(*picture, 16);
        EXPECT_EQ(ZXing::BarcodeFormat::QRCode, decoded.format) << c.zintData.substr(0, 40);
        // The decoder returns UTF-8 whatever encoding the symbol uses, so one string serves as
        // zint's input and as the expected text.
        EXPECT_EQ(c.zintData, decoded.text) << c.zintData.substr(0, 40);
    }
}

} // namespace
