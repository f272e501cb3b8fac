#pragma once
// The printer settings file: the printer's default device mode and the ControlA command font, each record
// and the whole file guarded by an MD5 digest. Export writes it; import checks every digest and every record
// before the first one is applied, and refuses a file that fails any check with nothing applied.

#include <cstdint>
#include <string>
#include <vector>

class CMainApp;

struct SettingsRecord {
    std::u16string name; // at most 63 characters
    std::string value;   // 16 digest bytes, LF, the value text
};

// A paper of the driver (the device-capability lists): number, size in tenths of a millimetre.
struct DriverPaper {
    std::int16_t number = 0;
    std::int16_t width = 0;
    std::int16_t length = 0;
};

class CPrinterDataFileFunc {
public:
    static constexpr std::size_t kDigestSize = 16;

    CMainApp* mainApp = nullptr;
    // The papers of the printer's driver, in the driver's order.
    std::vector<DriverPaper> papers;

    int ImportExport(const std::u16string& path, int kind, const std::u16string& printerName);
    int ImportData();
    int ExportData();
    int ReadFile_DevModeAndControlAFont();
    int Check_File();
    int Create_ExportParam(int index, SettingsRecord& record);
    int Check_ImportData(const SettingsRecord& record) const;
    int Save_ImportData(int index, const SettingsRecord& record);

    // The whole file for the printer (0, or the code of the failure).
    int BuildFile(std::string& file);
    // The records of a file's bytes after its closing digest was checked: 0 or 112.
    static int ParseFile(const std::string& file, std::vector<SettingsRecord>& records);

    static int Incorporate_FileDevMode_with_NowDevMode(const std::vector<std::uint8_t>& file,
                                                       std::vector<std::uint8_t>& current);
    // Where the private part of a device mode starts.
    static std::size_t Get_OemDevFromPubDM(const std::vector<std::uint8_t>& devMode);
    static int CreateHashData(const void* data, std::size_t length, std::uint8_t* digest,
                              std::uint32_t& size);
    static std::string HexToStringA(const std::uint8_t* bytes, std::size_t count);
    static std::string HexToStringA2(const std::uint8_t* bytes, std::size_t count);
    static std::vector<std::uint8_t> StringToHexA(const char* text, std::size_t length);

    const std::u16string& path() const { return path_; }

private:
    std::u16string path_;
};

// Paper 0 converts a copy for export (a driver paper becomes its size), a paper number for import.
void ModifyDevmodePaperInfo(std::vector<std::uint8_t>& devMode, int paper,
                            const std::vector<DriverPaper>& papers);
