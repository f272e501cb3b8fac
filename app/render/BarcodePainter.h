#pragma once
// Replays a barcode picture (bars, hexagons, rings, human-readable texts) onto a canvas rectangle.

#include "app/render/CDC.h"
#include "platform/barcode/BarcodePicture.h"

#include <QRectF>

// Draws the picture stretched onto target (logical units of the canvas). With snapToPixels the module size is
// a whole number of device pixels, so that dense symbols stay readable on a printer canvas.
void playBarcodePicture(CDC* dc, const platform::BarcodePicture& picture, const QRectF& target,
                        bool snapToPixels);
