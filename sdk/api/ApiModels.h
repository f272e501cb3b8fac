#pragma once
// The model of a printer as this library sees it: the driver name of the printer against the model list.
// The list is the shared support library's, unless a test installs its own (a synthetic model with every
// feature, so that the exports behind feature flags can be exercised).

#include "CommLib/ModelDefinition.h"

#include "platform/win32/Win32Types.h"

#include <span>

std::span<const ModelListEntry> ApiModelList();
// Tests: another list (an empty span goes back to the shared one). The rows must outlive their use.
void SetModelListForTesting(std::span<const ModelListEntry> list);

// The definition of a driver name in the list (case ignored), or null.
const ModelDefinition* FindApiModel(std::u16string_view driverName);

// The model of a printer by name: 0 with *model, 87 for a null or empty name or a null out, the spooler's
// error when the printer cannot be opened, 3012 when its driver is not in the list.
DWORD GetDevDataEx(const char16_t* printerName, const ModelDefinition** model);
