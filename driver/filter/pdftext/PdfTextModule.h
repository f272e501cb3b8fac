#pragma once
// The entry point of the filter's PDF text module (KbxVqPdfText), which the filter loads from the suite's
// library folder when a document needs it.

#include "platform/spooler/Spooler.h"

#include <string>
#include <vector>

namespace filter {
inline constexpr const char* kPdfTextModule = "KbxVqPdfText";
inline constexpr const char* kHideDeviceFontTextEntry = "kbxHideDeviceFontText";
} // namespace filter

// filter::hideDeviceFontText (DeviceFontText.h), done by the module.
extern "C" bool kbxHideDeviceFontText(const std::string& pdf,
                                      const std::vector<platform::DeviceFaceInfo>& faces, std::string& out,
                                      std::string& error);
