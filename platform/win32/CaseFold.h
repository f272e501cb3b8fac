#pragma once
// Names compared without case as Windows compares them (registry keys and values, named objects, pipes,
// printers and ports): each UTF-16 unit folded to its capital letter, within ASCII and beyond ("Café" and
// "CAFÉ" are one name). The folding is one character to one, so a folded name keeps its length.

#include <string>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

char16_t foldCase(char16_t c);
std::u16string foldCase(std::u16string_view text);
bool equalsNoCase(std::u16string_view a, std::u16string_view b);
bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix);

} // namespace platform
#pragma GCC visibility pop
