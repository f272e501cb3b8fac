#pragma once
// The path checks of the exports that take file names. Callers give Windows path text, as everywhere in the
// suite; a Linux path is taken as it stands. The full path is kept as Windows text where the suite's folders
// hold the file, since the label service reads the paths it is given as such.

#include "platform/win32/Win32Types.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

using ExtensionList = std::initializer_list<std::u16string_view>;

inline constexpr ExtensionList kLabelFileExtensions = {u".kx"};
inline constexpr ExtensionList kImageFileExtensions = {u".bmp", u".jpeg", u".jpg", u".png",
                                                       u".gif", u".tif",  u".tiff"};

// The Linux path of a caller's path text (empty when it has none).
std::filesystem::path NativePathOf(std::u16string_view path);

// 87 for an empty path, 2 when the file does not exist, 0 when the list is empty or the extension (case
// ignored) is in it, else 87.
DWORD CheckFileExtension(std::u16string_view path, ExtensionList extensions);

// The full path of an existing file with one of the extensions: 87 for a null file, 24 for a full path of
// more than maxChars - 1 characters, 2 when the path cannot be had or the file is missing, 87 for another
// extension.
DWORD ConvertFullPathAndExist(const char16_t* file, ExtensionList extensions, std::size_t maxChars,
                              std::u16string& fullPath);
