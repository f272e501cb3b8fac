#pragma once
// The Test Print page's command list: printer commands written as hex text with quoted literal parts, each
// built from the application's in-memory test-print settings, with the list's command files, the model's
// preset sets and the image commands (bands of bit-image or raster text, kept in image data files). The
// list never talks to the printer. Results are the utility's codes.

#include "utility/controls/CMyDibSection2.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

class CMainApp;
struct ModelDefinition;

enum TestPrintCmdType {
    TP_CMD_PRINTER_INIT = 0,
    TP_CMD_POS = 1,
    TP_CMD_CHAR = 2,
    TP_CMD_DECORAT = 3,
    TP_CMD_LF = 4,
    TP_CMD_CUT = 5,
    TP_CMD_BARCODE = 6,
    TP_CMD_IMAGE = 7,
    TP_CMD_CUSTOM = 8,
    TP_CMD_DOROA = 9,
};

struct TestPrintCmdItem {
    int CmdType = 0;
    std::u16string DispStr;
    std::u16string CmdStr; // an image item of mode 0 or 1: the path of its image data file
    std::u16string StrVal;
    int IntVal = 0;
};

struct BarcodeKindRow {
    int kind;
    int nameId;
    int function; // GS k function number, -1 for the GS p codes
    int layout;
};
// The 23 barcode kinds in kind order.
std::span<const BarcodeKindRow> BarcodeKindTable();

// The separator between a command part and its name.
inline constexpr char16_t kCmdSeparator[] = u"\x0B\x0C";
inline constexpr char16_t kPresetMode[] = u"PRESET_MODE";
inline constexpr char16_t kOtherMode[] = u"OTHER_MODE";

// (command part, rest from the first FF on) of every line of a command file or preset.
using CmdLinePairs = std::vector<std::pair<std::u16string, std::u16string>>;
// Splits text at every CR and LF; the text after the last line end is not a line.
CmdLinePairs SplitCmdLines(std::u16string_view text);

class CCmdListFunc {
public:
    static constexpr int kMaxCommands = 200; // the printer-initialize item not counted
    static constexpr int kMaxImageFiles = 1000;

    CCmdListFunc() = default;
    CCmdListFunc(const CCmdListFunc& other) = default;
    CCmdListFunc& operator=(const CCmdListFunc& other) = default;
    // Deletes the image data files of all its image items, presets included.
    ~CCmdListFunc();

    CMainApp* mainApp = nullptr; // not owned
    int codeTable = -1;

    int Regist_Cmd_To_DataList(int kind, int position);
    void Del_Cmd(int index);
    void DelAll_Cmd();
    // Empties the list without deleting any image data file.
    void Clear_Items() { items_.clear(); }
    int Get_CmdCount() const { return static_cast<int>(items_.size()); }
    int Get_DispItemCount() const;
    bool Is_CmdExit() const;
    bool Is_CharCmd(int index) const;
    int Get_CmdType(int index) const;
    int Get_CmdStrVal(int index, std::u16string& out) const;
    const std::vector<TestPrintCmdItem>& items() const { return items_; }

    // Command files.
    int WriteFile_TestPrintCmd(const std::u16string& path);
    int ReadFile_TestPrintCmd(const std::u16string& path);
    int Set_ReadData_To_Cmd(int source, const CmdLinePairs& pairs);
    int Get_DecoratCmd(const std::u16string& commandPart);

    // Presets.
    int Set_PresetCmd(int presetKind, const ModelDefinition* model);

    // Images.
    void Set_MyDib(const CMyDibSection2& image) { image_ = image; }
    const CMyDibSection2& image() const { return image_; }
    int Make_ImageDataCmd(int mode);
    int Make_BmpDataCmd();
    int Make_RasterDataCmd();
    void Entry_CmdImageData(int mode, const std::u16string& text);
    const std::vector<std::u16string>& bands() const { return bands_; }
    int WriteFile_ImageCmdData(std::u16string& text);
    int ReadFile_ImageCmdData(std::u16string& text) const;
    // The built-in image B: its size, and its bytes when a buffer of at least that size is given.
    int Get_BinData(int id, std::uint8_t* buffer, std::uint32_t& size) const;

private:
    int buildItem(int kind, TestPrintCmdItem& item);
    int buildBarcode(TestPrintCmdItem& item);
    int buildImage(TestPrintCmdItem& item);
    int setReadPair(int source, const std::u16string& commandPart, const std::u16string& name, int& kind);
    void deleteImageFile(const TestPrintCmdItem& item, bool presetsToo) const;

    std::vector<TestPrintCmdItem> items_;
    std::vector<std::u16string> bands_;
    CMyDibSection2 image_;
};

// Preset resource id of PresetCmdTable for a paper width, or -1.
int Get_PresetCmdValue(int paperWidth, const ModelDefinition* model, int presetKindTwo);
// The preset name string of a paper width (PresetCmdTable), -1 when the table has no such width.
int PresetNameStringId(int paperWidth);
// The model's first and second paper width and print width in millimetres (the second pair repeats the
// first for a model with one width).
struct ModelPaperWidths {
    int firstPaper = 0, firstPrint = 0, secondPaper = 0, secondPrint = 0;
};
ModelPaperWidths PaperWidthsOf(const ModelDefinition* model);

// The value of a hexadecimal digit in either case, -1 for any other character.
int HexDigitValue(char32_t c);
