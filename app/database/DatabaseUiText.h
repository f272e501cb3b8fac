#pragma once
// The database windows' texts and images by their string and image ids, until they come from the language
// library. A hook replaces the lookups (tests, and later the language library).

#include <QPixmap>
#include <QString>

#include <functional>

namespace dbui {

inline constexpr int kDeleteRecordsQuestion = 10210;
inline constexpr int kSearchEnded = 10211;
inline constexpr int kStringMissing = 15405;
inline constexpr int kProductName = 15523; // caption of message boxes (not in this table yet)
// Field n's drag badge is image kFieldImageFirst + n - 1 (42 x 32).
inline constexpr int kFieldImageFirst = 560;

// The text of an id; empty when there is none.
QString text(int id);
// The image of an id; a null pixmap when there is none (field badges are drawn when no library gives one).
QPixmap image(int id);

using ImageHook = std::function<QPixmap(int id)>;
// Replaces the image lookup (an empty hook restores the built-in one).
void setImageHook(ImageHook hook);

} // namespace dbui
