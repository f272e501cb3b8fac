// libFuzzer target over the utility's printer settings file (the "sep" export): the input is the file
// without its closing digest, as the importer parses it once the digest matched. Checked besides the
// sanitizers' own findings: a file gives at most its limit of records, each within its length; the hex
// text of a record's value decodes without reading past it; a device mode read from a file merges into a
// printer's device mode without changing that one's size.

#include "FuzzSupport.h"

#include "utility/printer/PrinterDataFileFunc.h"

#include "CommLib/OEMDevmode.h"

namespace {

using kbxfuzz::require;

constexpr std::size_t kPublic = 220;

std::vector<std::uint8_t> printerDevMode() {
    std::vector<std::uint8_t> dm(kPublic + kOEMDevmodeSize, 0x11);
    dm[68] = kPublic & 0xFF;
    dm[69] = kPublic >> 8;
    dm[70] = kOEMDevmodeSize & 0xFF;
    dm[71] = kOEMDevmodeSize >> 8;
    for (int k = 0; k < 4; ++k)
        dm[kPublic + 4 + k] = static_cast<std::uint8_t>(kOEMDevmodeSignature >> (8 * k));
    return dm;
}

std::string record(const std::string& name, const std::string& text) {
    std::uint8_t digest[CPrinterDataFileFunc::kDigestSize];
    std::uint32_t size = sizeof digest;
    CPrinterDataFileFunc::CreateHashData(text.data(), text.size(), digest, size);
    const std::string value = std::string(reinterpret_cast<const char*>(digest), sizeof digest) + "\n" + text;
    char length[8];
    std::snprintf(length, sizeof length, "%05d", static_cast<int>(value.size()));
    return name + length + "=" + value + "\r\n";
}

void writeSeeds(const std::filesystem::path& folder) {
    const auto dm = printerDevMode();
    std::string controlA;
    for (int i = 0; i < 96; ++i)
        controlA += i == 0x21 ? "1B 40 \n" : "\n";
    const std::string file = "SEP\n[DriverSetting]\r\n" +
                             record("DevMode", CPrinterDataFileFunc::HexToStringA(dm.data(), dm.size())) +
                             record("ControlA Font", controlA) + "\r\n";
    kbxfuzz::writeSeed(folder, "settings.sep", kbxfuzz::Bytes(file.begin(), file.end()));
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::vector<SettingsRecord> records;
    if (CPrinterDataFileFunc::ParseFile(body, records) != 0)
        return 0;
    require(!records.empty() && records.size() <= 16, "a file gives one to 16 records");
    for (const SettingsRecord& r : records) {
        require(r.name.size() <= 63 && r.value.size() <= 99999, "a record keeps its lengths");
        const std::vector<std::uint8_t> bytes =
            CPrinterDataFileFunc::StringToHexA(r.value.data(), r.value.size());
        require(bytes.size() <= r.value.size() / 2, "hex text decodes to at most half its length");
        require(CPrinterDataFileFunc::StringToHexA(
                    CPrinterDataFileFunc::HexToStringA(bytes.data(), bytes.size()).c_str(),
                    3 * bytes.size()) == bytes,
                "hex text round-trips");
        std::vector<std::uint8_t> current = printerDevMode();
        const std::size_t before = current.size();
        CPrinterDataFileFunc::Incorporate_FileDevMode_with_NowDevMode(bytes, current);
        require(current.size() == before, "a merge keeps the printer's device mode size");
    }
    return 0;
}
