// A tiny loadable module for the tests: three exports bound by ordinal, one by name, and a file version.

#include "CommLib/System/SysInfo.h"
#include "platform/module/OrdinalTable.h"

#include <cstdint>

namespace {

int addTwo(int v) {
    return v + 2;
}

int timesThree(int v) {
    return v * 3;
}

const char16_t* resourceString(std::uint32_t id) {
    switch (id) {
    case 500:
        return u"General error.";
    case 532:
        return u"Not enough memory for %s.";
    default:
        return nullptr;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int KbxFixtureByName() {
    return 42;
}

extern "C" __attribute__((visibility("default"))) const char16_t* KbxResourceString(std::uint32_t id) {
    return resourceString(id);
}

KBX_ORDINAL_TABLE({1, KBX_ORDINAL_PROC(addTwo)}, {3, KBX_ORDINAL_PROC(timesThree)});

KBX_FILE_VERSION(1, 2, 3, 4);
