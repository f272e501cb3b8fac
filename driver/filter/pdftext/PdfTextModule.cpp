// The module's entry point: the device faces of the job become the test of a font name that the qpdf pass
// (HideDeviceText.cpp) asks.

#include "PdfTextModule.h"

#include "HideDeviceText.h"
#include "driver/filter/DeviceFaceNames.h"

extern "C" __attribute__((visibility("default"))) bool
kbxHideDeviceFontText(const std::string& pdf, const std::vector<platform::DeviceFaceInfo>& faces,
                      std::string& out, std::string& error) {
    out.clear();
    if (faces.empty())
        return false;
    return filter::hideDeviceFaceText(
        pdf, [&faces](const std::string& name) { return filter::deviceFaceOf(name, faces) != nullptr; }, out,
        error);
}
