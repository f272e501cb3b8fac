#pragma once
// The print-area factor of a job's device mode: how much smaller (or larger) the driver's plug-in draws a
// page for the user's reduction, fit width or scale. Programs that render a label themselves (the label
// design application, the label rendering service) draw it at the same factor, so that the printing
// preferences a user saved for a printer reach the paper on every road.

#include <cstdint>
#include <span>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

// From a whole device mode (the public 220 bytes and the plug-in's 1844-byte private part): a fit width
// (millimetres across the head over acrossDots, the paper's dots across the head at dotsPerInch), else the
// scale in percent; 1 when neither applies or the device mode is not the plug-in's.
double printAreaFactor(std::span<const std::uint8_t> devMode, int dotsPerInch, int acrossDots);

// The factor of a job of the printer: the user's own device mode, else the printer's stored one; 1 for a
// printer that is not there or has neither.
double printerAreaFactor(std::u16string_view printerName, int dotsPerInch, int acrossDots);

} // namespace platform
#pragma GCC visibility pop
