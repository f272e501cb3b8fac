#pragma once
// The two receive rings of a port session: everything the printer sent, split into the printer ring
// (replies and status) and the external ring (data of a device behind the printer, announced by 0x12).
// Readers keep their own position (SepBufInfo) and send it with each request, so any number of clients read
// the same rings without state here. One writer (the session's monitor), many readers, one lock.

#include "sdk/common/SdkIpc.h"

#include "platform/kernel/KernelObjects.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

class CSepBuf {
public:
    static constexpr std::size_t kRingSize = 65536;
    static constexpr int kPrinterRing = 0;
    static constexpr int kExternalRing = 1;
    // What RefreshPortEvent signals.
    static constexpr DWORD kEventAsb = 1;
    static constexpr DWORD kEventScn = 2;

    struct Filter {
        BYTE mask = 0;
        BYTE value = 0;
    };

    explicit CSepBuf(std::u16string portName);
    virtual ~CSepBuf();
    CSepBuf(const CSepBuf&) = delete;
    CSepBuf& operator=(const CSepBuf&) = delete;

    // Makes ring k anew (new CreateId, empty) and the two data events; its first position into out.
    BOOL CreateSepBuf(sdk::SepBufInfo* out, int ring);
    void SaveToPollingBuf(const BYTE* data, DWORD length);
    void GetCurBufInfo(sdk::SepBufInfo* out, int ring);
    // Bytes that come while a user's data to the printer is recent are that user's answers: readers of other
    // users pass over them. The printer's status blocks and the external ring's data (a scanner's) belong to
    // the port and reach every reader. kEveryReader reads everything (root and the service's own user).
    static constexpr std::uint32_t kNoOwner = 0xFFFFFFFF;
    static constexpr std::uint32_t kEveryReader = 0xFFFFFFFF;
    static constexpr std::uint64_t kAnswerWindowMs = 10000;
    void NoteWriter(std::uint32_t uid);

    // Copies what lies behind the reader's position (only the bytes passing the filter when one with a
    // non-zero mask is given, and only those of no other user) and moves the position on. A position of
    // another ring gets the ring's current position and nothing.
    DWORD ReadFromPollingBuf(BYTE* out, DWORD size, sdk::SepBufInfo* position, int ring,
                             const Filter* filter = nullptr, std::uint32_t reader = kEveryReader);
    // Request 4: the ring, filter and reader position from the header, into reply (at most dwRespBufSize).
    DWORD ReadFromBuf(sdk::SdkIpcHeader& header, std::span<BYTE> reply, std::uint32_t reader = kEveryReader);

    const platform::KernelHandle& hGotDataEvent() const { return hGotDataEvent_; }
    const platform::KernelHandle& hReadEvent() const { return hReadEvent_; }
    const std::u16string& portName() const { return portName_; }

protected:
    // The shape of the printer's automatic status block, which is the port's whoever's data came before it.
    struct PortBlockShape {
        BYTE startMask = 0, startValue = 1; // matches no byte: no block
        BYTE followMask = 0, followValue = 1;
        BYTE length = 0;
    };
    void SetPortBlockShape(const PortBlockShape& shape) { portBlock_ = shape; }

    // The session signals its clients' ASB or SCN events. Called outside the buffer lock.
    virtual void RefreshPortEvent(DWORD /*kind*/) {}

    // Guards the rings, the split state and the status analysis of the derived class.
    std::recursive_mutex csBuf_;
    std::u16string portName_;

private:
    struct Ring {
        sdk::SepBufInfo info;
        std::uint64_t written = 0; // the counter without its wrap, to tell a young ring from a lapped one
        std::array<BYTE, kRingSize> storage{};
        std::array<std::uint32_t, kRingSize> owner{};
    };

    // Returns true when an external block ended.
    bool AnalyzeAndSaveToBuf(const BYTE* data, DWORD length);
    void store(int ring, BYTE b, std::uint32_t owner);
    // A status block ends the printer ring's last bytes: they become the port's.
    void notePortBlock(BYTE b);

    std::unique_ptr<Ring> rings_[2];
    BYTE split_ = 0;
    PortBlockShape portBlock_;
    BYTE portBlockRun_ = 0; // bytes of a status block so far at the printer ring's end
    std::uint32_t writer_ = kNoOwner;
    std::uint64_t writerTick_ = 0;
    platform::KernelHandle hGotDataEvent_;
    platform::KernelHandle hReadEvent_;
};
