#pragma once
// Images of the resource module whose mask colour is magenta (0xFF00FF), as the windows' image lists take
// them: the mask colour becomes transparent.

#include <QImage>

#include <cstdint>

// The image resource with its magenta pixels transparent; a null image when the module has no such PNG.
QImage maskedResourceImage(std::uint32_t id);
