#pragma once
// A RAW job to a local port: a serial device (its line set up from the port's configuration text, as the
// mode command reads it: "9600,n,8,1,x"), another character device, or a file that the job replaces whole
// when it ends (a failed job leaves the old file).

#include "AnswerBuffer.h"
#include "Spooler.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/UniqueFd.h"

#include <filesystem>
#include <optional>

#pragma GCC visibility push(default)

namespace platform {

struct SerialSettings {
    unsigned baud = 9600;
    char parity = 'n'; // n, o, e
    int dataBits = 8;
    int stopBits = 1;
    char flow = 0; // 0 none, 'x' XON/XOFF, 'p' hardware
};

// Parses "baud,parity,data,stop[,x|p]"; empty text gives the defaults. Nothing for text that is not of that
// form.
std::optional<SerialSettings> parseSerialConfiguration(std::u16string_view text);

class LocalPortJob : public SpoolerJob {
public:
    static constexpr int kWriteTimeoutMs = 10000;

    // A file named by Windows path text (mapped by the known-folder layer) or by a Linux path.
    static DWORD openFile(std::u16string_view path, std::unique_ptr<SpoolerJob>& out);
    static DWORD openPort(const PortInfo& port, std::unique_ptr<SpoolerJob>& out);

    DWORD write(std::span<const std::uint8_t> data, DWORD& written) override;
    DWORD read(std::span<std::uint8_t> buffer, DWORD& read) override;
    DWORD end() override;
    void abort() override;

private:
    LocalPortJob() = default;
    static DWORD openDevice(const std::filesystem::path& device, std::u16string_view configuration,
                            std::unique_ptr<SpoolerJob>& out);
    void collect();

    std::unique_ptr<AtomicFile> file_; // a file port
    UniqueFd device_;                  // a device port
    bool terminal_ = false;
    AnswerBuffer answers_{kAnswerCapacity};
};

} // namespace platform

#pragma GCC visibility pop
