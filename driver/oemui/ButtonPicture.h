#pragma once
// A picture pair drawn on a button or a picture control, the way the plug-in's pages draw their arrows and
// the watermark's position grid.

class QPainter;
class QWidget;

// Centred in the button: the mask (black where the picture is) ANDed onto what the painter holds, then the
// image ORed over it, both at the mask's size; picture 155 fills 96 % x 98 % of the button on a screen other
// than 96 dpi. 0, or 101 when a picture is missing. The handles (printer, module) are not used.
int DrawBitmapToButtonNew(void* printer, void* module, QWidget* button, QPainter* dc, int imageId,
                          int maskId);
