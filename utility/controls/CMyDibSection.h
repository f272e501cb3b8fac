#pragma once
// The small 24-bit picture of an owner-drawn list item: a bitmap resource copied into a bottom-up DIB and
// drawn with white as the transparent colour.

#include "CMyDibSection2.h"

#include "CommLib/System/DIBSection.h"

#include <vector>

class QPainter;

class CMyDibSection {
public:
    explicit CMyDibSection(DibBuild build = DibBuild::Utility) : m_build(build) {}
    CMyDibSection(const CMyDibSection&) = delete;
    CMyDibSection& operator=(const CMyDibSection&) = delete;
    virtual ~CMyDibSection();

    int Alloc(int width, int height);
    void Free();
    BYTE* Get_LinePtr(int line);
    // Copies the bitmap resource of that id (the name is the system's own spelling): -1 when it is missing.
    int LoadBitamp(unsigned resourceId);
    int TransBlt(QPainter* dc, int x, int y, int width, int height);

    bool HasBitmap() const { return !m_bits.empty(); }
    int Width() const { return m_header.biWidth; }
    int Height() const { return m_header.biHeight; }

private:
    DibBuild m_build;
    BITMAPINFOHEADER m_header{};
    std::vector<BYTE> m_bits;
};
