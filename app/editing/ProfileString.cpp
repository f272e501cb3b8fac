/*
 * Maps a section name to a key path below WinIni in the current user's hive, and reads and writes
 * each entry as a string value there. Both functions build the path the same way, so what one
 * writes the other finds.
 */
#include "ProfileString.h"

#include "platform/registry/Registry.h"

namespace editing {

namespace {

std::u16string sectionKey(std::u16string_view section) {
    std::u16string path = u"WinIni\\";
    path += section;
    return path;
}

} // namespace

std::u16string getProfileString(std::u16string_view section, std::u16string_view key,
                                std::u16string_view fallback, std::size_t maxChars) {
    platform::RegistryKey open;
    std::u16string value;
    if (platform::RegistryKey::open(platform::RegistryHive::CurrentUser, sectionKey(section), open) !=
            ERROR_SUCCESS ||
        open.queryString(key, value) != ERROR_SUCCESS)
        value.assign(fallback);
    // The limit counts UTF-16 units and applies to the fallback as well.
    if (value.size() > maxChars)
        value.resize(maxChars);
    return value;
}

bool writeProfileString(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    platform::RegistryKey open;
    if (platform::RegistryKey::create(platform::RegistryHive::CurrentUser, sectionKey(section), open) !=
        ERROR_SUCCESS)
        return false;
    return open.setString(key, value) == ERROR_SUCCESS;
}

} // namespace editing
