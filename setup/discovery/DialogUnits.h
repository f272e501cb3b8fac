#pragma once
// Dialog units of the setup program's templates as pixels: one conversion for the wizard frame and every
// page it hosts, so that a page of the frame's height ends where the frame's buttons begin.

#include <QRect>

namespace setup {

// Horizontal units are a quarter, vertical ones an eighth of the dialog font's average character cell
// (7 by 15 pixels).
inline constexpr double kDluX = 1.75;
inline constexpr double kDluY = 1.875;

inline QRect dluRect(int x, int y, int width, int height) {
    return QRect(int(x * kDluX), int(y * kDluY), int(width * kDluX), int(height * kDluY));
}

} // namespace setup
