#pragma once
// Text of a PDF job set in one of the printer's device faces (the installed "KbxVq ..." fonts) is printed
// by the printer itself, as its own characters, barcodes or control codes: the text goes to the driver core
// as text calls, and is kept out of the page image so that it is not printed twice.

#include "DeviceFaceNames.h"

#include "platform/printdriver/RendererHost.h"
#include "platform/spooler/Spooler.h"

#include <string>
#include <vector>

namespace poppler {
class document;
class page;
} // namespace poppler

namespace filter {

// Whether any of the document's fonts, as poppler lists them (those of its pages, their forms and
// annotations), is one of the device faces. A document without one has no device-font text to hide.
bool namesDeviceFace(const poppler::document& doc, const std::vector<platform::DeviceFaceInfo>& faces);

// Whether any page of the document draws text in one of the device faces, as poppler reads its text; a
// document may name a face among its fonts and draw nothing in it.
bool drawsDeviceFaceText(const poppler::document& doc, const std::vector<platform::DeviceFaceInfo>& faces);

// The PDF with every text operator of a device face made invisible (text render mode 3), so that the page
// is rendered without that text while its glyph positions stay. Returns false when no page of the document
// shows text in a device face (out is then empty: the document prints as it is), and also when the
// document cannot be read this way or the module that does it (KbxVqPdfText, with qpdf) cannot be loaded
// (error tells why). notes receives, for a document it rewrote, why text in device faces it left in the image
// could not be taken out (turned text, glyphs without characters).
bool hideDeviceFontText(const std::string& pdf, const std::vector<platform::DeviceFaceInfo>& faces,
                        std::string& out, std::string& error, std::vector<std::string>* notes = nullptr);

// The page's text in device faces as runs for the core, in page pixels at dpi: the words of one face on one
// line joined with the spaces between them. Turned words are left out; turned, when given, counts them.
std::vector<platform::TextRun> deviceFontRuns(const poppler::page& page,
                                              const std::vector<platform::DeviceFaceInfo>& faces, double dpi,
                                              int* turned = nullptr);

} // namespace filter
