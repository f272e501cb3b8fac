#pragma once
// Named-pipe names of the Windows form ("\\.\pipe\NAME") and the folders of the Unix sockets that stand for
// them.
//
// A pipe is a socket file in a folder that both ends agree on (the service's folder, a user's folder); the
// file's name is NAME folded to lower case (pipe names are case-insensitive), with every character outside
// [a-z0-9._-] (and a leading '.') written as %XX of its UTF-8 bytes. Names longer than 64 characters after
// that are cut to 47 and followed by "~" and 16 hex digits of a hash of the whole, so any name fits a socket
// address.

#include "platform/win32/Win32Error.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

inline constexpr std::size_t kMaxPipeNameLength = 1024;
inline constexpr std::size_t kMaxPipeFileNameLength = 64;

// The socket file name of a pipe name. ERROR_BAD_NETPATH for a pipe of another machine ("\\server\pipe\x"),
// ERROR_INVALID_NAME for anything that is not a local pipe name with a non-empty NAME.
DWORD pipeSocketName(std::u16string_view pipeName, std::string& fileName);

// The folder of machine-wide sockets (a service's): $KBX_ROOT/Run/<name> under a test root, else
// /run/<name>.
std::filesystem::path machineSocketFolder(std::string_view name);

// The folder of one user's sockets: $KBX_ROOT/Run/<name> under a test root, else $XDG_RUNTIME_DIR/<name>, or
// <name> in the user's private temp folder without a runtime folder.
std::filesystem::path userSocketFolder(std::string_view name);

} // namespace platform
#pragma GCC visibility pop
