#pragma once
// Declares a module's ordinal table (see Module.h). In exactly one source file of the module:
//
//   KBX_ORDINAL_TABLE({1, KBX_ORDINAL_PROC(OpenThing)}, {2, KBX_ORDINAL_PROC(CloseThing)});
//
// The table itself is module-local data, reached through a function exported under the name
// Module::ordinalSymbol looks up, and ended by the zero row the macro appends. A function, not a data symbol:
// every module has one, and several same-named exported data symbols in one process are one object too many
// (a reference from one module may bind to another module's table).

#include "platform/module/Module.h"

#define KBX_ORDINAL_PROC(fn) reinterpret_cast<KbxOrdinalProc>(&(fn))

#define KBX_ORDINAL_TABLE(...)                                                                               \
    extern "C" __attribute__((visibility("default"))) const KbxOrdinalEntry* kbxOrdinalTable();              \
    extern "C" __attribute__((visibility("default"))) const KbxOrdinalEntry* kbxOrdinalTable() {             \
        static const KbxOrdinalEntry table[] = {__VA_ARGS__, {0, nullptr}};                                  \
        return table;                                                                                        \
    }                                                                                                        \
    static_assert(true, "")
