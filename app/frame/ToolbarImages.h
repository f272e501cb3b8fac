#pragma once
// The toolbars' button images. Image strip m holds one square glyph per button of its toolbar, in button
// order (a box keeps its place), then the faces of the toolbar's drop-down commands.

#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QByteArray;

// The image strip of toolbar resource n (0 when it has none).
std::uint32_t toolbarImageOf(std::uint32_t toolbar);
// Gives the action of each button of toolbar resource `toolbar` (buttons: its "id,0,id" text) and of each of
// its drop-down commands the glyph of the strip; the number of actions given one (0 when the strip cannot be
// read).
int applyToolbarImages(std::uint32_t toolbar, const QString& buttons, const QByteArray& strip,
                       const std::function<QAction*(std::uint32_t)>& action);
