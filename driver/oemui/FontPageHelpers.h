#pragma once
// What the Font and Watermark pages take from the rest of the plug-in: the private messages between a page
// and its sub-dialogs (as Qt events of type QEvent::User + message), the layout and hex helpers and the
// device-font test.

#include "DocPageState.h"

#include <QEvent>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

// The Font and Watermark pages' own helpers (kept apart from the Document Settings page's, whose names
// they share).

class QComboBox;
class QSpinBox;
class QLineEdit;
class QImage;
class CMyPreview;
struct ModelDefinition;

namespace fontui {

// Results of the pages and sub-dialogs.
inline constexpr DWORD kUiOk = 0;
inline constexpr DWORD kUiInternal = 101;
inline constexpr DWORD kUiNoWindow = 220;
inline constexpr DWORD kUiUnexpected = 104;
inline constexpr DWORD kUiInvalid = 107;
inline constexpr DWORD kUiIndexMissing = 201;
inline constexpr DWORD kUiNoPrinter = 202;
inline constexpr DWORD kUiBarcodeLength = 20;
inline constexpr DWORD kUiBarcodeData = 21;
inline constexpr DWORD kUiConfirmFontOff = 1020;

// Message box styles and answers of MyMessageBox.
inline constexpr UINT kMbOkCancel = 0x1;
inline constexpr UINT kMbIconError = 0x10;
inline constexpr UINT kMbIconQuestion = 0x20;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Private messages between a page and its sub-dialogs.
inline constexpr UINT WM_SET_SPLITTER_POS = 1632;
inline constexpr UINT WM_SELECT_PAGE_ITEM = 1633;
inline constexpr UINT WM_UI_RESIZE = 1644;
inline constexpr UINT WM_UI_GRAYOUT = 1645;
inline constexpr UINT WM_SAVE_UI_SETTING = 2024;

// A private message sent to a widget; the handler sets result.
class UiMessageEvent : public QEvent {
public:
    UiMessageEvent(UINT message, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(type(message)), message(message), wParam(wParam), lParam(lParam) {}
    static QEvent::Type type(UINT message) { return static_cast<QEvent::Type>(QEvent::User + message); }
    static bool is(const QEvent* e) {
        return e->type() >= QEvent::User + 1600 && e->type() <= QEvent::User + 2100 &&
               dynamic_cast<const UiMessageEvent*>(e) != nullptr;
    }
    UINT message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::intptr_t result = 0;
};

// Sends the message to the widget at once; its handler's result (0 when it has none).
std::intptr_t SendUiMessage(QWidget* to, UINT message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

// A length at 96 dots per inch in screen pixels.
int Get_ScrPixel(int pixels96);
// Fits width + 2 margins into the available width: scale 1000 when it is below, else the sizes scaled down.
void Get_NewUISize(int margin, int available, int* scale, int* width, int* height);
// Sets deviceFontUsable of the record from its working device mode and orientation.
void Check_FontUse(CommonUiUserData* data);
// Whether device fonts can be used with these settings (the four conditions of the note).
bool DeviceFontsUsable(const OEMDevmode& dm, const CommonUiUserData* data);
// Bytes as "1B 40 " text (three characters a byte).
std::u16string HexToString(const BYTE* bytes, std::size_t count);
// Hex digit pairs to bytes: a non-digit where a pair starts is skipped, a pair with a non-digit second is
// dropped, an odd last digit is ignored.
std::vector<BYTE> StringToHexT(std::u16string_view text);
// 0 when the printer's level-2 information can be read, else 202.
DWORD Get_Printer(HANDLE printer);
// The printer's name (empty when it cannot be read).
std::u16string PrinterNameOf(HANDLE printer);
// The model of the sheet's printer (a test may put another in its place).
const ModelDefinition* PageModelOf(HANDLE printer);
void SetPageModelForTesting(const ModelDefinition* model);

// Hands a picture to a page's preview; 107 when there is none.
DWORD ShowPreviewPicture(CMyPreview* preview, const QImage& picture);

// Posts a private message to a widget, to be handled once the current call is over.
void PostUiMessage(QWidget* to, UINT message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

// A control of a dialog template: its object name is its id.
template <class W> W* Named(W* control, int id) {
    control->setObjectName(QString::number(id));
    return control;
}

} // namespace fontui

using namespace fontui;
