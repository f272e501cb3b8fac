// RegisterLogoW/A, PrintBarcode, Print2Dcode and PrintFileDataW/A: files and data turned into printer command
// streams, each sent in one plain write of the session.

#include "AnsiText.h"
#include "ApiErrorCode.h"
#include "ApiLog.h"
#include "ImageBuffer.h"
#include "KbxVqApi.h"
#include "Session.h"

#include "CommLib/BarcodeData.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/CaseFold.h"
#include "platform/win32/Win32Error.h"

#include "CommLib/RasterCompression.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <initializer_list>

namespace {

// Passed to ConvertErrorCode when an ANSI path cannot be widened, and when a failed call left a
// last error of 0.
constexpr DWORD kOtherFailure = 1006;
// Bytes kept free at the front of the logo buffer. The header array in RegisterLogoW is copied
// over them, so both must have the same length.
constexpr std::size_t kLogoHeader = 21;
constexpr std::size_t kRasterHeader = 11;
// Tallest block that printImage puts under one raster header; taller images are split.
constexpr std::size_t kMostBlockRows = 4095;

// The exported functions return through here once they have logged their [IN] line, so that the
// log shows the result of each call.
std::int32_t out(std::int32_t result) {
    KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d]", int(result));
    return result;
}

// The extension keeps its dot and is the last one of the name: "a.b.BMP" gives ".BMP", and a name
// without one gives an empty text that matches no list entry.
std::u16string extensionOf(const std::filesystem::path& path) {
    return platform::utf8ToUtf16(path.extension().string());
}

bool extensionIn(const std::filesystem::path& path, std::initializer_list<std::u16string_view> list) {
    const std::u16string ext = extensionOf(path);
    for (std::u16string_view e : list)
        if (platform::equalsNoCase(ext, e))
            return true;
    return false;
}

// A Linux path as it stands; Windows path text (drive letters, backslashes) mapped.
std::filesystem::path nativePath(const char16_t* path) {
    // Reads the first character unchecked: callers must have rejected a null path before this.
    if (path[0] == u'/')
        return std::filesystem::path(platform::utf16ToUtf8(path));
    return platform::toNativePath(path);
}

// Call this straight after the failing call, as later calls may change the last error. A last
// error of 0 is replaced, so that a failure is not converted as if it were success.
std::int32_t lastErrorResult() {
    const DWORD e = GetLastError();
    return ConvertErrorCode(e ? e : kOtherFailure);
}

// The model's highest 1D and 2D types (the GS1 types when its barcode flags have bit 0).
bool gs1Types(const CSession* session) {
    // Dereferences the model, so callers test session->model first. A model without a barcode
    // record counts as one without the GS1 types.
    return session->model->option->barcode && (session->model->option->barcode->flags & 1);
}

// Shared end of the two barcode functions: each passes one of the two settings and null for the
// other. The data arrives as hex text, which is why both callers set hexInput.
std::int32_t sendBarcode(CSession* session, const BarcodeFontSetting* p1d, const Barcode2DFontSetting* p2d,
                         const std::u16string& hex, DWORD timeoutMs) {
    std::vector<BYTE> command;
    DWORD size = 0;
    // The length to send is the size reported here, not the size of the vector. A command of size
    // 0 counts as success and nothing is written.
    if (!GetBarcodeCommand(p1d, p2d, hex.c_str(), DWORD(hex.size()), &command, &size))
        return ConvertErrorCode(ERROR_INVALID_DATA);
    if (size == 0)
        return 0;
    return ConvertErrorCode(session->WriteData(command.data(), size, timeoutMs));
}

// The size text's numbers of a Data Matrix symbol size index (1..30).
struct MatrixSize {
    BYTE rows, columns;
};
// Looked up with index - 1, so the order is part of the interface: index 1 is 10 x 10, index 24 is
// 144 x 144, and index 25 starts the rectangular sizes with 8 x 18.
constexpr MatrixSize kMatrixSizes[] = {
    {10, 10}, {12, 12}, {14, 14}, {16, 16}, {18, 18},   {20, 20},   {22, 22},   {24, 24},
    {26, 26}, {32, 32}, {36, 36}, {40, 40}, {44, 44},   {48, 48},   {52, 52},   {64, 64},
    {72, 72}, {80, 80}, {88, 88}, {96, 96}, {104, 104}, {120, 120}, {132, 132}, {144, 144},
    {8, 18},  {8, 32},  {12, 26}, {12, 36}, {16, 36},   {16, 48},
};
// Print2Dcode accepts indexes up to 30 before it reads the table; this keeps the table and that
// limit in step.
static_assert(std::size(kMatrixSizes) == 30);

// Loads the image without room for a header, then builds a second buffer in which each block of
// rows follows its own header. The blocks go out in a single write, so no other write of the
// session can fall between them.
std::int32_t printImage(CSession* session, const std::filesystem::path& path, DWORD timeoutMs, BYTE option) {
    std::vector<BYTE> image;
    ImageDimensions d;
    if (!CreateDataBufFromImageFile(path, image, d, 0, 0, option))
        return lastErrorResult();
    const std::size_t rows = d.height, rowBytes = d.rowBytes;
    std::vector<BYTE> stream;
    for (std::size_t first = 0; first < rows; first += kMostBlockRows) {
        // An image of 5000 rows gives a block of 4095 rows and one of 905.
        const std::size_t count = std::min(kMostBlockRows, rows - first);
        std::vector<BYTE> block(image.begin() + std::ptrdiff_t(first * rowBytes),
                                image.begin() + std::ptrdiff_t((first + count) * rowBytes));
        // Goes in as the raw length of the block and is read back as the number of bytes to send.
        // The block vector keeps its old length, so the insert below must stop at size.
        std::uint32_t size = std::uint32_t(block.size());
        const bool compressed = CompressRasterData(block.data(), &size, std::uint32_t(rowBytes));
        // Row width and row count describe the uncompressed picture, also when the rows are
        // compressed; the seventh byte tells the two forms apart. Both numbers are two bytes, low
        // byte first: 4095 rows become FF 0F.
        const BYTE header[kRasterHeader] = {0x12,
                                            0x3D,
                                            0x01,
                                            0x1D,
                                            0x76,
                                            0x30,
                                            BYTE(compressed ? 64 : 0),
                                            BYTE(rowBytes & 0xFF),
                                            BYTE(rowBytes >> 8),
                                            BYTE(count & 0xFF),
                                            BYTE(count >> 8)};
        stream.insert(stream.end(), header, header + kRasterHeader);
        stream.insert(stream.end(), block.begin(), block.begin() + size);
    }
    return ConvertErrorCode(session->WriteData(stream.data(), DWORD(stream.size()), timeoutMs));
}

// Sends a text file between a fixed head and tail. The head selects the code table and character
// set, taken from the session or, where that holds a negative value, from the system's ANSI code
// page.
std::int32_t printText(CSession* session, const std::filesystem::path& path, DWORD timeoutMs) {
    const bool japanese = platform::ansiCodePage() == 932;
    // Negative means not chosen. With code page 932 the defaults are table 1 and set 8, otherwise
    // table 16 and set 0.
    std::int32_t table = session->textCodeTable, charSet = session->textCharSet;
    if (table < 0)
        table = japanese ? 1 : 16;
    if (charSet < 0)
        charSet = japanese ? 8 : 0;
    // Depends on the final table, not just on the code page: on a Japanese system where the
    // session chose table 16, this is 0.
    const BYTE kanji = japanese && table == 1 ? 1 : 0;
    const BYTE head[] = {0x1C, 0x43, kanji, 0x1C, 0x2E, 0x1B, 0x74, BYTE(table), 0x1B, 0x52, BYTE(charSet)};
    std::vector<BYTE> stream;
    // Asks for free room of the head's length before the text and 3 bytes after it. The two copies
    // below fill these places, so the arguments must change together with the arrays.
    if (!CreateDataBufFromFile(path, stream, std::ptrdiff_t(sizeof head), 3)) {
        KBX_APILOG(LOG_ERROR, u"[clt] PrintFileData::CreateDataBufFromTextFile( pszFilePath:%hs )",
                   path.string().c_str());
        return lastErrorResult();
    }
    std::copy(std::begin(head), std::end(head), stream.begin());
    const BYTE tail[] = {0x1B, 0x4A, 0x00};
    std::copy(std::begin(tail), std::end(tail), stream.end() - 3);
    return ConvertErrorCode(session->WriteData(stream.data(), DWORD(stream.size()), timeoutMs));
}

// Same scheme as printText, but with a three-byte prefix and no tail. The code table settings of
// the session play no part here.
std::int32_t printMarkup(CSession* session, const std::filesystem::path& path, DWORD timeoutMs) {
    std::vector<BYTE> stream;
    if (!CreateDataBufFromFile(path, stream, 3, 0)) {
        KBX_APILOG(LOG_ERROR, u"[clt] PrintFileData::CreateDataBufFromTextFile( pszFilePath:%hs )",
                   path.string().c_str());
        return lastErrorResult();
    }
    stream[0] = 0x1D;
    stream[1] = 0x7B;
    stream[2] = 0x30;
    return ConvertErrorCode(session->WriteData(stream.data(), DWORD(stream.size()), timeoutMs));
}

// The file is expected to hold printer commands already, so nothing is put before or after its
// content here.
std::int32_t printBinary(CSession* session, const std::filesystem::path& path, DWORD timeoutMs) {
    std::vector<BYTE> stream;
    if (!CreateDataBufFromFile(path, stream, kBinaryFile, 0)) {
        KBX_APILOG(LOG_ERROR, u"[clt] PrintFileData::CreateDataBufFromBinFile(pszFilePath:%hs)",
                   path.string().c_str());
        return lastErrorResult();
    }
    return ConvertErrorCode(session->WriteData(stream.data(), DWORD(stream.size()), timeoutMs));
}

} // namespace

extern "C" {

int32_t KbxVqApi_RegisterLogoW(int32_t handle, const char16_t* path, uint8_t key1, uint8_t key2,
                               uint32_t timeoutMs, uint8_t option) {
    KBX_APILOG(LOG_INFO, u"[IN] [pszFilePath:%s,byRegNum1:%d,byRegNum2:%d]", path ? path : u"", int(key1),
               int(key2));
    // Held until the function returns, so the checks, the loading of the file and the write run
    // under one lock. A bad handle is therefore reported before a bad key or path.
    SessionLock session{DWORD(handle)};
    if (session.result())
        return out(ConvertErrorCode(session.result()));
    // Both key bytes must lie in 32 to 57; they go into the header unchanged.
    if (key1 < 32 || key1 > 57 || key2 < 32 || key2 > 57) {
        KBX_APILOG(LOG_WARNING, u"[byRegNum] parameter invalid [%d] [%d]", int(key1), int(key2));
        return out(kApiInvalidParameter);
    }
    if (!path || !path[0])
        return out(kApiInvalidParameter);
    const std::filesystem::path file = nativePath(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return out(ConvertErrorCode(ERROR_FILE_NOT_FOUND));
    // Tested after the existence check: a missing file is reported as not found whatever its
    // extension.
    if (!extensionIn(file, {u".bmp", u".jpeg", u".jpg"}))
        return out(kApiInvalidParameter);
    std::vector<BYTE> buffer;
    ImageDimensions d;
    // Returns the length of the whole buffer with the reserved header room, or 0 on failure. It
    // also fills d, which the header below needs.
    const std::size_t total = CreateDataBufFromImageFile(file, buffer, d, kLogoHeader, 1, option);
    if (!total)
        return out(lastErrorResult());
    // The length field counts 11 bytes less than the buffer and is stored low byte first. A total
    // of 1000 gives 989, which is 0x3DD, so the bytes are DD 03 00 00.
    const std::uint32_t p = std::uint32_t(total - 11);
    const BYTE header[kLogoHeader] = {0x12,
                                      0x3D,
                                      0x01,
                                      0x1D,
                                      0x38,
                                      0x4C,
                                      BYTE(p),
                                      BYTE(p >> 8),
                                      BYTE(p >> 16),
                                      BYTE(p >> 24),
                                      0x30,
                                      0x43,
                                      0x30,
                                      key1,
                                      key2,
                                      0x01,
                                      BYTE(d.width & 0xFF),
                                      BYTE(d.width >> 8),
                                      BYTE(d.height & 0xFF),
                                      BYTE(d.height >> 8),
                                      0x31};
    std::copy(std::begin(header), std::end(header), buffer.begin());
    return out(ConvertErrorCode(session->WriteData(buffer.data(), DWORD(total), timeoutMs)));
}

int32_t KbxVqApi_RegisterLogoA(int32_t handle, const char* path, uint8_t key1, uint8_t key2,
                               uint32_t timeoutMs, uint8_t option) {
    // The widened text must live until the W function returns, since that is handed a pointer into
    // it. Logging of the call and its result is left to the W function.
    const auto wide = AnsiToWide(path);
    if (!wide)
        return ConvertErrorCode(kOtherFailure);
    return KbxVqApi_RegisterLogoW(handle, wide->c_str(), key1, key2, timeoutMs, option);
}

int32_t KbxVqApi_PrintBarcode(int32_t handle, uint8_t type, const void* data, uint32_t length,
                              uint8_t moduleWidth, uint8_t moduleHeight, uint8_t hri, uint8_t ratio,
                              uint32_t timeoutMs) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, type:%d, len:%d, width:%d, height:%d, hri:%d, ratio:%d]",
               int(handle), int(type), int(length), int(moduleWidth), int(moduleHeight), int(hri),
               int(ratio));
    std::u16string hex;
    // Done before the session is locked, so unusable data is reported even when the handle is bad
    // too.
    if (const DWORD e = BytesToHexText(data, length, hex))
        return out(ConvertErrorCode(e));
    SessionLock session{DWORD(handle)};
    if (session.result())
        return out(ConvertErrorCode(session.result()));
    // The highest type is 14 with the GS1 types and 10 without. A session without a model skips
    // this check, and the type goes on to GetBarcodeCommand as given.
    if (session->model && type > (gs1Types(session.get()) ? 14 : 10)) {
        KBX_APILOG(LOG_WARNING, u"Barcode unknown type. [type:%d]", int(type));
        return out(kApiInvalidParameter);
    }
    BarcodeFontSetting s;
    s.type = type;
    s.codabarStart = s.codabarStop = 0xFF;
    // Zero asks for the default here and in the height: 3 and 162.
    s.moduleWidth = moduleWidth ? moduleWidth : 3;
    s.height = moduleHeight ? moduleHeight : 162;
    s.hriPosition = hri;
    s.wideNarrowRatio = ratio;
    s.direction = 0xFF;
    s.hexInput = 1;
    return out(sendBarcode(session.get(), &s, nullptr, hex, timeoutMs));
}

int32_t KbxVqApi_Print2Dcode(int32_t handle, uint8_t type, const void* data, uint32_t length, uint8_t mode,
                             uint8_t moduleSize, uint8_t moduleHeight, uint8_t columns, uint8_t rows,
                             uint8_t errorCorrection, uint32_t timeoutMs) {
    KBX_APILOG(LOG_INFO,
               u"[IN] [handle:%d, type:%d, len:%d, mode:%d, size:%d, height:%d, col:%d, row:%d, ec:%d]",
               int(handle), int(type), int(length), int(mode), int(moduleSize), int(moduleHeight),
               int(columns), int(rows), int(errorCorrection));
    std::u16string hex;
    if (const DWORD e = BytesToHexText(data, length, hex))
        return out(ConvertErrorCode(e));
    SessionLock session{DWORD(handle)};
    if (session.result())
        return out(ConvertErrorCode(session.result()));
    const ModelDefinition* model = session->model;
    // The highest type is 6 with the GS1 types and 3 without. Without a model this test is
    // skipped, and the default case of the switch rejects types above 6.
    if (model && type > (gs1Types(session.get()) ? 6 : 3)) {
        KBX_APILOG(LOG_WARNING, u"2D Barcode unknown type. [type:%d]", int(type));
        return out(kApiInvalidParameter);
    }
    // Null without a model or without a barcode record; the cases below then leave the maximum
    // fields as they are.
    const BarcodeRecord* defaults = model ? model->option->barcode : nullptr;
    std::array<BYTE, Barcode2DFontSetting::kSize> raw;
    // Fields that the chosen type does not set keep this filler instead of a 0, which could be
    // taken for a real setting.
    raw.fill(0xFF);
    Barcode2DFontSetting s = Barcode2DFontSetting::read(raw);
    s.type = type;
    s.direction = 0xFF;
    s.hexInput = 1;
    const BYTE size = moduleSize ? moduleSize : 6;
    switch (type) {
    case 0:
        // The caller's mode selects the QR model here; the mode field itself gets a fixed value.
        s.qrModel = mode;
        s.qrVersion = 0;
        s.mode = 77;
        s.errorCorrection = errorCorrection;
        s.moduleSize = size;
        if (defaults) {
            s.maxDataLength = defaults->maxDataLength;
            s.maxModuleSize = defaults->maxModuleSize2D;
        }
        break;
    case 1:
        s.mode = mode;
        s.errorCorrection = errorCorrection;
        s.columns = columns;
        s.rows = rows;
        // This type has defaults of its own, 3 and 10, in place of the 6 used by the other types.
        s.moduleSize = moduleSize ? moduleSize : 3;
        s.rowHeight = moduleHeight ? moduleHeight : 10;
        if (defaults)
            s.maxPdf417Width = defaults->maxPdf417ModuleWidth;
        break;
    case 2:
        // For this type the mode is the symbol size index. 0 leaves rows and columns at 0, and 26
        // gives 8 x 32; from 31 on the index would run past the table.
        if (mode >= 31) {
            KBX_APILOG(LOG_WARNING, u"[clt] [byColumn] parameter invalid [%d]", int(mode));
            return out(kApiInvalidParameter);
        }
        s.mode = 0;
        s.rowHeight = mode;
        s.dataMatrixRows = mode ? kMatrixSizes[mode - 1].rows : 0;
        s.dataMatrixColumns = mode ? kMatrixSizes[mode - 1].columns : 0;
        s.moduleSize = size;
        if (defaults)
            s.maxModuleSize = defaults->maxModuleSize2D;
        break;
    case 3:
        s.mode = mode;
        break;
    case 4:
        s.moduleSize = size;
        break;
    case 5:
        s.moduleSize = size;
        // Unlike in type 1, a height of 0 is passed on as it is.
        s.rowHeight = moduleHeight;
        break;
    case 6:
        s.moduleSize = size;
        // The row height field carries the caller's columns value for this type.
        s.rowHeight = columns;
        break;
    default:
        return out(kApiInvalidParameter);
    }
    return out(sendBarcode(session.get(), nullptr, &s, hex, timeoutMs));
}

// Chooses the route by the file's extension, not by its content. The option has an effect on
// images; the other routes do not receive it.
int32_t KbxVqApi_PrintFileDataW(int32_t handle, const char16_t* path, uint32_t timeoutMs, uint8_t option) {
    KBX_APILOG(LOG_INFO, u"[clt] PrintFileDataW(pszFilePath:%s)", path ? path : u"");
    SessionLock session{DWORD(handle)};
    if (session.result())
        return out(ConvertErrorCode(session.result()));
    // An empty path counts as a missing file here, whereas RegisterLogoW answers it with
    // kApiInvalidParameter.
    if (!path || !path[0])
        return out(ConvertErrorCode(ERROR_FILE_NOT_FOUND));
    const std::filesystem::path file = nativePath(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return out(ConvertErrorCode(ERROR_FILE_NOT_FOUND));
    if (extensionIn(file, {u".bmp", u".jpeg", u".jpg"}))
        return out(printImage(session.get(), file, timeoutMs, option));
    if (extensionIn(file, {u".txt"}))
        return out(printText(session.get(), file, timeoutMs));
    if (extensionIn(file, {u".html", u".htm"}))
        return out(printMarkup(session.get(), file, timeoutMs));
    if (extensionIn(file, {u".prn", u".dat", u".bin"}))
        return out(printBinary(session.get(), file, timeoutMs));
    // The file exists, but its extension belongs to none of the routes.
    return out(kApiInvalidParameter);
}

int32_t KbxVqApi_PrintFileDataA(int32_t handle, const char* path, uint32_t timeoutMs, uint8_t option) {
    const auto wide = AnsiToWide(path);
    // This failure returns before the W function runs, so it leaves no [IN] or [OUT] line.
    if (!wide)
        return ConvertErrorCode(kOtherFailure);
    return KbxVqApi_PrintFileDataW(handle, wide->c_str(), timeoutMs, option);
}

} // extern "C"
