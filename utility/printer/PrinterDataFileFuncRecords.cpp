// The printer settings file's records: digests, hex texts, the device-mode merge and the record reader,
// which need nothing of the printer or the utility (the fuzz target reads files through them).
#include "PrinterDataFileFunc.h"

#include "PrinterDataFileLayout.h"

#include "CommLib/OEMDevmode.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

// Compiled alone in a unity build: the file's layout names are brought in whole.
using namespace printerdatafile;

// size is the room at digest on entry and 16 on return; a null or shorter buffer gives 104 with
// nothing written.
int CPrinterDataFileFunc::CreateHashData(const void* data, std::size_t length, std::uint8_t* digest,
                                         std::uint32_t& size) {
    if (!digest || size < kDigestSize)
        return 104;
    const QByteArray hash = QCryptographicHash::hash(
        QByteArrayView(static_cast<const char*>(data), static_cast<qsizetype>(length)),
        QCryptographicHash::Md5);
    if (hash.size() != static_cast<qsizetype>(kDigestSize))
        return 104;
    std::memcpy(digest, hash.constData(), kDigestSize);
    size = kDigestSize;
    return 0;
}

// Writes each byte as two digits and an LF: 1B 40 becomes 1B, LF, 40, LF. The digits must be
// upper-case, as StringToHexA knows no others.
std::string CPrinterDataFileFunc::HexToStringA(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(3 * count);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
        text.push_back('\n');
    }
    return text;
}

std::string CPrinterDataFileFunc::HexToStringA2(const std::uint8_t* bytes, std::size_t count) {
    std::string text = HexToStringA(bytes, count);
    // Turns the LF after each byte, at positions 2, 5, 8 and so on, into a space, so that one
    // glyph fills one line: "1B 40 " and an LF. No bytes at all give a bare LF.
    for (std::size_t i = 2; i < text.size(); i += 3)
        text[i] = ' ';
    text.push_back('\n');
    return text;
}

// Reads the texts of both writers, since characters between the pairs that are no digits are
// skipped.
std::vector<std::uint8_t> CPrinterDataFileFunc::StringToHexA(const char* text, std::size_t length) {
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < length; ++i) {
        const int high = digit(text[i]);
        if (high < 0)
            continue;
        if (i + 1 >= length)
            break;
        const int low = digit(text[i + 1]);
        // Both characters are used up even if the second is no digit: "1G2B" gives just 2B.
        ++i;
        if (low >= 0)
            out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return out;
}

// Expects the private part in the last kOEMDevmodeSize bytes of size plus driver extra and
// confirms it by the signature at its offset 4. Failing that, it searches byte by byte from 220.
// Without a hit the expected place is returned unconfirmed, possibly outside the buffer, so
// callers check the bounds themselves.
std::size_t CPrinterDataFileFunc::Get_OemDevFromPubDM(const std::vector<std::uint8_t>& dm) {
    if (dm.size() < kPublicHead)
        return 0;
    const std::size_t total = std::size_t{le16(dm, kOffSize)} + le16(dm, kOffDriverExtra);
    const std::size_t end = total >= kOEMDevmodeSize ? total - kOEMDevmodeSize : 0;
    if (end + 8 <= dm.size() && le32(dm, end + 4) == kOEMDevmodeSignature)
        return end;
    const std::size_t extra = le16(dm, kOffDriverExtra);
    for (std::size_t p = 220; p - 216 + 4 < extra && p + 8 <= dm.size(); ++p)
        if (le32(dm, p + 4) == kOEMDevmodeSignature)
            return p;
    return end;
}

// All checks come before the first copy, so current is unchanged when 103 or 105 is returned.
int CPrinterDataFileFunc::Incorporate_FileDevMode_with_NowDevMode(const std::vector<std::uint8_t>& file,
                                                                  std::vector<std::uint8_t>& current) {
    if (file.empty() || current.empty())
        return 105;
    if (!consistentDevMode(file) || !consistentDevMode(current))
        return 103;
    if (file.size() == current.size()) {
        // The head with its size fields stays the printer's own, so that it still describes the
        // buffer it belongs to.
        std::copy(file.begin() + kPublicHead, file.end(), current.begin() + kPublicHead);
        return 0;
    }
    const std::size_t fileSize = le16(file, kOffSize);
    if (fileSize + kOEMDevmodeSize >= current.size())
        return 103;
    const std::size_t fileOem = Get_OemDevFromPubDM(file), currentOem = Get_OemDevFromPubDM(current);
    // With different lengths just the public fields and the private block are taken over, each to
    // its place in current. The last condition keeps the public fields from running into that
    // block.
    if (fileOem + kOEMDevmodeSize > file.size() || currentOem + kOEMDevmodeSize > current.size() ||
        fileSize > currentOem)
        return 103;
    std::copy(file.begin() + kPublicHead, file.begin() + static_cast<std::ptrdiff_t>(fileSize),
              current.begin() + kPublicHead);
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(fileOem), kOEMDevmodeSize,
                current.begin() + static_cast<std::ptrdiff_t>(currentOem));
    return 0;
}

// Lines before [DriverSetting] are skipped and the next section ends the reading. A value is taken
// by its length, not by its line, because it holds LFs of its own.
int CPrinterDataFileFunc::ParseFile(const std::string& body, std::vector<SettingsRecord>& records) {
    records.clear();
    bool inSection = false, found = false;
    std::size_t pos = 0;
    while (pos < body.size()) {
        const auto lf = body.find('\n', pos);
        if (lf == std::string::npos)
            return 112; // a last line without LF
        const std::string_view line(body.data() + pos, lf + 1 - pos);
        if (!inSection) {
            if (line[0] == '[') {
                std::string_view name = line.substr(1);
                while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
                    name.remove_suffix(1);
                if (!name.empty() && name.back() == ']' && name.substr(0, name.size() - 1) == "DriverSetting")
                    inSection = found = true;
            }
            pos = lf + 1;
            continue;
        }
        if (line[0] == '[')
            break;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            pos = lf + 1;
            continue;
        }
        const std::string_view head = line.substr(0, eq);
        if (head.size() >= kMaxRecordHead || head.size() < 5)
            return 112;
        const std::string_view digits = head.substr(head.size() - 5);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return 112;
        // "DevMode00113" splits into DevMode and 113. Five checked digits give at most 99999, so
        // stoul cannot throw.
        const std::size_t length = std::stoul(std::string(digits));
        const std::string_view name = head.substr(0, head.size() - 5);
        if (name.size() > kMaxName)
            return 112;
        const std::size_t start = pos + eq + 1;
        // A record of length zero is passed over without being stored.
        if (length == 0) {
            pos = lf + 1;
            continue;
        }
        if (start + length > body.size())
            return 112;
        // Only the line end may follow a value on its last line.
        const auto next = body.find('\n', start + length);
        if (next == std::string::npos)
            return 112;
        const std::string_view rest(body.data() + start + length, next - (start + length));
        if (!rest.empty() && rest != "\r")
            return 112;
        if (records.size() >= kMaxRecords)
            return 112;
        SettingsRecord record;
        // Going through unsigned char keeps a byte such as E9 at 00E9, where a signed char would
        // give FFE9.
        for (char c : name)
            record.name.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        record.value = body.substr(start, length);
        records.push_back(std::move(record));
        // Goes on at the line end behind the value, which is then read as a line without "=" and
        // skipped.
        pos = start + length;
    }
    if (!found || records.empty())
        return 112;
    return 0;
}
