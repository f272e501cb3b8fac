#pragma once
// The qpdf pass of the PDF text module, kept apart from the rest of the suite's headers: qpdf's headers
// cannot be compiled as C++20 by clang 14 (its JSON class holds a vector of itself in a nested class, whose
// destructor C++20 makes clang instantiate before the class is complete), so this part is C++17 and names
// no header of ours that needs C++20.

#include <functional>
#include <string>
#include <vector>

namespace filter {

// The job's warning for printer-font text turned on its page.
inline constexpr const char* kTurnedDeviceTextNote =
    "Text in printer fonts that is turned on the page prints as an image: the printer prints its characters "
    "upright only";

// The device face a font's name stands for: the face's PostScript name and the font's name as the job's log
// shows it; both empty when the name is no device face's.
struct DeviceFaceMatch {
    std::string postScriptName;
    std::string shown;
};
using DeviceFaceLookup = std::function<DeviceFaceMatch(const std::string&)>;

// Rewrites the PDF so that every text-showing operator in a device face draws invisibly, each such font named
// by its face's PostScript name. True with the new document in out; false when no such text was found, or
// with qpdf's reason in error when the document cannot be read. notes tells why device-face text that was
// left drawn could not be taken out.
bool hideDeviceFaceText(const std::string& pdf, const DeviceFaceLookup& deviceFace, std::string& out,
                        std::string& error, std::vector<std::string>& notes);

} // namespace filter
