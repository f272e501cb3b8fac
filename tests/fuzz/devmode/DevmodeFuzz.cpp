// libFuzzer target over the driver's private device mode as the spooler hands it over: reading the stored
// record, repairing it for each printer model and merging it into a printer's own record. Checked besides the
// sanitizers' own findings:
// - a record read writes back exactly the bytes it was read from;
// - one repair is final: repairing the repaired record changes nothing;
// - a merge gives a record of the current size and version.

#include "FuzzSupport.h"

#include "ModelDefinition.h"
#include "OEMDevmode.h"

#include <algorithm>
#include <cstdio>

namespace {

using kbxfuzz::Bytes;
using kbxfuzz::require;

Bytes bytesOf(const OEMDevmode& d) {
    const auto b = d.bytes();
    return Bytes(b.begin(), b.end());
}

// Stops the fuzzer when the records differ, naming the first differing offset.
void requireSame(const Bytes& expected, const Bytes& actual, const char* what) {
    const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (e == expected.end() && a == actual.end())
        return;
    std::fprintf(stderr, "offset 0x%zx: expected 0x%02x, got 0x%02x\n",
                 static_cast<std::size_t>(e - expected.begin()), e == expected.end() ? 0u : *e,
                 a == actual.end() ? 0u : *a);
    kbxfuzz::fail(what);
}

void writeSeeds(const std::filesystem::path& folder) {
    int n = 0;
    for (const ModelListEntry& entry : ModelList()) {
        if (!entry.definition)
            continue;
        OEMDevmode d;
        require(SetDefaultOEMDevmode(d, *entry.definition) == TRUE, "no default record");
        kbxfuzz::writeSeed(folder, "default-" + std::to_string(n), bytesOf(d));
        // A record with values a repair mends.
        d.scale = 5;
        d.printDensity = 200;
        d.watermarkScale = 0;
        d.events[0].userCommandLength = 4096;
        kbxfuzz::writeSeed(folder, "damaged-" + std::to_string(n), bytesOf(d));
        ++n;
    }
    // A short private part, as an older driver's.
    OEMDevmode d;
    Bytes shortPart = bytesOf(d);
    shortPart.resize(0x30);
    kbxfuzz::writeSeed(folder, "short", shortPart);
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, data + size);
    const std::optional<OEMDevmode> read = OEMDevmode::read(input);
    require(read.has_value() == (size >= kOEMDevmodeSize), "a record of full length does not read");
    if (read)
        requireSame(Bytes(input.begin(), input.begin() + kOEMDevmodeSize), bytesOf(*read),
                    "a record read writes other bytes");
    for (const ModelListEntry& entry : ModelList()) {
        if (!entry.definition)
            continue;
        const ModelDefinition& model = *entry.definition;
        OEMDevmode own;
        require(SetDefaultOEMDevmode(own, model) == TRUE, "no default record");
        OEMDevmode defaults = own;
        MakeOEMDevmodeValid(defaults, model);
        requireSame(bytesOf(own), bytesOf(defaults), "a repair changed the default record");
        // An empty part has no bytes at all (a null pointer), which the merge refuses.
        require(MergeOEMDevmode(input, &own, nullptr) == TRUE || input.empty(), "a merge failed");
        require(own.size == kOEMDevmodeSize && own.version == kOEMDevmodeVersion,
                "a merge left an old header");
        for (OEMDevmode record : {own, read.value_or(own)}) {
            MakeOEMDevmodeValid(record, model);
            const Bytes once = bytesOf(record);
            MakeOEMDevmodeValid(record, model);
            requireSame(once, bytesOf(record), "a second repair changed the record");
        }
    }
    return 0;
}
