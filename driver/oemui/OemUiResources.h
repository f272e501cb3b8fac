#pragma once
// The plug-in module's own strings and pictures (its dialog texts, page titles and messages), by id.

#include <QPixmap>

#include <cstdint>
#include <string>

// The text of a string id; empty when the module has none.
std::u16string LoadOemUiString(std::uint32_t id);
// The same text as a QString.
QString OemUiText(std::uint32_t id);
// The picture of an image id; null when the module has none.
QPixmap LoadOemUiPicture(std::uint32_t id);
