#pragma once
// The barcodes and two-dimensional codes on a printed page, as zxing-cpp reads them.

#include "Bitmap.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <string>
#include <utility>
#include <vector>

namespace kbxtest {

// Every code found on the page (laid on a white border, as the paper around it), format and text.
inline std::vector<std::pair<ZXing::BarcodeFormat, std::string>> barcodesOn(const kbxfixture::Bitmap& page) {
    const int border = 16;
    const int w = page.width + 2 * border, h = page.height + 2 * border;
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 255);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.black(x, y))
                gray[static_cast<std::size_t>(y + border) * static_cast<std::size_t>(w) +
                     static_cast<std::size_t>(x + border)] = 0;
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    std::vector<std::pair<ZXing::BarcodeFormat, std::string>> found;
    for (const auto& r :
         ZXing::ReadBarcodes(ZXing::ImageView(gray.data(), w, h, ZXing::ImageFormat::Lum), hints))
        found.emplace_back(r.format(), r.text());
    return found;
}

} // namespace kbxtest
