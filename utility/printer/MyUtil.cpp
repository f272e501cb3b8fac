#define KBX_LOG_SOURCE ".\\utility\\printer\\MyUtil.cpp"
#include "MyUtil.h"

#include "CommLib/ErrorCodes.h"

#include <cstdlib>
#include <string_view>

unsigned GetUserDefaultUILanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return std::string_view(value).starts_with("ja") ? 1041 : 1033;
    }
    return 1033;
}

DWORD DisplayModeMessageCode(DWORD code, int mode) {
    if (mode != 1)
        return code;
    switch (code) {
    case 111:
    case 117:
    case 131:
    case 150:
    case 151:
    case 182:
        return 10000 + code;
    case 1002:
    case 1006:
    case 1013:
    case 1141:
        return 100000 + code;
    default:
        return code;
    }
}

int MyMessageBoxByMode(int sourceLine, void* owner, DWORD code, UINT style, const void* /*unused1*/,
                       const void* /*unused2*/, int mode) {
    return MyMessageBox(sourceLine, owner, DisplayModeMessageCode(code, mode), style, nullptr, nullptr);
}

namespace {
bool ownMessageBoxes = true;
}

bool UsesOwnMessageBoxes() {
    return ownMessageBoxes;
}

void SetUsesOwnMessageBoxes(bool own) {
    ownMessageBoxes = own;
}
