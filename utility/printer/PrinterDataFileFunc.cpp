// Exports a printer's settings to a file and imports them again, as two records in a fixed order:
// the default device mode, then the ControlA glyphs from the current user's registry. ImportExport
// checks its arguments and keeps the path; an export then asks Create_ExportParam for one record
// after another and closes the file with a digest, while an import checks header, digests and
// contents before Save_ImportData changes anything. mainApp must be set beforehand, since the
// records are read from and applied to its printer handle and profile. The paper list is filled at
// its first use and kept for later ones.
#define KBX_LOG_SOURCE ".\\utility\\printer\\PrinterDataFileFunc.cpp"
#include "PrinterDataFileFunc.h"

#include "MainApp.h"
#include "MyUtil.h"
#include "PageFiles.h"
#include "PrinterDataFileLayout.h"
#include "UtlLog.h"

#include "CommLib/OEMDevmode.h"
#include "CommLib/WideFormat.h"

#include "platform/printdriver/ui/UiHost.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include <algorithm>
#include <cstring>

// Compiled alone in a unity build: the file's layout names are brought in whole.
using namespace printerdatafile;

namespace {

std::u16string controlAKey(const CMainApp& app) {
    return app.profile.baseSubKey() + u"\\ControlA";
}

// Names a glyph's registry value by its code in two upper-case hex digits: 65 gives F41.
std::u16string glyphName(int code) {
    std::u16string name;
    FormatWide(name, u"F%02X", code);
    return name;
}

// The record: 16 digest bytes, LF, the text.
int makeValue(const std::string& text, std::string& value) {
    std::uint8_t digest[CPrinterDataFileFunc::kDigestSize];
    std::uint32_t size = sizeof digest;
    // The digest covers the text alone, not the LF in front of it; Check_ImportData skips the same
    // 17 bytes before it hashes.
    if (CPrinterDataFileFunc::CreateHashData(text.data(), text.size(), digest, size) != 0)
        return 104;
    value.assign(reinterpret_cast<const char*>(digest), sizeof digest);
    value.push_back('\n');
    value += text;
    return 0;
}

// The 96 lines of a ControlA text: false when there are fewer, or a line holds more than a value may.
bool controlALines(const std::string& text, std::vector<std::vector<std::uint8_t>>& lines) {
    lines.clear();
    std::size_t pos = 0;
    for (int i = 0; i < kGlyphCount; ++i) {
        const auto lf = text.find('\n', pos);
        if (lf == std::string::npos)
            return false;
        // A line "1B 40 " becomes the bytes 1B and 40, an empty line an empty vector, which stands
        // for a glyph without a value. The position of a line tells its glyph, so empty lines
        // count too. Text after the 96th LF is ignored.
        lines.push_back(CPrinterDataFileFunc::StringToHexA(text.data() + pos, lf - pos));
        if (lines.back().size() > kControlAValue)
            return false;
        pos = lf + 1;
    }
    return true;
}

// The import code the page shows for a failure of a record.
int recordFailure(int r) {
    // 102, 112 and 114 pass through; others, such as the 103 of a bad record digest or the 104 of
    // a refused device mode, become 244.
    return r == 102 || r == 114 || r == 112 ? r : 244;
}

} // namespace

// Translates between a paper number of the driver and number 256 with explicit length and width,
// which another driver's list can be searched for. A buffer too short for the three fields is left
// alone.
void ModifyDevmodePaperInfo(std::vector<std::uint8_t>& dm, int paper,
                            const std::vector<DriverPaper>& papers) {
    if (dm.size() < kOffPaperWidth + 2)
        return;
    const auto size = static_cast<std::int16_t>(le16(dm, kOffPaperSize));
    // Numbers up to 118 stay as they are in both directions; the signed cast puts values above
    // 32767 here too.
    if (size <= 118)
        return;
    // Export: a driver paper 258 of width 1000 and length 1500 turns into number 256, length 1500,
    // width 1000. A number that the list does not hold stays unchanged.
    if (paper == 0) {
        for (auto it = papers.rbegin(); it != papers.rend(); ++it)
            if (it->number == size) {
                putLe16(dm, kOffPaperSize, 256);
                putLe16(dm, kOffPaperLength, it->length);
                putLe16(dm, kOffPaperWidth, it->width);
                break;
            }
        return;
    }
    if (size != 256)
        return;
    // The fallback when no paper has this size: the number passed in, which is the printer's own
    // from before the import, or 9 if that was 256.
    std::int16_t chosen = static_cast<std::int16_t>(paper == 256 ? 9 : paper);
    const auto width = static_cast<std::int16_t>(le16(dm, kOffPaperWidth));
    const auto length = static_cast<std::int16_t>(le16(dm, kOffPaperLength));
    // There is no break: the walk runs from the back and the last hit wins, so of several papers
    // of equal size the first in the driver's order is chosen. If 257 and 260 both match, the
    // result is 257.
    for (auto it = papers.rbegin(); it != papers.rend(); ++it)
        if (it->width == width && it->length == length)
            chosen = it->number;
    putLe16(dm, kOffPaperSize, chosen);
}

int CPrinterDataFileFunc::ImportExport(const std::u16string& path, int kind,
                                       const std::u16string& printerName) {
    UTL_LOG_IN();
    if (path.empty() || printerName.empty() || !mainApp || (kind != 1 && kind != 2)) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid argument.[path:%s, printer:%s, kind:%d]", LogPrefix(), path.c_str(),
                printerName.c_str(), kind);
        return 101;
    }
    if (kind == 2 && IsWriteDenied(path)) {
        UTL_LOG(LOG_ERROR, u"[%s] Access to the file is not permitted.[path:%s]", LogPrefix(), path.c_str());
        return 245;
    }
    if (kind == 1 && !IsFileAccessible(path)) {
        UTL_LOG(LOG_ERROR, u"[%s] The file cannot be read.[path:%s]", LogPrefix(), path.c_str());
        return 244;
    }
    platform::PrinterHandle printer;
    // Opened just to learn whether the printer can be reached, and closed again at once; the
    // records go through mainApp->printer, which must already be open.
    if (const DWORD e = platform::openPrinter(printerName, printer); e != ERROR_SUCCESS) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to open the printer.[%s, err:%d]", LogPrefix(), printerName.c_str(),
                static_cast<int>(e));
        return 114;
    }
    platform::closePrinter(printer);
    path_ = path;
    return kind == 2 ? ExportData() : ImportData();
}

int CPrinterDataFileFunc::ExportData() {
    std::string file;
    // 102 and 114 are handed on as they are; other failures of building, such as the 104 of a
    // failed hash, become 115.
    if (const int r = BuildFile(file))
        return r == 102 || r == 114 ? r : 115;
    // Saved whole or not at all: a failed export leaves the file that was there.
    if (const int r = WriteWholeFile(path_, file)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to write the file.[path:%s]", LogPrefix(), path_.c_str());
        return r == static_cast<int>(kMyErrorDiskFull) ? r : 245;
    }
    return 0;
}

// Lays out header, section line, records, an empty line and 16 raw digest bytes.
// Create_ExportParam answers 1000 while another record follows and 0 with the last one, which ends
// the loop.
int CPrinterDataFileFunc::BuildFile(std::string& file) {
    file = kHeader;
    file += kSection;
    for (int index = 0;; ++index) {
        SettingsRecord record;
        const int r = Create_ExportParam(index, record);
        if (r != 0 && r != 1000)
            return r == 102 || r == 114 ? r : 115;
        if (record.value.empty() || record.value.size() > kMaxRecordLength)
            return 115;
        std::string head;
        for (char16_t c : record.name)
            head.push_back(static_cast<char>(c));
        char length[8];
        // ParseFile takes the last five characters before the "=" as the length, hence the zero
        // padding. A font without any glyph is 16 digest bytes, an LF and 96 empty lines, 113
        // bytes in all, so its record starts with "ControlA Font00113=".
        std::snprintf(length, sizeof length, "%05d", static_cast<int>(record.value.size()));
        file += head + length + "=";
        file += record.value;
        file += "\r\n";
        if (r == 0)
            break;
    }
    file += "\r\n";
    std::uint8_t digest[kDigestSize];
    std::uint32_t size = sizeof digest;
    // The empty line is hashed too. Nothing else may be appended from here on but the digest,
    // because the reader takes the last 16 bytes for it.
    if (CreateHashData(file.data(), file.size(), digest, size) != 0)
        return 104;
    file.append(reinterpret_cast<const char*>(digest), kDigestSize);
    return 0;
}

namespace {

// The driver's papers: the forms of its printer description, numbered from 256 in their order as the
// driver numbers them; none when the driver or its description cannot be found.
std::vector<DriverPaper> DriverPapersOf(const platform::PrinterInfo& printer) {
    std::vector<DriverPaper> out;
    platform::DriverInfo driver;
    if (platform::findPrinterDriver(printer.driverName, driver) != ERROR_SUCCESS || driver.dataFile.empty())
        return out;
    const std::filesystem::path file = platform::driverFolderFile(driver.dataFile);
    if (file.empty())
        return out;
    const std::vector<platform::FormInfo> forms = platform::readDescriptionForms(file);
    // Skipped forms use up their number: if the second form has an unusable size, the third is
    // still 258. The bound keeps the number within the signed 16 bits of DriverPaper.
    for (std::size_t i = 0; i < forms.size() && 256 + i <= 0x7FFF; ++i) {
        // Forms come in thousandths of a millimetre, DriverPaper holds tenths: 210000 becomes
        // 2100.
        const std::int32_t width = forms[i].width / 100, length = forms[i].height / 100;
        if (width <= 0 || length <= 0 || width > 0x7FFF || length > 0x7FFF)
            continue;
        out.push_back({std::int16_t(256 + i), std::int16_t(width), std::int16_t(length)});
    }
    return out;
}

// The printer's record with its default device mode: a printer that has none stored yet (a queue made
// without opening its preferences) prints with its driver's defaults, so those are what it exports and
// what an import merges into.
DWORD printerInfoWithDevMode(const platform::PrinterHandle& printer, platform::PrinterInfo& info) {
    if (const DWORD e = platform::getPrinterInfo(printer, info))
        return e;
    if (!info.devMode.empty())
        return ERROR_SUCCESS;
    std::vector<std::uint8_t> dm;
    if (platform::documentProperties(nullptr, info.printerName, &dm, nullptr, platform::DM_OUT_BUFFER) !=
            platform::IDOK ||
        dm.empty())
        return ERROR_INVALID_DATA;
    UTL_LOG(LOG_INFO, u"[---] The printer has no device mode of its own: the driver's defaults are used.");
    info.devMode = std::move(dm);
    return ERROR_SUCCESS;
}

} // namespace

// Yields record 0, the device mode, with the result 1000 and record 1, the ControlA font, with 0;
// other indexes fail with 103.
int CPrinterDataFileFunc::Create_ExportParam(int index, SettingsRecord& record) {
    if (!mainApp)
        return 103;
    if (index == 0) {
        platform::PrinterInfo info;
        if (printerInfoWithDevMode(mainApp->printer, info) != ERROR_SUCCESS || info.devMode.empty() ||
            !consistentDevMode(info.devMode))
            return 103;
        std::vector<std::uint8_t> dm = info.devMode;
        if (papers.empty())
            papers = DriverPapersOf(info);
        ModifyDevmodePaperInfo(dm, 0, papers);
        const std::size_t oem = Get_OemDevFromPubDM(dm);
        DWORD type = 0;
        std::vector<std::uint8_t> guid;
        if (platform::getPrinterData(mainApp->printer, u"UtilityGUID", type, guid) == ERROR_SUCCESS &&
            guid.size() >= 2 && (guid[0] || guid[1]) && oem + kOffGuidText + 2 * kGuidChars <= dm.size()) {
            guid.resize(std::min<std::size_t>(guid.size(), 1024) & ~std::size_t{1});
            // The value is treated as 16-bit characters and cut to one less than the field holds.
            // Together with the zero fill this leaves a terminating zero and nothing of a longer
            // earlier text.
            const std::size_t chars = std::min(guid.size() / 2, kGuidChars - 1);
            std::fill_n(dm.begin() + static_cast<std::ptrdiff_t>(oem + kOffGuidText), 2 * kGuidChars, 0);
            std::copy_n(guid.begin(), 2 * chars,
                        dm.begin() + static_cast<std::ptrdiff_t>(oem + kOffGuidText));
        }
        if (const int r = makeValue(HexToStringA(dm.data(), dm.size()), record.value))
            return r;
        record.name = u"DevMode";
        return 1000;
    }
    if (index != 1)
        return 103;
    std::string text;
    platform::RegistryKey key;
    const bool opened = platform::RegistryKey::open(platform::RegistryHive::CurrentUser,
                                                    controlAKey(*mainApp), key) == ERROR_SUCCESS;
    for (int code = kFirstGlyph; code < kFirstGlyph + kGlyphCount; ++code) {
        std::vector<std::uint8_t> bytes;
        // A value that is missing, unreadable or longer than the import accepts gives an empty
        // line, so the text has its 96 lines whatever the registry holds.
        if (opened && key.queryValue(glyphName(code), nullptr, &bytes) == ERROR_SUCCESS &&
            bytes.size() <= kControlAValue)
            text += HexToStringA2(bytes.data(), bytes.size());
        else
            text += '\n';
    }
    if (const int r = makeValue(text, record.value))
        return r;
    record.name = u"ControlA Font";
    return 0;
}

int CPrinterDataFileFunc::ImportData() {
    if (const int r = Check_File())
        return r;
    return ReadFile_DevModeAndControlAFont();
}

int CPrinterDataFileFunc::Check_File() {
    if (Check_FileHeder(path_, kHeader, 4) == 0)
        return 0;
    return Check_FileHeder(path_, kLegacyHeader, 12);
}

int CPrinterDataFileFunc::ReadFile_DevModeAndControlAFont() {
    std::string bytes;
    if (ReadWholeFile(path_, bytes, kLargestFile) != 0 || bytes.empty()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to read the file.[path:%s]", LogPrefix(), path_.c_str());
        return 244;
    }
    if (bytes.size() < 4 + kDigestSize) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid file format.[path:%s, size:%d]", LogPrefix(), path_.c_str(),
                static_cast<int>(bytes.size()));
        return 112;
    }
    const std::size_t bodySize = bytes.size() - kDigestSize;
    std::uint8_t digest[kDigestSize];
    std::uint32_t size = sizeof digest;
    if (CreateHashData(bytes.data(), bodySize, digest, size) != 0)
        return 104;
    if (std::memcmp(digest, bytes.data() + bodySize, kDigestSize) != 0) {
        UTL_LOG(LOG_ERROR, u"[%s] The file's digest does not match.[path:%s]", LogPrefix(), path_.c_str());
        return 112;
    }
    std::vector<SettingsRecord> records;
    // The digest is cut off first, as its raw bytes would otherwise be read as lines.
    if (const int r = ParseFile(bytes.substr(0, bodySize), records)) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid file format.[path:%s, err:%d]", LogPrefix(), path_.c_str(), r);
        return r;
    }
    for (const SettingsRecord& record : records)
        if (const int r = Check_ImportData(record))
            return recordFailure(r);
    // Every record is checked whole before the first is applied, so that a refused file changes nothing.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SettingsRecord& record = records[i];
        // Check_ImportData has refused values of up to 16 bytes, so position 17 is at most the end
        // of the value; exactly 17 bytes give an empty text.
        const std::string text = record.value.substr(kDigestSize + 1);
        int r = 0;
        if (i == 0) {
            // A trial merge into a freshly read device mode: the merged bytes are thrown away and
            // just the code counts. Save_ImportData does the merge again before it applies it.
            platform::PrinterInfo info;
            if (record.name != u"DevMode")
                r = 112;
            else if (printerInfoWithDevMode(mainApp->printer, info) != ERROR_SUCCESS || info.devMode.empty())
                r = 103;
            else
                r = Incorporate_FileDevMode_with_NowDevMode(StringToHexA(text.data(), text.size()),
                                                            info.devMode);
        } else if (i == 1) {
            std::vector<std::vector<std::uint8_t>> lines;
            if (record.name != u"ControlA Font")
                r = 112;
            else if (!controlALines(text, lines))
                r = 103;
        } else {
            // A third record is refused, while a file with the device mode alone is accepted.
            r = 103;
        }
        if (r != 0) {
            UTL_LOG(LOG_ERROR, u"[%s] Invalid record.[path:%s, record:%s, index:%d, err:%d]", LogPrefix(),
                    path_.c_str(), record.name.c_str(), static_cast<int>(i), r);
            return recordFailure(r);
        }
    }
    for (std::size_t i = 0; i < records.size(); ++i)
        if (const int r = Save_ImportData(static_cast<int>(i), records[i]))
            return recordFailure(r);
    return 0;
}

int CPrinterDataFileFunc::Check_ImportData(const SettingsRecord& record) const {
    if (record.value.size() <= kDigestSize)
        return 103;
    std::uint8_t digest[kDigestSize];
    std::uint32_t size = sizeof digest;
    if (CreateHashData(record.value.data() + kDigestSize + 1, record.value.size() - kDigestSize - 1, digest,
                       size))
        return 104;
    if (std::memcmp(digest, record.value.data(), kDigestSize) != 0) {
        UTL_LOG(LOG_ERROR, u"[%s] The record's digest does not match.[%s]", LogPrefix(), record.name.c_str());
        return 103;
    }
    return 0;
}

int CPrinterDataFileFunc::Save_ImportData(int index, const SettingsRecord& record) {
    if (!mainApp || record.value.size() <= kDigestSize)
        return 103;
    const std::string text = record.value.substr(kDigestSize + 1);
    if (index == 0) {
        if (record.name != u"DevMode")
            return 112;
        platform::PrinterInfo info;
        if (printerInfoWithDevMode(mainApp->printer, info) != ERROR_SUCCESS || info.devMode.empty() ||
            info.devMode.size() < kOffPaperWidth + 2)
            return 103;
        // Read before the merge brings in the file's paper; ModifyDevmodePaperInfo falls back on
        // it when the driver has no paper of the file's size.
        const int paper = static_cast<std::int16_t>(le16(info.devMode, kOffPaperSize));
        if (const int r =
                Incorporate_FileDevMode_with_NowDevMode(StringToHexA(text.data(), text.size()), info.devMode))
            return r;
        if (papers.empty())
            papers = DriverPapersOf(info);
        ModifyDevmodePaperInfo(info.devMode, paper, papers);
        DWORD e = platform::spoolerBackend().setPrinter(info);
        // A user who may not change the printer's defaults still gets the settings on this handle.
        if (e == ERROR_ACCESS_DENIED)
            e = platform::resetPrinter(mainApp->printer, u"RAW",
                                       info.devMode); // the printers' only data type
        if (e != ERROR_SUCCESS) {
            UTL_LOG(LOG_ERROR, u"[%s] The printer refused the device mode.[err:%d]", LogPrefix(),
                    static_cast<int>(e));
            return 104;
        }
        return 0;
    }
    if (index != 1)
        return 103;
    if (record.name != u"ControlA Font")
        return 112;
    std::vector<std::vector<std::uint8_t>> lines;
    if (!controlALines(text, lines))
        return 103;
    platform::RegistryKey key;
    if (platform::RegistryKey::create(platform::RegistryHive::CurrentUser, controlAKey(*mainApp), key) !=
        ERROR_SUCCESS)
        return 103;
    for (int i = 0; i < kGlyphCount; ++i) {
        const std::u16string name = glyphName(kFirstGlyph + i);
        const auto& bytes = lines[static_cast<std::size_t>(i)];
        // An empty line removes the glyph, so that the imported font replaces the old one instead
        // of mixing with it.
        const DWORD r = bytes.empty() ? key.deleteValue(name)
                                      : key.setValue(name, platform::REG_BINARY, bytes.data(), bytes.size());
        // Deleting a value that is not there fails as well, so failed deletions stay silent. A
        // failed write is logged and the loop goes on, with 0 as the result all the same.
        if (r != ERROR_SUCCESS && !bytes.empty())
            UTL_LOG(LOG_WARNING, u"[%s] Failed to write the value.[%s, err:%d]", LogPrefix(), name.c_str(),
                    static_cast<int>(r));
    }
    return 0;
}
