#pragma once
// A device context for the plug-in's working objects without the core: the device modes (the model's
// defaults), a printer of the driver's model in a private spooler root, and the bytes the writer sends.

#include "TempRoot.h"
#include "driver/oemuni/CCommand.h"
#include "driver/oemuni/COemPDEV.h"
#include "platform/spooler/Spooler.h"

#include <string>
#include <vector>

namespace oemtest {

class TestDevice {
public:
    // withModel: the device object's printer is one of the driver's model (else it has none).
    explicit TestDevice(bool withModel = true);
    ~TestDevice();

    DEVOBJ devobj{};
    DEVMODEW pub{};
    std::vector<BYTE> priv;
    oemuni::COemPDEV pdev;
    std::vector<BYTE> out;

    oemuni::CCommand& command() { return *pdev.m_pCommand; }
    // Field writers of the private device mode.
    void set8(std::size_t off, BYTE v) { priv[off] = v; }
    void set16(std::size_t off, int v) {
        priv[off] = BYTE(v);
        priv[off + 1] = BYTE(v >> 8);
    }
    void set32(std::size_t off, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            priv[off + std::size_t(i)] = BYTE(v >> (8 * i));
    }
    // The bytes written since the last take.
    std::string take();
    // A job of the printer in the spooler's records with its page count known, as this device's job.
    bool addJob(DWORD totalPages);

private:
    kbxtest::TempRoot root_;
    platform::PrinterHandle printer_;
    DRVPROCS procs_{};
};

// "1B 4A 00 ..." of bytes.
std::string hex(const std::vector<BYTE>& bytes);

} // namespace oemtest
