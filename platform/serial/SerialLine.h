#pragma once
// A serial line over termios with the meaning of the Windows communications calls the ports use: the line
// settings (a DCB built from the mode command's text), COMMTIMEOUTS for reads, the modem status, the line
// errors and output queue, purge, break and XON. Every blocking call ends early when its stop test says so.
//
// Lines without modem-control lines (pseudo-terminals) report DSR and CTS on: they cannot signal offline.

#include "platform/file/UniqueFd.h"
#include "platform/win32/Win32Types.h"

#include <functional>
#include <optional>
#include <string>

#pragma GCC visibility push(default)

namespace platform {

inline constexpr DWORD MS_CTS_ON = 0x10;
inline constexpr DWORD MS_DSR_ON = 0x20;
inline constexpr DWORD MS_RING_ON = 0x40;
inline constexpr DWORD MS_RLSD_ON = 0x80;

inline constexpr DWORD CE_RXOVER = 0x1;
inline constexpr DWORD CE_OVERRUN = 0x2;
inline constexpr DWORD CE_RXPARITY = 0x4;
inline constexpr DWORD CE_FRAME = 0x8;
inline constexpr DWORD CE_BREAK = 0x10;

inline constexpr BYTE DTR_CONTROL_DISABLE = 0;
inline constexpr BYTE DTR_CONTROL_ENABLE = 1;
inline constexpr BYTE DTR_CONTROL_HANDSHAKE = 2;
inline constexpr BYTE RTS_CONTROL_DISABLE = 0;
inline constexpr BYTE RTS_CONTROL_ENABLE = 1;
inline constexpr BYTE RTS_CONTROL_HANDSHAKE = 2;

// The fields of a DCB the ports read and set.
struct CommState {
    DWORD BaudRate = 9600;
    char Parity = 'n'; // n, o, e
    BYTE ByteSize = 8;
    BYTE StopBits = 1;
    bool fOutxCtsFlow = false;
    bool fOutxDsrFlow = false;
    bool fOutX = false;
    bool fInX = false;
    BYTE fDtrControl = DTR_CONTROL_ENABLE;
    BYTE fRtsControl = RTS_CONTROL_ENABLE;
    friend bool operator==(const CommState&, const CommState&) = default;
};

struct CommTimeouts {
    DWORD ReadIntervalTimeout = 0;
    DWORD ReadTotalTimeoutMultiplier = 0;
    DWORD ReadTotalTimeoutConstant = 0;
    DWORD WriteTotalTimeoutMultiplier = 0;
    DWORD WriteTotalTimeoutConstant = 0;
};

// BuildCommDCB: "9600,n,8,1" with an optional ",x" (XON/XOFF) or ",p" (hardware handshake), as the mode
// command reads it; the fields the text does not name keep their values. Nothing for other text.
std::optional<CommState> BuildCommState(std::u16string_view text, const CommState& base = {});
// The text that BuildCommState turns back into the same settings.
std::u16string CommStateText(const CommState& state);

class SerialLine {
public:
    using StopTest = std::function<bool()>;

    SerialLine();
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;
    SerialLine(SerialLine&&) noexcept = default;
    SerialLine& operator=(SerialLine&&) noexcept = default;

    // Opens a terminal device for this process alone (TIOCEXCL); Win32 errors.
    DWORD open(const std::string& path);
    void close();
    bool isOpen() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }

    DWORD getState(CommState& out) const;
    DWORD setState(const CommState& state);
    // SetCommTimeouts: fails, keeping the former time-outs, when the line is closed or its device is gone
    // (a link that dropped, a port that was unplugged).
    DWORD setTimeouts(const CommTimeouts& t);
    CommTimeouts timeouts() const { return timeouts_; }

    DWORD getModemStatus(DWORD& status) const;
    // ClearCommError: the line errors since the last call, the bytes queued for output and whether CTS holds
    // the output back.
    DWORD clearCommError(DWORD& errors, DWORD& outQueue, bool& ctsHold);

    // ReadFile under the time-outs: the first byte within the total time, the next ones within the interval.
    DWORD read(BYTE* buffer, DWORD size, DWORD& got, const StopTest& stop = {});
    // WriteFile: everything, unless the stop test ends it (ERROR_OPERATION_ABORTED with the count so far)
    // or the write total time-out passes (ERROR_TIMEOUT; 0 and MAXDWORD wait without limit).
    DWORD write(const BYTE* data, DWORD size, DWORD& written, const StopTest& stop = {});
    // Until the output queue is empty; ERROR_BUSY when it is not within the time.
    DWORD waitOutputEmpty(DWORD timeoutMs);

    DWORD purge(bool output, bool input);
    DWORD setBreak(bool on);
    DWORD setXon();

private:
    UniqueFd fd_;
    CommTimeouts timeouts_;
    bool counters_ = false; // the device keeps line error counters
    int frame_ = 0, parity_ = 0, overrun_ = 0, brk_ = 0, bufOverrun_ = 0;
};

// Where a COM port name ("COM3", "COM3:") leads: the device of its value in
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM
// ("\Device\Serial2" is /dev/ttyS2, "\Device\SerialUSB0" /dev/ttyUSB0, "\Device\SerialACM0" /dev/ttyACM0,
// "\Device\BthModem0" the Bluetooth link /dev/rfcomm0, a value name that is
// a path is that path), else COMn is /dev/ttyS(n-1). Empty when the name is no COM port.
std::string comDevicePath(std::u16string_view comName);
// The COM port is a Bluetooth serial link of this machine (an rfcomm device is registered for it).
bool isBluetoothComPort(std::u16string_view comName);
// The COM port is a virtual port with a device here: a Bluetooth link, or another device the map names by
// its path (the maker's USB virtual port).
bool isVirtualComDevice(std::u16string_view comName);
// The folder the device names above are found in (/dev); tests point it elsewhere.
void setSerialDeviceFolder(const std::string& folder);

} // namespace platform

#pragma GCC visibility pop
