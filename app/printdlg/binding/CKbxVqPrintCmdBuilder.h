#pragma once
// CKbxVqPrintCmdBuilder: the memory switches of a current-series printer over the bound printer API
// library: reading all 40 of them and setting the paper-type switches to a label's paper.

#include "CKbxCommPrinterDriver.h"

#include <array>
#include <cstdint>
#include <vector>

using CEscByteArray = std::vector<std::uint8_t>;

// Byte i is memory switch i + 1.
using MemorySwitches = std::array<std::uint8_t, 40>;

class CKbxVqPrintCmdBuilder : public CKbxCommPrinterDriver {
public:
    // The whole wait for the answer of a switch read.
    static constexpr std::uint32_t kAnswerTimeoutMs = 30000;
    // The answer is collected into this many bytes at most (its start byte included).
    static constexpr std::size_t kAnswerCapacity = 1024;

    using CKbxCommPrinterDriver::CKbxCommPrinterDriver;
    ~CKbxVqPrintCmdBuilder() override;

    // 40 with the switches read, -1 when no complete answer came in time (or the library failed), -2 for an
    // answer of the wrong length (one that overruns the collection included).
    int ReadMemorySwitches(MemorySwitches& out);
    // Sets the paper-type switches for the label-type code: the write's result, -1 when the switches could
    // not be read (nothing sent), 0 without the library's DirectIOEx.
    int ApplyPaperSwitches(std::uint32_t labelTypeCode);

    // The write commands (12 77 n v 00) of the switches that change for the label-type code, in the order
    // 1, 4, 7, 17; empty when all of them hold their values already.
    static CEscByteArray PaperSwitchCommands(std::uint32_t labelTypeCode, const MemorySwitches& switches);
};
