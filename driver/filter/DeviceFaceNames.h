#pragma once
// Which of the printer's device faces a PDF font name stands for: shared by the filter and its PDF text
// module (pdftext/), which both read the names documents give their fonts.

#include "platform/spooler/Spooler.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace filter {

// A subset font's name starts with six capitals and a plus sign; a composite font's may end with its
// encoding.
inline std::string baseFontName(std::string name) {
    if (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    if (name.size() > 7 && name[6] == '+' &&
        std::all_of(name.begin(), name.begin() + 6, [](unsigned char c) { return std::isupper(c); }))
        name.erase(0, 7);
    for (const char* suffix : {"-Identity-H", "-Identity-V"})
        if (name.ends_with(suffix))
            name.resize(name.size() - std::char_traits<char>::length(suffix));
    return name;
}

// The face a PDF font name stands for ("ABCDEF+KbxVqFontA": a subset of KbxVqFontA), or nullptr.
inline const platform::DeviceFaceInfo* deviceFaceOf(const std::string& pdfFontName,
                                                    const std::vector<platform::DeviceFaceInfo>& faces) {
    const std::string name = baseFontName(pdfFontName);
    for (const platform::DeviceFaceInfo& face : faces)
        if (face.postScriptName == name)
            return &face;
    return nullptr;
}

} // namespace filter
