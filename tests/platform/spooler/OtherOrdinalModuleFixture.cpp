// A second loadable module with an ordinal table of its own, to load beside KbxTestDriverModule.

#include "platform/module/OrdinalTable.h"

namespace {

int minusOne(int v) {
    return v - 1;
}

} // namespace

KBX_ORDINAL_TABLE({1, KBX_ORDINAL_PROC(minusOne)});
