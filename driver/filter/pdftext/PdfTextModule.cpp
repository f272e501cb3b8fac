// The module's entry points: the device faces of the job become the lookup of a font name that the qpdf
// pass (HideDeviceText.cpp) asks.

#include "PdfTextModule.h"

#include "HideDeviceText.h"
#include "driver/filter/DeviceFaceNames.h"

extern "C" __attribute__((visibility("default"))) bool
kbxHideDeviceFontTextNoted(const std::string& pdf, const std::vector<platform::DeviceFaceInfo>& faces,
                           std::string& out, std::string& error, std::vector<std::string>& notes) {
    out.clear();
    notes.clear();
    if (faces.empty())
        return false;
    const auto lookup = [&faces](const std::string& name) {
        const platform::DeviceFaceInfo* face = filter::deviceFaceOf(name, faces);
        return face ? filter::DeviceFaceMatch{face->postScriptName, filter::baseFontName(name)}
                    : filter::DeviceFaceMatch{};
    };
    return filter::hideDeviceFaceText(pdf, lookup, out, error, notes);
}

extern "C" __attribute__((visibility("default"))) bool
kbxHideDeviceFontText(const std::string& pdf, const std::vector<platform::DeviceFaceInfo>& faces,
                      std::string& out, std::string& error) {
    std::vector<std::string> notes;
    return kbxHideDeviceFontTextNoted(pdf, faces, out, error, notes);
}
