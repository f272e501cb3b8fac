#include "PageRaster.h"

#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include <poppler-global.h>

#include <iostream>
#include <string>

namespace filter {
namespace {

bool g_quiet = false;

// poppler's messages as its document classes write them by default, but none while a document they have
// read already is read again for drawing (its messages were told then).
void popplerMessage(const std::string& message, void*) {
    if (!g_quiet)
        std::cerr << "poppler/" << message << std::endl;
}

} // namespace

struct PageRaster::Impl {
    // The output device after the document: it is ended first.
    std::unique_ptr<PDFDoc> doc;
    std::unique_ptr<SplashOutputDev> device;
};

PageRaster::PageRaster(const char* data, std::size_t size) : impl_(std::make_unique<Impl>()) {
    // Read in place, as poppler's document classes read raw data; no password, as the filter's documents.
    poppler::set_debug_error_function(popplerMessage, nullptr);
    g_quiet = true;
    impl_->doc = std::make_unique<PDFDoc>(new MemStream(data, 0, Goffset(size), Object(objNull)), GooString(),
                                          GooString());
    g_quiet = false;
    if (!impl_->doc->isOk())
        return;
    SplashColor paper = {0xFF, 0xFF, 0xFF, 0xFF};
    impl_->device =
        std::make_unique<SplashOutputDev>(splashModeXBGR8, 4, false, paper, true, splashThinLineDefault);
    impl_->device->setFontAntialias(false);
    impl_->device->setVectorAntialias(false);
    impl_->device->setFreeTypeHinting(false, false);
    impl_->device->startDoc(impl_->doc.get());
}

PageRaster::~PageRaster() {
    if (impl_)
        impl_->device.reset();
}

PageRaster::Pixels PageRaster::render(int index, int dpi) {
    if (!impl_->device || index < 0 || index >= impl_->doc->getNumPages())
        return {};
    impl_->doc->displayPageSlice(impl_->device.get(), index + 1, dpi, dpi, 0, false, true, false, -1, -1, -1,
                                 -1, nullptr, nullptr, nullptr, nullptr, true);
    SplashBitmap* bitmap = impl_->device->getBitmap();
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return {};
    return {bitmap->getDataPtr(), bitmap->getWidth(), bitmap->getHeight(), bitmap->getRowSize()};
}

} // namespace filter
