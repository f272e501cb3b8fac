// The driver's resource library KbxVqRes in the driver folder's 3/: the form names of the presets by the form
// string ids of the paper table. Each text is the form name that the model table gives the preset, which is
// the form the printer description, the PPD and the spooler's forms carry under that name; ids whose
// presets no model offers have no text.
#include "CommLib/ModelDefinition.h"
#include "CommLib/OEMDevmode.h"

#include <cstdint>

extern "C" __attribute__((visibility("default"))) const char16_t* KbxResourceString(std::uint32_t id) {
    for (const ModelListEntry& entry : ModelList()) {
        if (!entry.definition || !entry.definition->paper)
            continue;
        for (const PaperEntry& paper : entry.definition->paper->papers) {
            std::int32_t name = 0, picture = 0, form = 0;
            if (paper.paperId != -1 && paper.name && *paper.name &&
                GetPaperPresetInfo(paper.paperId, entry.definition, &name, &picture, &form) &&
                form == std::int32_t(id))
                return paper.name;
        }
    }
    return nullptr;
}
