#pragma once
// Image files the editing dialogs read: only regular files under a size cap, decoded by Qt's image readers;
// names taken from a folder listing are accepted only as bare file names.

#include <QImage>
#include <QString>

#include <cstdint>
#include <string_view>

namespace editing {

inline constexpr std::uint64_t kMaxImageFileBytes = 64u << 20;

// Not empty, not "." or "..", no folder separators, drive colon or control characters.
bool isBareFileName(std::u16string_view name);

// Decodes the image file at a Linux path; false (out unchanged) when it is not a regular file, is larger than
// the cap or does not decode.
bool loadImageFile(const QString& path, QImage& out);

} // namespace editing
