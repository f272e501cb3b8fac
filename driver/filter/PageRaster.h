#pragma once
// A PDF document's pages drawn by poppler's own renderer (Splash) into one bitmap kept for the whole job: the
// page's pixels are read where poppler drew them (no copy), and the next page of the same size is drawn into
// the same memory, with the fonts already loaded for the last one. Drawn as the filter prints: 32-bit RGB
// (the fourth byte unused) on white paper, without antialiasing or font hinting.

#include <cstddef>
#include <memory>

namespace filter {

class PageRaster {
public:
    // The document's bytes, which must outlive the raster. A PDF document read through poppler's
    // document classes must be open at the time (poppler's global settings are theirs).
    PageRaster(const char* data, std::size_t size);
    ~PageRaster();
    PageRaster(const PageRaster&) = delete;
    PageRaster& operator=(const PageRaster&) = delete;

    struct Pixels {
        const unsigned char* bits = nullptr; // rows top to bottom, valid until the next render
        int width = 0;
        int height = 0;
        int bytesPerLine = 0;
    };
    // The page (0 the first) at dpi; empty when the document or the page cannot be drawn.
    Pixels render(int index, int dpi);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace filter
