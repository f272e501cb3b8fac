#pragma once
// Field-link placeholders: text objects and barcode data mark the place of a database field value by one
// character per field, FLD01 to FLD13 as U+00A0 to U+00AC and FLD14 to FLD22 as U+00AE to U+00B6. U+00AD
// belongs to no field.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char16_t kFirstPlaceholder = u'\u00A0';
inline constexpr char16_t kLastPlaceholder = u'\u00B6';
inline constexpr char16_t kNoFieldPlaceholder = u'\u00AD';

// The placeholder range that the field-link counts take, U+00AD included.
constexpr bool isInPlaceholderRange(char16_t c) {
    return c >= kFirstPlaceholder && c <= kLastPlaceholder;
}

// Field number 1 to 22 of a placeholder character, or 0 for any other character.
constexpr std::int32_t fieldNumberOfPlaceholder(char16_t c) {
    if (c >= u'\u00A0' && c <= u'\u00AC')
        return c - u'\u00A0' + 1;
    if (c >= u'\u00AE' && c <= u'\u00B6')
        return c - u'\u00AE' + 14;
    return 0;
}

// "FLD01" to "FLD22" for 1 to 22, "NONE" for any other number.
std::u16string fieldNameOfNumber(std::int32_t fieldNumber);
// "FLD01" to "FLD22" for a placeholder character, empty for any other character.
std::u16string fieldNameOfPlaceholder(char16_t c);

// The number of characters in the placeholder range, as the 16-bit count the objects report.
std::uint16_t countPlaceholderCharacters(std::u16string_view text);
