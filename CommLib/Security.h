#pragma once
// Who may reach the named objects of the label-service channel, and how their names are built.

#include "platform/kernel/KernelObjects.h"
#include "platform/win32/Win32Error.h"

#include <string>
#include <string_view>

// The channel carries label files and rendered images between one user's application and the label
// service started for that user: only the user that created the objects may open them.
inline constexpr unsigned kChannelObjectMode = platform::kObjectOwnerOnly;

// "Global\<base><suffix>" (suffix such as "_Exe"); ERROR_INVALID_PARAMETER for an empty base or a name over
// 260 characters.
DWORD ChannelObjectName(std::u16string_view baseName, std::u16string_view suffix, std::u16string& out);

// ERROR_ACCESS_DENIED unless the object is private to the calling user (an object of the channel's name made
// by another user is never taken for the channel's own).
DWORD CheckChannelObject(const platform::KernelHandle& handle);
