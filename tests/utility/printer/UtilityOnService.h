#pragma once
// The printer utility against the printer emulator through the real SDK service: a printer of the series
// in the spooler on the emulator's port, the SDK client and the utility's resource library in the root's
// driver folder, and the model of the printer, also in a form that can switch its command system.

#include "ApiOnService.h"

#include "CommLib/ModelDefinition.h"

#include "utility/printer/KbxVqUtlPrn.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class UtilityOnService {
public:
    static constexpr char16_t kPrinter[] = u"Utility VQ";

    // commandSystem: the system the emulated printer runs at power-on.
    explicit UtilityOnService(int commandSystem = 0);
    // adjust changes the emulator's options before it starts.
    explicit UtilityOnService(const std::function<void(kbxfixture::PrinterEmulator::Options&)>& adjust);

    const std::string& failure() const { return failure_; }
    ApiOnService& env() { return env_; }
    // The served model, and the same model with command-system switching.
    const ModelDefinition& model() const { return *model_; }
    const ModelDefinition& switchingModel() const { return switching_; }
    PrinterUtilityParam param(const ModelDefinition& model, int mode = 0, int startPage = 0) const;

    // The bytes the printer got after the first offset bytes.
    std::vector<std::uint8_t> receivedSince(std::size_t offset) const;

private:
    ApiOnService env_;
    const ModelDefinition* model_ = nullptr;
    OptionRecord switchingOption_{};
    ModelDefinition switching_{};
    std::string failure_;
};

// Whether needle occurs in haystack.
bool contains(const std::vector<std::uint8_t>& haystack, const std::vector<std::uint8_t>& needle);
