#pragma once
// The data and device layer of the code page editor: the user code pages being edited (at most 60) with
// their dot images, the conversion between an image and the font data the printer takes, the page files of
// the work folder and of projects, the registration, deletion and read-back of pages in the printer with its
// free user memory, and the sample prints. Results are the utility's codes (0 success).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CMainApp;

inline constexpr int kCodePageMax = 60;
inline constexpr int kCodePageImageSize = 8064; // 336 rows of 24 bytes
inline constexpr int kCodePageImageRow = 24;
inline constexpr int kCodePageImageRows = 336;
inline constexpr int kCodePageFileSize = 8196;
inline constexpr int kCodePageUserPage = 255;
inline constexpr int kFont24Size = 48, kFont16Size = 16;
inline constexpr int kInterCells = 12;

// Message box styles and answers of the questions these operations ask.
inline constexpr unsigned kMbOkCancel = 0x01, kMbYesNo = 0x04, kMbIconError = 0x10, kMbIconQuestion = 0x20,
                          kMbIconExclamation = 0x30, kMbIconInformation = 0x40;
inline constexpr int kIdYes = 6, kIdNo = 7, kIdCancel = 2;

struct CodePageEntry {
    std::uint32_t registNo = 0;
    std::array<char16_t, 64> fileName{};
    std::uint32_t pageNo = 0;
    std::int32_t form = 0; // 0 24x12, 1 16x8
    std::int32_t type = 0; // 0 standard, 1 international
    std::array<char16_t, 128> dispName{};
    std::uint32_t interSet = 0;
    std::array<std::uint8_t, kCodePageImageSize> image{};

    std::u16string fileNameText() const;
    std::u16string dispNameText() const;
    void setDispName(std::u16string_view name);
};

struct DeviceFontInfo {
    std::int32_t form = 0;
    std::vector<std::int32_t> interSets;
    std::u16string name; // of the registered standard characters, empty for none
};

struct DeviceCodePage {
    std::uint32_t pageNo = 0;
    std::vector<DeviceFontInfo> fonts; // 24x12 first, then 16x8
};

// The 12 cells the international character sets replace, in their order.
struct InterCell {
    int x, y;
    std::uint8_t code;
};
extern const std::array<InterCell, kInterCells> kInterCellTable;

// 1 when (x, y) is one of the international cells.
int Is_EnableCel(int x, int y);

class CCodePageListFunc {
public:
    CCodePageListFunc() = default;
    CCodePageListFunc(const CCodePageListFunc&) = delete;
    CCodePageListFunc& operator=(const CCodePageListFunc&) = delete;

    // The list (Part of the data model).
    int InitSet_CodePageFunc();
    int Set_DefaultCodePage(CodePageEntry& entry);
    int Get_CodePageRegistNo();
    int Regist_CodePage(const CodePageEntry& entry);
    int New_CodePage();
    int Copy_CodePage(int index);
    void Delete_CodePage(int index);
    int Get_24dot_FontData(std::uint8_t* buffer, int size, int index, int x, int y) const;
    int Set_24dot_FontData(const std::uint8_t* data, int size, std::uint8_t* image, int x, int y) const;
    int Get_16dot_FontData(std::uint8_t* buffer, int size, int index, int x, int y) const;
    void Set_16dot_FontData(const std::uint8_t* data, int size, std::uint8_t* image, int x, int y) const;
    // Without a buffer: the size of the page's font data.
    int Convert_Cmd_FontData(std::uint8_t* buffer, int size, int index, int form, int type) const;

    // Files.
    int Save_CodePage(int selected);
    int Load_CodePageFiles(int& selected);
    int Save_Proj(const std::u16string& path);
    int Read_Proj(const std::u16string& path);
    int Open_CodePage(const std::u16string* path);
    int Create_CodePageFile(const CodePageEntry& entry, const std::u16string& folder, int mode) const;
    void Delete_CodePageFile(const std::u16string& name) const;
    int Read_CodePageBIN(const std::u16string& path, CodePageEntry& entry) const;
    int Read_FontBIN(const std::u16string& path, CodePageEntry& entry) const;
    int Read_CodePageBMP(const std::u16string& path, std::uint8_t* image) const;
    static int IsBmpImageFile(const std::u16string& path);

    // The printer.
    int Check_UserMemory(int& defragment, int index);
    int Check_SendCodePage(int index);
    int Send_CodePageData_To_Device(int index);
    int Set_StandardChar(std::uint32_t page, const std::u16string& name, int form, const std::uint8_t* data,
                         int size);
    int Set_InternalChar(std::uint32_t page, int form, std::uint32_t set, const std::uint8_t* data, int size);
    int Send_DelCmd_To_Device(std::vector<int> indexes);
    int Del_CodePage_Device(int index);
    int Get_CodePage_From_Device();
    int Get_Memory();
    int Is_Regist_DeviceCodePage(int& flag, int index);
    int Is_Registed_CodePage(int& flag, std::uint32_t page, int form, int type, int set);
    int Check_RegistCodePage(int& flag, std::uint32_t page, int form, int type, int set);
    int Get_StandardFont(std::uint32_t page, int form, std::u16string& name);
    int Get_InternalFont(std::uint32_t page, int form, std::vector<std::int32_t>& sets);
    int Get_CountryNum(std::u16string_view key) const;

    // Sample prints.
    int Print_CodePage(int index);
    int SpoolRegisted_CodePage(int index);
    int SpoolPrintHeader(const std::u16string* fileName, std::uint32_t page, int form, int type,
                         const std::u16string* name, int set);
    int SpoolStandardFontTable(std::uint32_t page, int form);
    int SpoolInternalFontTable(std::uint32_t page, int set, int form);
    int SpoolSetFontTable(int n);
    int SpoolSetFontSize(int form);
    int SpoolSetInternalFont(int set);
    int SpoolSetKanjiCodingSystem(int value);
    int Convert_Internal_ImgData(int index, std::uint8_t* image) const;

    // The international set list of the printer's model: English (or Japanese) label of a set number,
    // whether it has a row, and the rows themselves (value, label) without the "Specified Value" row.
    bool hasInterSet(int set) const;
    std::u16string interSetLabel(int set, bool japanese) const;
    std::vector<std::pair<int, std::u16string>> interSetList(bool japanese) const;
    // The model's user memory size in bytes (1 MB without a model).
    std::int32_t userMemorySize() const;

    std::u16string workFolder;
    std::int32_t nextRegistNo = 0;
    std::vector<CodePageEntry> list;
    std::vector<DeviceCodePage> deviceList;
    std::int32_t selected = -1;
    std::int32_t remainMemory = -1;
    std::int32_t remainMemoryDefrag = -1;
    CMainApp* app = nullptr;
    void* owner = nullptr;

private:
    int readResponse(const std::uint8_t (&command)[5], std::vector<std::uint8_t>& answer);
    int spool(const void* data, std::uint32_t length);
    int spoolText(const std::u16string& text);
};

// The page file of an entry, byte by byte, and an entry read back from one (false when the size is wrong).
std::vector<std::uint8_t> EncodeCodePageFile(const CodePageEntry& entry);
bool DecodeCodePageFile(std::span<const std::uint8_t> bytes, CodePageEntry& entry);
// A font data file of any size into form, type and image of an entry; false only when a cell write fails.
bool DecodeFontData(std::span<const std::uint8_t> bytes, CodePageEntry& entry, const CCodePageListFunc& func);
// The project file's header: 1 current, 2 older, 0 none.
int ProjectHeaderKind(std::span<const std::uint8_t> bytes);
