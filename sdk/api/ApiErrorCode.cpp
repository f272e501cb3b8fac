#include "ApiErrorCode.h"

#include "ApiLog.h"

namespace {

struct CodeRow {
    DWORD win32;
    ApiErrorCode api;
};

constexpr CodeRow kCodes[] = {
    {0, 0},        {1200, -30},   {3012, -30},   {6, -60},      {170, -70},    {1460, -70},  {87, -90},
    {1804, -90},   {50, -100},    {1167, -110},  {1797, -120},  {1801, -120},  {1282, -140}, {4, -190},
    {183, -210},   {2, -220},     {20, -220},    {22, -220},    {123, -220},   {1902, -220}, {122, -260},
    {14, -280},    {2402, -310},  {1060, -350},  {1722, -350},  {1114, -420},  {59, -430},   {1235, -430},
    {212, -1000},  {158, -1010},  {13, -1020},   {24, -1020},   {30, -1030},   {232, -1030}, {29, -1040},
    {1223, -1050}, {3001, -1060}, {3009, -1060}, {1796, -1070}, {1906, -1080}, {10, -1090},  {1, -1100},
    {1606, -1100}, {1803, -1100}, {21, -1110},   {3000, -1110},
};

} // namespace

ApiErrorCode ConvertErrorCode(DWORD win32Code) {
    KBX_APILOG(LOG_VERBOSE, u"[dwResult:%d]", static_cast<int>(win32Code));
    for (const CodeRow& row : kCodes)
        if (row.win32 == win32Code)
            return row.api;
    return kApiFailure;
}
