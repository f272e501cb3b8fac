/*
 * Stands in for the driver core: it fills a device object with default device modes, creates the
 * working objects on it and collects what they write. The spool callback appends each block to the
 * current device's buffer, which take() returns as hex and empties. Only one device per thread can
 * collect at a time.
 */
#include "OemTestDevice.h"

#include "CommLib/ModelDefinition.h"
#include "CommLib/OEMDevmode.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"

#include "TestPrinters.h"

#include <cstdio>

namespace oemtest {
namespace {

// Lets the plain callback find its device. The constructor sets it and the destructor clears it,
// so nothing may be written after the device is gone.
thread_local TestDevice* current = nullptr;

DWORD collect(PDEVOBJ, void* buffer, DWORD size) {
    const auto* b = static_cast<const BYTE*>(buffer);
    current->out.insert(current->out.end(), b, b + size);
    return size;
}

} // namespace

std::string hex(const std::vector<BYTE>& bytes) {
    std::string s;
    char buf[4];
    for (BYTE b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!s.empty())
            s += ' ';
        s += buf;
    }
    return s;
}

TestDevice::TestDevice(bool withModel) : priv(kOEMDevmodeSize, 0) {
    current = this;
    if (withModel) {
        kbxtest::addFilePortPrinter(root_.path() / "port.prn", printer_);
    }
    OEMDevmode dm;
    SetDefaultOEMDevmode(dm, *FindModelDefinition(u"DNL KBX576VQ"));
    dm.write(std::span<BYTE, kOEMDevmodeSize>(priv.data(), kOEMDevmodeSize));
    pub.dmSize = kDevModeSize;
    pub.dmDriverExtra = WORD(kOEMDevmodeSize);
    pub.dmOrientation = DMORIENT_PORTRAIT;
    pub.dmScale = 100;
    procs_.DrvWriteSpoolBuf = &collect;
    devobj.dwSize = sizeof devobj;
    devobj.hPrinter = printer_.isOpen() ? &printer_ : nullptr;
    devobj.pPublicDM = &pub;
    devobj.pOEMDM = priv.data();
    devobj.pDrvProcs = &procs_;
    devobj.pdevOEM = &pdev;
    // Comes after the pointers above are set, since the working objects are given this device
    // object.
    pdev.CreateWorkingObjects(&devobj, u"Label");
    pdev.driverName = u"DNL KBX576VQ";
    pdev.printableWidth = 432;
    pdev.scaledPrintableWidth = 432;
}

TestDevice::~TestDevice() {
    current = nullptr;
}

std::string TestDevice::take() {
    std::string s = hex(out);
    out.clear();
    return s;
}

bool TestDevice::addJob(DWORD totalPages) {
    platform::JobInfo job;
    job.printerName = u"Label";
    job.totalPages = totalPages;
    if (platform::addJobRecord(job) != ERROR_SUCCESS)
        return false;
    // Read back after the record is added, so that the device and the spooler refer to the same
    // job.
    pdev.jobId = job.jobId;
    return true;
}

} // namespace oemtest
