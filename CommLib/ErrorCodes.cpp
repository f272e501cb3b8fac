/*
 * Turns error codes into the text and the message box a user sees. A Win32 error becomes a utility
 * code, the code a string id, and the id a text from the resource library; two pair tables drive
 * the first two steps. MyMessageBox takes a utility code through the later steps and hands the
 * text to the installed presenter, the one piece of shared state here, which a mutex guards.
 */
#include "ErrorCodes.h"

#include "System/SysInfo.h"

#define KBX_LOG_SOURCE ".\\ErrorCodes"
#include "LogCall.h"

#include "platform/codepage/CodePage.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <utility>

namespace {

struct CodePair {
    DWORD from;
    DWORD to;
};

// Several errors may share a code: 112 and 39, the two disk-full errors, both give 249
// (kMyErrorDiskFull). 1223, an operation cancelled by the user, gives 10, for which no box is
// shown.
constexpr CodePair kWin32ToUtility[] = {
    {6, 107},    {8, 102},    {14, 102},  {13, 211},   {1804, 211}, {29, 116},   {30, 150},
    {55, 151},   {87, 105},   {170, 203}, {1460, 203}, {212, 103},  {1114, 108}, {1167, 111},
    {1906, 111}, {3013, 111}, {1223, 10}, {1238, 152}, {1722, 213}, {1797, 110}, {1801, 202},
    {3012, 202}, {3009, 117}, {112, 249}, {39, 249},
};
constexpr DWORD kUnlistedError = 187;

constexpr CodePair kCodeToString[] = {
    {11, 506},       {12, 538},       {20, 531},       {21, 530},       {30, 510},       {31, 514},
    {40, 524},       {41, 515},       {42, 503},       {102, 532},      {220, 532},      {108, 535},
    {110, 504},      {111, 542},      {112, 505},      {114, 507},      {115, 508},      {116, 537},
    {117, 543},      {121, 529},      {241, 529},      {122, 528},      {123, 541},      {124, 539},
    {129, 509},      {131, 511},      {132, 512},      {133, 513},      {134, 158},      {141, 523},
    {248, 523},      {150, 521},      {151, 520},      {152, 527},      {153, 190},      {182, 516},
    {185, 517},      {186, 518},      {187, 519},      {189, 525},      {190, 526},      {202, 533},
    {203, 534},      {213, 522},      {240, 536},      {243, 501},      {244, 501},      {246, 501},
    {247, 501},      {245, 502},      {249, 599},      {1001, 560},     {1002, 565},     {1003, 566},
    {1004, 564},     {1005, 563},     {1006, 562},     {1007, 567},     {1008, 568},     {1009, 569},
    {1010, 573},     {1011, 574},     {1012, 570},     {1013, 571},     {1014, 572},     {1015, 577},
    {1016, 578},     {1020, 153},     {1021, 155},     {1022, 156},     {1023, 561},     {1024, 576},
    {1025, 193},     {1026, 199},     {1027, 202},     {1028, 579},     {1140, 252},     {1141, 590},
    {1142, 591},     {1143, 592},     {1144, 593},     {1145, 594},     {1146, 595},     {1147, 597},
    {10111, 10542},  {10117, 10543},  {10131, 10511},  {10150, 10521},  {10151, 10520},  {10182, 10516},
    {101002, 10565}, {101006, 10562}, {101010, 10573}, {101013, 10571}, {101141, 10590},
};
constexpr DWORD kUnlistedString = 500;

// The first match wins. A code not in the table gives the fallback: Win32 error 5 is not listed,
// so it becomes 187.
DWORD lookUp(std::span<const CodePair> table, DWORD code, DWORD fallback) {
    for (const CodePair& p : table) {
        if (p.from == code)
            return p.to;
    }
    return fallback;
}

std::mutex presenterMutex;
MessageBoxPresenter presenter;

// A resource library exports its string table as "KbxResourceString" (id -> text, or null when missing).
using ResourceStringFn = const char16_t* (*)(std::uint32_t id);

} // namespace

DWORD ConvertWin32ErrorToMyError(DWORD win32Error) {
    if (win32Error == 0)
        return 0;
    KBX_CLOG(LOG_TRACE, u"[---] System error code [%d]", static_cast<int>(win32Error));
    return lookUp(kWin32ToUtility, win32Error, kUnlistedError);
}

DWORD MyMessageStringId(DWORD code) {
    // Tested ahead of the table because neither code is listed there; without this both would get
    // string 500.
    if (code == 0 || code == 10)
        return 0;
    return lookUp(kCodeToString, code, kUnlistedString);
}

std::u16string MyMessageText(DWORD code, const char16_t* argument) {
    // Made before the library is tried, so that there is a text whichever later step fails. Code
    // page 932 is the Japanese one and gets the Japanese wording.
    const std::u16string fallback =
        platform::ansiCodePage() == 932
            ? u"\u4E00\u90E8\u306E\u30C9\u30E9\u30A4\u30D0\u30D5\u30A1\u30A4\u30EB\u304C"
              u"\u898B\u3064\u304B\u308A\u307E\u305B\u3093\u3002"
            : u"Some files of this driver were not found.";
    std::u16string text = fallback;
    {
        // The string is copied into text while the module object is still alive, as the pointer
        // comes from the library.
        const platform::Module resources = LoadDriverModule(u"KbxVqRes2.dll");
        const auto load = resources.function<ResourceStringFn>("KbxResourceString");
        if (load) {
            const char16_t* s = load(MyMessageStringId(code));
            // A listed id can still be missing from the library; string 500 is then tried before
            // the fallback is kept.
            if (!s)
                s = load(kUnlistedString);
            if (s)
                text = s;
        }
    }
    if (argument) {
        // Only the one text argument is put in; nothing else of the text is read as a format.
        const auto at = text.find(u"%s");
        if (at != std::u16string::npos)
            text.replace(at, 2, argument);
        // Caps the text after the argument went in, since the argument can be of any length.
        if (text.size() > 1024)
            text.resize(1024);
    }
    // The addition is 77 characters (line break and 75 blanks), so a widened text stays below
    // 1024: 946 + 77 = 1023.
    if (text.size() < 947)
        text += u"\r\n" + std::u16string(75, u' ');
    return text;
}

void SetMessageBoxPresenter(MessageBoxPresenter p) {
    std::lock_guard lock(presenterMutex);
    presenter = std::move(p);
}

int MyMessageBox(void* owner, DWORD code, UINT style, const char16_t* argument) {
    KBX_CLOG_IN();
    if (!owner)
        KBX_CASSERT("MyMessageBox", ERROR_INVALID_WINDOW_HANDLE);
    int r = 0;
    if (code != 0 && code != 10) {
        const std::u16string text = MyMessageText(code, argument);
        MessageBoxPresenter show;
        {
            // The presenter is copied under the lock and called after it is released. A box can
            // stay open for long, and holding the mutex meanwhile would block
            // SetMessageBoxPresenter, even when called from the presenter itself.
            std::lock_guard lock(presenterMutex);
            show = presenter;
        }
        if (show)
            r = show(owner, text, style | kMessageBoxTopmost);
        else
            KBX_CLOG(LOG_ERROR, u"No window system to show the message [code:%d]", static_cast<int>(code));
    }
    KBX_CLOG_OUT(r);
    return r;
}
