// Saves a test-print list as a command file, and rebuilds a list from such a file or from a preset
// in the resource library. Reading has one path for both sources: the text is split into pairs,
// Set_ReadData_To_Cmd hands each pair to setReadPair, and Regist_Cmd_To_DataList then adds an item
// of the kind found. The application settings serve as a scratch area between those two steps, so
// they are copied before the first pair and put back after the last. Presets are picked from a
// table by paper width, print width and model flags. Methods return 0 or an error code, and the
// first error ends the work.
#define KBX_LOG_SOURCE ".\\utility\\printer\\CmdListFunc.cpp"
// The command files of a test-print list and the model's preset sets, both read back by name: every
// recognised line becomes profile values and is registered anew.
#include "CmdListFunc.h"

#include "MainApp.h"
#include "MyUtil.h"
#include "PageFiles.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"

#include "platform/codepage/CodePage.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/FileIo.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/CaseFold.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] = "STP\n";
constexpr char kLegacyHeader[] = "\x12\x6B\xFFWQTPRESET\n";
// Both sizes leave out the terminating NUL; the second counts three raw bytes, nine letters and
// the newline.
constexpr std::size_t kHeaderSize = 4, kLegacyHeaderSize = 13;
constexpr std::uintmax_t kFileLimit = 64u << 20;

// One paper width's presets. The index into ids is a sum built by Get_PresetCmdValue: 1 for model
// flag 0x01, 2 for flags 0x42, 4 for the second preset kind, 8 for a print width below 48 mm. The
// order of the ids must follow that sum.
struct PresetRow {
    int paperWidth;
    int nameId;
    std::array<int, 16> ids;
};
// The row with width -1 is the fallback for unknown widths. It must stay last, because
// Get_PresetCmdValue reaches it by position.
constexpr PresetRow kPresetRows[] = {
    {40, 1400, {392, 391, 392, 391, 372, 103, 389, 386, 392, 391, 392, 391, 372, 103, 389, 386}},
    {58, 154, {373, 101, 373, 101, 372, 103, 389, 386, 394, 393, 394, 393, 372, 103, 389, 386}},
    {80, 188, {375, 374, 375, 374, 371, 370, 388, 387, 375, 374, 375, 374, 371, 370, 388, 387}},
    {112, 189, {377, 376, 377, 376, 371, 370, 388, 387, 377, 376, 377, 376, 371, 370, 388, 387}},
    {-1, 154, {373, 101, 373, 101, 372, 103, 389, 386, 373, 101, 373, 101, 372, 103, 389, 386}},
};

// A data resource of the resource library by type and id; empty when it is missing.
std::span<const std::uint8_t> resourceData(const char* type, unsigned id) {
    // The entry point is looked up by name at run time, so a missing library, a missing function
    // and a failed lookup all end in the same empty span. The span covers the memory the library
    // points to; nothing is copied here.
    const platform::Module* module = ResourceModule();
    using ResourceDataFn = std::int32_t (*)(const char*, std::uint32_t, const std::uint8_t**, std::uint32_t*);
    const auto load = module ? module->function<ResourceDataFn>("KbxResourceData") : nullptr;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (!load || !load(type, id, &data, &size) || !data)
        return {};
    return {data, size};
}

// Base-16 value of the leading hex digits of text (strtol's reading; 0 when there are none).
int hexValue(std::u16string_view text) {
    // Reading stops at the first character that is not a hex digit, so "42 0A" gives 0x42. The
    // mask keeps the result from going negative, which lets callers rely on it never matching a
    // table entry of -1.
    int v = 0;
    for (char16_t c : text) {
        const int d = HexDigitValue(c);
        if (d < 0)
            break;
        v = (v << 4 | d) & 0x7FFFFFFF;
    }
    return v;
}

std::u16string_view from(std::u16string_view text, std::size_t at,
                         std::size_t n = std::u16string_view::npos) {
    // substr throws when the start lies past the end, so a command part that is too short yields
    // an empty view here, which hexValue then reads as 0.
    return at < text.size() ? text.substr(at, n) : std::u16string_view();
}

using platform::startsWithNoCase;

} // namespace

int CCmdListFunc::WriteFile_TestPrintCmd(const std::u16string& path) {
    UTL_LOG_IN();
    std::string out(kHeader, kHeaderSize);
    for (const TestPrintCmdItem& item : items_) {
        // This must be a copy: for an image item the read below replaces the path in it with the
        // file's content, while the item has to keep its path.
        std::u16string text = item.CmdStr;
        if (item.CmdType == TP_CMD_IMAGE && (item.IntVal == 0 || item.IntVal == 1)) {
            if (const int r = ReadFile_ImageCmdData(text)) {
                UTL_LOG(LOG_WARNING, u"[%s] Failed to acquire image command information of file.[err:%d]",
                        LogPrefix(), r);
                return r;
            }
            // The image data file ends with a newline of its own, added by WriteFile_ImageCmdData,
            // which must not become part of this item's text.
            while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r'))
                text.pop_back();
        }
        if (const int r = WriteTextLine(text, out))
            return r;
    }
    // Written whole beside the target and then put in its place, so that a failure leaves no half file.
    const fs::path file = platform::nativePathOfText(path);
    if (file.empty())
        return 240;
    platform::AtomicFile saved;
    if (!saved.create(file)) {
        // errno is taken before anything else runs, since logging or discarding could change it
        // and the returned code depends on it.
        const int err = errno;
        UTL_LOG(LOG_ERROR, u"[%s] Failed to create file.[path:%s]", LogPrefix(), path.c_str());
        return MyErrorOfSaveFailure(err, 240);
    }
    if (!platform::writeAll(saved.fd(), out) || !saved.commit()) {
        const int err = errno;
        saved.discard();
        UTL_LOG(LOG_ERROR, u"[%s] Failed to write file.[path:%s]", LogPrefix(), path.c_str());
        return MyErrorOfSaveFailure(err, 245);
    }
    return 0;
}

int CCmdListFunc::ReadFile_TestPrintCmd(const std::u16string& path) {
    UTL_LOG_IN();
    std::size_t skip = kHeaderSize;
    // The current header is tried first. If neither fits, the caller gets the code of the second
    // check, and the list has not been touched yet.
    if (Check_FileHeder(path, kHeader, kHeaderSize) != 0) {
        if (const int r = Check_FileHeder(path, kLegacyHeader, kLegacyHeaderSize))
            return r;
        skip = kLegacyHeaderSize;
    }
    std::string bytes;
    if (const int r = ReadWholeFile(path, bytes, kFileLimit))
        return r;
    const auto text = platform::toUtf16(platform::CP_ACP, std::string_view(bytes).substr(skip));
    if (!text)
        return 102;
    // Source 1 marks a command file, 0 a preset; setReadPair uses it to choose the image type and
    // mode.
    const int r = Set_ReadData_To_Cmd(1, SplitCmdLines(*text));
    if (r != 0)
        UTL_LOG(LOG_WARNING, u"[%s] Failed to convert data read from file into command data.[err:%d]",
                LogPrefix(), r);
    return r;
}

// Replaces the whole list. The old items are gone even when a later line fails, and the items
// registered before the failure stay in the list.
int CCmdListFunc::Set_ReadData_To_Cmd(int source, const CmdLinePairs& pairs) {
    UTL_LOG_IN();
    DelAll_Cmd();
    if (!mainApp)
        return 101;
    // Values set for one line stay in force for the following lines, because the copy is put back
    // only once, after the loop. Both break paths lead there too, so the user's settings survive a
    // failed read.
    const auto saved = mainApp->settings;
    int result = 0;
    int position = 0;
    for (const auto& [part, rest] : pairs) {
        // SplitCmdLines cuts at the VT, so the FF of the separator is still at the front of the
        // name.
        const std::u16string name = rest.empty() || rest[0] != u'\x0C' ? rest : rest.substr(1);
        int kind = -1;
        if ((result = setReadPair(source, part, name, kind)) != 0)
            break;
        // A line that was not recognised is skipped without advancing position, so the registered
        // items stay contiguous.
        if (kind < 0)
            continue;
        if ((result = Regist_Cmd_To_DataList(kind, position)) != 0) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to add the command to the data list.[err:%d, type:%d, pos:%d]",
                    LogPrefix(), result, kind, position);
            break;
        }
        ++position;
    }
    mainApp->settings = saved;
    return result;
}

// Recognises a line by its name, stores the values found in its command part as settings, and
// reports the item kind. A line that is not understood is no error: the result is 0 and kind keeps
// the caller's -1. mainApp must be set, which Set_ReadData_To_Cmd checks first.
int CCmdListFunc::setReadPair(int source, const std::u16string& part, const std::u16string& name, int& kind) {
    CMainApp& app = *mainApp;
    auto setInt = [&](const char16_t* n, int v) { return app.SetProfileInt(n, v); };
    auto setStr = [&](const char16_t* n, const std::u16string& v) { return app.SetProfileStr(n, v); };
    if (name == u"Print init") {
        kind = TP_CMD_PRINTER_INIT;
        return setInt(u"PRO_INT_TP_PRINTER_INIT", 1);
    }
    if (name == u"Left justified" || name == u"Center justified" || name == u"Right justified") {
        kind = TP_CMD_POS;
        // Reads from the sixth character on: "1B6102" gives 2. Values other than 1 and 2 count as
        // left justified.
        const int n = hexValue(from(part, 5));
        return setInt(u"PRO_INT_TP_POS", n == 1 || n == 2 ? n : 0);
    }
    if (name == u"LF") {
        kind = TP_CMD_LF;
        return 0;
    }
    if (name == u"Barcode") {
        // The data lies between the outermost quotes, so quotes inside it are kept. With no quote
        // or just one, both searches return the same position and the data is empty.
        const std::size_t first = part.find(u'"'), last = part.rfind(u'"');
        std::u16string data = first != last ? part.substr(first + 1, last - first - 1) : std::u16string();
        int barcode = -1;
        if (startsWithNoCase(part, u"1D6B")) {
            // The byte after 1D6B is the function number. Rows for the GS p codes hold -1 and
            // cannot match here.
            const int function = hexValue(from(part, 4, 2));
            for (const BarcodeKindRow& row : BarcodeKindTable())
                if (row.function == function) {
                    barcode = row.kind;
                    break;
                }
            // This function carries an add-on in a second quoted part, so the data still holds the
            // inner quotes and the hex between them. ABC"0D"12345 becomes ABC12345 with the add-on
            // 12345; five characters select kind 8, any other length, none included, kind 7.
            if (function == 0x16) {
                const std::size_t a = data.find(u'"'), b = data.rfind(u'"');
                const std::u16string addOn =
                    b == std::u16string::npos ? std::u16string() : data.substr(b + 1);
                data = data.substr(0, a) + addOn;
                barcode = addOn.size() == 5 ? 8 : 7;
            }
        } else {
            // 1D7004 alone is ambiguous: three kinds share it, and the next byte tells them apart.
            static constexpr std::pair<const char16_t*, int> prefixes[] = {
                {u"1D7000", 11}, {u"1D7005", 22},   {u"1D7001", 12},   {u"1D7002", 17},
                {u"1D7003", 18}, {u"1D700400", 19}, {u"1D700401", 20}, {u"1D700402", 21},
            };
            for (const auto& [prefix, k] : prefixes)
                if (startsWithNoCase(part, prefix)) {
                    barcode = k;
                    break;
                }
        }
        if (barcode < 0)
            return 0;
        kind = TP_CMD_BARCODE;
        if (const int r = setInt(u"PRO_INT_TP_BARCODE_TYPE", barcode))
            return r;
        return setStr(u"PRO_STR_TP_BARCODE_VAL", data);
    }
    if (name == u"Print Mode") {
        kind = TP_CMD_DECORAT;
        return Get_DecoratCmd(part);
    }
    if (name == u"Full cut" || name == u"Partial cut") {
        kind = TP_CMD_CUT;
        return setInt(u"PRO_INT_TP_CUT", from(part, 5, 2) == u"42" ? 1 : 0);
    }
    const bool bit = name == u"Bit Image" || name == u"Bit Image A";
    if (bit || name == u"Raster Image" || name == u"Raster Image A") {
        kind = TP_CMD_IMAGE;
        // Only a plain name read from a command file gets image type 2; the names ending in A and
        // all preset images get 0.
        const bool fromFile = source == 1 && (name == u"Bit Image" || name == u"Raster Image");
        if (const int r = setInt(u"PRO_STR_TP_IMAGE_TYPE", fromFile ? 2 : 0))
            return r;
        if (const int r = setStr(u"PRO_STR_TP_IMAGE_MODE", source == 1 ? kOtherMode : kPresetMode))
            return r;
        if (const int r = setInt(u"PRO_STR_TP_IMAGE", bit ? 0 : 1))
            return r;
        // The command text itself travels through bands_, not through the settings, so it has to
        // be entered before the item is registered.
        Entry_CmdImageData(bit ? 0 : 1, part);
        return 0;
    }
    if (name == u"Image B") {
        kind = TP_CMD_IMAGE;
        if (const int r = setInt(u"PRO_STR_TP_IMAGE", 2))
            return r;
        return setInt(u"PRO_STR_TP_IMAGE_TYPE", 1);
    }
    if (name == u"Drawer") {
        kind = TP_CMD_DOROA;
        const int pin = hexValue(from(part, 5, 2));
        const int on = hexValue(from(part, 7, 2)), off = hexValue(from(part, 9));
        if (const int r = setInt(u"PRO_INT_TP_DOROA_OPEN", pin == 1 ? 1 : 0))
            return r;
        if (const int r = setInt(u"PRO_INT_TP_DOROA_ON_TIME", 2 * on))
            return r;
        return setInt(u"PRO_INT_TP_DOROA_OFF_TIME", 2 * off);
    }
    if (name == u"Custom command") {
        kind = TP_CMD_CUSTOM;
        std::u16string spaced;
        // Puts a space between the byte pairs: "1B40" becomes "1B 40".
        for (std::size_t i = 0; i < part.size(); ++i) {
            if (i >= 2 && i % 2 == 0)
                spaced += u' ';
            spaced += part[i];
        }
        return setStr(u"PRO_STR_TP_CUSTOM_CMD", spaced);
    }
    // Matches the words anywhere in the name, unlike the exact comparisons above. The first and
    // last characters are dropped as the enclosing quotes, without looking at them.
    if (name.find(u"Character data") != std::u16string::npos) {
        kind = TP_CMD_CHAR;
        return setStr(u"PRO_STR_TP_CHAR_DATA", part.size() >= 2 ? part.substr(1, part.size() - 2) : u"");
    }
    return 0;
}

// Reads the part as groups of six hex digits, two command bytes and one value, and skips groups it
// does not know. A setting without a group in the part keeps its previous value.
int CCmdListFunc::Get_DecoratCmd(const std::u16string& part) {
    CMainApp& app = *mainApp;
    for (std::size_t at = 0; at < part.size(); at += 6) {
        const std::u16string_view group = std::u16string_view(part).substr(at, 6);
        const int v = hexValue(from(group, 4));
        int r = 0;
        if (startsWithNoCase(group, u"1B4D") || startsWithNoCase(group, u"122E"))
            r = app.SetProfileInt(u"PRO_INT_TP_FONT_SIZE", v == 1 ? 1 : 0);
        else if (startsWithNoCase(group, u"1B45"))
            r = app.SetProfileInt(u"PRO_INT_TP_DECORAT_STRONG", v == 1 ? 1 : 0);
        else if (startsWithNoCase(group, u"1D21")) {
            // One byte holds both sizes, height in bit 0 and width in bit 4: "1D2110" sets LENGTH
            // to 0 and HORIZON to 1.
            r = app.SetProfileInt(u"PRO_INT_TP_DECORAT_LENGTH", v & 0x01);
            if (r == 0)
                r = app.SetProfileInt(u"PRO_INT_TP_DECORAT_HORIZON", (v >> 4) & 0x01);
        } else if (startsWithNoCase(group, u"1C2D") || startsWithNoCase(group, u"1B2D"))
            r = app.SetProfileInt(u"PRO_INT_TP_DECORAT_UNDER", v == 1 ? 1 : 0);
        if (r != 0)
            return r;
    }
    return 0;
}

ModelPaperWidths PaperWidthsOf(const ModelDefinition* model) {
    ModelPaperWidths w;
    // Without a model, a device or any width, all four values stay 0. Get_PresetCmdValue then
    // treats the print width as narrow.
    if (!model || !model->device || model->device->paperWidths.empty())
        return w;
    const auto widths = model->device->paperWidths;
    w.firstPaper = w.secondPaper = widths[0].paperWidthMm;
    w.firstPrint = w.secondPrint = widths[0].printableWidthMm;
    if (widths.size() > 1 && widths[1].paperWidthMm != 0) {
        w.secondPaper = widths[1].paperWidthMm;
        w.secondPrint = widths[1].printableWidthMm;
    }
    return w;
}

int Get_PresetCmdValue(int paperWidth, const ModelDefinition* model, int presetKindTwo) {
    const PresetRow* row = nullptr;
    for (const PresetRow& r : kPresetRows)
        if (r.paperWidth != -1 &&
            static_cast<std::int16_t>(r.paperWidth) == static_cast<std::int16_t>(paperWidth))
            row = &r;
    if (!row) {
        // Only the second preset kind may fall back to the last row; otherwise an unknown width
        // has no preset.
        if (!presetKindTwo)
            return -1;
        row = &kPresetRows[std::size(kPresetRows) - 1];
    }
    const BYTE flags = model && model->device ? model->device->flags : 0;
    // For width 80, flags 0x43 and a second print width of 72, the first preset kind gives column
    // 1, id 374, and the second gives 1 + 4 + 2 = 7, id 387. Both bits of 0x42 must be set to add
    // the 2.
    int column = (flags & 0x01) ? 1 : 0;
    if (PaperWidthsOf(model).secondPrint < 48)
        column += 8;
    if (presetKindTwo) {
        column += 4;
        if ((flags & 0x42) == 0x42)
            column += 2;
    }
    return row->ids[std::size_t(column)];
}

int PresetNameStringId(int paperWidth) {
    // The fallback row is left out, so its name is never returned for an unknown width.
    for (const PresetRow& r : kPresetRows)
        if (r.paperWidth != -1 && r.paperWidth == paperWidth)
            return r.nameId;
    return -1;
}

int CCmdListFunc::Set_PresetCmd(int presetKind, const ModelDefinition* model) {
    UTL_LOG_IN();
    const ModelPaperWidths widths = PaperWidthsOf(model);
    const int key = presetKind == 0 ? widths.firstPaper : widths.secondPaper;
    const int id = Get_PresetCmdValue(key, model, presetKind == 2 ? 1 : 0);
    // Kind 1 without a preset leaves the current list as it is. Kind 0 goes on with no pairs
    // instead, which empties the list, as does a preset whose resource is missing.
    if (presetKind == 1 && id == -1)
        return 0;
    CmdLinePairs pairs;
    const auto data =
        id >= 0 ? resourceData("WQT", static_cast<unsigned>(id)) : std::span<const std::uint8_t>();
    if (!data.empty()) {
        const auto text = platform::toUtf16(
            platform::CP_ACP, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (!text)
            return 102;
        pairs = SplitCmdLines(*text);
    }
    const int r = Set_ReadData_To_Cmd(0, pairs);
    if (r != 0)
        UTL_LOG(LOG_WARNING, u"[%s] Failed to convert data read from file into command data.[err:%d]",
                LogPrefix(), r);
    return r;
}

// The id is ignored. size is output only, so the caller must know the buffer is large enough, for
// instance by calling first with a null buffer.
int CCmdListFunc::Get_BinData(int /*id*/, std::uint8_t* buffer, std::uint32_t& size) const {
    const auto data = resourceData("BIN", 104);
    if (data.empty()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[BIN:104]", LogPrefix());
        size = 0;
        return 101;
    }
    size = static_cast<std::uint32_t>(data.size());
    if (buffer)
        std::copy(data.begin(), data.end(), buffer);
    return 0;
}
