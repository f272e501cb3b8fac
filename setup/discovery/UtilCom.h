#pragma once
// CUtilCom: the serial port worker. It lists the COM ports of the serial device map, looking again every
// second while the page is open; it creates no ports.

#include "UtilPort.h"

class CUtilCom : public CUtilPort {
public:
    CUtilCom(UtilPortCallback notify, void* context);
    ~CUtilCom() override;

    void CreatePort(const char16_t* name, const char16_t* portName) override;
    void CreatePort(DWORD index) override;
    DWORD ThreadProc() override;

    // One pass over the device map; true when anything is listed.
    bool FindComPort();
    // The COM name is not listed yet (case counts).
    bool IsNotFoundYet(const char16_t* comName) const;

private:
    std::array<std::u16string, kMaxPortEntries> names_;
};
