#pragma once
// The model's own barcode creator: the gathered values handed to BarcodeDidovav. It is the creator the label
// objects use unless their owner installs another one (kbxmodel::setBarcodeCreator).

#include "Models/core/Label/KbxLabelModelServices.h"

namespace kbxmodel {

std::uint32_t createBarcodeWithDidovav(const BarcodeBuildValues& values,
                                       std::unique_ptr<platform::BarcodePicture>* metafile,
                                       std::int32_t width, std::int32_t height, std::int32_t* barcodeWidth,
                                       std::int32_t* barcodeHeight);

} // namespace kbxmodel
