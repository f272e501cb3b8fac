#include "platform/barcode/BarcodeLibrary.h"

#include "platform/barcode/BarcodeSymbology.h"
#include "platform/barcode/QrMask.h"
#include "platform/barcode/ZintSymbol.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using platform::BarcodeBar;
using platform::BarcodeHexagon;
using platform::BarcodePicture;
using platform::BarcodeRing;
using platform::BarcodeText;
using platform::BarcodeTextAlign;
using platform::DataRule;
using platform::Layout;
using platform::Symbology;

namespace {

// The bars of a row from the columns where its runs start and end, in pairs: x = start * scale and
// width = (end - start) * scale, every bar with the same top and height. out has room for them.
void barsFromEdgePairs(const std::uint16_t* edges, std::size_t pairs, double scale, double top, double height,
                       BarcodeBar* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four bars at a time: (start, end) widened to 32 bits, end less start in the high lane, both turned to
    // doubles and scaled, then joined with the top and the height. Exactly the scalar arithmetic below.
    static_assert(sizeof(BarcodeBar) == 4 * sizeof(double) && offsetof(BarcodeBar, x) == 0 &&
                  offsetof(BarcodeBar, y) == sizeof(double) &&
                  offsetof(BarcodeBar, width) == 2 * sizeof(double) &&
                  offsetof(BarcodeBar, height) == 3 * sizeof(double));
    const __m128d scales = _mm_set1_pd(scale);
    const __m128d topAndHeight = _mm_set_pd(height, top);
    const __m128i zero = _mm_setzero_si128();
    const auto store = [&](BarcodeBar* bar, __m128i startAndWidth) {
        const __m128d xw = _mm_mul_pd(_mm_cvtepi32_pd(startAndWidth), scales);
        auto* to = reinterpret_cast<double*>(bar);
        _mm_storeu_pd(to, _mm_unpacklo_pd(xw, topAndHeight));
        _mm_storeu_pd(to + 2, _mm_unpackhi_pd(xw, topAndHeight));
    };
    for (; i + 4 <= pairs; i += 4) {
        const __m128i columns = _mm_loadu_si128(reinterpret_cast<const __m128i*>(edges + 2 * i));
        __m128i low = _mm_unpacklo_epi16(columns, zero), high = _mm_unpackhi_epi16(columns, zero);
        low = _mm_sub_epi32(low, _mm_slli_epi64(low, 32));
        high = _mm_sub_epi32(high, _mm_slli_epi64(high, 32));
        store(out + i, low);
        store(out + i + 1, _mm_unpackhi_epi64(low, low));
        store(out + i + 2, high);
        store(out + i + 3, _mm_unpackhi_epi64(high, high));
    }
#endif
    for (; i < pairs; ++i) {
        const int start = edges[2 * i], end = edges[2 * i + 1];
        out[i] = {static_cast<double>(start) * scale, top, static_cast<double>(end - start) * scale, height};
    }
}

// The symbol as zint laid it out, in modules, before it is fitted to a rectangle. A handle keeps its geometry
// from one encoding to the next, so clear() keeps the buffers' capacity.
struct Geometry {
    double width = 0, height = 0;
    double barZone = 0; // height of the bars' own rows (text and guard descents below it)
    std::vector<BarcodeBar> bars;
    bool oneRow = false; // every bar starts at the top and has the same height
    // A symbol of one row may come as the columns where its runs start and end, in pairs, in place of bars
    // (barsFromEdges() turns them into bars): all bars are then rowHeight high. Eight columns per byte of
    // the widest row, a byte's worth beyond and the row's end.
    static constexpr std::size_t kEdgeSlots = sizeof(zint_symbol::encoded_data[0]) * 8 + 8 + 1;
    static_assert(kEdgeSlots < 0xFFFF, "a row's columns fit 16 bits");
    std::array<std::uint16_t, kEdgeSlots> edges;
    std::size_t edgeCount = 0;
    double rowHeight = 0;
    std::vector<BarcodeHexagon> hexagons;
    std::vector<BarcodeRing> rings;
    struct Text {
        std::size_t begin = 0, length = 0; // in textBytes
        double x = 0, width = 0;
        BarcodeTextAlign align = BarcodeTextAlign::Centre;
    };
    std::vector<Text> texts;
    std::string textBytes; // every text as zint gave it (UTF-8), one after another

    void barsFromEdges() {
        bars.resize(edgeCount / 2);
        barsFromEdgePairs(edges.data(), bars.size(), 1, 0, rowHeight, bars.data());
        edgeCount = 0;
    }
    std::string_view textOf(const Text& t) const {
        return std::string_view(textBytes).substr(t.begin, t.length);
    }
    void clear() {
        width = height = barZone = rowHeight = 0;
        oneRow = false;
        bars.clear();
        edgeCount = 0;
        hexagons.clear();
        rings.clear();
        texts.clear();
        textBytes.clear();
    }
};

struct Ratio {
    double narrowBar = 1, wideBar = 2, narrowSpace = 1, wideSpace = 2;
};

// How the geometry is fitted into a width x height rectangle.
struct Fit {
    double sx = 0, sy = 0; // frame units per module across, and per module down the bars' rows
    double barsHeight = 0; // height of the bars' rows in the frame
    double textBand = 0;   // height of the human-readable line
    double barsTop = 0;
    double symbolWidth = 0, symbolHeight = 0;
    bool matrix = false;
};

// Everything of a handle but its buffers: assigning a new one resets them to a newly allocated handle's.
struct HandleState {
    const Symbology* symbology = nullptr;
    bool hasRatio = false;
    Ratio ratio;
    std::int32_t composite = BC_COMPOSITE_NONE;
    std::int32_t pdfMode = 0;
    std::int32_t pdfLevel = -1;
    std::int32_t maxiMode = 0;
    bool dmRectangular = false;
    std::int32_t dmSize = 0;
    std::int32_t qrCompaction = -1;
    std::int32_t qrLevel = -1;
    std::int32_t textAlignment = 0;
    std::int32_t fontHeight = 10;
    bool printText = true;
    bool textAbove = false;
    bool translateEscapes = false;
    std::int32_t dpi = 96;

    bool checked = false;
    bool created = false;

    // The last fit asked for (BCGetBarcodeSize, then BCGetEnhMetaFile for the same rectangle).
    bool fitKnown = false;
    double fitWidth = 0, fitHeight = 0;
    Fit fit;
};

} // namespace

struct BarcodeHandle : HandleState {
    std::u16string text;
    std::string maxiPrimary; // postal code, country code and service class as zint takes them
    std::u16string fontName;
    std::string format;

    std::string linearData, compositeData; // UTF-8, ready for zint
    Geometry geometry;
    std::vector<std::uint32_t> above, current; // bars of the previous and the current row while joining rows
    std::array<std::uint16_t, Geometry::kEdgeSlots> aboveEdges, edgesHere; // their runs' columns, in pairs
    // Where a one-row symbol's bars are made for its picture, then copied into it in one block: cheaper than
    // writing them into the picture's new buffer bar by bar. Scratch: its size and contents mean nothing
    // between calls, and clear() leaves it be.
    std::vector<BarcodeBar> madeBars;
    std::string lastError;
    // The encoder's record between encodings, as newly created (kept by clear()).
    platform::ZintSymbol zint{nullptr};

    void changed() {
        checked = false;
        created = false;
        fitKnown = false;
    }

    // Back to the state of a new handle, the buffers keeping their capacity.
    void clear() {
        static_cast<HandleState&>(*this) = HandleState{}; // each member as initialised, no zero fill first
        text.clear();
        maxiPrimary.clear();
        fontName.clear();
        format.clear();
        linearData.clear();
        compositeData.clear();
        geometry.clear();
        above.clear();
        current.clear();
        lastError.clear();
    }

    // Bytes the buffers hold.
    std::size_t bufferBytes() const {
        const Geometry& g = geometry;
        return (text.capacity() + fontName.capacity()) * sizeof(char16_t) + g.textBytes.capacity() +
               maxiPrimary.capacity() + format.capacity() + linearData.capacity() + compositeData.capacity() +
               lastError.capacity() + g.bars.capacity() * sizeof(BarcodeBar) +
               g.hexagons.capacity() * sizeof(BarcodeHexagon) + g.rings.capacity() * sizeof(BarcodeRing) +
               g.texts.capacity() * sizeof(Geometry::Text) +
               (above.capacity() + current.capacity()) * sizeof(std::uint32_t) +
               madeBars.capacity() * sizeof(BarcodeBar);
    }
};

namespace {

bool utf16ToUtf8(std::u16string_view in, std::string& out) {
    // Label data is nearly always ASCII: copy that prefix without the general encoder.
    const std::size_t n = in.size();
    out.resize(n);
    char* to = out.data();
    std::size_t ascii = 0;
    for (; ascii + 4 <= n; ascii += 4) { // four characters at a time while they are ASCII
        std::uint64_t four = 0;
        std::memcpy(&four, in.data() + ascii, sizeof four);
        if ((four & 0xFF80'FF80'FF80'FF80) != 0) {
            break;
        }
        const auto bytes =
            static_cast<std::uint32_t>((four & 0xFF) | ((four >> 8) & 0xFF00) | ((four >> 16) & 0xFF'0000) |
                                       ((four >> 24) & 0xFF00'0000));
        std::memcpy(to + ascii, &bytes, sizeof bytes);
    }
    for (; ascii < n && in[ascii] < 0x80; ++ascii) {
        to[ascii] = static_cast<char>(in[ascii]);
    }
    if (ascii == n) {
        return true;
    }
    out.resize(ascii);
    out.reserve(in.size() + (in.size() - ascii) * 2);
    for (std::size_t i = ascii; i < in.size(); ++i) {
        char32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) {
                return false;
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (in[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

// zint's texts are UTF-8; the human-readable characters are almost always ASCII.
std::u16string utf8ToUtf16(std::string_view in) {
    const std::size_t n = in.size();
    std::size_t i = 0; // the ASCII prefix, found eight bytes at a time
    for (; i + 8 <= n; i += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, in.data() + i, sizeof eight);
        if ((eight & 0x8080'8080'8080'8080) != 0) {
            break;
        }
    }
    for (; i < n && static_cast<unsigned char>(in[i]) < 0x80; ++i) {
    }
    std::u16string out(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(i)); // widened as they are
    if (i == n) {
        return out;
    }
    out.reserve(n); // UTF-16 never needs more code units than UTF-8 has bytes
    while (i < n) {
        char32_t c = static_cast<unsigned char>(in[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        ++i;
        for (; extra > 0 && i < n && (in[i] & 0xC0) == 0x80; --extra, ++i) {
            c = (c << 6) | (in[i] & 0x3F);
        }
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// Keeps the text as UTF-8: it is turned into UTF-16 once, for the picture.
void addText(Geometry& g, const unsigned char* utf8, double x, double width, BarcodeTextAlign align) {
    const std::size_t begin = g.textBytes.size();
    g.textBytes.append(reinterpret_cast<const char*>(utf8));
    g.texts.push_back({begin, g.textBytes.size() - begin, x, width, align});
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allOf(std::string_view s, bool (*pred)(char)) {
    return std::all_of(s.begin(), s.end(), pred);
}

bool isCode39(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'Z') || std::strchr(" -.$/+%", c) != nullptr;
}

std::u16string_view view(const char16_t* text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

bool digitsOnly(std::u16string_view s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

BCERR checkLength(const Symbology& s, std::size_t length) {
    if (s.lengths[0] != 0) {
        return std::find(std::begin(s.lengths), std::end(s.lengths), length) != std::end(s.lengths)
                   ? BC_OK
                   : BC_ERROR_INVALID_LENGTH;
    }
    if (length < s.minLength || (s.maxLength != 0 && length > s.maxLength)) {
        return BC_ERROR_INVALID_LENGTH;
    }
    if (s.evenLength && length % 2 != 0) {
        return BC_ERROR_INVALID_LENGTH;
    }
    return BC_OK;
}

// GS1 mod-10 check digit over all digits but the last.
bool gs1CheckDigitValid(std::string_view digits) {
    int sum = 0;
    for (std::size_t i = 0; i + 1 < digits.size(); ++i) {
        const int weight = ((digits.size() - 1 - i) % 2 == 1) ? 3 : 1;
        sum += (digits[i] - '0') * weight;
    }
    return (10 - sum % 10) % 10 == digits.back() - '0';
}

// zint leaves the check digits of the identification keys (SSCC, GTIN) unchecked; a wrong one would be drawn.
bool gs1KeysValid(std::string_view data) {
    const char open = data.front(), close = open == '(' ? ')' : ']';
    std::size_t at = 0;
    while (at < data.size() && data[at] == open) {
        const std::size_t end = data.find(close, at);
        if (end == std::string_view::npos) {
            return true; // malformed: the encoder refuses it
        }
        const std::string_view ai = data.substr(at + 1, end - at - 1);
        const std::size_t next = std::min(data.find(open, end), data.size());
        const std::string_view value = data.substr(end + 1, next - end - 1);
        const std::size_t keyLength = ai == "00" ? 18 : (ai == "01" || ai == "02") ? 14 : 0;
        if (keyLength != 0 && value.size() == keyLength && allOf(value, isDigit) &&
            !gs1CheckDigitValid(value)) {
            return false;
        }
        at = next;
    }
    return true;
}

BCERR checkData(const Symbology& s, std::string_view data) {
    switch (s.rule) {
    case DataRule::Encoder:
        break;
    case DataRule::Digits:
    case DataRule::PostalDigits:
        if (!allOf(data, isDigit)) {
            return BC_ERROR_INVALID_DATA;
        }
        break;
    case DataRule::Code39:
        if (!allOf(data, isCode39)) {
            return BC_ERROR_INVALID_DATA;
        }
        break;
    case DataRule::Gs1:
        if (data.empty() || (data.front() != '[' && data.front() != '(')) {
            return BC_ERROR_INVALID_DATA;
        }
        if (!gs1KeysValid(data)) {
            return BC_ERROR_INVALID_CHECK_DIGIT;
        }
        break;
    }
    if (const BCERR length = checkLength(s, data.size()); length != BC_OK) {
        return length;
    }
    // zint reads a UPC-E number system other than 0 or 1 as 0.
    if (s.libraryType == BC_TYPE_UPCE && data.size() >= 7 && data[0] != '0' && data[0] != '1') {
        return BC_ERROR_INVALID_DATA;
    }
    if (s.checkDigit) {
        int sum = 0;
        for (std::size_t i = 0; i + 1 < data.size(); ++i) {
            sum += data[i] - '0';
        }
        if ((10 - sum % 10) % 10 != data.back() - '0') {
            return BC_ERROR_INVALID_CHECK_DIGIT;
        }
    }
    return BC_OK;
}

BCERR fromZint(int result) {
    switch (result) {
    case ZINT_ERROR_TOO_LONG:
        return BC_ERROR_INVALID_LENGTH;
    case ZINT_ERROR_INVALID_DATA:
        return BC_ERROR_INVALID_DATA;
    case ZINT_ERROR_INVALID_CHECK:
        return BC_ERROR_INVALID_CHECK_DIGIT;
    case ZINT_ERROR_INVALID_OPTION:
        return BC_ERROR_INVALID_OPTION;
    case ZINT_ERROR_MEMORY:
        return BC_ERROR_NO_MEMORY;
    default:
        return BC_ERROR_ENCODING;
    }
}

BCERR check(BarcodeHandle& h) {
    if (h.symbology == nullptr) {
        return BC_ERROR_UNKNOWN_TYPE;
    }
    const Symbology& s = *h.symbology;
    std::string& data = h.linearData; // converted in place: the handle keeps its capacity
    if (!utf16ToUtf8(h.text, data)) {
        return BC_ERROR_INVALID_DATA;
    }
    if (data.empty()) {
        return BC_ERROR_NO_DATA;
    }
    if (!h.format.empty() && s.libraryType != BC_TYPE_JAPAN_POST) {
        return BC_ERROR_INVALID_FORMAT;
    }
    h.compositeData.clear();
    if (s.compositeType != 0 && h.composite != BC_COMPOSITE_NONE) {
        if (const auto bar = data.find('|'); bar != std::string::npos) {
            h.compositeData.assign(data, bar + 1);
            data.resize(bar);
            if (h.compositeData.empty()) {
                return BC_ERROR_NO_DATA;
            }
            if ((h.compositeData.front() == '(' || h.compositeData.front() == '[') &&
                !gs1KeysValid(h.compositeData)) {
                return BC_ERROR_INVALID_CHECK_DIGIT;
            }
        }
    }
    if (const BCERR result = checkData(s, data); result != BC_OK) {
        return result;
    }
    if (s.checkDigit) {
        data.pop_back(); // the encoder adds the same digit again
    }
    // The tracking code and the routing code arrive joined; zint wants them apart.
    if (s.libraryType == BC_TYPE_USPS_INTELLIGENT_MAIL && data.size() > 20 &&
        data.find('-') == std::string::npos) {
        data.insert(20, 1, '-');
    }
    // The linear part of a composite travels in zint's primary message.
    if (!h.compositeData.empty() && data.size() >= sizeof(zint_symbol::primary)) {
        return BC_ERROR_INVALID_LENGTH;
    }
    if (s.libraryType == BC_TYPE_MAXICODE && (h.maxiMode == 2 || h.maxiMode == 3) && h.maxiPrimary.empty()) {
        return BC_ERROR_INVALID_OPTION;
    }
    h.checked = true;
    return BC_OK;
}

// zint's Data Matrix size numbers: 0 the smallest square that holds the data, 1 to 24 the squares, 25 to 30
// the rectangles; kDmAnyShape the smallest square or rectangle.
constexpr std::int32_t kDmAnyShape = -1;
constexpr std::int32_t kDmFirstRectangle = 25, kDmLastRectangle = 30;

void applyOptions(const BarcodeHandle& h, zint_symbol* z, std::int32_t dmSize) {
    const Symbology& s = *h.symbology;
    const bool isComposite = !h.compositeData.empty();
    z->symbology = isComposite ? s.compositeType
                   : (s.lengthWithCheck != 0 && h.linearData.size() == s.lengthWithCheck)
                       ? s.zintTypeWithCheck
                       : s.zintType;
    z->output_options = BARCODE_NO_QUIET_ZONES;
    z->scale = 0.5f; // vector units of one module
    z->show_hrt = h.printText ? 1 : 0;
    if (s.rule == DataRule::Gs1 || isComposite) {
        const std::string& gs1 = isComposite ? h.compositeData : h.linearData;
        z->input_mode = GS1_MODE | (gs1.front() == '(' ? GS1PARENS_MODE : 0);
    } else if (s.libraryType == BC_TYPE_PDF417 && h.pdfMode == 1) {
        z->input_mode = DATA_MODE;
    } else {
        z->input_mode = UNICODE_MODE;
    }
    if (h.translateEscapes) {
        z->input_mode |= ESCAPE_MODE;
    }
    if (s.barHeightModules > 0) {
        z->height = s.barHeightModules;
    }
    switch (s.libraryType) {
    case BC_TYPE_PDF417:
        z->option_1 = h.pdfLevel;
        break;
    case BC_TYPE_MAXICODE:
        if (h.maxiMode != 0) {
            z->option_1 = h.maxiMode;
        }
        if (h.maxiMode == 2 || h.maxiMode == 3) {
            std::memcpy(z->primary, h.maxiPrimary.c_str(), h.maxiPrimary.size() + 1);
        }
        break;
    case BC_TYPE_QRCODE:
        if (h.qrLevel >= 0) {
            z->option_1 = h.qrLevel + 1;
        }
        if (h.qrCompaction == 0 && !allOf(h.linearData, [](char c) { return (c & 0x80) == 0; })) {
            z->eci = 26; // UTF-8 bytes rather than Kanji mode
        } else if (h.qrCompaction == 2) {
            z->eci = 29; // GB 2312, its double-byte characters in Kanji-mode compaction
            z->option_3 = ZINT_FULL_MULTIBYTE;
        }
        break;
    case BC_TYPE_DATAMATRIX:
        z->option_2 = std::max(dmSize, 0);
        if (dmSize == 0) {
            z->option_3 = DM_SQUARE;
        }
        break;
    default:
        break;
    }
    if (isComposite) {
        static constexpr int componentOption[] = {0, 0, 1, 2, 3}; // zint: 0 picks CC-A or CC-B
        z->option_1 = componentOption[h.composite];
        std::memcpy(z->primary, h.linearData.c_str(), h.linearData.size() + 1);
    }
}

// Two-width symbols: zint draws narrow elements one module and wide ones two or three; re-lay the row with
// the caller's ratio.
void applyRatio(Geometry& g, const Ratio& r) {
    if (g.bars.empty()) {
        return;
    }
    double narrow = g.bars.front().width;
    for (const BarcodeBar& b : g.bars) {
        narrow = std::min(narrow, b.width);
    }
    const auto isWide = [narrow](double w) { return w > narrow * 1.5; };
    double x = g.bars.front().x;
    double previousEnd = x;
    for (BarcodeBar& b : g.bars) {
        const double gap = b.x - previousEnd;
        if (gap > 0) {
            x += isWide(gap) ? r.wideSpace : r.narrowSpace;
        }
        previousEnd = b.x + b.width;
        b.x = x;
        b.width = isWide(b.width) ? r.wideBar : r.narrowBar;
        x += b.width;
    }
    const double scale = x / g.width;
    for (Geometry::Text& t : g.texts) {
        t.x *= scale;
        t.width *= scale;
    }
    g.width = x;
}

BCERR encode(BarcodeHandle& h, platform::ZintSymbol& z, std::int32_t dmSize) {
    applyOptions(h, z.get(), dmSize);
    const std::string& data = h.compositeData.empty() ? h.linearData : h.compositeData;
    // A QR Code's mask is chosen by its own scoring, zint's symbol in a tenth of zint's time.
    const int result = platform::encodeQrCode(z.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                              static_cast<int>(data.size()));
    if (result >= ZINT_ERROR) {
        h.lastError = z->errtxt;
        return fromZint(result);
    }
    return BC_OK;
}

// EAN and UPC place their digits between and beside the guard bars, and MaxiCode is hexagons: zint's own
// vector layout is taken for those. Everything else is drawn straight from the module rows, which is cheaper.
bool needsZintLayout(int zintSymbology) {
    switch (zintSymbology) {
    case BARCODE_EANX:
    case BARCODE_EANX_CHK:
    case BARCODE_UPCA:
    case BARCODE_UPCA_CHK:
    case BARCODE_UPCE:
    case BARCODE_UPCE_CHK:
    case BARCODE_MAXICODE:
        return true;
    default:
        return false;
    }
}

BCERR fromZintVector(const platform::ZintSymbol& z, Geometry& g) {
    if (const int r = ZBarcode_Buffer_Vector(z.get(), 0); r >= ZINT_ERROR) {
        return fromZint(r);
    }
    const zint_vector* v = z->vector;
    g.width = v->width;
    g.height = v->height;
    g.barZone = std::min<double>(z->height, v->height);
    for (const zint_vector_rect* r = v->rectangles; r != nullptr; r = r->next) {
        g.bars.push_back({r->x, r->y, r->width, r->height});
    }
    for (const zint_vector_hexagon* x = v->hexagons; x != nullptr; x = x->next) {
        g.hexagons.push_back({x->x, x->y, x->diameter});
    }
    for (const zint_vector_circle* c = v->circles; c != nullptr; c = c->next) {
        g.rings.push_back({c->x, c->y, c->diameter, c->width});
    }
    for (const zint_vector_string* s = v->strings; s != nullptr; s = s->next) {
        const BarcodeTextAlign align = s->halign == 1   ? BarcodeTextAlign::Left
                                       : s->halign == 2 ? BarcodeTextAlign::Right
                                                        : BarcodeTextAlign::Centre;
        addText(g, s->text, s->x, s->width, align);
    }
    return BC_OK;
}

static_assert(std::endian::native == std::endian::little, "module rows and texts are read a word at a time");

// For each byte of a row and the module before it (bit 8 of the index): the columns within the byte where a
// run of dark modules starts or ends, and how many there are.
struct ByteEdges {
    std::array<std::array<std::uint16_t, 8>, 512> at{};
    std::array<std::uint8_t, 512> count{};
};

constexpr ByteEdges makeByteEdges() {
    ByteEdges t;
    for (unsigned index = 0; index < 512; ++index) {
        const unsigned byte = index & 0xFF, before = index >> 8;
        const unsigned edges = (byte ^ ((byte << 1) | before)) & 0xFF;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((edges >> bit) & 1) {
                t.at[index][t.count[index]++] = static_cast<std::uint16_t>(bit);
            }
        }
    }
    return t;
}

constexpr ByteEdges kByteEdges = makeByteEdges();

// The columns of a row where a run of dark modules starts or ends, in pairs (a run reaching the row's end
// ends at its width), written to out (room for Geometry::kEdgeSlots); returns how many. Eight columns are
// written per byte, whatever it holds, and the next byte's start where its edges end.
using EightColumns = std::uint16_t __attribute__((vector_size(16)));

std::size_t rowEdges(const unsigned char* bits, int width, std::uint16_t* out) {
    std::uint16_t* at = out;
    unsigned before = 0; // the last module of the previous byte
    const int bytes = (width + 7) / 8;
    for (int i = 0; i < bytes; ++i) {
        unsigned byte = bits[i];
        if (i == bytes - 1 && width % 8 != 0) {
            byte &= (1u << (width % 8)) - 1; // a run ending at the width ends at the masked-off module
        }
        const unsigned index = byte | (before << 8);
        EightColumns columns;
        std::memcpy(&columns, kByteEdges.at[index].data(), sizeof columns);
        columns += static_cast<std::uint16_t>(i * 8);
        std::memcpy(at, &columns, sizeof columns);
        at += kByteEdges.count[index];
        before = byte >> 7;
    }
    if (before != 0) {
        *at++ = static_cast<std::uint16_t>(width);
    }
    return static_cast<std::size_t>(at - out);
}

// One bar per run of dark modules in a row; rows zint leaves at height 0 share what the fixed rows leave.
BCERR fromModules(const platform::ZintSymbol& z, BarcodeHandle& h) {
    Geometry& g = h.geometry;
    double fixed = 0;
    int shared = 0;
    for (int row = 0; row < z->rows; ++row) {
        fixed += z->row_height[row];
        shared += z->row_height[row] == 0 ? 1 : 0;
    }
    const double total = std::max<double>(z->height, fixed);
    const double sharedHeight = shared > 0 ? std::max(0.0, total - fixed) / shared : 0;
    g.width = z->width;
    // A row has at most (width + 1) / 2 runs; reserve that for a few rows, a quarter beyond.
    const std::size_t runsPerRow = (static_cast<std::size_t>(z->width) + 1) / 2;
    const auto rows = static_cast<std::size_t>(z->rows);
    double top = 0;
    if (z->rows == 1) {
        // Linear symbols: nothing to join, one bar per run.
        top = z->row_height[0] != 0 ? z->row_height[0] : sharedHeight;
        g.oneRow = true;
        g.rowHeight = top;
        g.edgeCount = rowEdges(z->encoded_data[0], z->width, g.edges.data());
    } else {
        g.bars.reserve(rows <= 4 ? rows * runsPerRow : rows * runsPerRow / 2);
        // A run that continues the same run of the row above lengthens that bar, so that bars crossing rows
        // (postal codes, matrix columns) are one shape without seams. Each row's runs are found from its
        // bytes as column pairs, and matched against the row above's pairs by column.
        std::vector<std::uint32_t>& above = h.above; // the bar of each run of the row above
        std::vector<std::uint32_t>& current = h.current;
        std::uint16_t* aboveEdges = h.aboveEdges.data();
        std::uint16_t* edges = h.edgesHere.data();
        std::size_t abovePairs = 0;
        above.clear();
        current.reserve(runsPerRow);
        for (int row = 0; row < z->rows; ++row) {
            const double height = z->row_height[row] != 0 ? z->row_height[row] : sharedHeight;
            const std::size_t pairs = rowEdges(z->encoded_data[row], z->width, edges) / 2;
            current.resize(pairs);
            std::size_t k = 0;
            for (std::size_t i = 0; i < pairs; ++i) {
                const std::uint16_t start = edges[2 * i], end = edges[2 * i + 1];
                while (k < abovePairs && aboveEdges[2 * k] < start) {
                    ++k;
                }
                if (k < abovePairs && aboveEdges[2 * k] == start && aboveEdges[2 * k + 1] == end) {
                    g.bars[above[k]].height += height;
                    current[i] = above[k];
                } else {
                    current[i] = static_cast<std::uint32_t>(g.bars.size());
                    g.bars.push_back(
                        {static_cast<double>(start), top, static_cast<double>(end - start), height});
                }
            }
            above.swap(current);
            std::swap(aboveEdges, edges);
            abovePairs = pairs;
            top += height;
        }
    }
    g.height = g.barZone = top;
    if (z->show_hrt && z->text[0] != 0) {
        addText(g, z->text, g.width / 2, g.width, BarcodeTextAlign::Centre);
    }
    return BC_OK;
}

// The rectangular size to try first for data zint fitted, at its automatic size, in a rows x columns
// symbol. Its sizes go by data codewords, squares and rectangles interleaved, so no smaller rectangle holds
// what needed that symbol, and the first rectangle that holds as many codewords holds the data.
std::int32_t firstRectangleFor(int rows, int columns) {
    struct Size {
        int rows, columns, codewords;
    };
    static constexpr Size kSizes[] = {{10, 10, 3},  {12, 12, 5},  {8, 18, 5},   {14, 14, 8},  {8, 32, 10},
                                      {16, 16, 12}, {12, 26, 16}, {18, 18, 18}, {20, 20, 22}, {12, 36, 22},
                                      {22, 22, 30}, {16, 36, 32}, {24, 24, 36}, {26, 26, 44}, {16, 48, 49}};
    static constexpr int kRectangleCodewords[] = {5, 10, 16, 22, 32, 49};
    const auto fitted = std::find_if(std::begin(kSizes), std::end(kSizes),
                                     [&](const Size& s) { return s.rows == rows && s.columns == columns; });
    if (fitted == std::end(kSizes)) {
        return kDmLastRectangle; // beyond every rectangle: the last one refuses it as it always did
    }
    const auto* first = std::find_if(std::begin(kRectangleCodewords), std::end(kRectangleCodewords),
                                     [&](int codewords) { return codewords >= fitted->codewords; });
    return kDmFirstRectangle + static_cast<std::int32_t>(first - std::begin(kRectangleCodewords));
}

BCERR create(BarcodeHandle& h) {
    if (!h.checked) {
        if (const BCERR result = check(h); result != BC_OK) {
            return result;
        }
    }
    h.created = false;
    h.fitKnown = false;
    h.lastError.clear();
    platform::ZintSymbol z = h.zint ? std::move(h.zint) : platform::ZintSymbol::reuse();
    if (!z) {
        return BC_ERROR_NO_MEMORY;
    }
    BCERR result = BC_OK;
    const bool pickRectangle =
        h.symbology->libraryType == BC_TYPE_DATAMATRIX && h.dmRectangular && h.dmSize == 0;
    if (pickRectangle) {
        // The smallest rectangular size that holds the data. zint's refusal does not say how much the data
        // needs; its automatic size over squares and rectangles does, and the sizes beyond stay tried in turn
        // should the rectangle it points to still refuse it.
        std::int32_t size = kDmFirstRectangle;
        if (encode(h, z, kDmAnyShape) == BC_OK) {
            size = firstRectangleFor(z->rows, z->width);
        }
        for (; size <= kDmLastRectangle; ++size) {
            z.reset();
            result = encode(h, z, size);
            if (result != BC_ERROR_INVALID_LENGTH) {
                break;
            }
        }
    } else {
        result = encode(h, z, h.symbology->libraryType == BC_TYPE_DATAMATRIX ? h.dmSize : 0);
    }
    if (result != BC_OK) {
        return result;
    }
    h.geometry.clear();
    const BCERR laidOut = needsZintLayout(z->symbology) ? fromZintVector(z, h.geometry) : fromModules(z, h);
    if (laidOut != BC_OK) {
        return laidOut;
    }
    Geometry& g = h.geometry;
    if (h.symbology->twoWidth && h.hasRatio) {
        g.barsFromEdges();
        applyRatio(g, h.ratio);
    }
    if (!pickRectangle) { // after refused sizes the record may hold stray modules
        z.reset();        // now rather than at the next encoding, which frees the vector output
        h.zint = std::move(z);
    }
    h.created = true;
    return BC_OK;
}

Fit fitInto(const BarcodeHandle& h, double width, double height) {
    const Geometry& g = h.geometry;
    Fit f;
    if (g.width <= 0 || g.height <= 0 || width <= 0 || height <= 0) {
        return f;
    }
    if (h.symbology->layout == Layout::Matrix) {
        f.matrix = true;
        f.sx = f.sy = std::min(width / g.width, height / g.height);
        f.barsHeight = g.height * f.sy;
        f.symbolWidth = g.width * f.sx;
        f.symbolHeight = g.height * f.sy;
        return f;
    }
    f.sx = width / g.width;
    if (h.printText && !g.texts.empty()) {
        f.textBand = std::min(h.fontHeight * static_cast<double>(h.dpi) / 72.0, height / 2);
    }
    f.barsHeight = height - f.textBand;
    if (h.symbology->barHeightModules > 0) {
        f.barsHeight = std::min(f.barsHeight, h.symbology->barHeightModules * f.sx);
    }
    f.sy = g.barZone > 0 ? f.barsHeight / g.barZone : 0;
    f.barsTop = h.textAbove ? f.textBand : 0;
    f.symbolWidth = width;
    f.symbolHeight = f.barsHeight + f.textBand;
    return f;
}

// Iterates over an array's elements as map makes them from a pointer to each, so that the output vector is
// built in one pass without first being filled with default elements.
template <typename In, typename Map> class MappedIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::invoke_result_t<const Map&, const In*>;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = value_type;

    MappedIterator(const In* at, const Map* map) : at_(at), map_(map) {}
    value_type operator*() const { return (*map_)(at_); }
    MappedIterator& operator++() {
        ++at_;
        return *this;
    }
    MappedIterator operator++(int) {
        MappedIterator was = *this;
        ++at_;
        return was;
    }
    bool operator==(const MappedIterator& other) const { return at_ == other.at_; }

private:
    const In* at_;
    const Map* map_;
};

template <typename Out, typename In, typename Map>
void assignMapped(std::vector<Out>& out, const In* in, std::size_t count, const Map& map) {
    out.assign(MappedIterator<In, Map>(in, &map), MappedIterator<In, Map>(in + count, &map));
}

const Fit& fitFor(BarcodeHandle& h, double width, double height) {
    if (!h.fitKnown || h.fitWidth != width || h.fitHeight != height) {
        h.fit = fitInto(h, width, height);
        h.fitWidth = width;
        h.fitHeight = height;
        h.fitKnown = true;
    }
    return h.fit;
}

std::unique_ptr<BarcodePicture> layOut(BarcodeHandle& h, double width, double height) {
    const Geometry& g = h.geometry;
    const Fit f = fitFor(h, width, height);
    auto p = std::make_unique_for_overwrite<BarcodePicture>(); // every member has its initialiser
    p->width = width;
    p->height = height;
    p->symbolWidth = f.symbolWidth;
    p->symbolHeight = f.symbolHeight;
    p->moduleWidth = f.sx;
    p->moduleHeight = f.matrix ? f.sy : 0;
    p->fontName = h.fontName;
    // Guard bars that reach below the rows (EAN, UPC) go half-way into the text band.
    const double descent = f.textBand / 2;
    const auto mapY = [&](double y) {
        if (f.matrix || y <= g.barZone) {
            return f.barsTop + y * f.sy;
        }
        return f.barsTop + f.barsHeight + std::min((y - g.barZone) * f.sx, descent);
    };
    if (g.edgeCount != 0) {
        // One top and one height for all, the bars made straight from the row's edges.
        const double top = mapY(0.0), barHeight = mapY(0.0 + g.rowHeight) - top;
        const std::size_t count = g.edgeCount / 2;
        std::vector<BarcodeBar>& made = h.madeBars;
        if (made.size() < count) {
            made.resize(count);
        }
        barsFromEdgePairs(g.edges.data(), count, f.sx, top, barHeight, made.data());
        p->bars.assign(made.data(), made.data() + count);
    } else if (g.oneRow && !g.bars.empty()) {
        const BarcodeBar& first = g.bars.front();
        const double top = mapY(first.y), barHeight = mapY(first.y + first.height) - top;
        assignMapped(p->bars, g.bars.data(), g.bars.size(), [&](const BarcodeBar* b) -> BarcodeBar {
            return {b->x * f.sx, top, b->width * f.sx, barHeight};
        });
    } else {
        assignMapped(p->bars, g.bars.data(), g.bars.size(), [&](const BarcodeBar* b) -> BarcodeBar {
            const double top = mapY(b->y);
            return {b->x * f.sx, top, b->width * f.sx, mapY(b->y + b->height) - top};
        });
    }
    assignMapped(p->hexagons, g.hexagons.data(), g.hexagons.size(),
                 [&](const BarcodeHexagon* x) -> BarcodeHexagon {
                     return {x->x * f.sx, x->y * f.sy, x->diameter * f.sx};
                 });
    for (const BarcodeRing& r : g.rings) {
        p->rings.push_back({r.x * f.sx, r.y * f.sy, r.diameter * f.sx, r.lineWidth * f.sx});
    }
    if (f.textBand > 0) {
        const double textTop = h.textAbove ? 0 : f.barsHeight;
        p->texts.reserve(g.texts.size());
        for (const Geometry::Text& t : g.texts) {
            BarcodeText& out = p->texts.emplace_back();
            out.text = utf8ToUtf16(g.textOf(t));
            out.x = t.x * f.sx;
            out.y = textTop;
            out.width = t.width * f.sx;
            out.height = f.textBand;
            out.align = t.align;
            if (g.texts.size() == 1 && h.textAlignment != 0) {
                out.align = h.textAlignment == 1   ? BarcodeTextAlign::Left
                            : h.textAlignment == 2 ? BarcodeTextAlign::Right
                                                   : BarcodeTextAlign::Centre;
                out.x = h.textAlignment == 1 ? 0 : h.textAlignment == 2 ? width : width / 2;
                out.width = width;
            }
        }
    }
    return p;
}

std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out.push_back(c < 0x80 ? static_cast<char>(c) : '\x01');
    }
    return out;
}

bool parseRatio(std::u16string_view text, Ratio& ratio) {
    const std::string s = narrow(text);
    double values[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t end = i < 3 ? s.find(':', start) : s.size();
        if (end == std::string::npos || end == start) {
            return false;
        }
        const std::string part = s.substr(start, end - start);
        if (part.find_first_not_of("0123456789.") != std::string::npos) {
            return false;
        }
        char* stop = nullptr;
        values[i] = std::strtod(part.c_str(), &stop);
        if (stop != part.c_str() + part.size() || !(values[i] > 0) || values[i] > 10) {
            return false;
        }
        start = end + 1;
    }
    if (values[1] <= values[0] || values[3] <= values[2]) {
        return false;
    }
    ratio = {values[0], values[1], values[2], values[3]};
    return true;
}

} // namespace

namespace {
// A freed handle is kept for the thread's next BCAlloc with its buffers, unless they have grown large.
constexpr std::size_t kSpareHandleBytes = 256 * 1024;

std::unique_ptr<BarcodeHandle>& spareHandle() {
    thread_local std::unique_ptr<BarcodeHandle> handle;
    return handle;
}
} // namespace

BCERR BCAlloc(HBARCODE* handle) {
    if (handle == nullptr) {
        return BC_ERROR_INVALID_ARGUMENT;
    }
    *handle = spareHandle().release();
    if (*handle == nullptr) {
        *handle = new (std::nothrow) BarcodeHandle();
    }
    return *handle != nullptr ? BC_OK : BC_ERROR_NO_MEMORY;
}

BCERR BCFree(HBARCODE handle) {
    if (handle == nullptr) {
        return BC_ERROR_INVALID_HANDLE;
    }
    std::unique_ptr<BarcodeHandle> freed(handle);
    std::unique_ptr<BarcodeHandle>& spare = spareHandle();
    if (spare == nullptr && freed->bufferBytes() <= kSpareHandleBytes) {
        freed->clear();
        spare = std::move(freed);
    } else {
        platform::ZintSymbol::recycle(std::move(freed->zint));
    }
    return BC_OK;
}

BCERR BCSetTextW(HBARCODE h, const char16_t* text, std::int32_t length) {
    if (h == nullptr) {
        return BC_ERROR_INVALID_HANDLE;
    }
    if (length < 0 || (text == nullptr && length != 0)) {
        return BC_ERROR_INVALID_ARGUMENT;
    }
    h->text.assign(text == nullptr ? u"" : text, static_cast<std::size_t>(length));
    h->changed();
    return BC_OK;
}

BCERR BCSetBCType(HBARCODE h, std::int32_t type) {
    if (h == nullptr) {
        return BC_ERROR_INVALID_HANDLE;
    }
    const Symbology* s = platform::findSymbology(type);
    if (s == nullptr) {
        return BC_ERROR_UNKNOWN_TYPE;
    }
    h->symbology = s;
    h->changed();
    return BC_OK;
}

BCERR BCSetRatioW(HBARCODE h, const char16_t* ratio) {
    if (h == nullptr) {
        return BC_ERROR_INVALID_HANDLE;
    }
    if (ratio == nullptr || *ratio == 0) {
        h->hasRatio = false;
    } else if (parseRatio(ratio, h->ratio)) {
        h->hasRatio = true;
    } else {
        return BC_ERROR_INVALID_ARGUMENT;
    }
    h->changed();
    return BC_OK;
}

namespace {
template <typename Apply> BCERR setOption(HBARCODE h, bool valid, Apply apply) {
    if (h == nullptr) {
        return BC_ERROR_INVALID_HANDLE;
    }
    if (!valid) {
        return BC_ERROR_INVALID_ARGUMENT;
    }
    apply(*h);
    h->changed();
    return BC_OK;
}
} // namespace

BCERR BCSet2DCompositeComponent(HBARCODE h, std::int32_t component) {
    return setOption(h, component >= BC_COMPOSITE_NONE && component <= BC_COMPOSITE_CC_C,
                     [&](BarcodeHandle& x) { x.composite = component; });
}

BCERR BCSet_PDF417_EncodingMode(HBARCODE h, std::int32_t mode) {
    return setOption(h, mode == 0 || mode == 1, [&](BarcodeHandle& x) { x.pdfMode = mode; });
}

BCERR BCSet_PDF417_ECLevel(HBARCODE h, std::int32_t level) {
    return setOption(h, level >= -1 && level <= 8, [&](BarcodeHandle& x) { x.pdfLevel = level; });
}

BCERR BCSet_Maxi_Mode(HBARCODE h, std::int32_t mode) {
    return setOption(h, mode == 0 || (mode >= 2 && mode <= 6), [&](BarcodeHandle& x) { x.maxiMode = mode; });
}

BCERR BCSet_Maxi_SCMW(HBARCODE h, const char16_t* serviceClass, const char16_t* countryCode,
                      const char16_t* postalCode) {
    const std::u16string_view service = view(serviceClass), country = view(countryCode),
                              postal = view(postalCode);
    const bool valid = !service.empty() && service.size() <= 3 && digitsOnly(service) && !country.empty() &&
                       country.size() <= 3 && digitsOnly(country) && !postal.empty() && postal.size() <= 9;
    return setOption(h, valid, [&](BarcodeHandle& x) {
        // zint takes the postal code, then the country code and the service class in three digits each.
        const auto threeDigits = [](std::u16string_view digits) {
            return std::string(3 - digits.size(), '0') + narrow(digits);
        };
        x.maxiPrimary = narrow(postal) + threeDigits(country) + threeDigits(service);
        static_assert(9 + 3 + 3 < sizeof(zint_symbol::primary));
    });
}

BCERR BCSet_DM_Rectangular(HBARCODE h, std::int32_t rectangular) {
    return setOption(h, rectangular == 0 || rectangular == 1,
                     [&](BarcodeHandle& x) { x.dmRectangular = rectangular == 1; });
}

BCERR BCSet_DM_Size(HBARCODE h, std::int32_t size) {
    return setOption(h, size >= 0 && size <= 30, [&](BarcodeHandle& x) { x.dmSize = size; });
}

BCERR BCSet_QR_KanjiChineseCompaction(HBARCODE h, std::int32_t compaction) {
    return setOption(h, compaction >= -1 && compaction <= 2,
                     [&](BarcodeHandle& x) { x.qrCompaction = compaction; });
}

BCERR BCSet_QR_ECLevel(HBARCODE h, std::int32_t level) {
    return setOption(h, level >= 0 && level <= 3, [&](BarcodeHandle& x) { x.qrLevel = level; });
}

BCERR BCSetTextAlignment(HBARCODE h, std::int32_t alignment) {
    return setOption(h, alignment >= 0 && alignment <= 3,
                     [&](BarcodeHandle& x) { x.textAlignment = alignment; });
}

BCERR BCSetFontHeight(HBARCODE h, std::int32_t points) {
    return setOption(h, points >= 0 && points <= 32767, [&](BarcodeHandle& x) { x.fontHeight = points; });
}

BCERR BCSetFontNameW(HBARCODE h, const char16_t* name) {
    return setOption(h, true, [&](BarcodeHandle& x) { x.fontName = view(name); });
}

BCERR BCSetPrintText(HBARCODE h, std::int32_t printText, std::int32_t textAbove) {
    return setOption(h, textAbove == 0 || textAbove == 1, [&](BarcodeHandle& x) {
        x.printText = printText != 0;
        x.textAbove = textAbove == 1;
    });
}

BCERR BCSetFormatA(HBARCODE h, const char* format) {
    if (h == nullptr) {
        return BC_ERROR_INVALID_HANDLE;
    }
    const std::string_view f = format == nullptr ? std::string_view() : std::string_view(format);
    if (!f.empty() &&
        !(f == "J" && h->symbology != nullptr && h->symbology->libraryType == BC_TYPE_JAPAN_POST)) {
        return BC_ERROR_INVALID_FORMAT;
    }
    h->format = f;
    h->changed();
    return BC_OK;
}

BCERR BCSetTranslateEsc(HBARCODE h, std::int32_t translate) {
    return setOption(h, translate == 0 || translate == 1,
                     [&](BarcodeHandle& x) { x.translateEscapes = translate == 1; });
}

BCERR BCCheck(HBARCODE h) {
    if (h == nullptr) {
        return BC_ERROR_INVALID_HANDLE;
    }
    return check(*h);
}

BCERR BCCalcCD(HBARCODE h) {
    if (h == nullptr) {
        return BC_ERROR_INVALID_HANDLE;
    }
    return h->checked ? BC_OK : check(*h);
}

BCERR BCSetDPI(HBARCODE h, std::int32_t dpiX, std::int32_t dpiY) {
    return setOption(h, dpiX > 0 && dpiX <= 100000 && dpiY > 0 && dpiY <= 100000,
                     [&](BarcodeHandle& x) { x.dpi = dpiY; });
}

BCERR BCCreate(HBARCODE h) {
    if (h == nullptr) {
        return BC_ERROR_INVALID_HANDLE;
    }
    try {
        return create(*h);
    } catch (const std::bad_alloc&) {
        h->created = false;
        return BC_ERROR_NO_MEMORY;
    }
}

BCERR BCGetBarcodeSize(HBARCODE h, const RECT* rect, std::int32_t device, std::int32_t unit, double* width,
                       double* height) {
    if (h == nullptr) {
        return BC_ERROR_INVALID_HANDLE;
    }
    if (rect == nullptr || width == nullptr || height == nullptr || device != 0 ||
        (unit != BC_SIZE_UNIT_RECT && unit != BC_SIZE_UNIT_RECT_THOUSANDS)) {
        return BC_ERROR_INVALID_ARGUMENT;
    }
    if (!h->created) {
        return BC_ERROR_NOT_CREATED;
    }
    const Fit& f = fitFor(*h, static_cast<double>(rect->right) - rect->left,
                          static_cast<double>(rect->bottom) - rect->top);
    const double divisor = unit == BC_SIZE_UNIT_RECT_THOUSANDS ? 1000.0 : 1.0;
    *width = f.symbolWidth / divisor;
    *height = f.symbolHeight / divisor;
    return BC_OK;
}

BCERR BCGetEnhMetaFile(HBARCODE h, std::unique_ptr<BarcodePicture>* picture, std::int32_t width,
                       std::int32_t height) {
    if (h == nullptr) {
        return BC_ERROR_INVALID_HANDLE;
    }
    if (picture == nullptr || width <= 0 || height <= 0) {
        return BC_ERROR_INVALID_ARGUMENT;
    }
    if (!h->created) {
        return BC_ERROR_NOT_CREATED;
    }
    try {
        *picture = layOut(*h, width, height);
    } catch (const std::bad_alloc&) {
        return BC_ERROR_NO_MEMORY;
    }
    return BC_OK;
}

const char* platform::barcodeErrorText(HBARCODE handle) {
    return handle == nullptr ? "" : handle->lastError.c_str();
}
