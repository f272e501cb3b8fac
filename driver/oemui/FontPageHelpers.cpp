/*
 * Gives the font pages their message passing, size fitting, device font test, hex text, printer
 * lookups and preview transfer. Messages travel as Qt events, either sent at once with an answer
 * or posted without one. Several functions share their names with global ones and forward to them.
 */
#include "FontPageHelpers.h"

#include "MyPreview.h"
#include "MyUtil.h"
#include "OemUiResources.h"

#include "CommLib/BarcodeData.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/Printer.h"

#include <QApplication>
#include <QComboBox>

#include <algorithm>
#include <cstring>

namespace fontui {

std::intptr_t SendUiMessage(QWidget* to, UINT message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!to)
        return 0;
    // The event can live on the stack because sendEvent returns only after delivery. Its result
    // stays 0 unless a handler sets it.
    UiMessageEvent e(message, wParam, lParam);
    QCoreApplication::sendEvent(to, &e);
    return e.result;
}

int Get_ScrPixel(int pixels96) {
    // The leading :: selects the global function; without it this one would call itself without
    // end.
    return ::Get_ScrPixel(pixels96);
}

// Both margins count in the ratio, and fractions are cut off. Width 500 and height 300 with margin
// 10 and 400 available give 400 / 520, so scale 769, width 384 and height 230.
void Get_NewUISize(int margin, int available, int* scale, int* width, int* height) {
    if (!scale || !width || !height)
        return;
    if (*width + 2 * margin < available) {
        *scale = 1000;
        return;
    }
    *scale = int(double(available) / double(*width + 2 * margin) * 1000.0);
    *width = *width * *scale / 1000;
    *height = *height * *scale / 1000;
}

// Without user data the orientation is not tested, and the device mode values alone decide.
bool DeviceFontsUsable(const OEMDevmode& dm, const CommonUiUserData* data) {
    return dm.paperValue2 == 0 && dm.fitToWidth == 0 && dm.watermarkMode == 0 &&
           !(data && data->isLandscape == 1);
}

void Check_FontUse(CommonUiUserData* data) {
    if (!data || !data->workOemDm)
        return;
    data->deviceFontUsable = DeviceFontsUsable(*data->workOemDm, data) ? 1 : 0;
}

std::u16string HexToString(const BYTE* bytes, std::size_t count) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        // High digit first: 0x1B becomes "1B " with its trailing blank.
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
        out += u' ';
    }
    return out;
}

std::vector<BYTE> StringToHexT(std::u16string_view text) {
    return HexTextToBytes(text);
}

DWORD Get_Printer(HANDLE printer) {
    const auto* h = static_cast<const platform::PrinterHandle*>(printer);
    // Only the success of the query matters; the information read is dropped.
    platform::PrinterInfo info;
    if (!h || platform::getPrinterInfo(*h, info) != ERROR_SUCCESS)
        return kUiNoPrinter;
    return kUiOk;
}

std::u16string PrinterNameOf(HANDLE printer) {
    const auto* h = static_cast<const platform::PrinterHandle*>(printer);
    char16_t name[260] = {};
    if (!h || !Get_Printer_Name(h, name, 260))
        return {};
    return name;
}

const ModelDefinition* PageModelOf(HANDLE printer) {
    return ::UiModelOf(printer);
}

void SetPageModelForTesting(const ModelDefinition* model) {
    ::SetUiModelForTesting(model);
}

DWORD ShowPreviewPicture(CMyPreview* preview, const QImage& picture) {
    if (!preview || picture.isNull())
        return kUiInvalid;
    // Three bytes per pixel, to match the 24-bit bitmap allocated below.
    const QImage rows = picture.convertToFormat(QImage::Format_BGR888);
    CMyDibSection2 dib(DibBuild::UiPlugin);
    if (dib.Alloc(rows.width(), rows.height(), 24, 96) != 0)
        return kUiInvalid;
    // Rows are copied singly because QImage pads each to a multiple of four bytes: 5 pixels are 15
    // bytes in a 16-byte row.
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(dib.Get_LinePtr(0, y), rows.constScanLine(y), std::size_t(rows.width()) * 3);
    return DWORD(preview->SetBitmap(dib));
}

void PostUiMessage(QWidget* to, UINT message, std::uintptr_t wParam, std::intptr_t lParam) {
    // The event must be on the heap, since Qt's queue takes ownership and deletes it after
    // delivery.
    if (to)
        QCoreApplication::postEvent(to, new UiMessageEvent(message, wParam, lParam));
}

} // namespace fontui
