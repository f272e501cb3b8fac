#pragma once
// Setup information files (.inf), read as the Setup API reads them: [sections] of lines "key = field,
// field, ...", section and key names compared without case, ';' comments, '\' at a line's end joining the
// next line, quoted fields ("" for a quote inside), %name% replaced from the [Strings] section and %% by %.
// Files are UTF-16LE (with its byte-order mark) or UTF-8.

#include "platform/win32/Win32Types.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace setup {

struct InfLine {
    bool hasKey = false;
    std::u16string key;                 // a line without "=" has none; its field 0 is then its first field
    std::vector<std::u16string> fields; // fields 1, 2, ...

    // Field n as the Setup API numbers them (0 the key); null past the last field.
    const std::u16string* field(std::size_t n) const;
};

class InfFile {
public:
    // Files larger than this are no setup information.
    static constexpr std::size_t kMaxFileSize = 4u << 20;
    // What %name% substitution may add to a file in all (characters): a few references to long strings
    // would otherwise make gigabytes of a small file.
    static constexpr std::size_t kMaxSubstitutedSize = 4u << 20;

    // ERROR_FILE_NOT_FOUND, ERROR_INVALID_DATA (too large, substitutions adding more than
    // kMaxSubstitutedSize, or not text of either encoding); nothing is kept on a failure.
    static DWORD open(const std::filesystem::path& path, InfFile& out);
    // The same over the file's bytes.
    static DWORD parse(std::string_view bytes, InfFile& out);

    // The lines of a section in file order (sections of the same name are joined); null when missing.
    const std::vector<InfLine>* section(std::u16string_view name) const;

private:
    struct Section {
        std::u16string name;
        std::vector<InfLine> lines;
    };
    std::vector<Section> sections_;
    std::unordered_map<std::u16string, std::size_t> sectionIndex_; // folded name -> index in sections_
};

} // namespace setup
