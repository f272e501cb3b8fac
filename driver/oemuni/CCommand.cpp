// Turns print settings, device-font text, control codes, barcodes and raster rows into ESC/POS
// byte sequences and hands them to the spooler through the DrvWriteSpoolBuf callback. The Send
// methods build one command each and reach the callback through write, mostly by way of command or
// position, which also log. OutputFontData is the entry for device-font runs: it picks the
// control, barcode or text path from the face number. The underline and emphasis flags in the
// COemPDEV link these paths, since control codes set them and later text runs fold them into their
// print mode, so runs must be output in page order.
#define KBX_LOG_SOURCE ".\\Command"
#include "CCommand.h"

#include "COemPDEV.h"
#include "CommLib/BarcodeData.h"
#include "OemLog.h"
#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"

#include "CommLib/RasterCompression.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace oemuni {
namespace {

// Saturates to the two-byte range of the position commands: -5 becomes 0 and 70000 becomes 65535,
// where a plain cast would wrap.
WORD clamp16(LONG v) {
    return WORD(std::clamp<LONG>(v, 0, 0xFFFF));
}

// The width is the advance in dots of a single-byte character; a double-byte one takes twice that.
// escBang is the mode byte for ESC ! (single-byte text) and fsBang the one for FS ! (Kanji), and
// the two must describe the same size.
struct PrinterFont {
    ULONG id;
    LONG width;
    BYTE escBang;
    BYTE fsBang;
};
// Ids 26 to 33 repeat 1 to 8 with the emphasis bit 0x08 added to escBang, for example 0x21 for id
// 2 and 0x29 for id 27. The width must follow the double-width bit 0x20, because OutputFontData
// clips with it.
constexpr PrinterFont kPrinterFonts[] = {
    {1, 8, 0x01, 0x01},   {2, 16, 0x21, 0x05},  {3, 8, 0x11, 0x09},   {4, 12, 0x00, 0x00},
    {5, 24, 0x20, 0x04},  {6, 12, 0x10, 0x08},  {7, 16, 0x31, 0x0D},  {8, 24, 0x30, 0x0C},
    {26, 8, 0x09, 0x01},  {27, 16, 0x29, 0x05}, {28, 8, 0x19, 0x09},  {29, 12, 0x08, 0x00},
    {30, 24, 0x28, 0x04}, {31, 12, 0x18, 0x08}, {32, 16, 0x39, 0x0D}, {33, 24, 0x38, 0x0C},
};

// One character of the control font and the bytes it sends. Only the first length bytes are
// written; the rest of the array is zero padding, and a zero inside length is real data.
struct ControlCode {
    char code;
    std::array<BYTE, 11> bytes;
    BYTE length;
};
// Expands to two initialisers, the byte array and its length 11. It is the command of
// SendNVIDCommand with the first key byte fixed at 0x30; k is the second key byte, and s fills
// both the horizontal and the vertical scale. So 'h' and '[' print the same graphic at scale 1 and
// 2.
#define NV(k, s) {0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, 0x30, k, s, s}, 11
constexpr ControlCode kControlFont[] = {
    {'5', {0x09}, 1},
    {'6', {0x0A}, 1},
    {'7', {0x0D}, 1},
    {'a', {0x1B, 0x70, 0x01, 0x19, 0x19}, 5},
    {'b', {0x1B, 0x70, 0x01, 0x32, 0x32}, 5},
    {'c', {0x1B, 0x70, 0x01, 0x4B, 0x4B}, 5},
    {'d', {0x1B, 0x70, 0x01, 0x64, 0x64}, 5},
    {'e', {0x1B, 0x70, 0x01, 0x7D, 0x7D}, 5},
    {'f', {0x1D, 0x56, 0x00}, 3},
    {'g', {0x1D, 0x56, 0x01}, 3},
    {'h', NV(0x30, 0x01)},
    {'i', NV(0x31, 0x01)},
    {'j', NV(0x32, 0x01)},
    {'k', NV(0x33, 0x01)},
    {'l', NV(0x34, 0x01)},
    {'m', {0x1B, 0x7B, 0x01}, 3},
    {'n', {0x1B, 0x7B, 0x00}, 3},
    {'o', {0x1D, 0x42, 0x01}, 3},
    {'p', {0x1D, 0x42, 0x00}, 3},
    {'q', {0x1B, 0x2D, 0x01}, 3},
    {'r', {0x1B, 0x2D, 0x00}, 3},
    {'s', {0x1B, 0x45, 0x01}, 3},
    {'t', {0x1B, 0x45, 0x00}, 3},
    {'u', {0x1B, 0x56, 0x01}, 3},
    {'v', {0x1B, 0x56, 0x00}, 3},
    {'w', {0x1B, 0x61, 0x00}, 3},
    {'x', {0x1B, 0x61, 0x01}, 3},
    {'y', {0x1B, 0x61, 0x02}, 3},
    {'A', {0x1B, 0x70, 0x00, 0x19, 0x19}, 5},
    {'B', {0x1B, 0x70, 0x00, 0x32, 0x32}, 5},
    {'C', {0x1B, 0x70, 0x00, 0x4B, 0x4B}, 5},
    {'D', {0x1B, 0x70, 0x00, 0x64, 0x64}, 5},
    {'E', {0x1B, 0x70, 0x00, 0x7D, 0x7D}, 5},
    {'G', NV(0x30, 0x01)},
    {'H', NV(0x31, 0x01)},
    {'I', NV(0x32, 0x01)},
    {'J', NV(0x33, 0x01)},
    {'K', NV(0x34, 0x01)},
    {'P', {0x1D, 0x56, 0x42, 0x00}, 4},
    {'Q', {0x1D, 0x56, 0x41, 0x00}, 4},
    {'[', NV(0x30, 0x02)},
    {']', NV(0x31, 0x02)},
    {'^', NV(0x32, 0x02)},
    {'_', NV(0x33, 0x02)},
    {'`', NV(0x34, 0x02)},
};
#undef NV
static_assert(std::size(kControlFont) == 45);

// ESC t table numbers to code pages; 0 marks an invalid entry.
constexpr std::uint32_t codePageTable(int n) {
    switch (n) {
    case 0:
        return 437;
    case 1:
        return 932;
    case 2:
        return 850;
    case 3:
        return 860;
    case 4:
        return 863;
    case 5:
        return 865;
    case 13:
        return 857;
    case 14:
        return 737;
    case 16:
        return 1252;
    case 17:
        return 866;
    case 18:
        return 852;
    case 19:
        return 858;
    case 34:
        return 855;
    case 37:
        return 864;
    case 45:
        return 1250;
    case 46:
        return 1251;
    case 47:
        return 1253;
    case 48:
        return 1254;
    // Gaps in the numbering, such as 6 to 12, land here, and OutputFontData then refuses the run
    // instead of printing it in a wrong character set.
    default:
        return 0;
    }
}

// Shared by all CCommand objects in the module, so a missing ControlA key is logged once and not
// for each run of text.
std::atomic<bool> controlAMissingLogged{false};

} // namespace

namespace {
constexpr const char16_t* kHeadDivision = u"Fixed Division Selection/Dynamic Division";
} // namespace

// A null or empty printer name becomes a placeholder, so the log lines always have something in
// their name field.
CCommand::CCommand(PDEVOBJ pdevobj, COemPDEV& pdev, const char16_t* printerName)
    : pdevobj_(pdevobj), pdev_(pdev), printerName_(printerName && *printerName ? printerName : u"????") {}

CCommand::~CCommand() = default;

// The single way out to the spooler. It returns the callback's result, or 0 without calling it
// when the callback is not available or there is nothing to send. The const_cast is there because
// the callback takes a non-const buffer.
DWORD CCommand::write(std::span<const BYTE> bytes) {
    if (!pdevobj_ || !pdevobj_->pDrvProcs || !pdevobj_->pDrvProcs->DrvWriteSpoolBuf || bytes.empty())
        return 0;
    return pdevobj_->pDrvProcs->DrvWriteSpoolBuf(pdevobj_, const_cast<BYTE*>(bytes.data()),
                                                 DWORD(bytes.size()));
}

DWORD CCommand::command(const char16_t* name, std::initializer_list<BYTE> bytes) {
    OEM_LOG(LOG_DEBUG, u"[%s] Output data.[cmd:%s, size:%d]", printerName_.c_str(), name, int(bytes.size()));
    return write(bytes);
}

// The value goes into the log only; it must also be among the bytes to reach the printer.
DWORD CCommand::command(const char16_t* name, BYTE value, std::initializer_list<BYTE> bytes) {
    OEM_LOG(LOG_DEBUG, u"[%s] Output data.[cmd:%s, size:%d, val:0x%02x]", printerName_.c_str(), name,
            int(bytes.size()), int(value));
    return write(bytes);
}

// Sends a two-byte prefix and the distance low byte first: 300 dots go out as 0x2C 0x01. Negative
// distances are sent as 0.
DWORD CCommand::position(const char16_t* name, BYTE b0, BYTE b1, LONG dots) {
    const WORD v = clamp16(dots);
    OEM_LOG(LOG_DEBUG, u"[%s] Output data.[cmd:%s, size:4, val:%d]", printerName_.c_str(), name, int(v));
    return write({b0, b1, BYTE(v), BYTE(v >> 8)});
}

DWORD CCommand::SendResetCommand() {
    return command(u"Printer Initializ", {0x1B, 0x40});
}
DWORD CCommand::SendPitchCommand() {
    return command(u"Basic Calculation Pitch Set", {0x1D, 0x50, 0xCB, 0xCB});
}
DWORD CCommand::SendBitOrderCommand() {
    return command(u"Image LSB/MSB Selection", {0x12, 0x3D, 0x01});
}
DWORD CCommand::SendOutputModeCommand() {
    return command(u"Standard Mode Select", {0x1B, 0x53});
}
// Any nonzero BOOL is reduced to 1, so the parameter byte is 0 or 1 whatever the caller passes.
DWORD CCommand::SendKanjiCommand(BOOL shiftJis) {
    return command(u"Kanji Code System Selection", BYTE(shiftJis ? 1 : 0),
                   {0x1C, 0x43, BYTE(shiftJis ? 1 : 0)});
}
// Bit 7 of the value selects between two commands and is not itself sent: 0x02 goes out as 12 3E
// 02, while 0x82 goes out as 12 25 02.
DWORD CCommand::SendHeadCommand(BYTE value) {
    if (value < 0x80)
        return command(kHeadDivision, value, {0x12, 0x3E, value});
    return command(kHeadDivision, BYTE(value & 0x7F), {0x12, 0x25, BYTE(value & 0x7F)});
}
// 0xFFFF means no selection: nothing is sent and the printer keeps its current set. Other values
// are cut to their low byte. SendCodePageCommand follows the same rule.
DWORD CCommand::SendInterCharCommand(WORD number) {
    return number == 0xFFFF
               ? 0
               : command(u"International Character Select", BYTE(number), {0x1B, 0x52, BYTE(number)});
}
DWORD CCommand::SendCodePageCommand(WORD number) {
    return number == 0xFFFF
               ? 0
               : command(u"Character Code Table Select", BYTE(number), {0x1B, 0x74, BYTE(number)});
}
DWORD CCommand::SendDensityCommand(BYTE value) {
    return command(u"Print Density Specify", value, {0x12, 0x7E, value});
}
DWORD CCommand::SendSpeedCommand(BYTE value) {
    return command(u"Print Speed Specify", value, {0x1D, 0x73, value});
}
DWORD CCommand::SendAbsPosCommand(LONG dots) {
    return position(u"Absolute Position Specify", 0x1B, 0x24, dots);
}
DWORD CCommand::SendLeftMarginCommand(LONG dots) {
    return position(u"Left Margin Set", 0x1D, 0x4C, dots);
}
DWORD CCommand::SendPrintAreaWidthCommand(LONG dots) {
    return position(u"Print Area Set", 0x1D, 0x57, dots);
}

// Feeds through ESC J, whose distance is one byte, so longer feeds are split: 600 dots become 255,
// 255 and 90. A zero feed still sends ESC J 0, which prints the buffered line without advancing,
// and a negative one is logged and dropped.
DWORD CCommand::SendFeedCommand(LONG dots) {
    if (dots < 0) {
        OEM_LOG(LOG_WARNING, u"[%s] Negative feed not sent.[feed:%d]", printerName_.c_str(), int(dots));
        return 0;
    }
    if (dots == 0)
        return write({0x1B, 0x4A, 0x00});
    OEM_LOG(LOG_DEBUG, u"[%s] Output data.[cmd:Print and Feed Forward, TotalFeed:%d]", printerName_.c_str(),
            int(dots));
    DWORD sum = 0;
    for (LONG left = dots; left > 0;) {
        const LONG n = std::min<LONG>(left, 255);
        sum += write({0x1B, 0x4A, BYTE(n)});
        left -= n;
    }
    return sum;
}

// Both arguments are negative distances, and anything else sends nothing. The larger of the two,
// the one nearer zero, is the next chunk: total -250 with step -100 sends 100, 100 and 50.
DWORD CCommand::SendBackFeedCommand(SHORT total, SHORT step) {
    if (total >= 0 || step >= 0)
        return 0;
    DWORD sum = 0;
    LONG t = total;
    while (t < 0) {
        // Taking the maximum keeps the last chunk from overshooting. The chunk is below zero on
        // each pass, so t rises to exactly 0 and the loop ends.
        const LONG chunk = std::max<LONG>(t, step);
        sum += write({0x1B, 0x6A, BYTE(-chunk)});
        t -= chunk;
    }
    return sum;
}

DWORD CCommand::SendAlineCommand(BYTE alignment) {
    return command(u"Alignment", alignment, {0x1B, 0x61, alignment});
}

DWORD CCommand::SendNVIDCommand(BYTE k1, BYTE k2) {
    return command(u"Specified NV Graphics Data Print",
                   {0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, k1, k2, 0x01, 0x01});
}

void CCommand::SendNVWtermarkCommand(BYTE k1, BYTE k2, BYTE pos, LONG height) {
    const DevmodeView dm(pdevobj_);
    // The scale is a percentage of the printable width, and adding 99 rounds the division up: 50 %
    // of 75 gives 3849 / 100 = 38. The width is then cut to fitWidth, where zero means no such
    // limit, and to the model's width, so the smaller limit wins.
    LONG w = (LONG(dm.u16(OEMDevmode::kOffScale)) * pdev_.printableWidthMm + 99) / 100;
    if (pdev_.fitWidth != 0 && w > pdev_.fitWidth) {
        OEM_LOG(LOG_WARNING, u"[%s] Run with rounded values.[watermark width:%d -> %d]", printerName_.c_str(),
                int(w), int(pdev_.fitWidth));
        w = pdev_.fitWidth;
    }
    if (w > dm.modelWidthBytes()) {
        OEM_LOG(LOG_WARNING, u"[%s] Run with rounded values.[watermark width:%d -> %d]", printerName_.c_str(),
                int(w), int(dm.modelWidthBytes()));
        w = dm.modelWidthBytes();
    }
    const WORD h = clamp16(height);
    // The 0x08 0x00 pair is the count of the bytes that follow it, so it must change with them.
    // The position is sent one higher than passed, the width as a single byte and the height as
    // two, low byte first.
    command(u"Watermark Print Position Specify",
            {0x1D, 0x28, 0x4C, 0x08, 0x00, 0x30, 0x47, k1, k2, BYTE(pos + 1),
             BYTE(std::clamp<LONG>(w, 0, 255)), BYTE(h), BYTE(h >> 8)});
}

DWORD CCommand::SendBuzzerCommand() {
    return command(u"Buzzer Setting", {0x1B, 0x1E, 0x80, 0x80});
}
DWORD CCommand::SendOutBuzzerCommand(BYTE pattern, BYTE count) {
    return command(u"Out Buzzer Setting", {0x1B, 0x28, 0x41, 0x03, 0x00, 0x61, pattern, count});
}
DWORD CCommand::SendDrawerCommand(BYTE drawer, WORD onTime, WORD offTime) {
    // ESC p counts its pulse times in units of 2 ms, so milliseconds are halved and rounded up:
    // 101 becomes 51. The sum is done in DWORD so that 65535 + 1 does not wrap to 0, and the
    // result stops at 255, or 510 ms.
    const auto t = [](WORD ms) { return BYTE(std::min<DWORD>((DWORD(ms) + 1) / 2, 255)); };
    // Drawers are numbered from 1 by the caller and from 0 in the command.
    return command(u"Specification Pulse", {0x1B, 0x70, BYTE(drawer - 1), t(onTime), t(offTime)});
}

DWORD CCommand::SendMarkCommand(SHORT correction) {
    // A zero-distance ESC J prints the buffered line before the paper moves on to the mark.
    DWORD sum = write({0x1B, 0x4A, 0x00});
    sum += command(u"Marked Paper Form Feed", {0x1D, 0x0C});
    if (correction == 0)
        return 0;
    // The direction travels as its own byte, 0 for forward and 1 for backward, followed by the
    // magnitude: -20 is sent as 01 14. Widening to LONG keeps the negation in range for the lowest
    // SHORT.
    if (correction > 0)
        sum += command(u"Marked Paper Form Feed Position Correct", {0x1D, 0x41, 0x00, BYTE(correction)});
    else
        sum +=
            command(u"Marked Paper Form Feed Position Correct", {0x1D, 0x41, 0x01, BYTE(-LONG(correction))});
    return sum;
}

// A nonzero feedToCut selects the four-byte form of the command, which ends in an extra zero feed
// byte; the caller must pass a mode that belongs to the chosen form. The feed stored in the device
// mode follows the cut, and the return value covers that feed alone.
DWORD CCommand::SendCutCommand(BYTE feedToCut, BYTE mode) {
    if (feedToCut == 0)
        command(u"Paper Cut", mode, {0x1D, 0x56, mode});
    else
        command(u"Paper Cut", mode, {0x1D, 0x56, mode, 0x00});
    return SendFeedCommand(DevmodeView(pdevobj_).u8(kOffFeedAfterCut));
}

// Sends a user-defined sequence of 1 to 128 bytes unchanged. An empty one is silently skipped,
// while a longer one or a null pointer is logged and nothing is sent, not even a part.
DWORD CCommand::SendUserCommand(const BYTE* bytes, DWORD length) {
    if (length == 0)
        return 0;
    if (length > 128 || !bytes) {
        OEM_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[command size:%d]", printerName_.c_str(),
                int(length));
        return 0;
    }
    OEM_LOG(LOG_DEBUG, u"[%s] Output data.[cmd:User command, size:%d]", printerName_.c_str(), int(length));
    DWORD sum = write(std::span<const BYTE>(bytes, length));
    // The closing zero feed prints whatever the user's bytes left in the line buffer.
    return sum + write({0x1B, 0x4A, 0x00});
}

// Prints H rows of W bytes, read from p at a stride of S bytes and shifted left by k bits.
// rowAvail is the count of valid bytes in a source row, with 0 standing for the whole stride; it
// decides whether a right-hand neighbour may be read for the shift. W bytes must be readable in
// each row, and W and H must fit the header's 16-bit fields. An empty image succeeds without
// output.
BOOL CCommand::SendRasterImage(const BYTE* p, DWORD W, DWORD S, DWORD H, LONG k, DWORD rowAvail) {
    if (!p) {
        OEM_LOG(LOG_ERROR, u"[%s] Failed to get raster image.", printerName_.c_str());
        return FALSE;
    }
    if (W == 0 || H == 0)
        return TRUE;
    if (rowAvail == 0)
        rowAvail = S;
    const std::size_t size = std::size_t(W) * H;
    // The buffer only grows, so bands of similar size reuse it. It may be longer than this image,
    // which is why size and later length, not work_.size(), bound what is used.
    if (work_.size() < size)
        work_.assign(size, 0);
    // Only the shift within a byte is applied here; whole bytes must already be part of p.
    k &= 7;
    if (k == 0 && W == S) {
        std::memcpy(work_.data(), p, size); // rows back to back already
    } else {
        for (DWORD r = 0; r < H; ++r) {
            const BYTE* row = p + std::size_t(r) * S;
            BYTE* out = work_.data() + std::size_t(r) * W;
            if (k == 0) {
                std::memcpy(out, row, W);
                continue;
            }
            for (DWORD i = 0; i < W; ++i) {
                // Past the valid bytes zeros are shifted in, so neither padding nor the next row
                // shows at the right edge. With k = 3, the bytes 0x1F and 0xE0 give 0xF8 | 0x07 =
                // 0xFF.
                const BYTE next = i + 1 < rowAvail ? row[i + 1] : 0;
                out[i] = BYTE((row[i] << k) | (next >> (8 - k)));
            }
        }
    }
    std::uint32_t length = std::uint32_t(size);
    // The call gets length by address and may change it, so the data written below is measured by
    // length and not by size. The header must come first and still states the uncompressed W and
    // H; only its mode byte tells the printer that the data is compressed.
    const bool compressed = CompressRasterData(work_.data(), &length, W);
    command(u"Raster Bit Image Print", BYTE(compressed ? 0x40 : 0x00),
            {0x1D, 0x76, 0x30, BYTE(compressed ? 0x40 : 0x00), BYTE(W), BYTE(W >> 8), BYTE(H), BYTE(H >> 8)});
    OEM_LOG(LOG_DEBUG, u"[%s] Output data.[cmd:Image data, size:%d]", printerName_.c_str(), int(length));
    write(std::span<const BYTE>(work_.data(), length));
    return TRUE;
}

// Numbers outside 0 to 63 select the system's ANSI code page; those inside go through the table,
// where 0 reports an unassigned number. Callers have to test for that 0.
std::uint32_t CCommand::CodePageOfTable(SHORT table) {
    if (table < 0 || table > 63)
        return platform::ansiCodePage();
    return codePageTable(table);
}

// A failed conversion gives an empty string, so callers see it the same way as empty text.
std::string CCommand::ConvertStringData(std::u16string_view text, std::uint32_t codePage) {
    const auto bytes = platform::fromUtf16(codePage, text);
    return bytes ? *bytes : std::string();
}

// Prints one device-font run. TRUE also covers runs with nothing visible, and control and barcode
// runs whatever their own outcome; FALSE means an unknown face, an unassigned code table or text
// that converts to nothing.
BOOL CCommand::OutputFontData(const DeviceFontRecord& r) {
    const DWORD n = DWORD(r.chars.size());
    const LONG x = r.position.left;
    if (r.face == kFaceControl || r.face == kFaceControlA) {
        OutputControlFont(r.face - kFaceControl, r.chars.data(), n, x);
        return TRUE;
    }
    if (isBarcodeFace(r.face)) {
        OutputBarcode(r.face - kFaceBarcodeFirst, r.chars.data(), n, x);
        return TRUE;
    }
    const PrinterFont* font = nullptr;
    for (const PrinterFont& f : kPrinterFonts)
        if (f.id == r.face)
            font = &f;
    if (!font) {
        OEM_LOG(LOG_WARNING, u"[%s] Device font not found.[iface:%d]", printerName_.c_str(), int(r.face));
        return FALSE;
    }
    const LONG P = pdev_.GetPaperWidth(pdevobj_);
    const LONG L = r.background.left, R = r.background.right;
    // Runs wholly left or right of the paper are dropped before any command is sent.
    if (R < 0 || L > P) {
        OEM_LOG(LOG_WARNING,
                u"[%s] Devcice font is range outside designation.[iface:%d, width:%d, left:%d, right:%d]",
                printerName_.c_str(), int(r.face), int(P), int(L), int(R));
        return TRUE;
    }
    const SHORT table = DevmodeView(pdevobj_).i16(OEMDevmode::kOffCodePage);
    const std::uint32_t codePage = CodePageOfTable(table);
    if (codePage == 0) {
        OEM_LOG(LOG_ERROR, u"nCodePagePrn is out of range.");
        return FALSE;
    }
    // Finds the characters that fit whole on the paper, as the printer is given only a start
    // position. With 12-dot characters, L = -18 and P = 40, the positions are -18, -6, 6, 18 and
    // 30: the first two start off the paper, the fifth would end at 42, so the third and fourth
    // are printed from 6.
    LONG pos = L;
    std::size_t first = std::u16string::npos, last = 0;
    LONG startX = 0;
    for (std::size_t i = 0; i < r.chars.size(); ++i) {
        const std::string one = ConvertStringData(std::u16string_view(&r.chars[i], 1), codePage);
        // Two or more bytes in the printer's code page mean a full-width character, so the width
        // depends on the code page chosen above.
        const LONG width = one.size() >= 2 ? font->width * 2 : font->width;
        if (pos >= 0) {
            if (pos + width > P) {
                OEM_LOG(LOG_WARNING, u"[%s] The device font did not fit within the printing width.[iface:%d]",
                        printerName_.c_str(), int(r.face));
                break;
            }
            if (first == std::u16string::npos) {
                first = i;
                startX = pos;
            }
            last = i;
        }
        pos += width;
    }
    if (first == std::u16string::npos)
        return TRUE;
    // The visible stretch is converted again as a whole, which gives the bytes to send; the
    // conversions in the loop served only to measure.
    const std::string bytes =
        ConvertStringData(std::u16string_view(r.chars).substr(first, last - first + 1), codePage);
    if (bytes.empty()) {
        OEM_LOG(LOG_WARNING, u"[%s] Not the number of printable characters.[iface:%d, count:%d]",
                printerName_.c_str(), int(r.face), int(last - first + 1));
        return FALSE;
    }
    SendAbsPosCommand(startX);
    // ESC ! and FS ! set all their attributes at once, so the underline and emphasis switched on
    // by control codes must be merged in or this command would clear them. Font 2 with both on
    // gives 0x21 | 0x80 | 0x08 = 0xA9. The Kanji mode takes the underline only.
    const BYTE mode = BYTE(font->escBang | (pdev_.underline ? 0x80 : 0) | (pdev_.emphasis ? 0x08 : 0));
    const BYTE kanjiMode = BYTE(font->fsBang | (pdev_.underline ? 0x80 : 0));
    command(u"Print Mode Select", mode, {0x1B, 0x21, mode});
    command(u"Kanji Print Mode Specify", kanjiMode, {0x1C, 0x21, kanjiMode});
    write(std::span<const BYTE>(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
    return TRUE;
}

// Kind 0 sends the fixed sequences of kControlFont, and any other kind sends the user's own bytes
// from the registry. The position is sent first in both cases, even if no code has a command.
BOOL CCommand::OutputControlFont(DWORD kind, const char16_t* codes, DWORD count, LONG x) {
    SendAbsPosCommand(x);
    if (kind == 0) {
        for (DWORD i = 0; i < count; ++i) {
            // Only the low byte of a character identifies its code, in both kinds.
            const char low = char(codes[i] & 0xFF);
            const ControlCode* hit = nullptr;
            for (const ControlCode& c : kControlFont)
                if (c.code == low) {
                    hit = &c;
                    break;
                }
            if (!hit) {
                OEM_LOG(LOG_WARNING, u"[%s] No corresponding control font.[code:0x%02x]",
                        printerName_.c_str(), int(codes[i] & 0xFF));
                continue;
            }
            write(std::span<const BYTE>(hit->bytes.data(), hit->length));
            // The printer's state is mirrored here because the next text run rebuilds its mode
            // byte from these flags.
            if (low == 'q')
                pdev_.underline = 1;
            else if (low == 'r')
                pdev_.underline = 0;
            else if (low == 's')
                pdev_.emphasis = 1;
            else if (low == 't')
                pdev_.emphasis = 0;
        }
        return TRUE;
    }
    // ControlA: the command bytes of each code are the user's, kept per user under the printer's utility key.
    if (pdev_.utilityGuid.empty()) {
        DWORD error = ERROR_INVALID_HANDLE;
        if (const auto* printer = static_cast<const platform::PrinterHandle*>(pdevobj_->hPrinter)) {
            DWORD type = 0;
            std::vector<std::uint8_t> data;
            error = platform::getPrinterData(*printer, u"UtilityGUID", type, data);
            if (error == ERROR_SUCCESS) {
                std::u16string guid;
                // The value is UTF-16 stored low byte first. Reading stops at the terminator, at
                // the end of the data or after 80 bytes, that is 40 characters, so a value without
                // a terminator is handled too.
                for (std::size_t i = 0; i + 1 < data.size() && i < 80; i += 2) {
                    const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
                    if (c == 0)
                        break;
                    guid += c;
                }
                pdev_.utilityGuid = guid;
                if (guid.empty())
                    error = ERROR_INVALID_DATA;
            }
        }
        if (pdev_.utilityGuid.empty()) {
            OEM_LOG(LOG_ERROR, u"[%s] Could not load controlA font.(GUID infomation)[win:%lu]",
                    printerName_.c_str(), static_cast<unsigned long>(error));
            return FALSE;
        }
    }
    const std::u16string keyPath =
        u"Software\\DNL\\" + pdev_.driverName + u"\\" + pdev_.utilityGuid + u"\\ControlA";
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::CurrentUser, keyPath, key) != ERROR_SUCCESS) {
        // The exchange returns the earlier value, so just one caller logs even when several
        // threads get here together. A user without the key is a normal case and still returns
        // TRUE.
        if (!controlAMissingLogged.exchange(true))
            OEM_LOG(LOG_WARNING, u"[%s] Not found ControlA Font.[key:%s]", printerName_.c_str(),
                    keyPath.c_str());
        return TRUE;
    }
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    for (DWORD i = 0; i < count; ++i) {
        const unsigned code = codes[i] & 0xFF;
        // The value name is F and two upper-case hex digits: code 0x41 reads F41. Codes whose
        // value is missing or longer than 260 bytes send nothing, and the loop goes on.
        const char16_t name[] = {u'F', kHex[code >> 4], kHex[code & 15], 0};
        BYTE value[260];
        DWORD size = sizeof value;
        DWORD type = 0;
        if (key.queryValueInto(name, &type, value, &size) == ERROR_SUCCESS && size <= sizeof value)
            write(std::span<const BYTE>(value, size));
    }
    return TRUE;
}

// Indexes 0 to 9 are one-dimensional barcodes and 10 to 14 two-dimensional ones, each with its own
// settings record in the device mode. Other indexes, or a missing device mode, leave ok at FALSE
// and end in the warning.
BOOL CCommand::OutputBarcode(DWORD index, const char16_t* chars, DWORD count, LONG x) {
    const DevmodeView dm(pdevobj_);
    std::vector<BYTE> command;
    DWORD size = 0;
    BOOL ok = FALSE;
    if (index < 10) {
        // The one-dimensional records lie 25 bytes apart, the two-dimensional ones 40 bytes apart
        // and counted from index 10: index 12 starts 80 bytes into its table.
        const BYTE* at = dm.data() ? dm.data() + OEMDevmode::kOffBarcode1D + 25 * index : nullptr;
        if (at) {
            const BarcodeFontSetting s = BarcodeFontSetting::read(std::span<const BYTE, 25>(at, 25));
            ok = GetBarcodeCommand(static_cast<const platform::PrinterHandle*>(pdevobj_->hPrinter), &s,
                                   nullptr, chars, count, &command, &size);
        }
    } else if (index < 15) {
        const BYTE* at = dm.data() ? dm.data() + OEMDevmode::kOffBarcode2D + 40 * (index - 10) : nullptr;
        if (at) {
            const Barcode2DFontSetting s = Barcode2DFontSetting::read(std::span<const BYTE, 40>(at, 40));
            ok = GetBarcodeCommand(static_cast<const platform::PrinterHandle*>(pdevobj_->hPrinter), nullptr,
                                   &s, chars, count, &command, &size);
        }
    }
    if (ok != 1) {
        OEM_LOG(LOG_WARNING, u"[%s] Failed to generate barcode command.[err:%d, ID:%d]", printerName_.c_str(),
                int(GetLastError()), int(index));
        return FALSE;
    }
    const LONG base = pdev_.margins.left + pdev_.leftOffset;
    // The barcode is placed by moving the left margin to x for its duration. The second call puts
    // the page's own margin back; without it everything after the barcode would stay shifted.
    SendLeftMarginCommand(base + x);
    write(std::span<const BYTE>(command.data(), std::min<std::size_t>(size, command.size())));
    SendLeftMarginCommand(base);
    return TRUE;
}

} // namespace oemuni
