/*
 * Turns a barcode setting and a text into the bytes of a printer command. The text becomes data
 * bytes first, then the setting and the data are tested, and only after that are the command bytes
 * appended. This order is needed because the tests also fill in zero sizes, which the builders
 * write out as they find them. Types 7 and 8 take one more step, in which the data is replaced by
 * symbol values before its length is written. Failures travel as Win32 codes, and an allocation
 * failure travels as std::bad_alloc until an enclosing function turns it into a code.
 */
#include "BarcodeData.h"

#include "platform/barcode/PrinterBarcodeData.h"
#include "platform/codepage/CodePage.h"

#define KBX_LOG_SOURCE ".\\BarcodeData"
#include "LogCall.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// This limits the symbol values after conversion, not the input bytes, and counts the closing
// value too. It also keeps the count within the single length byte that build1D writes.
constexpr DWORD kMaxConverted = 150;

// The type's name for the log as a zero-ended string.
const char16_t* typeName(std::u16string_view name) {
    // A view carries no terminator of its own, so this holds only for names whose text is followed
    // by a zero.
    return name.data();
}

// Logs the data faults of the printer's rules; the code of the last length fault (24), else 0.
DWORD logLengthFaults(const char16_t* name, std::span<const platform::BarcodeDataFault> faults) {
    // Each length fault is logged, not just the first, so one call can write several lines before
    // the code is returned.
    DWORD result = ERROR_SUCCESS;
    for (const platform::BarcodeDataFault& f : faults) {
        if (f.kind == platform::BarcodeDataFaultKind::Length) {
            KBX_CLOG(LOG_ERROR, u"%s bad data length. [%d-%d:%d]", name, static_cast<int>(f.minLength),
                     static_cast<int>(f.maxLength), static_cast<int>(f.length));
            result = ERROR_BAD_LENGTH;
        } else if (f.kind == platform::BarcodeDataFaultKind::OddLength) {
            KBX_CLOG(LOG_ERROR, u"%s data length not even. [(Even):%d]", name, static_cast<int>(f.length));
            result = ERROR_BAD_LENGTH;
        }
    }
    return result;
}

// Logs a character fault of the printer's rules: 13, else 0. The GS1 DataBar Expanded types take every byte
// but those of their excluded set, which have a text of their own.
DWORD logCharacterFault(const char16_t* name, std::span<const platform::BarcodeDataFault> faults,
                        bool excludedSet = false) {
    // Unlike the length faults, only the first character fault is reported.
    for (const platform::BarcodeDataFault& f : faults)
        if (f.kind == platform::BarcodeDataFaultKind::Character) {
            if (excludedSet)
                KBX_CLOG(LOG_ERROR, u"%s bad data.[0x%02x(%dth byte)]", name, f.byte,
                         static_cast<int>(f.position));
            else
                KBX_CLOG(LOG_ERROR, u"%s bad data [0x%02x(%dth byte)]", name, f.byte,
                         static_cast<int>(f.position));
            return ERROR_INVALID_DATA;
        }
    return ERROR_SUCCESS;
}

// Type numbers whose character faults are logged with the separate text, one from the 1D numbering
// and one from the 2D numbering.
constexpr BYTE kGs1Expanded1D = 14;
constexpr BYTE kGs1ExpandedStacked2D = 6;

} // namespace

std::u16string_view BarcodeTypeName(BYTE type) {
    return platform::printerBarcode1DName(type);
}

std::u16string_view Barcode2DTypeName(BYTE type) {
    return platform::printerBarcode2DName(type);
}

// ---- data rules -----------------------------------------------------------------------------------------

DWORD IsValidDataFor1DBarcode(BarcodeFontSetting* s, const BYTE* data, DWORD length) {
    // Null data is accepted when the length is 0, and the rules then see an empty span.
    if (!s || (!data && length > 0))
        return ERROR_INVALID_PARAMETER;
    // The name lookup doubles as the test for a known type. It has to come before typeName, since
    // an empty view may hold a null pointer.
    if (platform::printerBarcode1DName(s->type).empty()) {
        KBX_CLOG(LOG_ERROR, u"Barcode unknown type. [type:%d]", s->type);
        return ERROR_INVALID_PARAMETER;
    }
    const char16_t* name = typeName(platform::printerBarcode1DName(s->type));
    const auto faults =
        platform::printerBarcode1DDataFaults(s->type, s->codabarStart, std::span<const BYTE>(data, length));
    // Start and stop code faults end the test before any zero field is completed, so the setting
    // is unchanged on these returns.
    for (const platform::BarcodeDataFault& f : faults) {
        if (f.kind == platform::BarcodeDataFaultKind::StopCode) {
            KBX_CLOG(LOG_ERROR, u"%s bad stop code. [A-D:%d]", name, f.byte);
            return ERROR_INVALID_DATA;
        }
        if (f.kind == platform::BarcodeDataFaultKind::StartCode) {
            KBX_CLOG(LOG_ERROR, u"%s bad start code. [A-D:%d]", name, s->codabarStart);
            return ERROR_INVALID_DATA;
        }
    }
    // From here on a failure is remembered and the test goes on, so that the log shows the other
    // faults too. A later failure replaces the earlier code: a bad length (24) together with an
    // HRI position of 7 returns 87.
    DWORD result = logLengthFaults(name, faults);
    // The default is put in before the range test and must pass it as well. If both widths are 0,
    // the result is 24.
    if (s->moduleWidth == 0)
        s->moduleWidth = s->defaultModuleWidth;
    if (s->moduleWidth < 2 || s->moduleWidth > 6) {
        KBX_CLOG(LOG_ERROR, u"%s bad Width. [%d-%d:%d]", name, 2, 6, s->moduleWidth);
        result = ERROR_BAD_LENGTH;
    }
    // The width must be settled first, because the least height of types 11 to 14 grows with it:
    // type 11 at width 2 needs 33 * 2 = 66. For the other types the least height is 1, which is
    // then also what a zero height becomes.
    const BYTE least = LeastBarcodeHeight(s->type, s->moduleWidth);
    if (s->height == 0)
        s->height = least;
    if (s->height < least) {
        KBX_CLOG(LOG_ERROR, u"%s bad Height. [%d-255:%d]", name, least, s->height);
        result = ERROR_BAD_LENGTH;
    }
    // Values 1 to 3 and 4 to 6 name the same three positions; build1D splits the number into a
    // position and a second setting.
    if (s->hriPosition > 6) {
        KBX_CLOG(LOG_ERROR, u"%s bad HRI pos. [0-%d:%d]", name, 6, s->hriPosition);
        result = ERROR_INVALID_PARAMETER;
    }
    // The ratio is tested for just the types for which build1D sends it, so other types may hold
    // any value here.
    if (s->type >= 4 && s->type <= 6 && s->wideNarrowRatio > 2) {
        KBX_CLOG(LOG_ERROR, u"%s bad NWRatio. [0-2:%d]", name, s->wideNarrowRatio);
        result = ERROR_INVALID_PARAMETER;
    }
    // A character fault has the last word: with a bad width and a bad character the caller gets
    // 13, not the remembered 24.
    if (const DWORD e = logCharacterFault(name, faults, s->type == kGs1Expanded1D); e != ERROR_SUCCESS)
        return e;
    return result;
}

namespace {

// A 2D module size: 0 takes the default, otherwise 2 to the setting's largest.
bool moduleSizeValid(const char16_t* name, BYTE& size, BYTE fallback, BYTE largest) {
    // The size is a reference, so the replacement stays in the setting and reaches the command.
    // The fallback is range-tested like a given size: a fallback of 6 fails when the largest size
    // is 4.
    if (size == 0)
        size = fallback;
    if (size < 2 || size > largest) {
        KBX_CLOG(LOG_ERROR, u"%s bad Size. [%d-%d:%d]", name, 2, largest, size);
        return false;
    }
    return true;
}

bool isQrMode(BYTE m) {
    // The mode is a character code that build2D sends unchanged.
    return m == 'N' || m == 'A' || m == 'B' || m == 'K' || m == 'M';
}

// A setting rule that does not end the test: a failure is logged and remembered.
#define KBX_2D_RULE(ok, ...)                                                                                 \
    do {                                                                                                     \
        if (!(ok)) {                                                                                         \
            KBX_CLOG(LOG_ERROR, __VA_ARGS__);                                                                \
            failed = true;                                                                                   \
        }                                                                                                    \
    } while (0)

// The setting rules of a 2D type. Returns the code of a rule that ends the test at once, else 0 with *failed
// set when another rule failed.
DWORD check2DSetting(Barcode2DFontSetting& s, const char16_t* name, bool& failed) {
    // Most failures end as 13 in the caller, either returned here or through the flag, but the row
    // heights of types 1 and 5 return 24. Such a return also hides rules that had already failed,
    // except in the log.
    switch (s.type) {
    case 0:
        KBX_2D_RULE(s.qrModel == 1 || s.qrModel == 2, u"%s bad model. [%d-%d:%d]", name, 1, 2, s.qrModel);
        // Version 0 passes beside 1 to 40 and is sent as 0.
        KBX_2D_RULE(s.qrVersion <= 40, u"%s bad Version. [%d,%d-%d:%d]", name, 0, 1, 40, s.qrVersion);
        KBX_2D_RULE(isQrMode(s.mode), u"%s bad Mode. [%d]", name, s.mode);
        // The level selects one of four letters in build2D, hence the range 0 to 3.
        KBX_2D_RULE(s.errorCorrection <= 3, u"%s bad ErrorCorrectLevel. [%d-%d:%d]", name, 0, 3,
                    s.errorCorrection);
        if (!moduleSizeValid(name, s.moduleSize, 6, s.maxModuleSize))
            return ERROR_INVALID_DATA;
        break;
    case 1:
        KBX_2D_RULE(s.mode <= 1, u"%s bad mode. [%d-%d:%d]", name, 0, 1, s.mode);
        KBX_2D_RULE(s.errorCorrection <= 8, u"%s bad ErrorCorrectLevel. [%d-%d:%d]", name, 0, 8,
                    s.errorCorrection);
        // Zero is allowed apart from the range, so 0, 3 and 90 pass while 1 and 2 fail.
        KBX_2D_RULE(s.rows == 0 || (s.rows >= 3 && s.rows <= 90), u"%s bad Line. [%d,%d-%d:%d]", name, 0, 3,
                    90, s.rows);
        KBX_2D_RULE(s.columns <= 30, u"%s bad PDF417Column. [%d,%d-%d:%d]", name, 0, 1, 30, s.columns);
        if (!moduleSizeValid(name, s.moduleSize, 3, s.maxPdf417Width))
            failed = true;
        // The default has to be set before the range test, which would refuse 0.
        if (s.rowHeight == 0)
            s.rowHeight = 10;
        if (s.rowHeight < 2 || s.rowHeight > 127) {
            KBX_CLOG(LOG_ERROR, u"%s bad Height. [%d-%d:%d]", name, 2, 127, s.rowHeight);
            return ERROR_BAD_LENGTH;
        }
        break;
    case 2:
        if (!moduleSizeValid(name, s.moduleSize, 6, s.maxModuleSize))
            failed = true;
        if (s.rowHeight > 30) {
            KBX_CLOG(LOG_ERROR, u"%s bad Module count. [%d-%d:%d]", name, 0, 30, s.rowHeight);
            return ERROR_INVALID_DATA;
        }
        break;
    case 3:
        // The mode also decides in build2D how many leading bytes are split off the data, so it
        // has to be valid before the command is built.
        if (s.mode < 2 || s.mode > 5) {
            KBX_CLOG(LOG_ERROR, u"%s bad mode. [mode%d]", name, s.mode);
            return ERROR_INVALID_DATA;
        }
        break;
    case 4:
        if (!moduleSizeValid(name, s.moduleSize, 6, s.maxModuleSize))
            return ERROR_INVALID_DATA;
        break;
    case 5:
        if (!moduleSizeValid(name, s.moduleSize, 6, s.maxModuleSize))
            failed = true;
        // The default equals the least allowed height, so only values from 1 to 32 can fail below.
        if (s.rowHeight == 0)
            s.rowHeight = 33;
        if (s.rowHeight < 33) {
            KBX_CLOG(LOG_ERROR, u"%s bad Height. [%d-%d:%d]", name, 33, 255, s.rowHeight);
            return ERROR_BAD_LENGTH;
        }
        break;
    case 6:
        if (!moduleSizeValid(name, s.moduleSize, 6, s.maxModuleSize))
            failed = true;
        // Zero is not completed for this type: a count of 0 is refused like 1 or 21.
        if (s.rowHeight < 2 || s.rowHeight > 20) {
            KBX_CLOG(LOG_ERROR, u"%s bad Element. [Element%d]", name, s.rowHeight);
            return ERROR_INVALID_DATA;
        }
        // The rounding goes down and follows the range test, so 7 becomes 6 and 3 becomes 2, and
        // the result never falls below 2.
        s.rowHeight &= static_cast<BYTE>(~1u); // elements per row come in pairs
        break;
    case 7: {
        KBX_2D_RULE(s.mode <= 1, u"%s bad Mode. [%d]", name, s.mode);
        // Zero passes beside 5 to 95, although the logged range names only the latter.
        KBX_2D_RULE(s.errorCorrection == 0 || (s.errorCorrection >= 5 && s.errorCorrection <= 95),
                    u"%s bad ErrorCorrectLevel. [%d-%d:%d]", name, 5, 95, s.errorCorrection);
        if (!moduleSizeValid(name, s.moduleSize, 6, s.maxModuleSize))
            failed = true;
        // The allowed layer counts depend on the mode: mode 1 takes 0 to 4, mode 0 takes 0 or 4 to
        // 32. A count of 3 therefore passes in mode 1 and fails in mode 0.
        const bool compact = s.mode == 1;
        const bool layersOk =
            compact ? s.columns <= 4 : (s.columns == 0 || (s.columns >= 4 && s.columns <= 32));
        if (!layersOk) {
            KBX_CLOG(LOG_ERROR, u"%s bad ErrorCorrectLevel. [%d or %d-%d:%d]", name, 0, compact ? 1 : 4,
                     compact ? 4 : 32, s.columns);
            return ERROR_INVALID_DATA;
        }
        break;
    }
    default:
        break;
    }
    return ERROR_SUCCESS;
}

#undef KBX_2D_RULE

} // namespace

DWORD IsValidDataFor2DBarcode(Barcode2DFontSetting* s, const BYTE* data, DWORD length) {
    if (!s || (!data && length > 0))
        return ERROR_INVALID_PARAMETER;
    // An unknown type must stop here, because check2DSetting lets types outside its cases through
    // without a test.
    if (platform::printerBarcode2DName(s->type).empty()) {
        KBX_CLOG(LOG_ERROR, u"2D Barcode unknown type. [type:%d]", s->type);
        return ERROR_INVALID_PARAMETER;
    }
    const char16_t* name = typeName(platform::printerBarcode2DName(s->type));
    bool failed = false;
    // The setting is tested before the data, so a bad setting returns without looking at the data
    // at all.
    if (const DWORD e = check2DSetting(*s, name, failed); e != ERROR_SUCCESS)
        return e;
    if (failed)
        return ERROR_INVALID_DATA;
    const auto faults = platform::printerBarcode2DDataFaults(s->type, s->mode, s->maxDataLength,
                                                             std::span<const BYTE>(data, length));
    // Here a length fault wins over a character fault, the reverse of the 1D test: data with both
    // returns 24.
    if (const DWORD e = logLengthFaults(name, faults); e != ERROR_SUCCESS)
        return e;
    return logCharacterFault(name, faults, s->type == kGs1ExpandedStacked2D);
}

// ---- symbol value buffers -------------------------------------------------------------------------------

namespace {

// CODE93 values of the base characters, -1 for characters that need a shift.
int code93Base(BYTE c) {
    // Digits give 0 to 9, letters 10 to 35 and the seven signs 36 to 42. code93Values also uses
    // this for the second half of a shifted pair, which is a capital letter and so always has a
    // value.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    switch (c) {
    case '-':
        return 36;
    case '.':
        return 37;
    case ' ':
        return 38;
    case '$':
        return 39;
    case '/':
        return 40;
    case '+':
        return 41;
    case '%':
        return 42;
    default:
        return -1;
    }
}

// The shift values follow directly on the last base value, 42.
constexpr BYTE kShiftDollar = 43, kShiftPercent = 44, kShiftSlash = 45, kShiftPlus = 46;

// The full-ASCII pair (shift, letter) of a character without its own value.
std::pair<BYTE, char> code93Shifted(BYTE c) {
    // Expects a byte up to 0x7F for which code93Base gave -1. The runs below also span signs such
    // as '$' and '+', but those have base values and do not get here.
    if (c == 0)
        return {kShiftPercent, 'U'};
    // Zero is already handled, so this run starts at 1: byte 1 gives 'A' and 0x1A gives 'Z'.
    if (c <= 0x1A)
        return {kShiftDollar, static_cast<char>('A' + c - 1)};
    if (c <= 0x1F)
        return {kShiftPercent, static_cast<char>('A' + c - 0x1B)};
    if (c >= '!' && c <= ',')
        return {kShiftSlash, static_cast<char>('A' + c - '!')};
    if (c == ':')
        return {kShiftSlash, 'Z'};
    // The letters of the percent shift are shared out without overlap: 0x1B to 0x1F take A to E,
    // this run F to J, '[' to '_' K to O, and the last return P to T. U, V and W are left for the
    // zero byte, '@' and '`'.
    if (c >= ';' && c <= '?')
        return {kShiftPercent, static_cast<char>('F' + c - ';')};
    if (c == '@')
        return {kShiftPercent, 'V'};
    if (c >= '[' && c <= '_')
        return {kShiftPercent, static_cast<char>('K' + c - '[')};
    if (c == '`')
        return {kShiftPercent, 'W'};
    if (c >= 'a' && c <= 'z')
        return {kShiftPlus, static_cast<char>('A' + c - 'a')};
    // '{' '|' '}' '~' DEL
    return {kShiftPercent, static_cast<char>('P' + c - '{')};
}

} // namespace

// The conversions may throw std::bad_alloc; the exported functions and the command builder turn it into
// their out-of-memory result.
static std::optional<std::vector<BYTE>> code93Values(const BYTE* data, DWORD length) {
    if (!data && length > 0)
        return std::nullopt;
    std::vector<BYTE> out;
    // The worst case is a pair for each byte plus the closing value, so the vector does not have
    // to grow in the loop. The length is widened before it is doubled, to keep the product out of
    // DWORD arithmetic where size_t is wider.
    out.reserve(2 * static_cast<std::size_t>(length) + 1);
    for (DWORD i = 0; i < length; ++i) {
        const BYTE c = data[i];
        // Full ASCII ends at 0x7F. One byte above it refuses the whole data, and the values
        // gathered so far are dropped.
        if (c > 0x7F) {
            KBX_CLOG(LOG_ERROR, u"Data error. [data:0x%02x]", c);
            return std::nullopt;
        }
        if (const int v = code93Base(c); v >= 0) {
            out.push_back(static_cast<BYTE>(v));
        } else {
            // A shifted character takes two values: the data "a1" gives 46, 10 for the 'a', then
            // 1, and with the closing value the list is 46, 10, 1, 47.
            const auto [shift, letter] = code93Shifted(c);
            out.push_back(shift);
            out.push_back(static_cast<BYTE>(code93Base(static_cast<BYTE>(letter))));
        }
    }
    // The closing value is added for empty data too, which gives a list of one value.
    out.push_back(47);
    return out;
}

namespace {

// None means that no set has been chosen yet; data and most codes are refused in that state.
enum class Set128 { None, A, B, C };

// The start values open the data, while the values in the next line switch sets later on.
constexpr BYTE kStartA = 103, kStartB = 104, kStartC = 105;
constexpr BYTE kCodeA = 101, kCodeB = 100, kCodeC = 99;
constexpr BYTE kShift = 98, kFnc1 = 102, kFnc2 = 97, kFnc3 = 96;

// The value of a data byte in a code set, or -1.
int code128Value(Set128 set, BYTE c) {
    switch (set) {
    case Set128::A:
        // Set A puts the control codes behind the printable characters: 0x20 to 0x5F give 0 to 63,
        // and 0x00 to 0x1F give 64 to 95. A carriage return (0x0D) becomes 77.
        if (c <= 0x1F)
            return c + 64;
        return c <= 0x5F ? c - 0x20 : -1;
    case Set128::B:
        // A '{' has no value here because it introduces a code; the caller handles "{{" itself.
        return (c >= 0x20 && c <= 0x7F && c != '{') ? c - 0x20 : -1;
    case Set128::C:
        // In set C a byte is the number of a digit pair, not a digit character: the pair 42 is
        // given as the byte 42.
        return c <= 99 ? c : -1;
    case Set128::None:
        break;
    }
    return -1;
}

BYTE setLetter(Set128 set) {
    return set == Set128::A ? 'A' : set == Set128::B ? 'B' : set == Set128::C ? 'C' : 0;
}

} // namespace

// Walks the data once while tracking the current set. Each "{" code takes two bytes and gives one
// value, and a plain byte gives one, so the result never exceeds the byte count plus the closing
// value. The data "{BHi" gives 104, 40, 73 and then 103.
static std::optional<std::vector<BYTE>> code128Values(const BYTE* data, DWORD length) {
    if (!data && length > 0)
        return std::nullopt;
    std::vector<BYTE> out;
    out.reserve(static_cast<std::size_t>(length) + 1);
    Set128 set = Set128::None;
    // Set by "{S" and used up by the next plain byte.
    bool shifted = false;
    // The set is captured by reference, so the log shows the one in force at the refusal. The
    // returned nullopt becomes the empty optional of the calling function.
    auto refuse = [&](BYTE code) {
        KBX_CLOG(LOG_ERROR, u"%c [Startcode:0x%02x]", static_cast<char16_t>(code), setLetter(set));
        return std::nullopt;
    };
    for (DWORD i = 0; i < length; ++i) {
        const BYTE c = data[i];
        if (c == '{') {
            // A '{' as the last byte has no code after it and must be caught before the next byte
            // is read.
            if (i + 1 >= length) {
                KBX_CLOG(LOG_ERROR, u"Data error(No data).");
                return std::nullopt;
            }
            const BYTE code = data[++i];
            const bool ab = set == Set128::A || set == Set128::B;
            switch (code) {
            case 'A':
            case 'B':
            case 'C': {
                const Set128 next = code == 'A' ? Set128::A : code == 'B' ? Set128::B : Set128::C;
                // Choosing the set that is already in force is an error, not a step without
                // effect.
                if (next == set)
                    return refuse(code);
                // The first choice gives a start value, a later one a switch: "{A" gives 103, and
                // a following "{B" gives 100.
                if (set == Set128::None)
                    out.push_back(code == 'A' ? kStartA : code == 'B' ? kStartB : kStartC);
                else
                    out.push_back(code == 'A' ? kCodeA : code == 'B' ? kCodeB : kCodeC);
                set = next;
                break;
            }
            case 'S':
                // A shift swaps sets A and B for one character, so it has no meaning in set C or
                // before a start.
                if (!ab)
                    return refuse(code);
                out.push_back(kShift);
                shifted = true;
                break;
            case '1':
                // FNC1 exists in all three sets, so it only needs some set to be chosen.
                if (set == Set128::None)
                    return refuse(code);
                out.push_back(kFnc1);
                break;
            case '2':
            case '3':
                if (!ab)
                    return refuse(code);
                out.push_back(code == '2' ? kFnc2 : kFnc3);
                break;
            case '4':
                if (!ab)
                    return refuse(code);
                // FNC4 has no value of its own: it is the switch value to the set already in
                // force, 101 in set A and 100 in set B.
                out.push_back(set == Set128::A ? kCodeA : kCodeB);
                break;
            case '{':
                // Of the three sets only B contains '{', with the value 123 - 32 = 91.
                if (set != Set128::B)
                    return refuse(code);
                out.push_back(static_cast<BYTE>('{' - 0x20));
                break;
            default:
                KBX_CLOG(LOG_ERROR, u"Unknown [code:0x%02x]", code);
                return std::nullopt;
            }
            // The breaks above leave only the switch; without this the code letter would go on to
            // be encoded as data.
            continue;
        }
        // Data must open with a set code, so a plain text without a leading "{A", "{B" or "{C" is
        // refused.
        if (set == Set128::None) {
            KBX_CLOG(LOG_ERROR, u"Data error. [byStartCode:0x%02x]", c);
            return std::nullopt;
        }
        // A shift takes the one next character from the other of sets A and B.
        const Set128 use = shifted ? (set == Set128::A ? Set128::B : Set128::A) : set;
        // The shift is cleared once its set has been taken, so it covers one character: "{A{Sa"
        // gives 103, 98, 65 and the closing 103.
        shifted = false;
        const int v = code128Value(use, c);
        if (v < 0) {
            KBX_CLOG(LOG_ERROR, u"Data error. [0xFF]");
            return std::nullopt;
        }
        out.push_back(static_cast<BYTE>(v));
    }
    out.push_back(kStartA);
    return out;
}

static std::vector<BYTE> hexBytes(std::u16string_view text) {
    return platform::barcodeHexBytes(text);
}

namespace {

void logTempBufferFailure(std::size_t size) {
    KBX_CLOG(LOG_ERROR, u"pTempDataBuf allocate error. [size:%d]", static_cast<int>(size));
}

} // namespace

// No value can mean refused data or lack of memory; the last error is set here only for the
// latter.
std::optional<std::vector<BYTE>> CreateBufCode93(const BYTE* data, DWORD length) {
    try {
        return code93Values(data, length);
    } catch (const std::bad_alloc&) {
        logTempBufferFailure(2 * std::size_t{length} + 1);
        SetLastError(ERROR_OUTOFMEMORY);
        return std::nullopt;
    }
}

std::optional<std::vector<BYTE>> CreateBufCode128(const BYTE* data, DWORD length) {
    try {
        return code128Values(data, length);
    } catch (const std::bad_alloc&) {
        logTempBufferFailure(std::size_t{length} + 1);
        SetLastError(ERROR_OUTOFMEMORY);
        return std::nullopt;
    }
}

// An empty result is also what a text without a valid pair gives, so a caller can tell a memory
// failure only by the last error.
std::vector<BYTE> HexTextToBytes(std::u16string_view text) {
    try {
        return hexBytes(text);
    } catch (const std::bad_alloc&) {
        logTempBufferFailure(text.size() / 2);
        SetLastError(ERROR_OUTOFMEMORY);
        return {};
    }
}

// ---- commands -------------------------------------------------------------------------------------------

namespace {

using Bytes = std::vector<BYTE>;

// A braced list allows no narrowing, so computed values have to be cast to BYTE at the call.
void put(Bytes& b, std::initializer_list<BYTE> bytes) {
    b.insert(b.end(), bytes);
}

void putData(Bytes& b, const Bytes& data, std::size_t from = 0, std::size_t count = SIZE_MAX) {
    // The count is cut to what is left, so the default means everything from the given start. The
    // start must not lie past the end of the data, because the iterators below begin there.
    const std::size_t n = std::min(count, data.size() - std::min(from, data.size()));
    b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
             data.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// The low byte goes first: 300 is written as 0x2C, 0x01.
void putLength16(Bytes& b, std::size_t n) {
    put(b, {static_cast<BYTE>(n & 0xFF), static_cast<BYTE>((n >> 8) & 0xFF)});
}

// The 1D command; 0 or the failure code.
DWORD build1D(const BarcodeFontSetting& s, const Bytes& data, Bytes& cmd) {
    const char16_t* name = typeName(platform::printerBarcode1DName(s.type));
    // Folds 1 to 6 onto the positions 1 to 3: for 5 this is (5 - 1) % 3 + 1 = 2, and the next
    // command then carries 1 because 5 is at least 4.
    const BYTE position = s.hriPosition == 0 ? 0 : static_cast<BYTE>((s.hriPosition - 1) % 3 + 1);
    put(cmd, {0x1D, 0x48, position});
    if (position != 0)
        put(cmd, {0x1D, 0x66, static_cast<BYTE>(s.hriPosition >= 4 ? 1 : 0)});
    put(cmd, {0x1D, 0x68, s.height});
    put(cmd, {0x1D, 0x77, s.moduleWidth});
    // 0xFF marks a setting for which no direction command may be sent; SetDefaultBarcodeFont
    // stores it for models without the direction flag.
    if (s.direction != 0xFF)
        put(cmd, {0x1D, 0x6A, s.direction});
    if (s.type >= 4 && s.type <= 6)
        put(cmd, {0x12, 0x3A, s.wideNarrowRatio});
    put(cmd, {0x1D, 0x6B, platform::printerBarcode1DSymbology(s.type)});
    switch (s.type) {
    case 6:
        // The length counts the start and stop letters as well, so 5 data bytes are announced as
        // 7. The codes are offsets from 'A': 2 gives 'C'.
        cmd.push_back(static_cast<BYTE>(data.size() + 2));
        cmd.push_back(static_cast<BYTE>('A' + s.codabarStart));
        putData(cmd, data);
        cmd.push_back(static_cast<BYTE>('A' + s.codabarStop));
        break;
    case 7:
    case 8: {
        const auto converted = s.type == 7 ? code128Values(data.data(), static_cast<DWORD>(data.size()))
                                           : code93Values(data.data(), static_cast<DWORD>(data.size()));
        // The converters apply rules of their own, such as the order of the "{" codes, and can
        // still refuse data here.
        if (!converted)
            return ERROR_INVALID_DATA;
        // The length is known only after conversion: 100 small letters in type 8 grow to 201
        // values and are refused.
        if (converted->size() > kMaxConverted) {
            KBX_CLOG(LOG_ERROR, u"%s bad data length. [%d-%d:%d]", name, s.type == 7 ? 2 : 1,
                     static_cast<int>(kMaxConverted), static_cast<int>(converted->size()));
            return ERROR_BAD_LENGTH;
        }
        cmd.push_back(static_cast<BYTE>(converted->size()));
        putData(cmd, *converted);
        break;
    }
    case 9:
    case 10: {
        const std::size_t addOn = s.type == 9 ? 2 : 5;
        // The add-on digits are the tail of the data and get a length byte of their own: 14 bytes
        // of type 9 are sent as 12, the first twelve, 2, the last two. The data must not be
        // shorter than the add-on, or the subtraction would wrap.
        const std::size_t k = data.size() - addOn;
        cmd.push_back(static_cast<BYTE>(k));
        putData(cmd, data, 0, k);
        cmd.push_back(static_cast<BYTE>(addOn));
        putData(cmd, data, k);
        break;
    }
    default:
        cmd.push_back(static_cast<BYTE>(data.size()));
        putData(cmd, data);
        break;
    }
    return ERROR_SUCCESS;
}

// Expects a setting completed by IsValidDataFor2DBarcode. Each case writes the settings in the
// order its command needs, and the data follows after the switch, except for type 3.
DWORD build2D(const Barcode2DFontSetting& s, const Bytes& data, Bytes& cmd) {
    static constexpr BYTE kQrLevels[] = {'L', 'M', 'Q', 'H'};
    const std::size_t n = data.size();
    if (s.direction != 0xFF)
        put(cmd, {0x1D, 0x6A, s.direction});
    switch (s.type) {
    case 0:
        // The mask keeps the index within the four letters and leaves the valid levels 0 to 3 as
        // they are.
        put(cmd, {0x12, 0x3B, s.moduleSize, 0x1D, 0x70, 0x01, s.qrModel, kQrLevels[s.errorCorrection & 3],
                  s.qrVersion, s.mode});
        putLength16(cmd, n);
        break;
    case 1:
        put(cmd, {0x1D, 0x6E, s.moduleSize, 0x1D, 0x6F, s.rowHeight, 0x1D, 0x70, 0x00, s.mode,
                  s.errorCorrection, s.columns, s.rows});
        putLength16(cmd, n);
        break;
    case 2:
        put(cmd, {0x12, 0x3B, s.moduleSize, 0x1D, 0x70, 0x02, 0x00, s.dataMatrixRows, s.dataMatrixColumns});
        putLength16(cmd, n);
        break;
    case 3: {
        put(cmd, {0x1D, 0x70, 0x03, s.mode});
        // Modes 2 and 3 carry their postal code, country and service class before the message.
        const std::size_t head = s.mode == 2 ? 15 : s.mode == 3 ? 12 : 0;
        // The leading part goes before the length byte and is not counted in it: 40 bytes in mode
        // 2 are sent as 15 bytes, the count 25 and the other 25 bytes. The data must hold at least
        // the leading part.
        putData(cmd, data, 0, head);
        cmd.push_back(static_cast<BYTE>(n - head));
        putData(cmd, data, head);
        // The data is already in place, so the shared putData at the end has to be skipped.
        return ERROR_SUCCESS;
    }
    case 4:
        put(cmd, {0x12, 0x3B, s.moduleSize, 0x1D, 0x70, 0x04, 0x00, 0x0D});
        break;
    case 5:
        put(cmd, {0x12, 0x3B, s.moduleSize, 0x1D, 0x70, 0x04, 0x01, s.rowHeight, 0x0D});
        break;
    case 6:
        // This type has a single length byte instead of two. The row value is even by now, as
        // check2DSetting has rounded it.
        put(cmd, {0x12, 0x3B, s.moduleSize, 0x1D, 0x70, 0x04, 0x02, s.rowHeight, static_cast<BYTE>(n)});
        break;
    case 7:
        put(cmd, {0x12, 0x3B, s.moduleSize, 0x1D, 0x70, 0x05, s.mode, s.columns, s.errorCorrection});
        putLength16(cmd, n);
        break;
    default:
        KBX_CLOG(LOG_ERROR, u"Unknown barcode id [%d]", s.type);
        return ERROR_INVALID_PARAMETER;
    }
    putData(cmd, data);
    return ERROR_SUCCESS;
}

uint32_t pointerBits(const void* p) {
    // Cut to 32 bits to match the %08x of the log text, so a 64-bit address shows only its lower
    // half.
    return static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

DWORD barcodeCommand(const BarcodeFontSetting* p1d, const Barcode2DFontSetting* p2d, const char16_t* text,
                     DWORD textLength, std::vector<BYTE>* command, DWORD* commandSize) {
    if ((!p1d && !p2d) || !command || !commandSize || (!text && textLength > 0)) {
        KBX_CLOG(LOG_ERROR,
                 u"Invalid parameter. [p1dBarcode:0x%08x, p2dBarcode:0x%08x, ppCommandBuff:0x%08x, "
                 u"pdwCommandSize:0x%08x]",
                 pointerBits(p1d), pointerBits(p2d), pointerBits(command), pointerBits(commandSize));
        return ERROR_INVALID_PARAMETER;
    }
    const std::u16string_view chars(text ? text : u"", textLength);
    // The 1D setting wins when both are given. The test above ensures that the other pointer is
    // set when it is null.
    const bool hex = p1d ? p1d->hexInput != 0 : p2d->hexInput != 0;
    Bytes data;
    try {
        if (hex) {
            data = hexBytes(chars);
        } else {
            // A failed conversion leaves the data empty and is reported by the size test below as
            // 87.
            const auto ansi = platform::fromUtf16(platform::CP_ACP, chars);
            if (ansi)
                data.assign(ansi->begin(), ansi->end());
        }
    } catch (const std::bad_alloc&) {
        logTempBufferFailure(2 * chars.size());
        return ERROR_OUTOFMEMORY;
    }
    // This also catches an empty text and a hexadecimal text without a valid pair, so the builders
    // always get at least one byte.
    if (data.empty()) {
        KBX_CLOG(LOG_ERROR, u"Data size is 0.");
        return ERROR_INVALID_PARAMETER;
    }
    Bytes cmd;
    // The buffer is sized for the largest expansion: CODE93 doubles the data, the settings add a few bytes.
    const std::size_t commandRoom = 2 * data.size() + 32;
    try {
        cmd.reserve(commandRoom);
    } catch (const std::bad_alloc&) {
        KBX_CLOG(LOG_ERROR, u"pCommandBuf allocate error. [size:%d]", static_cast<int>(commandRoom));
        return ERROR_OUTOFMEMORY;
    }
    DWORD e = ERROR_SUCCESS;
    if (p1d) {
        // The test and the builder must share this copy: the test writes the completed sizes into
        // it, and the builder reads them from there.
        BarcodeFontSetting s = *p1d;
        e = IsValidDataFor1DBarcode(&s, data.data(), static_cast<DWORD>(data.size()));
        if (e == ERROR_SUCCESS)
            e = build1D(s, data, cmd);
    } else {
        Barcode2DFontSetting s = *p2d;
        e = IsValidDataFor2DBarcode(&s, data.data(), static_cast<DWORD>(data.size()));
        if (e == ERROR_SUCCESS)
            e = build2D(s, data, cmd);
    }
    // The outputs are written only on success, and the size is read before the move takes the
    // bytes out of the vector.
    if (e != ERROR_SUCCESS)
        return e;
    *commandSize = static_cast<DWORD>(cmd.size());
    *command = std::move(cmd);
    return ERROR_SUCCESS;
}

} // namespace

BOOL GetBarcodeCommand(const platform::PrinterHandle*, const BarcodeFontSetting* p1d,
                       const Barcode2DFontSetting* p2d, const char16_t* text, DWORD textLength,
                       std::vector<BYTE>* command, DWORD* commandSize) {
    KBX_CLOG_IN();
    DWORD e;
    try {
        e = barcodeCommand(p1d, p2d, text, textLength, command, commandSize);
    } catch (const std::bad_alloc&) {
        // A conversion buffer of CODE93 or CODE128 data.
        logTempBufferFailure(2 * std::size_t{textLength} + 1);
        e = ERROR_OUTOFMEMORY;
    }
    // Either output may be null, as that is one of the failures reported here. Clearing both keeps
    // a caller from using the result of an earlier call.
    if (e != ERROR_SUCCESS) {
        if (command)
            command->clear();
        if (commandSize)
            *commandSize = 0;
        SetLastError(e);
    }
    const BOOL r = e == ERROR_SUCCESS ? TRUE : FALSE;
    KBX_CLOG_OUT(r);
    return r;
}
