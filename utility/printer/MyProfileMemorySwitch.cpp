// Turns a model's memory switch definition into items and moves their values between those items
// and a block of switch bytes. Set_DispSW comes first, as it fills the list that the two
// converters walk; LoadValue_FromDipData reads bytes into the items, and
// Convert_SW_ValData_To_CmdData writes the items into a block. A 'D' item is a bit field within
// one byte, 'N' and 'H' are numbers with the low byte first, and 'S' is a text. The value of a 'D'
// item is the field's bits, or, when its choices carry explicit values, the index of the choice.
#define KBX_LOG_SOURCE ".\\utility\\printer\\MyProfile.cpp"
#include "MemorySwitchDefinition.h"
#include "MyProfile.h"
#include "PageFiles.h"
#include "UtlLog.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/WideFormat.h"

#include "platform/codepage/CodePage.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace {

constexpr std::size_t kNameBuffer = 256; // a value name is read through a buffer of this many characters

bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Expects a character that isHexDigit accepts. Setting bit 0x20 turns a capital into its small
// letter, so 'B' and 'b' both give 11.
int hexDigit(char16_t c) {
    return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
}

// The decimal number at the start of a text, as the C library reads it (blanks, a sign, digits).
std::int32_t decimalValue(const std::u16string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    std::int64_t v = 0;
    // The sum is held at 2147483648, so a long run of digits cannot overflow. With a minus sign
    // that is exactly the smallest value; without one the clamp below makes it 2147483647. "
    // -12abc" gives -12.
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
        v = std::min<std::int64_t>(v * 10 + (s[i] - u'0'), 0x80000000LL);
    v = negative ? -v : v;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// One value name: the name, and its explicit value when a TAB carries one.
bool readValueName(std::u16string text, std::u16string& name, std::int32_t& value) {
    if (text.size() >= kNameBuffer)
        text.resize(kNameBuffer - 1);
    value = 0;
    // The last TAB counts, so a name may contain TABs itself.
    const auto tab = text.rfind(u'\t');
    if (tab == std::u16string::npos) {
        name = text;
        return false;
    }
    name = text.substr(0, tab);
    const std::u16string given = text.substr(tab + 1);
    // After an 'x' the first two neighbouring hex digits make the value: "x1F" gives 31, and
    // digits after the pair are ignored. Without such a pair the value stays 0, yet the name still
    // counts as having an explicit value.
    if (!given.empty() && given[0] == u'x') {
        bool found = false;
        for (std::size_t i = 1; i + 1 < given.size(); ++i)
            if (isHexDigit(given[i]) && isHexDigit(given[i + 1])) {
                value = hexDigit(given[i]) * 16 + hexDigit(given[i + 1]);
                found = true;
                break;
            }
        if (!found)
            UTL_ASSERT(ERROR_INVALID_DATA);
    } else {
        value = decimalValue(given);
    }
    return true;
}

int lowestBit(std::uint8_t mask) {
    // Mask 0x30 gives 4. An empty mask gives 8, which shifts a byte out completely when reading
    // and which the writer tests for.
    return mask == 0 ? 8 : std::countr_zero(mask);
}

void showInvalidItem(const std::u16string* name) {
    std::u16string text = u"there are invalid item.";
    if (name)
        FormatWide(text, u"\"%s\" is invalid item.", name->c_str());
    MyMessageBoxPlain(text);
}

} // namespace

int CMyProfile::Set_DispSW(const MemorySwitchDefinition& definition) {
    UTL_LOG_IN();
    memorySwitchItems.clear();
    memorySwitchGroups.clear();
    // The first empty name ends the groups.
    for (const std::u16string& g : definition.groupNames) {
        if (g.empty())
            break;
        memorySwitchGroups.push_back(g);
    }
    if (memorySwitchGroups.empty()) {
        showInvalidItem(nullptr);
        return 119;
    }
    for (const MemorySwitchRow& row : definition.rows) {
        // Group index 0xFF marks the end of the rows.
        if (row.groupIndex == 0xFF)
            break;
        MemorySwitchItem item;
        item.groupIndex = row.groupIndex;
        item.name = row.name;
        item.type = row.type;
        item.byteOffset = row.byteOffset;
        item.maskOrLength = row.maskOrLength;
        item.minimum = row.minimum;
        item.maximum = row.maximum;
        item.readOnly = row.readOnly;
        item.administratorOnly = row.administratorOnly;
        for (std::size_t i = 0; i < row.valueNames.size(); ++i) {
            // An empty first name is a valid choice; from the second on, an empty name ends the
            // list.
            if (i > 0 && row.valueNames[i].empty())
                break;
            std::u16string name;
            std::int32_t value = 0;
            // One name with a TAB switches the whole item to explicit values, and its names
            // without one then count as 0. Both lists grow together, so one index serves both.
            if (readValueName(row.valueNames[i], name, value))
                item.hasExplicitValues = 1;
            item.valueNames.push_back(std::move(name));
            item.explicitValues.push_back(value);
        }
        // Leaves at least one choice in the item, so the first entry of both lists exists.
        if (item.valueNames.empty()) {
            item.valueNames.emplace_back();
            item.explicitValues.push_back(0);
        }
        const bool knownType = item.type == 'D' || item.type == 'S' || item.type == 'N' || item.type == 'H';
        // The range must hold at least two values, for text items as well, and one bad row rejects
        // the whole definition.
        if (item.minimum >= item.maximum || !knownType) {
            UTL_LOG(LOG_ERROR, u"[%s] Invalid memory switch item.[%s]", LogPrefix(), item.name.c_str());
            showInvalidItem(&item.name);
            return 119;
        }
        memorySwitchItems.push_back(std::move(item));
    }
    if (memorySwitchItems.empty()) {
        showInvalidItem(nullptr);
        return 119;
    }
    return 0;
}

int CMyProfile::LoadValue_FromDipData(const std::uint8_t* data, std::size_t size, int isAdministrator,
                                      int source, std::u16string& adjusted, std::size_t capacity) {
    UTL_LOG_IN();
    // Kept for the case of too many adjustments, where the items go back to their values from
    // before the call.
    const std::vector<MemorySwitchItem> backup = memorySwitchItems;
    std::u16string names;
    int adjustments = 0;
    int result = 0;
    if (!data)
        return 105;
    for (MemorySwitchItem& item : memorySwitchItems) {
        if (item.byteOffset >= size) {
            UTL_ASSERT(ERROR_INVALID_DATA);
            result = 105;
            break;
        }
        std::int64_t value = 0;
        std::u16string text;
        if (item.type == 'D') {
            // Mask 0x30 on byte 0x25 leaves 0x20, and the shift by 4 makes it 2.
            const int raw = (data[item.byteOffset] & item.maskOrLength) >> lowestBit(item.maskOrLength);
            value = raw;
            if (item.hasExplicitValues) {
                // The search runs over the indexes from minimum to maximum. Explicit values 1, 2,
                // 4 and raw bits 2 give index 1. Bits that match no choice keep maximum + 1, so
                // the range check below treats them as out of range.
                value = static_cast<std::int64_t>(item.maximum) + 1;
                for (std::int32_t i = std::max(item.minimum, 0); i <= item.maximum; ++i)
                    if (static_cast<std::size_t>(i) < item.explicitValues.size() &&
                        item.explicitValues[i] == raw) {
                        value = i;
                        break;
                    }
            }
        } else if (item.type == 'N' || item.type == 'H') {
            // The whole number has to lie within the data, and four bytes are the most that u can
            // take.
            if (item.byteOffset + std::size_t{item.maskOrLength} > size || item.maskOrLength > 4) {
                result = 105;
                break;
            }
            std::uint32_t u = 0;
            // Goes from the highest byte down, since the low byte comes first in the data: 34 12
            // gives 0x1234.
            for (int b = item.maskOrLength - 1; b >= 0; --b)
                u = (u << 8) | data[item.byteOffset + b];
            value = u;
            const unsigned bits = 8u * item.maskOrLength;
            // A negative minimum marks the item as signed. Bytes FE FF then give 65534 - 65536 =
            // -2, while a minimum of 0 or more leaves 65534.
            if (item.minimum < 0 && bits > 0 && bits < 32 && (u & (1u << (bits - 1))))
                value = static_cast<std::int64_t>(u) - (std::int64_t{1} << bits);
            else if (item.minimum < 0 && bits == 32)
                value = static_cast<std::int32_t>(u);
        } else if (item.type == 'S') {
            std::string bytes;
            bool bad = false;
            // A zero byte ends the text early; a text that fills the whole length needs none.
            // Bytes outside 0x20 to 0x7E reject the data with 107.
            for (std::size_t i = 0; i < item.maskOrLength; ++i) {
                const std::size_t at = item.byteOffset + i;
                if (at >= size) {
                    bad = true;
                    break;
                }
                if (data[at] == 0)
                    break;
                if (data[at] < 0x20 || data[at] > 0x7E) {
                    bad = true;
                    break;
                }
                bytes.push_back(static_cast<char>(data[at]));
            }
            if (bad) {
                result = 107;
                break;
            }
            const auto wide = platform::toUtf16(platform::ansiCodePage(), bytes);
            if (!wide) {
                result = 102;
                break;
            }
            text = *wide;
        } else {
            result = 107;
            break;
        }
        if (source == 0) {
            // Printer data is taken for locked items too, as the user is not changing anything;
            // values outside the range move to the nearer end. A text item has value 0 here, so
            // its range is tested against 0.
            if (value > item.maximum || value < item.minimum) {
                names += item.name + u", ";
                value = value > item.maximum ? item.maximum : item.minimum;
                ++adjustments;
            }
            item.value = static_cast<std::int32_t>(value);
            item.textValue = text;
        } else {
            // From a file, an item reserved for the administrator keeps its present value and is
            // named in the list, but does not count as an adjustment.
            const bool barred = item.administratorOnly == 1 && !isAdministrator;
            if (value >= item.minimum && value <= item.maximum && !barred) {
                item.value = static_cast<std::int32_t>(value);
                item.textValue = text;
            } else {
                names += item.name + u", ";
                if (barred) {
                    UTL_LOG(LOG_WARNING, u"[%s] Only an administrator may change the item.[%s]", LogPrefix(),
                            item.name.c_str());
                } else {
                    item.value =
                        static_cast<std::int32_t>(value > item.maximum ? item.maximum : item.minimum);
                    ++adjustments;
                }
            }
        }
        // Three adjustments are accepted. The fourth puts the old items back and gives 112, and
        // the list still names the items met so far.
        if (adjustments > 3) {
            memorySwitchItems = backup;
            result = 112;
            break;
        }
    }
    if (!names.empty()) {
        // Takes off the last ", ".
        names.resize(names.size() - 2);
        if (capacity > 0 && names.size() > capacity - 1)
            names.resize(capacity - 1);
        adjusted = names;
    } else {
        adjusted.clear();
    }
    return result;
}

int CMyProfile::Convert_SW_ValData_To_CmdData(const MemorySwitchDefinition& definition, std::uint8_t* data) {
    UTL_LOG_IN();
    if (!data)
        return 107;
    const std::size_t size = definition.switchDataSize;
    for (const MemorySwitchItem& item : memorySwitchItems) {
        if (item.byteOffset >= size)
            return 107;
        if (item.type == 'D') {
            std::int64_t v = item.value;
            if (item.hasExplicitValues) {
                // The value is an index here, so it has to lie within the choices before it is
                // looked up.
                if (item.value < 0 || static_cast<std::size_t>(item.value) >= item.explicitValues.size())
                    return 107;
                v = item.explicitValues[static_cast<std::size_t>(item.value)];
            }
            const int shift = lowestBit(item.maskOrLength);
            // Bits that do not fit the field are cut by the mask, and the byte's other bits are
            // kept. Value 2 with mask 0x30 turns byte 0x0F into 0x2F; an empty mask leaves the
            // byte alone.
            const unsigned bits = shift >= 8 ? 0u : static_cast<unsigned>(v << shift) & item.maskOrLength;
            data[item.byteOffset] =
                static_cast<std::uint8_t>((data[item.byteOffset] & ~item.maskOrLength) | bits);
        } else if (item.type == 'N' || item.type == 'H') {
            if (item.byteOffset + std::size_t{item.maskOrLength} > size)
                return 107;
            const auto u = static_cast<std::uint32_t>(item.value);
            // Low byte first, matching the reader: -2 in two bytes is written as FE FF.
            for (unsigned b = 0; b < item.maskOrLength && b < 4; ++b)
                data[item.byteOffset + b] = static_cast<std::uint8_t>(u >> (8 * b));
        } else if (item.type == 'S') {
            const std::string utf8 = platform::utf16ToUtf8(item.textValue);
            std::uint8_t buffer[256] = {};
            std::copy_n(utf8.begin(), std::min<std::size_t>(utf8.size(), sizeof buffer - 1), buffer);
            // The zeroed buffer pads a short text up to the item's length, which wipes what was
            // there before. A text as long as the field or longer is cut to it and gets no closing
            // zero.
            const std::size_t n =
                std::min<std::size_t>({item.maskOrLength, sizeof buffer, size - item.byteOffset});
            std::copy_n(buffer, n, data + item.byteOffset);
        } else {
            return 107;
        }
    }
    return 0;
}
