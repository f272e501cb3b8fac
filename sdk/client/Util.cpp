#include "Interface.h"

#define KBX_LOG_SOURCE ".\\Util.cpp"
#include "CltLog.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr DWORD kErrFunctionFailed = 1627;
}

DWORD ValidateWin32Error(DWORD result) {
    static const DWORD kept[] = {1,    2,    4,    5,    6,    10,   11,   12,   13,   14,   20,   21,
                                 22,   24,   29,   30,   31,   50,   55,   59,   87,   122,  158,  170,
                                 183,  212,  232,  1060, 1065, 1114, 1117, 1118, 1167, 1170, 1200, 1223,
                                 1235, 1238, 1282, 1460, 1606, 1626, 1627, 1722, 1796, 1797, 1801, 1803,
                                 1804, 1906, 2402, 3000, 3001, 3009, 3012, 4319};
    static const DWORD timeouts[] = {121, 258, 594, 997, 1053};
    if (result == 0)
        return 0;
    if (std::find(std::begin(kept), std::end(kept), result) != std::end(kept)) {
        KBX_KLOG(LOG_ERROR, u"API DLL Function error [%d(%#08x)].", int(result), result);
        return result;
    }
    if (std::find(std::begin(timeouts), std::end(timeouts), result) != std::end(timeouts)) {
        KBX_KLOG(LOG_ERROR, u"API DLL Function Error [%d(%#08x)->ERROR_TIMEOUT].", int(result), result);
        return ERROR_TIMEOUT;
    }
    KBX_KLOG(LOG_ERROR, u"API DLL Function error [%d(%#08x)->ERROR_FUNCTION_FAILED].", int(result), result);
    return kErrFunctionFailed;
}
