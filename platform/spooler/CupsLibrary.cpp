/*
 * Binds the listed libcups functions into one process-wide table through a static loader,
 * returning that table only when loading and binding succeed.
 */
#include "CupsLibrary.h"

#include "platform/module/SystemLibrary.h"

namespace platform {

const CupsCalls* cupsCalls() {
    static CupsCalls c;
    static SystemLibrary library(KBX_CUPS_SONAME);
    return library.load([](SystemLibrary& l) { return true KBX_CUPS_CALLS(KBX_SYSTEM_CALL_BIND); }) ? &c
                                                                                                    : nullptr;
}

} // namespace platform
