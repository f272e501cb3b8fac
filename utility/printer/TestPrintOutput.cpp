// Turns the commands of a test-print list into printer bytes and gathers them in the device's
// spool. Print_TestPrintList reuses one byte buffer: a stored binary image fills it unchanged,
// while other commands pass as text through Convert_TestPrintCmd. That function converts to the
// code page first and parses afterwards, so quoted characters already have their final bytes. Once
// the spool is started, success and failure alike must reach EndSpool.
#define KBX_LOG_SOURCE ".\\utility\\printer\\TestPrintDlg.cpp"
#include "TestPrintOutput.h"

#include "CmdListFunc.h"
#include "DevInterface.h"
#include "UtlLog.h"

#include "platform/codepage/CodePage.h"

#include <array>

namespace {

constexpr std::array<int, 64> codePages() {
    std::array<int, 64> t{};
    // Tables not listed below must read -1; a slot left at 0 would look like a result.
    t.fill(-1);
    const std::pair<int, int> known[] = {{0, 437},   {1, 932},   {2, 850},  {3, 860},   {4, 863},
                                         {5, 865},   {13, 857},  {14, 737}, {16, 1252}, {17, 866},
                                         {18, 852},  {19, 858},  {34, 855}, {37, 864},  {45, 1250},
                                         {46, 1251}, {47, 1253}, {48, 1254}};
    for (auto [table, page] : known)
        t[std::size_t(table)] = page;
    return t;
}
constexpr std::array<int, 64> kCodeTableToCodePage = codePages();

// The byte of up to two pending characters, read as strtol reads hex: the leading digits count.
std::uint8_t pendingByte(const std::string& pending) {
    int v = 0;
    for (char c : pending) {
        const int d = HexDigitValue(static_cast<unsigned char>(c));
        if (d < 0)
            break;
        // "1B" gives 1, then 1 << 4 | 11 = 0x1B; a first character that is no hex digit gives 0.
        v = v << 4 | d;
    }
    return static_cast<std::uint8_t>(v);
}

bool isCustomCommand(const std::u16string& text) {
    const std::size_t ff = text.find(u'\x0C');
    const std::u16string_view name =
        ff == std::u16string::npos ? std::u16string_view(text) : std::u16string_view(text).substr(ff + 1);
    return name.starts_with(u"Custom command");
}

} // namespace

int CodeTableToCodePage(int codeTable) {
    // The range check must precede the cast, which would turn a negative table into a huge index.
    return codeTable >= 0 && codeTable < 64 ? kCodeTableToCodePage[std::size_t(codeTable)] : -1;
}

int Convert_TestPrintCmd(const std::u16string& cmdStr, int barcodeKind, std::uint32_t codePage,
                         std::vector<std::uint8_t>& out) {
    out.clear();
    // A digit pair is pushed only when a further character arrives, so the added line feed flushes
    // the last pair of a text without a separator.
    const std::u16string text = cmdStr + u'\n';
    const bool custom = isCustomCommand(text);
    const auto converted = platform::fromUtf16(codePage, text);
    if (!converted) {
        UTL_LOG(LOG_ERROR, u"[%s] Error in WideCharToMultiByte. [e:%d,%d,'%s',%d]", LogPrefix(), 87,
                static_cast<int>(codePage), text.c_str(), static_cast<int>(text.size()));
        return 105;
    }
    std::string bytes = *converted;
    // The part to send ends at the separator, found from the end: its VT becomes the LF that flushes the
    // last digit pair.
    std::size_t length = bytes.size();
    // With "1B40", VT, FF the FF is at index 5, so length becomes 5: the loop still reads the new
    // LF at 4 but nothing after it.
    for (std::size_t i = bytes.size(); i-- > 1;) {
        const char next = bytes[i];
        if (bytes[i - 1] == '\x0B' && (next == '\x0C' || next == 'B' || next == 'R')) {
            bytes[i - 1] = '\x0A';
            bytes[i] = '\0';
            length = i;
            break;
        }
    }
    std::size_t endQuote = 0;
    // Except for kinds 7 and 8, one quoted part runs from the first quote to this last one, so
    // quotes in between are data. In a custom command endQuote stays 0, and a quote is logged and
    // skipped.
    if (!custom) {
        const std::size_t q = bytes.rfind('"', length - 1);
        endQuote = q == std::string::npos ? 0 : q;
    }
    const bool twoQuotedParts = barcodeKind == 7 || barcodeKind == 8;
    std::string pending;
    std::size_t i = 0;
    while (i < length) {
        const char c = bytes[i];
        if (c == '"') {
            if (!pending.empty()) {
                out.push_back(pendingByte(pending));
                pending.clear();
            }
            std::size_t close = endQuote;
            // Each part closes at its own next quote, so digits between two parts are still read
            // as hex.
            if (twoQuotedParts) {
                const std::size_t next = bytes.find('"', i + 1);
                close = next == std::string::npos || next >= length ? i : next;
            }
            if (close <= i + 1) {
                UTL_LOG(LOG_WARNING, u"[%s] Failed in internal processing.[empty quoted part at %d]",
                        LogPrefix(), static_cast<int>(i));
                ++i;
                continue;
            }
            out.insert(out.end(), bytes.begin() + std::ptrdiff_t(i + 1),
                       bytes.begin() + std::ptrdiff_t(close));
            i = close + 1;
            continue;
        }
        if (pending.size() < 2) {
            pending += c;
            ++i;
        } else {
            // i stays put, so the character that caused the flush is read again as the start of
            // the next pair. The closing LF ends up pending this way and is never sent.
            out.push_back(pendingByte(pending));
            pending.clear();
        }
    }
    // The counts the list wrote are characters; the printer counts bytes.
    std::size_t lengthAt = 0;
    if (barcodeKind == 11 || barcodeKind == 12)
        lengthAt = 7;
    else if (barcodeKind == 17 || barcodeKind == 22)
        lengthAt = 6;
    // The field is stored low byte first, and both bytes must exist before it is changed. If
    // conversion added 3 bytes, FE 00 (254) becomes 257, stored as 01 01.
    if (lengthAt && converted->size() > text.size() && out.size() > lengthAt + 1) {
        const std::size_t extra = converted->size() - text.size();
        const unsigned v = (out[lengthAt] | out[lengthAt + 1] << 8) + static_cast<unsigned>(extra);
        out[lengthAt] = static_cast<std::uint8_t>(v);
        out[lengthAt + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return 0;
}

int Print_TestPrintList(CDevInterface& device, const CCmdListFunc& list, std::uint32_t codePage) {
    UTL_LOG_IN();
    // No EndSpool is owed yet, so returning is allowed here; failures after StartSpool break out
    // of the loop instead.
    if (const int r = device.IsEnablePrintState())
        return r;
    device.StartSpool();
    int code = 0;
    std::vector<std::uint8_t> bytes;
    for (const TestPrintCmdItem& item : list.items()) {
        if (item.CmdType == TP_CMD_IMAGE && item.IntVal == 2) {
            std::uint32_t size = 0;
            // Called without a buffer to learn the size, then again to fill the bytes.
            if (list.Get_BinData(104, nullptr, size) != 0 || size == 0) {
                code = 245;
                break;
            }
            bytes.assign(size, 0);
            if (list.Get_BinData(104, bytes.data(), size) != 0) {
                code = 245;
                break;
            }
        } else {
            std::u16string text = item.CmdStr;
            if (item.CmdType == TP_CMD_IMAGE)
                if ((code = list.ReadFile_ImageCmdData(text)) != 0)
                    break;
            // IntVal is a barcode kind only for barcode commands; -1 matches no kind tested in the
            // conversion, so no length field is touched.
            if ((code = Convert_TestPrintCmd(text, item.CmdType == TP_CMD_BARCODE ? item.IntVal : -1,
                                             codePage, bytes)) != 0)
                break;
        }
        if ((code = device.SpoolCmd(bytes.data(), static_cast<std::uint32_t>(bytes.size()))) != 0) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed in spooling.[cmd:Data(%dbyte), err:%d]", LogPrefix(),
                    static_cast<int>(bytes.size()), code);
            break;
        }
    }
    // The caller gets EndSpool's result, not code itself.
    const int r = device.EndSpool(code);
    if (r != 0)
        UTL_LOG(LOG_ERROR, u"[%s] Failed to write spool data.[err:%d]", LogPrefix(), r);
    return r;
}
