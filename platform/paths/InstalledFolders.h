#pragma once
// Folders of the installed suite, found from the program's own folder so that an installed tree can be moved
// (no prefix is compiled in). The build tree keeps the same things beside its programs.

#include <filesystem>

#pragma GCC visibility push(default)
namespace platform {

// The data delivered with the programs of a program folder: the data folder of the installed tree when it
// exists (<prefix>/share/kabrix beside <prefix>/bin), else the build tree's copy beside the programs (data).
std::filesystem::path deliveredDataFolder(const std::filesystem::path& programFolder);

// The same for the running program.
std::filesystem::path deliveredDataFolder();

// Where an installed program in programFolder finds its delivered data (whether or not it exists).
std::filesystem::path installedDataFolder(const std::filesystem::path& programFolder);

// The folder of the suite's own shared libraries, where the modules it loads by name are: the program folder
// in the build tree, <libdir>/kabrix in an installed tree (the folder of this library itself).
std::filesystem::path suiteLibraryFolder();

// The suite's own printer-driver folder, whose subfolder 3 holds the modules the driver and the printer API
// load by name: driver/ beside the suite's libraries (<libdir>/kabrix/driver installed, bin/driver built).
// Without KBX_ROOT it is the machine's driver folder.
std::filesystem::path suiteDriverFolder();

} // namespace platform
#pragma GCC visibility pop
