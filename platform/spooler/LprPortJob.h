#pragma once
// A job to an LPR port of the standard TCP/IP monitor: the line printer daemon protocol (port 515) to the
// port's queue. The protocol tells the printer each file's size before the file, so the job's data are
// kept aside until it ends and then sent as one data file with its control file; a failed or dropped job
// sends nothing.

#include "Spooler.h"
#include "platform/file/UniqueFd.h"

#include <string>

#pragma GCC visibility push(default)

namespace platform {

class LprPortJob : public SpoolerJob {
public:
    static constexpr DWORD kLprPort = 515;
    static constexpr int kConnectTimeoutMs = 5000;
    // The longest wait for the printer to acknowledge a step or to take more of a file.
    static constexpr int kStepTimeoutMs = 10000;

    // A job for the port's queue ("lp" when the record names none); the job's name goes into the control
    // file. Nothing is connected until the job ends.
    static DWORD open(const PortInfo& port, const std::u16string& docName, std::unique_ptr<SpoolerJob>& out);

    DWORD write(std::span<const std::uint8_t> data, DWORD& written) override;
    // LPR gives no way back.
    DWORD read(std::span<std::uint8_t> buffer, DWORD& read) override;
    DWORD end() override;
    void abort() override;

private:
    LprPortJob() = default;
    std::string host_, queue_, docName_;
    DWORD port_ = kLprPort;
    UniqueFd spool_; // the data so far
    std::uint64_t size_ = 0;
};

} // namespace platform

#pragma GCC visibility pop
