// Gathers the shared helpers of the pages: zero-filled memory, printer and form queries, hex text,
// Windows-style paths, button pictures and the search for driver files. The printer queries turn a
// failure into a log line and a kUi code, and the path and text helpers answer with an empty or
// zero result instead. The one variable kept between calls is the test model, which UiModelOf
// prefers to the model of the printer. IsDriverModuleFile relies on the search order of
// DriverFilePath.
#define KBX_LOG_SOURCE ".\\driver\\oemui\\myutil"
#include "MyUtil.h"

#include "ButtonPicture.h"
#include "OemUiLog.h"
#include "OemUiResources.h"

#include "CommLib/BarcodeData.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/Printer.h"
#include "platform/codepage/CodePage.h"
#include "platform/module/Module.h"
#include "platform/paths/InstalledFolders.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/CaseFold.h"
#include "utility/controls/ScreenScale.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

namespace {

// A HANDLE here is a pointer to a platform::PrinterHandle behind an opaque type; the cast checks
// nothing, so callers test for null before they dereference it.
const platform::PrinterHandle* printerOf(HANDLE h) {
    return static_cast<const platform::PrinterHandle*>(h);
}

} // namespace

void* LocalAlloc(std::size_t size) {
    // A request for 0 bytes still takes one, because calloc may answer a zero size with null and
    // FG_MemAlloc would report that as out of memory.
    return std::calloc(1, size ? size : 1);
}

void LocalFree(void* block) {
    // Ends in std::free, so the block has to come from LocalAlloc or another malloc-family call,
    // never from new. Null is accepted.
    std::free(block);
}

int FG_MemAlloc(void** out, std::size_t size) {
    if (!out)
        return kUiInvalid;
    *out = LocalAlloc(size);
    // On failure the caller's pointer is already null, so a later FG_MemFree on it does nothing.
    if (!*out) {
        UI_LOG(LOG_ERROR, u"Failed to allocate memory area. [memory:%lu]", static_cast<unsigned long>(size));
        return kUiNoMemory;
    }
    return kUiOk;
}

void FG_MemFree(void** block) {
    // Takes the address of the pointer so that it can be cleared: a second call on the same
    // variable finds null and does not free twice.
    if (block && *block) {
        LocalFree(*block);
        *block = nullptr;
    }
}

void Get_NewUISize(int margin, int available, int* scale, int* width, int* height) {
    UI_LOG_IN();
    if (!scale || !width || !height)
        return;
    // The sizes are in-out values: the caller puts the wanted width and height in, and they are
    // overwritten only when they must shrink. With width 800, margin 10 and 615 available, 820 are
    // needed, the scale is 615 / 820 = 750 thousandths and the width becomes 600; the height
    // shrinks by the same factor.
    const int needed = *width + 2 * margin;
    // A sum of zero or less also leaves here, which keeps the division below from meeting a zero
    // divisor.
    if (needed < available || needed <= 0) {
        *scale = 1000;
        return;
    }
    *scale = int(double(available) / double(needed) * 1000.0);
    *width = *width * *scale / 1000;
    *height = *height * *scale / 1000;
}

int Get_ScrPixel(int length) {
    return length * PrimaryScreenScale();
}

int Get_Printer(HANDLE printer) {
    UI_LOG_IN();
    platform::PrinterInfo info;
    const platform::PrinterHandle* handle = printerOf(printer);
    // A null handle is turned into an error code here, so that it takes the same logged path as a
    // failed query.
    const DWORD e = handle ? platform::getPrinterInfo(*handle, info) : DWORD(ERROR_INVALID_HANDLE);
    if (e != ERROR_SUCCESS) {
        UI_LOG(LOG_WARNING, u"Failed get printer information.[win:%lu]", static_cast<unsigned long>(e));
        return kUiNoPrinter;
    }
    return kUiOk;
}

int Get_PrinterName(HANDLE printer, WCHAR* buffer) {
    UI_LOG_IN();
    if (!Get_Printer_Name(printerOf(printer), buffer, 520)) {
        UI_LOG(LOG_WARNING, u"Failed to get printer information.[handle:0x%08x])",
               unsigned(std::uintptr_t(printer)));
        return kUiNoPrinter;
    }
    return kUiOk;
}

int Get_DriverName(HANDLE printer, WCHAR* buffer, DWORD capacity) {
    UI_LOG_IN();
    if (!printer || !Get_Driver_Name(printerOf(printer), buffer, capacity)) {
        UI_LOG(LOG_WARNING, u"Failed to get driver information.[handle:0x%08x])",
               unsigned(std::uintptr_t(printer)));
        return kUiNoPrinter;
    }
    return kUiOk;
}

int Get_FormSize(HANDLE printer, const OEMCUIPPARAM* param, LONG* width, LONG* height) {
    UI_LOG_IN();
    if (!printer || !param) {
        UI_LOG(LOG_ERROR, u"Failed in internal processing.");
        return kUiInvalid;
    }
    const OPTITEM* item = nullptr;
    // The form is found through the driver's own option list: the first item with the public id
    // DMPUB_FORMNAME counts, and a missing list simply yields no item.
    for (DWORD i = 0; param->pDrvOptItems && i < param->cDrvOptItems; ++i)
        if (param->pDrvOptItems[i].DMPubID == DMPUB_FORMNAME) {
            item = &param->pDrvOptItems[i];
            break;
        }
    // Sel is an index into pOptParam, so it is checked against Count before use; the pData of the
    // selected entry is then used as the form's name.
    if (!item || !item->pOptType || !item->pOptType->pOptParam || item->Sel < 0 ||
        item->Sel >= LONG(item->pOptType->Count) || !item->pOptType->pOptParam[item->Sel].pData) {
        UI_LOG(LOG_ERROR, u"Failed in internal processing.");
        return kUiInvalid;
    }
    const WCHAR* name = item->pOptType->pOptParam[item->Sel].pData;
    platform::FormInfo form;
    if (const DWORD e = platform::getForm(*printerOf(printer), name, form); e != ERROR_SUCCESS) {
        UI_LOG(LOG_WARNING, u"Failed to get paper information.[name:%s, win:%lu]", name,
               static_cast<unsigned long>(e));
        return kUiNoPrinter;
    }
    // Either output may be null when the caller needs one dimension. The integer division turns
    // thousandths of a millimetre into tenths, so 210000 becomes 2100.
    if (width)
        *width = LONG(form.width / 100);
    if (height)
        *height = LONG(form.height / 100);
    return kUiOk;
}

BYTE* Get_OemDevFromPubDM(DEVMODEW* devmode) {
    if (!devmode || std::size_t(devmode->dmSize) + devmode->dmDriverExtra < kOEMDevmodeSize) {
        UI_LOG(LOG_ERROR, u"Failed in internal processing.");
        return nullptr;
    }
    // Counted back from the end of the whole block, so bytes that the driver keeps ahead of the
    // private part do not shift the result. The pointer leads into the caller's device mode and
    // lives no longer than that.
    return reinterpret_cast<BYTE*>(devmode) + devmode->dmSize + devmode->dmDriverExtra - kOEMDevmodeSize;
}

void HexToString(const BYTE* bytes, std::size_t count, WCHAR* out) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // Each byte fills three characters, 0x1F giving "1F ", so out needs room for 3 * count
    // characters, and a caller who wants a terminated string adds the zero.
    for (std::size_t i = 0; bytes && out && i < count; ++i) {
        out[3 * i] = kDigits[bytes[i] >> 4];
        out[3 * i + 1] = kDigits[bytes[i] & 0xF];
        out[3 * i + 2] = u' ';
    }
}

std::size_t StringToHexT(BYTE* out, const WCHAR* text, std::size_t length) {
    if (!out || !text)
        return 0;
    const std::vector<BYTE> bytes = HexTextToBytes(std::u16string_view(text, length));
    // The capacity of out is not passed in. A byte takes two characters of text, so length / 2
    // bytes are enough.
    std::copy(bytes.begin(), bytes.end(), out);
    return bytes.size();
}

std::u16string myMakePath(std::u16string_view path) {
    // Accepts both separators and keeps the last one: "C:\Temp\a.txt" gives "C:\Temp\", "C:a.txt"
    // gives "C:" and "a.txt" gives an empty text.
    const auto slash = path.find_last_of(u"\\/");
    if (slash != std::u16string_view::npos)
        return std::u16string(path.substr(0, slash + 1));
    if (path.size() >= 2 && path[1] == u':')
        return std::u16string(path.substr(0, 2));
    return {};
}

bool FgFile_IsExist(const std::filesystem::path& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return false;
    // The file is opened as well, so one that is present but cannot be read counts as missing.
    std::ifstream in(path, std::ios::binary);
    return bool(in);
}

int RoundToInt(double value) {
    if (std::fabs(value) < 0.000001)
        return 0;
    char text[64];
    // Rounding is left to printf, which under the default rounding mode takes exact halves to the
    // even neighbour in glibc: 2.5 gives 2 and 3.5 gives 4. Replacing it with std::lround would
    // change those cases.
    std::snprintf(text, sizeof text, "%.0f", value);
    return std::atoi(text);
}

namespace {
// Borrowed, not owned: the model set by a test must outlive its use, and setting null brings the
// printer's own model back.
const ModelDefinition* modelForTesting = nullptr;
} // namespace

const ModelDefinition* UiModelOf(HANDLE printer) {
    return modelForTesting ? modelForTesting
                           : GetDevData(static_cast<const platform::PrinterHandle*>(printer));
}

void SetUiModelForTesting(const ModelDefinition* model) {
    modelForTesting = model;
}

int DrawBitmapToButtonNew(HANDLE, HANDLE, QWidget* button, QPainter* dc, int imageId, int maskId) {
    UI_LOG_IN();
    constexpr unsigned long kResourceNotFound = 1814;
    // Both pictures are loaded before the button and painter are checked, so a missing picture is
    // reported first even when those are null.
    const QImage image = LoadOemUiPicture(static_cast<std::uint32_t>(imageId)).toImage();
    const QImage mask = LoadOemUiPicture(static_cast<std::uint32_t>(maskId)).toImage();
    for (const auto& [picture, id] : {std::pair{&image, imageId}, std::pair{&mask, maskId}})
        if (picture->isNull()) {
            UI_LOG(LOG_ERROR, u"Failed to load resource.[res:%d, win:%lu]", id, kResourceNotFound);
            return kUiInternal;
        }
    if (!button || !dc)
        return kUiInvalid;
    QSize size = mask.size();
    // This picture is stretched to the button on screens above 96 dpi. At 120 dpi a mask 16 wide
    // would need 120 * 16 / 96 = 20, which differs from 16, so the width becomes 96 % of the
    // button's; the height is handled the same way with 98 %. At 96 dpi both tests find equality
    // and the mask's own size stays.
    if (imageId == 155) {
        const int dpi = std::max(96, button->logicalDpiX());
        if (dpi * size.width() / 96 != size.width())
            size.setWidth(button->width() * 96 / 100);
        if (dpi * size.height() / 96 != size.height())
            size.setHeight(button->height() * 98 / 100);
    }
    const QRect target(QPoint((button->width() - size.width()) / 2, (button->height() - size.height()) / 2),
                       size);
    dc->save();
    // Transparency by two raster operations, whose order matters: the AND keeps the background
    // where the mask is white and blackens it where the mask is black, then the OR lays the
    // picture into the black area. The picture has to be black wherever the mask is white, or it
    // would tint the background.
    dc->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    dc->drawImage(target, mask.convertToFormat(QImage::Format_RGB32));
    dc->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    dc->drawImage(target, image.convertToFormat(QImage::Format_RGB32));
    dc->restore();
    return kUiOk;
}

void Check_FontUse(CommonUiUserData* data) {
    UI_LOG_IN();
    if (!data) {
        UI_LOG(LOG_ERROR, u"Failed in internal processing.");
        return;
    }
    const OEMDevmode* dm = data->workOemDm;
    // A missing working copy counts as plain. buildPageState applies the same three conditions
    // when the sheet opens, so a change to the rule belongs in both places.
    const bool plain = !dm || (dm->paperValue2 == 0 && dm->fitToWidth == 0 && dm->watermarkMode == 0);
    data->deviceFontUsable = plain && data->isLandscape != 1 ? 1 : 0;
}

bool IsNotFilePort(const WCHAR* portName) {
    if (!portName || !*portName)
        return false;
    const std::u16string_view name(portName);
    // Compares four characters without regard to case, so "file:" gives false and "LPT1:" gives
    // true.
    return !(name.size() >= 4 && platform::equalsNoCase(name.substr(0, 4), u"FILE"));
}

std::filesystem::path DriverFilePath(std::u16string_view fileName) {
    namespace fs = std::filesystem;
    // A bare file name is required; refusing separators keeps the name from leading out of the
    // folders searched below.
    if (fileName.empty() || fileName.find_first_of(u"\\/") != std::u16string_view::npos)
        return {};
    std::string name = platform::utf16ToUtf8(fileName);
    const auto dot = name.rfind('.');
    // Without a dot the extension is empty and neither branch below runs, so their substr calls
    // never see npos.
    const std::u16string ext =
        platform::utf8ToUtf16(dot == std::string::npos ? std::string() : name.substr(dot));
    const bool program = platform::equalsNoCase(ext, u".exe");
    if (platform::equalsNoCase(ext, u".dll"))
        name = platform::moduleFileName(name.substr(0, dot));
    else if (program)
        name = name.substr(0, dot);
    // The driver folder comes first for every kind of file. Anything but a program ends its search
    // here, because the later places are tried for .exe names alone.
    if (fs::path found = platform::driverFolderFile(platform::utf8ToUtf16(name)); !found.empty())
        return found;
    if (program) {
        // The CUPS filter and back-end are installed where CUPS runs them: its server folder (CUPS_SERVERBIN
        // where CUPS's own environment sets it).
        const char* serverBin = std::getenv("CUPS_SERVERBIN");
        const fs::path cups =
            serverBin && *serverBin ? fs::path(serverBin) : fs::path(KBX_CUPS_SERVERBIN_PATH);
        for (const char* kind : {"filter", "backend"}) {
            std::error_code ec;
            if (const fs::path p = cups / kind / name; fs::is_regular_file(p, ec))
                return p;
        }
    }
    // The suite's programs live beside its libraries in the build tree, in bin/ when installed.
    if (program) {
        const fs::path libraries = platform::suiteLibraryFolder();
        // Two levels up from the library folder and into bin: libraries in /usr/lib/suite lead to
        // /usr/bin.
        for (const fs::path& p : {libraries / name, libraries.parent_path().parent_path() / "bin" / name}) {
            std::error_code ec;
            if (fs::is_regular_file(p, ec))
                return p;
        }
    }
    return {};
}

bool IsDriverModuleFile(std::u16string_view fileName) {
    std::error_code ec;
    const std::filesystem::path p = DriverFilePath(fileName);
    // DriverFilePath hands on what the driver folder lookup returns without testing it, so the
    // regular-file test is made here.
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}
