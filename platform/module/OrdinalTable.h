#pragma once
// Declares a module's ordinal table (see Module.h). In exactly one source file of the module:
//
//   KBX_ORDINAL_TABLE({1, KBX_ORDINAL_PROC(OpenThing)}, {2, KBX_ORDINAL_PROC(CloseThing)});
//
// The table is exported with default visibility under the name Module::ordinalSymbol looks up, and ended by
// the zero row the macro appends.

#include "platform/module/Module.h"

#define KBX_ORDINAL_PROC(fn) reinterpret_cast<KbxOrdinalProc>(&(fn))

#define KBX_ORDINAL_TABLE(...)                                                                               \
    extern "C" __attribute__((visibility("default"))) const KbxOrdinalEntry kbxOrdinalTable[];               \
    extern "C" __attribute__((visibility("default")))                                                        \
    const KbxOrdinalEntry kbxOrdinalTable[] = {__VA_ARGS__, {0, nullptr}}
