#pragma once
// Shared by the device-mode, model, barcode and port tests: printers and ports of the built-in spooler under
// a private root, model variants that differ from the table's model only in their flags, and barcode
// settings.

#include "TempRoot.h"

#include "CommLib/BarcodeFontSetting.h"
#include "CommLib/ModelDefinition.h"

#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

namespace kbxtest {

inline const ModelDefinition& tableModel() {
    return *FindModelDefinition(u"DNL KBX576VQ");
}

// Barcode settings of a type with the table model's defaults.
inline BarcodeFontSetting setting1D(BYTE type) {
    BarcodeFontSetting s;
    SetDefaultBarcodeFont(type, &s, &tableModel());
    return s;
}

inline Barcode2DFontSetting setting2D(BYTE type) {
    Barcode2DFontSetting s;
    SetDefaultBarcode2DFont(type, &s, &tableModel());
    return s;
}

// A copy of the table's model with other device flags, barcode flags and feature flags.
class ModelVariant {
public:
    ModelVariant(BYTE deviceFlags, BYTE barcodeFlags, DWORD featureFlags) {
        const ModelDefinition& m = tableModel();
        device_ = *m.device;
        option_ = *m.option;
        barcode_ = *m.option->barcode;
        device_.flags = deviceFlags;
        barcode_.flags = barcodeFlags;
        option_.barcode = &barcode_;
        option_.featureFlags = featureFlags;
        model_ = {&device_, &option_, m.paper};
    }
    ModelVariant(const ModelVariant&) = delete;
    ModelVariant& operator=(const ModelVariant&) = delete;
    const ModelDefinition& model() const { return model_; }
    DeviceRecord& device() { return device_; }
    OptionRecord& option() { return option_; }

private:
    DeviceRecord device_{};
    OptionRecord option_{};
    BarcodeRecord barcode_{};
    ModelDefinition model_{};
};

// A printer of the built-in spooler in the current root, opened.
inline platform::PrinterHandle addPrinter(const std::u16string& name, const std::u16string& driver,
                                          const std::u16string& port = u"USB001") {
    platform::setSpoolerBackend(nullptr);
    platform::PrinterInfo p;
    p.printerName = name;
    p.driverName = driver;
    p.portName = port;
    EXPECT_EQ(platform::spoolerBackend().setPrinter(p), ERROR_SUCCESS);
    platform::PrinterHandle h;
    EXPECT_EQ(platform::openPrinter(name, h), ERROR_SUCCESS);
    return h;
}

} // namespace kbxtest
