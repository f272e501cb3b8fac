/*
 * Builds the channel's object names, clearing the output first so that a refusal leaves it empty,
 * and turns the test for a private object into an error code.
 */
#include "Security.h"

DWORD ChannelObjectName(std::u16string_view baseName, std::u16string_view suffix, std::u16string& out) {
    out.clear();
    if (baseName.empty())
        return ERROR_INVALID_PARAMETER;
    std::u16string name = u"Global\\";
    name.append(baseName);
    name.append(suffix);
    if (name.size() > 260)
        return ERROR_INVALID_PARAMETER;
    out = std::move(name);
    return ERROR_SUCCESS;
}

DWORD CheckChannelObject(const platform::KernelHandle& handle) {
    return platform::isPrivateObject(handle) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}
