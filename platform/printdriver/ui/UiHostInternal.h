#pragma once
// What the UI host and its property sheet share inside the library.

#include "platform/printdriver/ui/UiHost.h"

namespace platform::uihost {

// The sheet a poemuiobj names, if it is a live one (the plug-in hands back what the core gave it).
PropertySheet::State* liveSheet(void* poemuiobj);
// An item of a live sheet changed under the plug-in's hand: its controls and the public device mode follow.
HRESULT updateUiSetting(PropertySheet::State* sheet, void* optItem);

// The plug-in's objects the host keeps for its sheets.
IPrintOemUI* hostPlugin(const UiHost::Impl& host);
IPrintOemDriverUI* hostServices(const UiHost::Impl& host);

struct SheetStart {
    IPrintOemUI* plugin = nullptr;
    IPrintOemDriverUI* driver = nullptr;
    bool document = true;
    UiSheetSetup setup;
    std::vector<std::uint8_t> devMode;
};

} // namespace platform::uihost
