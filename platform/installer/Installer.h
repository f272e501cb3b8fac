#pragma once
// The installer calls the add-in switch makes: installed products by product code, each with its features,
// kept under ProgramData ("Installer"). Configuring a feature does what installing or removing it does to
// the system as far as the suite reads it: it writes or removes the feature's registry key (HKLM). A Linux
// install registers no product (there are no Office add-ins), so there is nothing to switch there.

#include "platform/win32/Win32Error.h"

#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

inline constexpr DWORD INSTALLSTATE_ABSENT = 2;
inline constexpr DWORD INSTALLSTATE_LOCAL = 3;
inline constexpr DWORD ERROR_UNKNOWN_PRODUCT = 1605;
inline constexpr DWORD ERROR_UNKNOWN_FEATURE = 1606;

struct InstallerFeature {
    std::u16string name;
    std::u16string registryKey; // below HKLM: present while the feature is installed
    DWORD state = INSTALLSTATE_ABSENT;
};

// Registers (or replaces) a product with its features and their states, writing their keys accordingly.
DWORD registerProduct(std::u16string_view productCode, const std::vector<InstallerFeature>& features);
DWORD productFeatures(std::u16string_view productCode, std::vector<InstallerFeature>& out);

// MsiEnumProductsW: the product code at an index (sorted), ERROR_NO_MORE_ITEMS past the last one.
DWORD MsiEnumProductsW(DWORD index, std::u16string& productCode);
// MsiConfigureFeatureW with INSTALLSTATE_LOCAL or INSTALLSTATE_ABSENT.
DWORD MsiConfigureFeatureW(std::u16string_view productCode, std::u16string_view feature, DWORD state);

} // namespace platform
#pragma GCC visibility pop
