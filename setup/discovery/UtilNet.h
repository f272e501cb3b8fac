#pragma once
// CUtilNet: the network printer worker. It lists the spooler's ports that lead to printer shares
// (\\server\printer) and makes a local port for a share the user names.

#include "UtilPort.h"

class CUtilNet : public CUtilPort {
public:
    CUtilNet(UtilPortCallback notify, void* context);
    ~CUtilNet() override;

    // name: the share path; the port name is not used.
    void CreatePort(const char16_t* name, const char16_t* portName) override;
    void CreatePort(DWORD index) override;
    DWORD ThreadProc() override;

    // 0 for a share path \\server\printer, else 5.
    static DWORD CheckLocalPortParam(const char16_t* name);
    // A port of the local port monitor named after the share; a result code.
    DWORD CreateLocalPort(const char16_t* name);

private:
    std::array<std::u16string, kMaxPortEntries> names_;
};
