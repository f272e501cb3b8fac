// Turns settings from the application profile into printer commands, held in order in items_.
// Regist_Cmd_To_DataList checks the limit and position, lets buildItem (with buildBarcode and
// buildImage) fill a local item, and inserts it only when that succeeded. A command is text: hex
// digit pairs and quoted characters, then kCmdSeparator and a name. Bit and raster image items
// differ, as their CmdStr is later read as a file path, and removing them can delete that file.
// codeTable and bands_ feed the build, so they must be set before the registration they are meant
// for.
#define KBX_LOG_SOURCE ".\\utility\\printer\\CmdListFunc.cpp"
// Building, inserting and removing the commands of a test-print list.
#include "CmdListFunc.h"

#include "MainApp.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace {

// buildBarcode indexes this table with the kind itself, so a row's place must equal its first
// number. Layouts 4 and up take their command from kCode2DPrefixes and have no function number,
// hence the -1.
constexpr BarcodeKindRow kBarcodeKinds[] = {
    {0, 171, 0x06, 1},  {1, 354, 0x04, 1},  {2, 170, 0x05, 1},  {3, 173, 0x48, 2},  {4, 172, 0x49, 2},
    {5, 167, 0x03, 1},  {6, 166, 0x02, 1},  {7, 168, 0x16, 3},  {8, 169, 0x16, 3},  {9, 352, 0x00, 1},
    {10, 353, 0x01, 1}, {11, 175, -1, 5},   {12, 174, -1, 4},   {13, 804, 0x4B, 2}, {14, 805, 0x4C, 2},
    {15, 806, 0x4D, 2}, {16, 807, 0x4E, 2}, {17, 808, -1, 6},   {18, 809, -1, 7},   {19, 810, -1, 8},
    {20, 811, -1, 9},   {21, 812, -1, 10},  {22, 1376, -1, 11},
};

// The command part before the data of the GS p layouts (4 to 11), and whether its length has two bytes.
struct Code2DPrefix {
    const char16_t* text;
    bool twoByteLength;
};
// Indexed by layout - 4, so the order follows the layouts. The one-byte rows are layouts 7 to 10,
// and the length check in buildBarcode names the same range; the two must change together.
constexpr Code2DPrefix kCode2DPrefixes[] = {
    {u"1D7001024C004D", true}, {u"1D700000000000", true}, {u"1D7002000000", true}, {u"1D700305", false},
    {u"1D700400", false},      {u"1D70040121", false},    {u"1D70040202", false},  {u"1D7005000000", true},
};

std::u16string hex2(int value) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// The GS k function number as the kind table writes it.
std::u16string hexUpper(int value) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

std::u16string inQuotes(const std::u16string& text) {
    return u"\"" + text + u"\"";
}

std::u16string decimal(int value) {
    const std::string d = std::to_string(value);
    return {d.begin(), d.end()};
}

// A resource string, or false (the registration then fails with 109).
bool resString(int id, std::u16string& out) {
    out = LoadResString(static_cast<unsigned>(id)).toStdU16String();
    if (out.empty()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load string resource.[id:%d]", LogPrefix(), id);
        return false;
    }
    return true;
}

// "label: value" from two string ids.
int labelled(int labelId, int valueId, std::u16string& out) {
    std::u16string label, value;
    if (!resString(labelId, label) || !resString(valueId, value))
        return 109;
    out = label + u": " + value;
    return 0;
}

} // namespace

std::span<const BarcodeKindRow> BarcodeKindTable() {
    return kBarcodeKinds;
}

int HexDigitValue(char32_t c) {
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A') + 10;
    return -1;
}

CCmdListFunc::~CCmdListFunc() {
    // Unlike Del_Cmd and DelAll_Cmd, the end of the list also deletes the files of preset images.
    for (const TestPrintCmdItem& item : items_)
        deleteImageFile(item, true);
}

void CCmdListFunc::deleteImageFile(const TestPrintCmdItem& item, bool presetsToo) const {
    // Modes 0 and 1 are the ones buildImage gives a file. Mode 2 keeps plain text in CmdStr, which
    // must not be taken for a path.
    if (item.CmdType != TP_CMD_IMAGE || (item.IntVal != 0 && item.IntVal != 1))
        return;
    if (!presetsToo && item.StrVal == kPresetMode)
        return;
    std::error_code ec;
    const std::filesystem::path file = platform::nativePathOfText(item.CmdStr);
    // The error_code overload reports a failure without throwing, which matters because the
    // destructor comes through here. A file that is already gone gives false and is just not
    // logged.
    if (!file.empty() && std::filesystem::remove(file, ec))
        UTL_LOG(LOG_DEBUG, u"[%s] Deleted the image data file.[path:%s]", LogPrefix(), item.CmdStr.c_str());
}

int CCmdListFunc::Get_DispItemCount() const {
    // The printer initialisation is in the list but not counted for display: five commands with it
    // among them give 4.
    return Get_CmdCount() - (Is_CmdExit() ? 1 : 0);
}

bool CCmdListFunc::Is_CmdExit() const {
    return std::any_of(items_.begin(), items_.end(),
                       [](const TestPrintCmdItem& i) { return i.CmdType == TP_CMD_PRINTER_INIT; });
}

bool CCmdListFunc::Is_CharCmd(int index) const {
    // A print mode command directly followed by character data forms a pair. Testing index + 1
    // against the count first keeps the look at the next item in range.
    return index >= 0 && index + 1 < Get_CmdCount() && items_[std::size_t(index)].CmdType == TP_CMD_DECORAT &&
           items_[std::size_t(index) + 1].CmdType == TP_CMD_CHAR;
}

int CCmdListFunc::Get_CmdType(int index) const {
    return index >= 0 && index < Get_CmdCount() ? items_[std::size_t(index)].CmdType : -1;
}

int CCmdListFunc::Get_CmdStrVal(int index, std::u16string& out) const {
    if (index < 0 || index >= Get_CmdCount())
        return 121;
    out = items_[std::size_t(index)].StrVal;
    return 0;
}

void CCmdListFunc::Del_Cmd(int index) {
    if (index < 0 || index >= Get_CmdCount())
        return;
    // The file goes first, because the item holds its path. After the erase the later items move
    // down by one, so indexes kept by a caller shift.
    deleteImageFile(items_[std::size_t(index)], false);
    items_.erase(items_.begin() + index);
}

void CCmdListFunc::DelAll_Cmd() {
    for (const TestPrintCmdItem& item : items_)
        deleteImageFile(item, false);
    items_.clear();
}

int CCmdListFunc::Regist_Cmd_To_DataList(int kind, int position) {
    UTL_LOG_IN();
    const int count = Get_CmdCount();
    const bool beyond = position > count;
    // The initialisation command has a slot of its own beyond kMaxCommands. A list with
    // kMaxCommands other commands refuses one more of them with 12 but still takes the
    // initialisation.
    const int limit = (Is_CmdExit() || kind == TP_CMD_PRINTER_INIT) ? kMaxCommands + 1 : kMaxCommands;
    if (count + 1 > limit) {
        UTL_LOG(LOG_WARNING, u"[%s] The count limit for the command list was exceeded. [count:%d]",
                LogPrefix(), count);
        return 12;
    }
    if (beyond || position < -1) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid argument.[pos:%d, count:%d]", LogPrefix(), position, count);
        return 101;
    }
    if (!mainApp) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", LogPrefix());
        return 101;
    }
    TestPrintCmdItem item;
    item.CmdType = kind;
    if (const int r = buildItem(kind, item)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to build the command.[type:%d, pos:%d, err:%d]", LogPrefix(), kind,
                position, r);
        return r;
    }
    // The initialisation goes to the front whatever place was asked for; later in the list it
    // would reset the modes set before it.
    if (kind == TP_CMD_PRINTER_INIT)
        position = 0;
    if (position == -1 || position == count)
        items_.push_back(std::move(item));
    else
        items_.insert(items_.begin() + position, std::move(item));
    return 0;
}

// A case reads its settings, checks them and prepares the command part and name, which are joined
// after the switch; barcodes and images join their own and return at once. An error from the
// profile is passed on, 118 means an unusable setting and 109 a string that could not be loaded.
int CCmdListFunc::buildItem(int kind, TestPrintCmdItem& item) {
    CMainApp& app = *mainApp;
    auto readInt = [&](const char16_t* name, int& v) { return app.GetProfileIntW(name, v); };
    auto readStr = [&](const char16_t* name, std::u16string& v) { return app.GetProfileStr(name, v); };
    std::u16string part, name;
    switch (kind) {
    case TP_CMD_PRINTER_INIT: {
        int on = 0;
        if (const int r = readInt(u"PRO_INT_TP_PRINTER_INIT", on))
            return r;
        if (on != 1)
            return 118;
        part = u"1b\"@\"";
        name = u"Print init";
        item.IntVal = 1;
        break;
    }
    case TP_CMD_POS: {
        int n = 0;
        if (const int r = readInt(u"PRO_INT_TP_POS", n))
            return r;
        static constexpr const char16_t* names[] = {u"Left justified", u"Center justified",
                                                    u"Right justified"};
        if (n < 0 || n > 2)
            return 118;
        // The string ids follow the value, so 229 to 231 must stay in the order left, centre,
        // right. n = 1 takes string 230 and gives 1b"a"01.
        if (const int r = labelled(228, 229 + n, item.DispStr))
            return r;
        part = u"1b\"a\"" + hex2(n);
        name = names[n];
        item.IntVal = n;
        break;
    }
    case TP_CMD_CHAR: {
        std::u16string text;
        if (const int r = readStr(u"PRO_STR_TP_CHAR_DATA", text))
            return r;
        if (text.empty())
            return 118;
        std::u16string label;
        if (!resString(232, label))
            return 109;
        item.DispStr = label + u": " + inQuotes(text);
        part = inQuotes(text);
        name = u"Character data" + text;
        item.StrVal = text;
        break;
    }
    case TP_CMD_DECORAT: {
        int font = 0, strong = 0, height = 0, width = 0, under = 0;
        for (auto [n, v] :
             {std::pair{u"PRO_INT_TP_FONT_SIZE", &font}, std::pair{u"PRO_INT_TP_DECORAT_STRONG", &strong},
              std::pair{u"PRO_INT_TP_DECORAT_LENGTH", &height},
              std::pair{u"PRO_INT_TP_DECORAT_HORIZON", &width},
              std::pair{u"PRO_INT_TP_DECORAT_UNDER", &under}})
            if (const int r = readInt(n, *v))
                return r;
        font = font == 1 ? 1 : 0;
        // With a negative codeTable no table is selected, and the printer keeps its current one.
        if (codeTable >= 0)
            part += u"1B74" + hex2(codeTable);
        part += u"1C43" + hex2(platform::ansiCodePage() == 932 ? 1 : 0);
        part += u"1B4D" + hex2(font) + u"122E" + hex2(font);
        part += u"1B45" + hex2(strong == 1 ? 1 : 0);
        // Height is bit 0 and width bit 4, so both together give 0x11 and the part 1D2111.
        part += u"1D21" + hex2((height == 1 ? 0x01 : 0) + (width == 1 ? 0x10 : 0));
        part += u"1C2D" + hex2(under == 1 ? 1 : 0) + u"1B2D" + hex2(under == 1 ? 1 : 0);
        name = u"Print Mode";
        std::u16string s;
        if (!resString(font ? 235 : 234, s))
            return 109;
        item.DispStr = s;
        for (auto [on, id] :
             {std::pair{strong, 237}, std::pair{height, 238}, std::pair{width, 239}, std::pair{under, 240}}) {
            if (on != 1)
                continue;
            if (!resString(id, s))
                return 109;
            item.DispStr += u", " + s;
        }
        break;
    }
    case TP_CMD_LF:
        if (!resString(348, item.DispStr))
            return 109;
        part = u"0A";
        name = u"LF";
        break;
    case TP_CMD_CUT: {
        int cut = 0;
        if (const int r = readInt(u"PRO_INT_TP_CUT", cut))
            return r;
        if (cut != 0 && cut != 1)
            return 118;
        if (!resString(cut ? 248 : 247, item.DispStr))
            return 109;
        part = cut ? u"1D\"V\"4200" : u"1D\"V\"4100";
        name = cut ? u"Partial cut" : u"Full cut";
        item.IntVal = cut;
        break;
    }
    case TP_CMD_BARCODE:
        return buildBarcode(item);
    case TP_CMD_IMAGE:
        return buildImage(item);
    case TP_CMD_CUSTOM: {
        std::u16string text;
        if (const int r = readStr(u"PRO_STR_TP_CUSTOM_CMD", text))
            return r;
        std::u16string label;
        if (!resString(245, label))
            return 109;
        item.DispStr = label + u": " + text;
        part = text;
        // Only the command loses its blanks: 1B 40 becomes 1B40, while the display text and StrVal
        // keep what was typed.
        part.erase(std::remove(part.begin(), part.end(), u' '), part.end());
        name = u"Custom command";
        item.StrVal = text;
        break;
    }
    case TP_CMD_DOROA: {
        int pin = 0, on = 0, off = 0;
        if (const int r = readInt(u"PRO_INT_TP_DOROA_OPEN", pin))
            return r;
        if (const int r = readInt(u"PRO_INT_TP_DOROA_ON_TIME", on))
            return r;
        if (const int r = readInt(u"PRO_INT_TP_DOROA_OFF_TIME", off))
            return r;
        // One byte each on the wire, in units of 2 ms.
        if ((pin != 0 && pin != 1) || on < 0 || off < 0 || on > 511 || off > 511)
            return 118;
        std::u16string drawer, pinText, onLabel, offLabel;
        if (!resString(249, drawer) || !resString(pin ? 177 : 176, pinText) || !resString(250, onLabel) ||
            !resString(251, offLabel))
            return 109;
        item.DispStr = drawer + u": " + pinText + u", " + onLabel + u": " + decimal(on) + u", " + offLabel +
                       u": " + decimal(off);
        // Halving turns milliseconds into the byte sent: 100 gives 50, written 32, and 101 gives
        // the same. The limit of 511 becomes 255, written ff, the largest value of one byte.
        part = u"1B\"p\"" + hex2(pin) + hex2(on / 2) + hex2(off / 2);
        name = u"Drawer";
        break;
    }
    default:
        UTL_LOG(LOG_ERROR, u"[%s] Invalid argument.[type:%d]", LogPrefix(), kind);
        return 101;
    }
    item.CmdStr = part + kCmdSeparator + name;
    return 0;
}

int CCmdListFunc::buildBarcode(TestPrintCmdItem& item) {
    int kind = 0;
    std::u16string data;
    if (const int r = mainApp->GetProfileIntW(u"PRO_INT_TP_BARCODE_TYPE", kind))
        return r;
    if (const int r = mainApp->GetProfileStr(u"PRO_STR_TP_BARCODE_VAL", data))
        return r;
    if (kind < 0 || kind >= static_cast<int>(std::size(kBarcodeKinds)) || data.empty())
        return 118;
    const BarcodeKindRow& row = kBarcodeKinds[kind];
    const std::size_t n = data.size();
    // Covers the layouts that write a single length byte. The add-on layout needs more characters
    // than its add-on (2 or 5), otherwise the main code would be empty or n - addOn would wrap
    // around, being unsigned.
    const bool oneByteLength = row.layout == 2 || (row.layout >= 7 && row.layout <= 10);
    // A longer value would not fit its length field: the printer would read part of it as commands.
    if ((oneByteLength && n > 255) || n > 65535 || (row.layout == 3 && n <= std::size_t(kind == 7 ? 2 : 5)))
        return 118;
    std::u16string part;
    switch (row.layout) {
    case 1:
        part = u"1D6B" + hexUpper(row.function) + inQuotes(data) + u"00";
        break;
    case 2:
        // The length byte stands before the data: kind 3 with ABC gives 1D6B4803"ABC".
        part = u"1D6B" + hexUpper(row.function) + hex2(int(n)) + inQuotes(data);
        break;
    case 3: {
        // The last characters are the add-on code, 2 of them for kind 7 and 5 for kind 8. Kind 7
        // with 123456712 gives 1D6B16"1234567"00"12"00.
        const std::size_t addOn = kind == 7 ? 2 : 5;
        part = u"1D6B" + hexUpper(row.function) + inQuotes(data.substr(0, n - addOn)) + u"00" +
               inQuotes(data.substr(n - addOn)) + u"00";
        break;
    }
    default: {
        const Code2DPrefix& p = kCode2DPrefixes[row.layout - 4];
        // A two-byte length goes low byte first: 300 characters (0x012C) are written 2c01.
        part = p.text + hex2(int(n & 0xFF)) + (p.twoByteLength ? hex2(int(n >> 8)) : u"") + inQuotes(data);
        break;
    }
    }
    std::u16string label, kindName;
    if (!resString(241, label) || !resString(row.nameId, kindName))
        return 109;
    item.DispStr = label + u": " + kindName + u", " + data;
    item.CmdStr = part + kCmdSeparator + u"Barcode";
    item.StrVal = data;
    item.IntVal = kind;
    return 0;
}

int CCmdListFunc::buildImage(TestPrintCmdItem& item) {
    int mode = 0, source = 0;
    std::u16string sourceMode;
    if (const int r = mainApp->GetProfileIntW(u"PRO_STR_TP_IMAGE", mode))
        return r;
    if (const int r = mainApp->GetProfileIntW(u"PRO_STR_TP_IMAGE_TYPE", source))
        return r;
    if (const int r = mainApp->GetProfileStr(u"PRO_STR_TP_IMAGE_MODE", sourceMode))
        return r;
    if (mode < 0 || mode > 2 || source < 0 || source > 2)
        return 118;
    std::u16string part, name;
    if (mode == 2) {
        part = u"Image B";
        name = u"Image B";
    } else {
        // Modes 0 and 1 use the bands as they were prepared beforehand; without any there is
        // nothing to send, so the build stops with 101.
        if (bands_.empty()) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[no image band]", LogPrefix());
            return 101;
        }
        for (const std::u16string& band : bands_)
            part += band;
        name = mode == 0 ? u"Bit Image" : u"Raster Image";
        if (source == 0)
            name += u" A";
    }
    // Indexed by mode, which the range check above limits to 0 to 2. The source picks string 225,
    // 226 or 227.
    static constexpr int kModeIds[] = {243, 244, 242};
    if (const int r = labelled(kModeIds[mode], 225 + source, item.DispStr))
        return r;
    std::u16string text = part + kCmdSeparator + name;
    if (mode != 2)
        if (const int r = WriteFile_ImageCmdData(text))
            return r;
    // deleteImageFile decides from these fields: IntVal tells whether there is a file, StrVal
    // whether it belongs to a preset, and CmdStr gives its path.
    item.CmdStr = std::move(text);
    item.StrVal = sourceMode;
    item.IntVal = mode;
    return 0;
}
