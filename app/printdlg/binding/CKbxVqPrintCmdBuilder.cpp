#include "CKbxVqPrintCmdBuilder.h"

#include "platform/clock/Clock.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kAnswerStart = 0x0E;
constexpr std::uint8_t kAnswerEnd = 0x00;
constexpr std::size_t kAnswerLength = 81; // the start byte and two bytes per switch
// DirectIOEx's result when a read was asked and nothing came within its time-out.
constexpr int kDirectIoNothingRead = -70;

// The answer of a switch read, collected across reads: bytes before the start byte are noise, a start byte
// restarts the collection, and only bytes of the forms E* and F* belong to it.
class AnswerCollector {
public:
    enum class State { Collecting, Ended, Overrun };

    State scan(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint8_t b = data[i];
            if (b == kAnswerStart) {
                bytes_.assign(1, b);
                started_ = true;
            } else if (!started_) {
                continue;
            } else if (b == kAnswerEnd) {
                return State::Ended;
            } else if ((b & 0xF0) == 0xE0 || (b & 0xF0) == 0xF0) {
                if (bytes_.size() >= CKbxVqPrintCmdBuilder::kAnswerCapacity)
                    return State::Overrun;
                bytes_.push_back(b);
            }
        }
        return State::Collecting;
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    bool started_ = false;
};

bool inSeparateLabelRange(std::uint32_t code) {
    return code < 48001 || code > 48298;
}

} // namespace

CKbxVqPrintCmdBuilder::~CKbxVqPrintCmdBuilder() = default;

int CKbxVqPrintCmdBuilder::ReadMemorySwitches(MemorySwitches& out) {
    if (!DirectIOEx)
        return -1;
    static constexpr std::uint8_t kReadSwitches[] = {0x12, 0x6C, 0x00};
    std::array<std::uint8_t, kAnswerCapacity> buffer{};
    AnswerCollector answer;
    // One deadline for the whole answer, however it is split, so that a printer that keeps talking without
    // ending its answer cannot hold the caller longer than the time-out.
    const std::uint64_t start = platform::tickCount64();
    std::uint32_t readLength = static_cast<std::uint32_t>(buffer.size());
    int result = DirectIOEx(printerHandle, sizeof kReadSwitches, kReadSwitches, &readLength, buffer.data(),
                            kAnswerTimeoutMs, 1, 0);
    for (;;) {
        if (result < 0 && result != kDirectIoNothingRead)
            return -1; // the library failed at once; waiting on would only spin
        const std::size_t got = result < 0 ? 0 : std::min<std::size_t>(readLength, buffer.size());
        const auto state = answer.scan(buffer.data(), got);
        if (state == AnswerCollector::State::Overrun)
            return -2;
        if (state == AnswerCollector::State::Ended)
            break;
        const std::uint64_t elapsed = platform::tickCount64() - start;
        if (elapsed > kAnswerTimeoutMs)
            return -1;
        buffer.fill(0);
        readLength = static_cast<std::uint32_t>(buffer.size());
        result = DirectIOEx(printerHandle, 0, nullptr, &readLength, buffer.data(),
                            static_cast<std::uint32_t>(kAnswerTimeoutMs - elapsed), 1, 0);
    }
    const auto& bytes = answer.bytes();
    if (bytes.size() != kAnswerLength)
        return -2;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned first = bytes[2 * i + 1];
        const unsigned second = bytes[2 * i + 2];
        out[i] = static_cast<std::uint8_t>(((second + 2) * 16 + first) % 256);
    }
    return static_cast<int>(out.size());
}

CEscByteArray CKbxVqPrintCmdBuilder::PaperSwitchCommands(std::uint32_t labelTypeCode,
                                                         const MemorySwitches& switches) {
    MemorySwitches wanted = switches;
    const bool separate = inSeparateLabelRange(labelTypeCode);
    std::uint8_t& sw1 = wanted[0];
    if (separate) {
        sw1 = static_cast<std::uint8_t>((sw1 | 0x02) & ~0x04);
    } else {
        sw1 = static_cast<std::uint8_t>(sw1 & ~0x02);
        if (labelTypeCode >= 48201) // paper with marks
            sw1 = static_cast<std::uint8_t>(sw1 & ~0x04);
        else
            sw1 = static_cast<std::uint8_t>(sw1 | 0x04);
    }
    wanted[3] = static_cast<std::uint8_t>(wanted[3] | 0x08);
    wanted[6] = separate ? 2 : 1;
    wanted[16] = static_cast<std::uint8_t>(wanted[16] | 0x04);

    static constexpr std::uint8_t kWrittenSwitches[] = {1, 4, 7, 17};
    CEscByteArray commands;
    commands.reserve(sizeof kWrittenSwitches * 5);
    for (const std::uint8_t number : kWrittenSwitches) {
        const std::uint8_t value = wanted[number - 1u];
        if (value == switches[number - 1u])
            continue;
        for (const std::uint8_t b :
             {std::uint8_t{0x12}, std::uint8_t{0x77}, number, value, std::uint8_t{0x00}})
            commands.push_back(b);
    }
    return commands;
}

int CKbxVqPrintCmdBuilder::ApplyPaperSwitches(std::uint32_t labelTypeCode) {
    if (!DirectIOEx)
        return 0;
    MemorySwitches switches{};
    if (ReadMemorySwitches(switches) < 0)
        return -1;
    const CEscByteArray commands = PaperSwitchCommands(labelTypeCode, switches);
    // An unchanged set is sent all the same, as an empty write.
    return DirectIOEx(printerHandle, static_cast<std::uint32_t>(commands.size()), commands.data(), nullptr,
                      nullptr, kAnswerTimeoutMs, 1, 0);
}
