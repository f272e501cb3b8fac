#pragma once
// Entries of the user's label-template list and of the database field-list template list, and the lookup of
// a template by name. A field list is read through the database manager, a label template through the label
// manager.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TemplateInfo {
public:
    static constexpr std::uint32_t kLabelTemplate = 65;
    static constexpr std::uint32_t kFieldList = 17;

    std::u16string name;
    std::u16string path;
    std::u16string text;
    std::int64_t modificationTime = 0; // seconds since 1970; 0 when unknown
    std::uint32_t kind = kLabelTemplate;

    // 0; 0x1100 for an empty path or another kind; 0x1006 when the path is no file; 0x1000 when the reader
    // (label manager or database manager) is missing; 0x1002 when a label template does not open.
    std::uint32_t read(const std::u16string& filePath, const std::uint32_t& fileKind);
};

// Orders by name (UTF-16 code units, case-sensitive); equal names keep their order.
void sortTemplateList(std::vector<TemplateInfo>& list);

// 0x1007 with the path of the first template of that name; 0x1006 (path empty) when none; 0x1000 (path
// unchanged) without a settings manager or for a kind other than 65 and 17. An empty list is rebuilt first.
std::uint32_t findTemplatePath(const std::u16string& name, const std::uint32_t& kind,
                               std::u16string& outPath);
