// Keeps a page's raster rectangles in a vector that is read in order through a moving position or
// directly by index.
#define KBX_LOG_SOURCE ".\\ImageData"
#include "CImageData.h"

#include "OemLog.h"

namespace oemuni {

void CImageData::SaveImageRect(const RECTL& rect) {
    rects_.push_back(rect);
}

const RECTL* CImageData::GetNextImageData() {
    if (readPos_ >= rects_.size())
        return nullptr;
    // The pointer refers into the vector, so it stays valid only until the next save or free.
    return &rects_[readPos_++];
}

RECTL* CImageData::GetImageData(DWORD index) {
    if (rects_.empty()) {
        OEM_LOG(LOG_DEBUG, u"Image information is not registered.");
        return nullptr;
    }
    if (index >= rects_.size()) {
        OEM_LOG(LOG_DEBUG, u"Index out of range.[index:%d >= %d]", int(index), int(rects_.size()));
        return nullptr;
    }
    return &rects_[index];
}

void CImageData::FreeImageDataBuff() {
    rects_.clear();
    rects_.shrink_to_fit();
    readPos_ = 0;
}

} // namespace oemuni
