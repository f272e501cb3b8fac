#pragma once
// Small pictures of the picture buffer written and read as byte values: pixels, and rows top row first.

#include "utility/controls/CMyDibSection2.h"

#include <gtest/gtest.h>

#include <vector>

namespace dibtest {

using Rows = std::vector<std::vector<int>>;

// An 8-bit picture from rows of values.
inline CMyDibSection2 gray(const Rows& rows, DibBuild build = DibBuild::Utility) {
    CMyDibSection2 dib(build);
    EXPECT_EQ(dib.Alloc(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 8, 0), 0);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            dib.Get_LinePtr(0, static_cast<int>(y))[x] = static_cast<BYTE>(rows[y][x]);
    return dib;
}

// The bytes of pixel (x, y).
inline std::vector<int> pixel(const CMyDibSection2& dib, int x, int y) {
    const BYTE* p = dib.Get_LinePtr(x, y);
    return std::vector<int>(p, p + dib.BitCount() / 8);
}

// The bytes of each row (the width times the bytes of a pixel).
inline Rows rowsOf(const CMyDibSection2& dib) {
    Rows rows;
    for (int y = 0; y < dib.Height(); ++y) {
        const BYTE* p = dib.Get_LinePtr(0, y);
        rows.emplace_back(p, p + dib.Width() * dib.BitCount() / 8);
    }
    return rows;
}

} // namespace dibtest
