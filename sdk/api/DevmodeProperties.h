#pragma once
// The printer's print settings as properties of a caller's device mode: a few public fields and many of the
// driver's private part (OEMDevmode, 1844 bytes at the end of the driver-extra area). Stored flags are 1 =
// on; the properties of the init, cut-feed and buzzer flags are their inverse.

#include "CommLib/ModelDefinition.h"

#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

// A form of the printer's spooler: its name and id.
struct FormEntry {
    std::u16string name;
    std::uint16_t id = 0;
};

// What the backends ask of the printer behind a handle: its model and its forms. The exports take them
// from the SDK library; tests give their own.
struct DevmodeContext {
    const ModelDefinition* model = nullptr;
    std::function<DWORD(std::vector<FormEntry>&)> forms;
};

// The id of a form name (case ignored), or the name of a form id: 0, 1902 when none matches, or the forms'
// error.
DWORD LookupFormInfo(const DevmodeContext& context, std::u16string& name, std::uint16_t& id);

// The offset of the private part in a device mode of devmode.size() bytes (dmSize + dmDriverExtra): 0, 87 for
// a zero dmSize or dmDriverExtra or a device mode shorter than its sizes say, 13 when the driver-extra area
// is shorter than the private part or its last 1844 bytes do not carry the private part's signature.
// badSizes: the log line of a zero dmSize or dmDriverExtra (the getter's and the setter's differ).
DWORD LocatePrivatePart(std::span<const std::uint8_t> devmode, std::size_t& offset, const char16_t* badSizes);

// The property backends: Win32 results (87 invalid, 13 no private part, 122 a buffer too small with the size
// needed in *size, 1902 a form not found). The property id is the argument's low byte.
DWORD GetDevmodeValue(const DevmodeContext& context, std::span<std::uint8_t> devmode, DWORD propertyId,
                      void* out, DWORD* size);
DWORD SetDevmodeValue(const DevmodeContext& context, std::span<std::uint8_t> devmode, DWORD propertyId,
                      const void* in, DWORD* size);

// One label stock's feed adjustment and the label type ids it serves.
struct FEED_ADJUST_INFO {
    std::int16_t adjustFeed;
    std::initializer_list<std::int32_t> labelTypeIds; // the first value is never compared
};
using PFEED_ADJUST_INFO = const FEED_ADJUST_INFO*;

// The stock of a label type id: 1 found (*info names it), 0 not found, -1 for a null out.
int SetLabelAdjust(std::int32_t labelTypeId, PFEED_ADJUST_INFO* info);
// The adjust feed of a label stock by label type id: 1 found (*feed set), 0 not found, -1 for a null out.
int GetDevAjustFeed(std::int32_t labelTypeId, std::int16_t* feed);
