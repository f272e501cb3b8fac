#include "Models/core/KbxLabelTypeList.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"

namespace {

std::vector<std::shared_ptr<KBXLabelType>> loadedLabelTypes() {
    kbxlog::debug(u"Get Label Type Array:Call");
    AppSettingManager* manager = AppSettingManager::GetInstance();
    return manager ? manager->labelTypeList : std::vector<std::shared_ptr<KBXLabelType>>{};
}

bool passesIdMode(std::uint32_t id, std::uint32_t mode) {
    const bool service = id >= 49001 && id <= 49005;
    if (mode == 2)
        return service || id == 48005 || id == 48006;
    if (mode == 1)
        return !service;
    return true;
}

bool passesCategory(std::uint32_t category, std::uint32_t filter) {
    switch (filter) {
    case 0:
        return category <= 15;
    case 1:
    case 2:
    case 3:
    case 4:
    case 17:
        return category == filter;
    case 5:
        return category == 0;
    case 16:
        return true;
    default:
        return false;
    }
}

} // namespace

std::shared_ptr<KBXLabelType> findLabelType(std::uint32_t id) {
    std::shared_ptr<KBXLabelType> found;
    for (const auto& labelType : loadedLabelTypes())
        if (labelType && labelType->labelTypeId == id)
            found = labelType;
    return found;
}

void filterLabelTypes(std::vector<std::shared_ptr<KBXLabelType>>& out, std::uint32_t categoryFilter,
                      std::uint32_t mode) {
    for (const auto& labelType : loadedLabelTypes())
        if (labelType && passesIdMode(labelType->labelTypeId, mode) &&
            passesCategory(labelType->currentData.category, categoryFilter))
            out.push_back(labelType);
}

std::uint32_t getLabelTypeCategory(std::uint32_t id) {
    for (const auto& labelType : loadedLabelTypes())
        if (labelType && labelType->labelTypeId == id)
            return labelType->currentData.category;
    return 0;
}
