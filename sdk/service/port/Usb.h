#pragma once
// CUsb, the port class of a USB printer (ports USB001 to USB099): the printer found by the port number it
// was given, written in chunks of 4096 bytes, read in multiples of 64 bytes with a short wait, reset with the
// printer class's soft reset. The device is closed after every short idle time; a printer that went away is
// searched for again by each later operation.

#include "Common.h"

#include "platform/usb/UsbPrinter.h"

#include <memory>
#include <string>

class CUsb : public CCommon {
public:
    static constexpr DWORD kChunk = 4096;

    CUsb(std::u16string portName, DWORD mode);
    ~CUsb() override;

    BOOL Close() override { return CloseBody(FALSE); }
    BOOL Write() override;
    BOOL Init() override;
    BOOL Disconnect() override { return TRUE; }
    BOOL Open() override;
    BOOL Read(BYTE* buffer, DWORD size, DWORD* read) override;
    BOOL Reset() override;
    BOOL Cancel() override;
    DWORD SyncConfig(DWORD, const char16_t*) override { return ERROR_NOT_SUPPORTED; }
    BOOL ClearInput() override;
    BOOL IsKeepOpen() override { return FALSE; }
    BOOL IsCloseWhenLocked() override { return TRUE; }
    DWORD GetCloseDelay() override { return 300; }
    BOOL PwrMng(BOOL sleep) override;

    bool deviceOpen();

private:
    BOOL GetUsbDevicePath();
    BOOL CloseBody(BOOL keepLock);
    // kind 1: the soft reset; 0: a read. The result as the overlapped call's.
    BOOL SyncIoCtrl(int kind, BYTE* buffer, DWORD size, DWORD* count, DWORD waitMs);
    std::shared_ptr<platform::UsbPrinterDevice> device();

    DWORD dwReadTimeout = 100;
    std::unique_ptr<BYTE[]> pSendBuffer;
    std::shared_ptr<platform::UsbPrinterDevice> hDevice; // guarded by csObject
    std::u16string szDevicePath;                         // the printer's identity
    std::mutex ioctlBusy_, readBusy_;
};
