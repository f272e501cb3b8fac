#pragma once
// The service's document: no data of its own; it opens a request's label and prepares it for drawing.

#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <memory>

class KBXLabelType;

class CKBXDoc {
public:
    // Opens the label as the current one, turns 72-unit geometry into 96 units and refreshes every
    // top-level object; FALSE when the label cannot be had.
    BOOL OnOpenDocument(const char16_t* path);
    // The settings' label type of that id, else (logged) the first one, else none.
    static std::shared_ptr<KBXLabelType> GetLabelType(std::uint32_t labelTypeId);
};
