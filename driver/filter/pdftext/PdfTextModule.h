#pragma once
// The entry point of the filter's PDF text module (KbxVqPdfText), which the filter loads from the suite's
// library folder when a document needs it.

#include "platform/spooler/Spooler.h"

#include <string>
#include <vector>

namespace filter {
inline constexpr const char* kPdfTextModule = "KbxVqPdfText";
inline constexpr const char* kHideDeviceFontTextEntry = "kbxHideDeviceFontText";
inline constexpr const char* kHideDeviceFontTextNotedEntry = "kbxHideDeviceFontTextNoted";
} // namespace filter

// filter::hideDeviceFontText (DeviceFontText.h), done by the module; notes tells why device-face text it left
// drawn could not be taken out.
extern "C" bool kbxHideDeviceFontTextNoted(const std::string& pdf,
                                           const std::vector<platform::DeviceFaceInfo>& faces,
                                           std::string& out, std::string& error,
                                           std::vector<std::string>& notes);
// The same without the notes.
extern "C" bool kbxHideDeviceFontText(const std::string& pdf,
                                      const std::vector<platform::DeviceFaceInfo>& faces, std::string& out,
                                      std::string& error);
