#pragma once
// The automatic status analysis of a port session: finds the printer's status blocks (8-byte blocks of the
// first type, 3-byte blocks of the second) in everything it sends, keeps the current block of each type,
// stands in an offline block while the port is gone, maps a block to the spooler's port status, and strips
// status bytes from (or keeps only them in) data for a client. Works under the rings' lock.

#include "SepBuf.h"

#include <array>
#include <cstdint>

// The spooler's port status of a first-type block taken as a little-endian 64-bit value: 7 door open, 2
// paper jam, 3 paper out, 1 offline, 0 none of them.
DWORD AsbToPortStatus(std::uint64_t asb);

class CAnalyze : public CSepBuf {
public:
    static constexpr int kTypes = 2;
    static constexpr std::size_t kMaxBlock = 8;
    static constexpr std::uint64_t kNoBlock = ~std::uint64_t(0);

    // One row of the status command table.
    struct StatusCommand {
        std::array<BYTE, 8> enable;
        BYTE commandLength;
        BYTE blockLength;
        BYTE startMask, startValue;
        BYTE followMask, followValue;
        std::uint64_t offline;
    };
    static const std::array<StatusCommand, kTypes>& StatusCommands();
    // The blocks written into the rings when a type goes offline.
    static std::span<const BYTE> FakeOfflineBlock(int type);

    explicit CAnalyze(std::u16string portName);

    // TRUE when a complete first-type block was in the data; portStatus (when given) gets its spooler
    // status, 0 without one.
    BOOL AnalyzeRecData(const BYTE* data, DWORD length, DWORD* portStatus);
    // selection: bit 0 first type, bit 1 second type.
    void SetOfflineAsb(DWORD requestId, DWORD selection);
    void SetOnlineAsb(DWORD requestId);
    // True when the printer itself sent a block of that type since it was last offline.
    bool HeardFromPrinter(int type);
    // The block length copied into block (which holds 8 bytes), or 0 when there is none.
    DWORD GetCurAsb(DWORD requestId, BYTE* block, sdk::SepBufInfo* position, int type);
    void RemoveAsbDataFromBuf(DWORD requestId, BYTE* data, DWORD* length);
    void RemoveNotAsbDataFromBuf(DWORD requestId, BYTE* data, DWORD* length);

    std::uint64_t CurrentValue(int type);

private:
    struct TypeState {
        DWORD inside = 0;
        BYTE count = 0;
        BYTE length = 0;
        std::array<BYTE, kMaxBlock> collect{}; // the block being collected
        std::array<BYTE, kMaxBlock> block{};   // the last complete (or offline) block, what requests get
        std::uint64_t current = kNoBlock;
        std::uint64_t lastReal = 0;
        bool heard = false; // a block came from the printer since it was last offline
    };

    static bool passes(BYTE b, BYTE mask, BYTE value) { return (b & mask) == value; }
    void setBlock(TypeState& t, std::uint64_t value);

    std::array<TypeState, kTypes> types_;
};
