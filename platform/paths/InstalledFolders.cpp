#include "InstalledFolders.h"

#include "platform/process/Process.h"

#include <dlfcn.h>
#include <system_error>

// The data folder relative to the program folder, as the install rules lay the tree out.
#ifndef KBX_DATA_FROM_BIN
#define KBX_DATA_FROM_BIN "../share/kabrix"
#endif

namespace fs = std::filesystem;

namespace platform {

fs::path installedDataFolder(const fs::path& programFolder) {
    return (programFolder / KBX_DATA_FROM_BIN).lexically_normal();
}

fs::path deliveredDataFolder(const fs::path& programFolder) {
    // The installed place goes first: a folder named data beside an installed program is not ours.
    const fs::path installed = installedDataFolder(programFolder);
    std::error_code ec;
    if (fs::is_directory(installed, ec))
        return installed;
    const fs::path built = programFolder / "data";
    return fs::is_directory(built, ec) ? built : installed;
}

fs::path deliveredDataFolder() {
    const fs::path program = executableFolder();
    return program.empty() ? fs::path() : deliveredDataFolder(program);
}

fs::path suiteLibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&suiteLibraryFolder), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    const fs::path library = fs::canonical(info.dli_fname, ec);
    return ec ? fs::path() : library.parent_path();
}

fs::path suiteDriverFolder() {
    const fs::path libraries = suiteLibraryFolder();
    return libraries.empty() ? fs::path() : libraries / "driver";
}

} // namespace platform
