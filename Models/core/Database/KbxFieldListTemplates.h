#pragma once
// The field-list template folder (the settings folder's "Database") as the template dialogs see it: the two
// delivered defaults, known by file name, and the user templates, known by their stored name. Every call
// reads the folder afresh; nothing is kept between calls. Defaults are never listed with the user
// templates, never deleted and never written over.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class DatabaseManager;

namespace fieldlist {

inline constexpr char16_t kGeneralFile[] = u"KXCDefaultGeneral.kxdb";
inline constexpr char16_t kAddressFile[] = u"KXCDefaultAddress.kxdb";
// Display names of the defaults and the first string of their field names (field i is base + i).
inline constexpr std::uint32_t kStringGeneral = 10203;
inline constexpr std::uint32_t kStringAddress = 10204;
inline constexpr std::uint32_t kGeneralFieldNameBase = 10224;
inline constexpr std::uint32_t kAddressFieldNameBase = 10246;
// Registration stops at this many ".kxdb" files in the folder (defaults counted).
inline constexpr std::int32_t kMaxTemplateFiles = 99;
inline constexpr std::size_t kMaxNameLength = 64;

// "<settings folder>\Database"; false when the settings folder cannot be had.
bool templateFolder(std::u16string& out);

struct UserTemplate {
    std::u16string path; // Windows path text
    std::u16string name; // the stored name
};

// The user templates that read, in name order of their files; each path examined goes to examined first.
std::vector<UserTemplate> scanUserTemplates(DatabaseManager& manager, std::u16string_view folder,
                                            const std::function<void(const std::u16string&)>& examined = {});
// The folder's regular files matching "*.kxdb", defaults included.
std::int32_t countTemplateFiles(std::u16string_view folder);
bool defaultExists(std::u16string_view folder, const char16_t* fileName);

// One entry of the choose list.
struct ChooseEntry {
    enum Kind { General, Address, User };
    Kind kind = User;
    std::u16string text;
};
// The defaults that exist (under their display names), then the user templates' stored names.
std::vector<ChooseEntry> chooseList(DatabaseManager& manager, std::u16string_view folder,
                                    const std::u16string& generalText, const std::u16string& addressText);
// Loads the entry's template as the current database. A default then gets the given 22 field names (fewer
// leave the rest as read); a user entry loads the first file whose stored name is the entry's text. True
// when a file was loaded.
bool applyChoice(DatabaseManager& manager, std::u16string_view folder, const ChooseEntry& entry,
                 const std::vector<std::u16string>& defaultFieldNames);

// A name the register dialog accepts: not empty, at most 64 units, no path separator ("\", "/"), no
// control character (C0, DEL, C1).
bool isValidTemplateName(std::u16string_view name);
// OK of the register dialog.
bool registerEnabled(std::u16string_view name, std::int32_t fileCount);
// The first user template of that stored name, or an empty path.
std::u16string findUserTemplate(DatabaseManager& manager, std::u16string_view folder,
                                std::u16string_view name,
                                const std::function<void(const std::u16string&)>& examined = {});
// Removes a user template file; false for a default, a path outside the folder or a failed removal.
bool removeUserTemplate(std::u16string_view folder, const std::u16string& path);
// Removes every user template of that stored name; the number removed.
std::int32_t removeTemplatesNamed(DatabaseManager& manager, std::u16string_view folder,
                                  std::u16string_view name);
// Writes the current field list under the name (refused, 0x1100, for an invalid name).
std::uint32_t registerTemplate(DatabaseManager& manager, std::u16string_view name);

} // namespace fieldlist
