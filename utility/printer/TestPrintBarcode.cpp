// Supplies the barcode kinds that a model's capability flags permit, in display order with sample
// values, and judges a typed value for one kind. The flags come from BarcodeCapability and pick
// one of three row sets in BarcodeSampleTable; the kind number of a row is what Check_BarcodeValue
// takes. That check looks at characters before the final count, so a value wrong in both respects
// usually gives 21 rather than 20. Apart from the basic list, built on first use, nothing is kept
// between calls.
#define KBX_LOG_SOURCE ".\\utility\\printer\\TestPrintDlg.cpp"
#include "TestPrintBarcode.h"

#include "UtlLog.h"

#include "CommLib/ModelDefinition.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Row order is display order, and the last row has a role of its own: BarcodeSampleTable cuts it
// off for bit 0x01 without 0x04, so new rows belong before kind 22.
constexpr BarcodeSampleRow kFullTable[] = {
    {9, u"012345678905", 352},
    {10, u"012345000065", 353},
    {6, u"4901234567894", 166},
    {5, u"49012347", 167},
    {1, u"ABC012", 354},
    {2, u"012345", 170},
    {0, u"A012345A", 171},
    {4, u"gf!\"dABg", 172},
    {3, u"\"#$.\".#/", 173},
    {7, u"490123456789401", 168},
    {8, u"490123456789401234", 169},
    {13, u"1491234567890", 804},
    {14, u"1491234567890", 805},
    {15, u"1491234567890", 806},
    {16, u"Sample", 807},
    {12, u"ABC0123456789", 174},
    {11, u"ABC0123456789", 175},
    {17, u"ABC0123456789", 808},
    {18, u"ABC0123456789", 809},
    {19, u"1491234567890", 810},
    {20, u"1491234567890", 811},
    {21, u"Sample Data", 812},
    {22, u"Sample Data", 1376},
};

// The basic table's kinds, in its order.
constexpr int kBasicKinds[] = {9, 10, 6, 5, 1, 2, 0, 4, 3, 7, 8, 12, 11, 17, 18};

bool printable(char16_t c) {
    return c >= 0x20 && c <= 0x7E;
}
bool digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The allowed numbers of characters of each kind: a range, or the two single values of a pair.
struct Count {
    std::size_t low, high;
    bool pair; // low or high only
};
// The index is the kind number, not the row position in kFullTable, so entry 5 (7 or 8 characters)
// belongs to kind 5. Counts are in UTF-16 units.
constexpr Count kCounts[] = {
    {1, 150, false},  {1, 150, false}, {2, 150, false}, {1, 150, false}, {1, 150, false},  {7, 8, true},
    {12, 13, true},   {14, 15, true},  {17, 18, true},  {11, 12, true},  {11, 12, true},   {1, 499, false},
    {1, 7089, false}, {13, 13, false}, {13, 13, false}, {13, 13, false}, {2, 255, false},  {1, 3116, false},
    {1, 138, false},  {13, 13, false}, {13, 13, false}, {1, 255, false}, {1, 3832, false},
};

// A character a kind does not take: the first one named.
int refused(int kind, char16_t c) {
    UTL_LOG(LOG_WARNING, u"[%s] Unspecified character.[type:%d, char:0x%02x]", LogPrefix(), kind,
            static_cast<unsigned>(c));
    return 21;
}

} // namespace

std::span<const BarcodeSampleRow> BarcodeSampleTable(unsigned flags) {
    if (flags & 0x04)
        return kFullTable;
    if (flags & 0x01)
        return std::span<const BarcodeSampleRow>(kFullTable, std::size(kFullTable) - 1);
    // Built once, on first use, because the returned span needs rows that outlive the call. Each
    // kind in kBasicKinds must have a row in kFullTable, as the search result is dereferenced
    // untested.
    static const std::vector<BarcodeSampleRow> basic = [] {
        std::vector<BarcodeSampleRow> rows;
        for (int kind : kBasicKinds)
            rows.push_back(*std::find_if(std::begin(kFullTable), std::end(kFullTable),
                                         [kind](const BarcodeSampleRow& r) { return r.kind == kind; }));
        return rows;
    }();
    return basic;
}

unsigned BarcodeCapability(const ModelDefinition* model) {
    return model && model->option && model->option->barcode ? model->option->barcode->flags : 0;
}

int Check_BarcodeValue(int kind, const std::u16string& value) {
    const std::size_t n = value.size();
    if (n == 0) {
        UTL_LOG(LOG_WARNING, u"[%s] Invalid number of characters.[type:%d, count:%d]", LogPrefix(), kind, 0);
        return 20;
    }
    if (kind < 0 || kind > 22) {
        UTL_ASSERT(87);
        return 0;
    }
    const bool asciiOnly = kind <= 10 || (kind >= 13 && kind <= 16) || (kind >= 18 && kind <= 21);
    // A value outside printable ASCII is named whole, as the edit's input filter refuses it.
    if (asciiOnly && std::find_if_not(value.begin(), value.end(), printable) != value.end()) {
        UTL_LOG(LOG_WARNING, u"[%s] Unspecified character.[type:%d, str:%s]", LogPrefix(), kind,
                value.c_str());
        return 21;
    }
    if (kind == 7 || kind == 8) {
        const std::size_t tail = kind == 7 ? 2 : 5;
        // The length is tested here first so that stepping back 2 or 5 characters from the end
        // stays inside the value. For kind 7, "490123456789401" has 15 characters and only its
        // last two, "01", must be digits.
        if (n < (kind == 7 ? 14u : 17u)) {
            UTL_LOG(LOG_WARNING, u"[%s] Invalid number of characters.[type:%d, count:%d]", LogPrefix(), kind,
                    static_cast<int>(n));
            return 20;
        }
        if (auto bad = std::find_if_not(value.end() - std::ptrdiff_t(tail), value.end(), digit);
            bad != value.end())
            return refused(kind, *bad);
    }
    if (kind >= 13 && kind <= 15)
        if (auto bad = std::find_if_not(value.begin(), value.end(), digit); bad != value.end())
            return refused(kind, *bad);
    if (kind == 16) {
        const std::u16string_view forbidden = u"#$@[\\]^`|}~";
        for (char16_t c : value)
            if (forbidden.find(c) != std::u16string_view::npos)
                return refused(kind, c);
    }
    const Count& c = kCounts[kind];
    const bool fits = c.pair ? (n == c.low || n == c.high) : (n >= c.low && n <= c.high);
    // Kind 2 also needs an even count: "012345" passes with 6, "01234" gives 20 although 5 lies
    // within 2 to 150.
    if (!fits || (kind == 2 && n % 2)) {
        UTL_LOG(LOG_WARNING, u"[%s] Invalid number of characters.[type:%d, count:%d]", LogPrefix(), kind,
                static_cast<int>(n));
        return 20;
    }
    return 0;
}
