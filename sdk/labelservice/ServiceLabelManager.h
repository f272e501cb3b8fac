#pragma once
// The rendering service's label manager: it holds the current label and opens label files its own way (no
// database, no label-information file, no label-type check). The label objects' coordinate resolution comes
// from its current label.

#include "Models/core/Label/KbxLabel.h"

#include <cstdint>
#include <memory>

class ServiceLabelManager {
public:
    static ServiceLabelManager* GetInstance();
    static void DestroyInstance();

    ServiceLabelManager(const ServiceLabelManager&) = delete;
    ServiceLabelManager& operator=(const ServiceLabelManager&) = delete;
    ~ServiceLabelManager();

    Label* getCurrentLabel() const { return current_.get(); }

    // Unpacks the label file (Windows path text or a Linux path) into a folder of the work folder, reads its
    // Label.bin and, with replaceCurrent, makes it the current label. Null on failure, the current label as
    // it was; the folder is removed either way. *error is set to -1 at the start.
    Label* openLabel(const char16_t* path, bool replaceCurrent, std::int32_t* error);

private:
    ServiceLabelManager();
    std::unique_ptr<Label> current_;
};
