#pragma once
// Stored records as the tests compare them: bytes in upper-case hex, separated by blanks.

#include "platform/win32/Win32Types.h"

#include <cstdio>
#include <string>

inline std::string hex(const BYTE* p, std::size_t n) {
    std::string s;
    char cell[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(cell, sizeof cell, i ? " %02X" : "%02X", p[i]);
        s += cell;
    }
    return s;
}
