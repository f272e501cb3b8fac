#pragma once
// Replays a barcode picture (bars, hexagons, rings, human-readable texts) onto a canvas rectangle.

#include "app/render/CDC.h"
#include "platform/barcode/BarcodePicture.h"

#include <QRectF>

// Draws the picture stretched onto target (logical units of the canvas). With snapToPixels the module size is
// a whole number of device pixels, so that dense symbols stay readable on a printer canvas.
void playBarcodePicture(CDC* dc, const platform::BarcodePicture& picture, const QRectF& target,
                        bool snapToPixels);
// The same with modules of whole printer dots, a dot being dotPixels device pixels: on the printer's canvas
// a dot is a pixel, on the view the symbol takes the size it prints at.
void playBarcodePicture(CDC* dc, const platform::BarcodePicture& picture, const QRectF& target,
                        double dotPixels);

// The resolution labels print at (dots per inch); the printer's canvas has it, and the view shows barcodes
// with the modules that resolution gives them. The series' print head has 203.
int paperResolution();
void setPaperResolution(int dotsPerInch);
// Device pixels of one printer dot at object scale s (96 units an inch at 1.0).
double paperDotPixels(float s);
