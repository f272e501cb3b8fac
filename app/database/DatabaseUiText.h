#pragma once
// The database windows' texts and images by their string and image ids: a hook's (tests), else the loaded
// language library's; without a library a small built-in table stands in for the texts.

#include <QPixmap>
#include <QString>

#include <functional>

namespace dbui {

inline constexpr int kDeleteRecordsQuestion = 10210;
inline constexpr int kSearchEnded = 10211;
inline constexpr int kBinaryWorkbookRefused = 11030;
inline constexpr int kStringMissing = 15405; // from the language library only
inline constexpr int kProductName = 15523;   // from the language library only
// Field n's drag badge is image kFieldImageFirst + n - 1 (42 x 32, magenta its mask colour).
inline constexpr int kFieldImageFirst = 560;
inline constexpr int kFieldImageCount = 22;

// The text of an id; empty when there is none.
QString text(int id);
// The image of an id; a null pixmap when there is none.
QPixmap image(int id);

// A hook's empty text or null pixmap falls back to the built-in ones. An empty hook removes it.
using TextHook = std::function<QString(int id)>;
using ImageHook = std::function<QPixmap(int id)>;
void setTextHook(TextHook hook);
void setImageHook(ImageHook hook);

} // namespace dbui
