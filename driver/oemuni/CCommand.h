#pragma once
// The command writer of one device context: every byte the driver sends to the printer goes through one of
// these operations, straight to the core's spool buffer (no buffer of its own, so the stream is the order of
// the calls). Values are clamped to what their command fields hold; a negative feed is never sent as a huge
// forward one.

#include "CFontData.h"
#include "OemDevmodeView.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace oemuni {

class COemPDEV;

class CCommand {
public:
    CCommand(PDEVOBJ pdevobj, COemPDEV& pdev, const char16_t* printerName);
    virtual ~CCommand();

    // Fixed commands and commands with a value (bytes written).
    DWORD SendResetCommand();
    DWORD SendPitchCommand();
    DWORD SendBitOrderCommand();
    DWORD SendOutputModeCommand();
    DWORD SendKanjiCommand(BOOL shiftJis);
    DWORD SendHeadCommand(BYTE value);
    DWORD SendInterCharCommand(WORD number);
    DWORD SendCodePageCommand(WORD number);
    DWORD SendDensityCommand(BYTE value);
    DWORD SendSpeedCommand(BYTE value);
    DWORD SendAbsPosCommand(LONG dots);
    DWORD SendLeftMarginCommand(LONG dots);
    DWORD SendPrintAreaWidthCommand(LONG dots);
    // Forward feed: ESC J of at most 255 dots each; 0 prints the buffer without moving. A negative count
    // writes nothing.
    DWORD SendFeedCommand(LONG dots);
    DWORD SendBackFeedCommand(SHORT total, SHORT step);
    DWORD SendAlineCommand(BYTE alignment);
    DWORD SendNVIDCommand(BYTE k1, BYTE k2);
    void SendNVWtermarkCommand(BYTE k1, BYTE k2, BYTE position, LONG height);
    DWORD SendBuzzerCommand();
    DWORD SendOutBuzzerCommand(BYTE pattern, BYTE count);
    DWORD SendDrawerCommand(BYTE drawer, WORD onTime, WORD offTime);
    DWORD SendMarkCommand(SHORT correction);
    DWORD SendCutCommand(BYTE feedToCut, BYTE mode);
    DWORD SendUserCommand(const BYTE* bytes, DWORD length);

    // One raster block: `rows` rows of `widthBytes` bytes from image (rows `rowSize` apart), shifted left by
    // `bitShift` bits. `rowAvail` bounds what a row may be read beyond its output bytes (0: rowSize).
    BOOL SendRasterImage(const BYTE* image, DWORD widthBytes, DWORD rowSize, DWORD rows, LONG bitShift,
                         DWORD rowAvail = 0);

    BOOL OutputFontData(const DeviceFontRecord& record);
    BOOL OutputControlFont(DWORD kind, const char16_t* codes, DWORD count, LONG x);
    BOOL OutputBarcode(DWORD index, const char16_t* chars, DWORD count, LONG x);
    // The text in the code page: bytes (0 on failure).
    static std::string ConvertStringData(std::u16string_view text, std::uint32_t codePage);
    // The Windows code page of an ESC t table number (0 for an invalid entry, the ANSI code page outside
    // 0..63).
    static std::uint32_t CodePageOfTable(SHORT table);

    // Document and page sequences.
    BOOL SendStartDocCommand();
    BOOL SendStartDocCmdInternal();
    BOOL SendStartPageCommand();
    BOOL SendEndPageCommand();
    BOOL SendEndDocCommand();
    DWORD GetTotalPages();

private:
    DWORD write(std::span<const BYTE> bytes);
    DWORD write(std::initializer_list<BYTE> bytes) {
        return write(std::span<const BYTE>(bytes.begin(), bytes.size()));
    }
    // A command of the table, logged at the debug level under its name (with its one-byte value when it
    // carries one) as a support engineer reads the stream.
    DWORD command(const char16_t* name, std::initializer_list<BYTE> bytes);
    DWORD command(const char16_t* name, BYTE value, std::initializer_list<BYTE> bytes);
    DWORD position(const char16_t* name, BYTE b0, BYTE b1, LONG dots);
    // The parts of the option records the sequences send.
    void SendOptionLogo(Moment m, bool closingAlign);
    void SendOptionFeed(Moment m);
    void SendOptionCommands(Moment m, bool drawer);
    void SendBackFeed();
    void SendFullCut();
    void SendPartialCut();
    void SendPageEndCommands();
    void SendJobEndCommands();

    PDEVOBJ pdevobj_;
    COemPDEV& pdev_;
    std::vector<BYTE> work_; // the raster work buffer, grown only
    std::u16string printerName_;
};

} // namespace oemuni
