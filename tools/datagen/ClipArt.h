#pragma once

#include <QString>

// Writes the delivered clip-art pictures (black drawings on white, JPEG) into folder; false when one of them
// could not be written.
bool writeClipArt(const QString& folder);
