#pragma once
// Queries of the settings manager's list of loaded label types.

#include "Models/core/Application/KbxLabelType.h"

#include <cstdint>
#include <memory>
#include <vector>

// The last loaded label type with the id, or null.
std::shared_ptr<KBXLabelType> findLabelType(std::uint32_t id);
// The loaded label types that pass the category filter and the id filter mode, in list order.
void filterLabelTypes(std::vector<std::shared_ptr<KBXLabelType>>& out, std::uint32_t categoryFilter,
                      std::uint32_t mode);
// The current data's category of the first label type with the id; 0 when none.
std::uint32_t getLabelTypeCategory(std::uint32_t id);
