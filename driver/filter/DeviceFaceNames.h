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

// A font name's letters and digits in lower case, "#xx" escapes read and a closing regular style dropped,
// so that the names programs make of one face meet: "KbxVq Font A Bold" (the family and style),
// "KbxVqFontA-Bold" (the PostScript name), "KbxVqFontA,Bold", "KbxVq-Font-A-Bold", and "KbxVqFontA-Regular"
// beside "KbxVqFontA".
inline std::string faceKey(const std::string& name) {
    std::string key;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '#' && i + 2 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2]))) {
            c = static_cast<unsigned char>(std::stoi(name.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        if (std::isalnum(c))
            key += char(std::tolower(c));
    }
    for (const char* style : {"regular", "roman", "normal", "book"})
        if (key.size() > std::char_traits<char>::length(style) && key.ends_with(style)) {
            key.resize(key.size() - std::char_traits<char>::length(style));
            break;
        }
    return key;
}

// The face a PDF font name stands for ("ABCDEF+KbxVqFontA": a subset of KbxVqFontA; "KbxVq Font A" its
// family), or nullptr.
inline const platform::DeviceFaceInfo* deviceFaceOf(const std::string& pdfFontName,
                                                    const std::vector<platform::DeviceFaceInfo>& faces) {
    const std::string name = baseFontName(pdfFontName);
    if (name.empty())
        return nullptr;
    for (const platform::DeviceFaceInfo& face : faces)
        if (face.postScriptName == name)
            return &face;
    const std::string key = faceKey(name);
    if (key.empty())
        return nullptr;
    for (const platform::DeviceFaceInfo& face : faces) {
        std::string family(face.family.size(), ' ');
        std::transform(face.family.begin(), face.family.end(), family.begin(),
                       [](char16_t c) { return c < 0x80 ? char(c) : '_'; });
        if (faceKey(face.postScriptName) == key || faceKey(family) == key)
            return &face;
    }
    return nullptr;
}

} // namespace filter
