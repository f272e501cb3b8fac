#pragma once
// The rectangles of a page image that really hold raster data, in the order they were saved (right and
// bottom exclusive, page-image coordinates).

#include "platform/printdriver/EngineObjects.h"

#include <vector>

namespace oemuni {

class CImageData {
public:
    virtual ~CImageData() = default;

    void SaveImageRect(const RECTL& rect);
    // The rectangle at the read position (which then advances), or null.
    const RECTL* GetNextImageData();
    RECTL* GetImageData(DWORD index);
    void FreeImageDataBuff();
    void rewind() { readPos_ = 0; }

    DWORD count() const { return DWORD(rects_.size()); }
    std::vector<RECTL>& rects() { return rects_; }

private:
    std::vector<RECTL> rects_;
    DWORD readPos_ = 0;
};

} // namespace oemuni
