/*
 * Builds the surroundings for utility tests in one constructor: the service environment comes up
 * first, then the model and its switching variant, the printer in the spooler and the resource
 * library. The first step that fails leaves its reason in failure_, so a test checks failure()
 * before it uses anything else. Afterwards param() makes the utility's input and receivedSince()
 * reads what reached the printer.
 */
#include "UtilityOnService.h"

#include "CommLib/System/SysInfo.h"

#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"
#include "platform/spooler/Spooler.h"

#include "TempRoot.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

UtilityOnService::UtilityOnService(int commandSystem)
    : UtilityOnService([commandSystem](kbxfixture::PrinterEmulator::Options& o) {
          o.device.commandSystem = commandSystem;
      }) {}

UtilityOnService::UtilityOnService(const std::function<void(kbxfixture::PrinterEmulator::Options&)>& adjust)
    : env_(adjust) {
    // Returns before model_ is set, so model() can be used only when failure() is empty.
    if (!env_.failure().empty()) {
        failure_ = env_.failure();
        return;
    }
    model_ = FindModelDefinition(u"DNL KBX576VQ");
    // The flag is set in a copy, so the shared model definition stays unchanged. switching_ points
    // to the option record inside this object and is valid only as long as the object lives.
    switchingOption_ = *model_->option;
    switchingOption_.featureFlags |= 0x1;
    switching_ = *model_;
    switching_.option = &switchingOption_;

    platform::PrinterInfo printer;
    printer.printerName = kPrinter;
    printer.driverName = u"DNL KBX576VQ";
    printer.portName = env_.port();
    if (platform::spoolerBackend().setPrinter(printer) != 0) {
        failure_ = "the printer cannot be added";
        return;
    }
    // The resource library where the utility looks for it.
    const fs::path driver = platform::toNativePath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
    // With an error code the copy does not throw. The driver folder is not created here; if it is
    // missing, failure_ reports it.
    std::error_code ec;
    fs::copy_file(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqRes2"),
                  driver / platform::moduleFileName("KbxVqRes2"), fs::copy_options::overwrite_existing, ec);
    if (ec)
        failure_ = "the resource library cannot be copied";
    ResetDriverFolderCache();
}

PrinterUtilityParam UtilityOnService::param(const ModelDefinition& model, int mode, int startPage) const {
    PrinterUtilityParam p{};
    // std::end of the array lies behind its closing zero, so the name is copied with its
    // terminator.
    std::copy(std::begin(kPrinter), std::end(kPrinter), p.printerName);
    p.modelDefinition = &model;
    p.mode = mode;
    p.startPage = startPage;
    return p;
}

// An offset at or past the end gives an empty result: of 10 bytes, offset 4 returns the last 6 and
// offset 10 none.
std::vector<std::uint8_t> UtilityOnService::receivedSince(std::size_t offset) const {
    const auto all = env_.received();
    return offset < all.size() ? std::vector<std::uint8_t>(all.begin() + std::ptrdiff_t(offset), all.end())
                               : std::vector<std::uint8_t>{};
}

// An empty needle is found in any haystack that is not empty.
bool contains(const std::vector<std::uint8_t>& haystack, const std::vector<std::uint8_t>& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}
