#pragma once
// The back-end's device listing, as CUPS runs a back-end without arguments (lpinfo -v, the printer dialogs):
// one line a device, `class uri "make and model" "info" "device id"`. Network printers of the series are
// those that answer the UDP discovery request on the machine's own IPv4 networks; USB printers of the series
// are found with their spooler-layer port (USB001 ...); serial ports are the machine's COM ports; the spooler
// layer's other ports follow.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backend {

struct DeviceSearch {
    struct Target {
        std::uint32_t address = 0; // IPv4, host byte order
        std::uint16_t port = 0;
    };
    // Where the discovery request goes; unset: the broadcast address of every local network.
    std::optional<std::vector<Target>> targets;
    // How long answers are waited for.
    int waitMs = 1500;
};

std::string deviceList(const DeviceSearch& search = {});

} // namespace backend
