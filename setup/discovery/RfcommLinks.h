#pragma once
// The serial link of a Bluetooth printer: the RFCOMM channel of its serial port service, read from its SDP
// record, and an rfcomm tty bound to its address and that channel (the kernel's RFCOMMCREATEDEV, which needs
// root, as the setup program runs). The process's links are the kernel's; tests install their own.

#include "platform/win32/Win32Error.h"

#include <cstdint>
#include <memory>
#include <span>

namespace setupdisc {

class RfcommLinks {
public:
    virtual ~RfcommLinks() = default;
    // The channel of the device's serial port service: ERROR_SERVICE_DOES_NOT_EXIST when its record names
    // none, another code when the device does not answer.
    virtual DWORD FindSerialChannel(std::uint64_t address, std::uint8_t& channel) = 0;
    // Binds the lowest free rfcomm device to the address and channel; its number in device.
    // ERROR_ACCESS_DENIED without the right to.
    virtual DWORD Bind(std::uint64_t address, std::uint8_t channel, unsigned& device) = 0;
};

RfcommLinks& rfcommLinks();
// Installs the process's links; null goes back to the kernel's.
void setRfcommLinks(std::unique_ptr<RfcommLinks> links);

// The RFCOMM channel in the attribute lists of an SDP ServiceSearchAttribute answer (the protocol
// descriptor list's RFCOMM entry); 0 when there is none.
std::uint8_t RfcommChannelOfAttributes(std::span<const std::uint8_t> attributeLists);

} // namespace setupdisc
