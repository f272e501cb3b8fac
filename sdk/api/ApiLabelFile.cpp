// The label-file exports: select a label file for a handle, replace the texts, barcode data and pictures of
// its objects by id, and print it through the label rendering service.

#include "AnsiText.h"
#include "ApiErrorCode.h"
#include "ApiLog.h"
#include "DevmodeProperties.h"
#include "KbxVqApi.h"
#include "LabelFileClient.h"
#include "Session.h"

#include "CommLib/ByteFields.h"

#include "platform/codepage/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr DWORD kMinTimeoutMs = 3000;
constexpr DWORD kMaxTimeoutMs = 90000;
constexpr ApiErrorCode kApiInsufficientBuffer = -260;

ApiErrorCode out(ApiErrorCode result) {
    KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d]", int(result));
    return result;
}

// Locks the handle and checks the label-file feature; 0 or the export's result.
ApiErrorCode lockForLabels(SessionLock& lock) {
    if (lock.result() != ERROR_SUCCESS)
        return ConvertErrorCode(lock.result());
    if (!HasLabelFileFeature(lock->model)) {
        KBX_APILOG(LOG_ERROR, u"Not supported label file printing.");
        return kApiNotSupported;
    }
    return 0;
}

std::size_t wideLength(const char16_t* text) {
    return std::char_traits<char16_t>::length(text);
}

ApiErrorCode replace(int32_t handle, BYTE kind, int32_t objectId, const char16_t* data) {
    SessionLock lock{DWORD(handle)};
    if (const ApiErrorCode e = lockForLabels(lock); e != 0)
        return e;
    std::lock_guard held(lock->sessionLock);
    return ConvertErrorCode(
        SetReplaceObjData(*lock.get(), kind, objectId, data, DWORD(2 * (wideLength(data) + 1))));
}

// The handle's code page for ANSI label data (-1 reads as 0); 6 when the handle is not open.
DWORD handleCodePage(int32_t handle, std::uint32_t& codePage) {
    SessionLock lock{DWORD(handle)};
    if (lock.result() != ERROR_SUCCESS)
        return lock.result();
    const std::int32_t cp = lock->characterSet;
    codePage = cp < 0 ? 0u : std::uint32_t(cp);
    return ERROR_SUCCESS;
}

// ANSI text to UTF-16 in a code page: 14 when it does not convert.
DWORD widen(std::uint32_t codePage, const char* text, std::u16string& wide) {
    const std::optional<std::u16string> w = platform::toUtf16(codePage, text, true);
    if (!w) {
        KBX_APILOG(LOG_ERROR, u"MultiByteToWideChar size error");
        return ERROR_OUTOFMEMORY;
    }
    wide = *w;
    return ERROR_SUCCESS;
}

} // namespace

int32_t SelectKabrixFileW(int32_t handle, const char16_t* path) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, path:%s]", int(handle), path ? path : u"(null)");
    if (!path)
        return out(-220);
    SessionLock lock{DWORD(handle)};
    if (const ApiErrorCode e = lockForLabels(lock); e != 0)
        return out(e);
    std::lock_guard held(lock->sessionLock);
    const DWORD r = RegKXFilePath(*lock.get(), path);
    if (r != ERROR_SUCCESS)
        KBX_APILOG(LOG_ERROR, u"Fail to set filepath to pSession [0x%x]", unsigned(r));
    return out(ConvertErrorCode(r));
}

int32_t SelectKabrixFileA(int32_t handle, const char* path) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d]", int(handle));
    if (!path || !path[0])
        return out(-220);
    const std::optional<std::u16string> wide = AnsiToWide(path);
    if (!wide)
        return out(-280);
    return out(SelectKabrixFileW(handle, wide->c_str()));
}

int32_t ReplaceKabrixTextDataW(int32_t handle, int32_t objectId, const char16_t* text) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, id:%d]", int(handle), int(objectId));
    if (!text || wideLength(text) > kMaxReplaceTextChars)
        return out(kApiInvalidParameter);
    return out(replace(handle, kReplaceText, objectId, text));
}

int32_t ReplaceKabrixTextDataA(int32_t handle, int32_t objectId, const char* text) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, id:%d]", int(handle), int(objectId));
    if (!text)
        return out(kApiInvalidParameter);
    const std::size_t bytes = std::strlen(text);
    if (bytes == 0 || bytes > kMaxReplaceTextChars)
        return out(-220);
    std::uint32_t codePage = 0;
    if (const DWORD r = handleCodePage(handle, codePage); r != ERROR_SUCCESS)
        return out(ConvertErrorCode(r));
    std::u16string wide;
    if (widen(codePage, text, wide) != ERROR_SUCCESS)
        return out(-280);
    return out(ReplaceKabrixTextDataW(handle, objectId, wide.c_str()));
}

int32_t ReplaceKabrixBarcodeDataW(int32_t handle, int32_t objectId, const char16_t* data) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, id:%d]", int(handle), int(objectId));
    if (!data)
        return out(kApiInvalidParameter);
    return out(replace(handle, kReplaceBarcodeData, objectId, data));
}

int32_t ReplaceKabrixBarcodeDataA(int32_t handle, int32_t objectId, const char* data) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, id:%d]", int(handle), int(objectId));
    if (!data)
        return out(kApiInvalidParameter);
    if (!data[0])
        return out(-220);
    std::uint32_t codePage = 0;
    if (const DWORD r = handleCodePage(handle, codePage); r != ERROR_SUCCESS)
        return out(ConvertErrorCode(r));
    std::u16string wide;
    if (widen(codePage, data, wide) != ERROR_SUCCESS)
        return out(-280);
    return out(ReplaceKabrixBarcodeDataW(handle, objectId, wide.c_str()));
}

int32_t ReplaceKabrixImageDataW(int32_t handle, int32_t objectId, const char16_t* path) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, id:%d]", int(handle), int(objectId));
    if (!path)
        return out(-220);
    return out(replace(handle, kReplaceImageFile, objectId, path));
}

int32_t ReplaceKabrixImageDataA(int32_t handle, int32_t objectId, const char* path) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, id:%d]", int(handle), int(objectId));
    if (!path || !path[0])
        return out(-220);
    const std::optional<std::u16string> wide = AnsiToWide(path);
    if (!wide)
        return out(-280);
    return out(ReplaceKabrixImageDataW(handle, objectId, wide->c_str()));
}

int32_t SetKabrixCharacterSet(int32_t handle, uint8_t index) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, charset:%d]", int(handle), int(index));
    SessionLock lock{DWORD(handle)};
    if (lock.result() != ERROR_SUCCESS)
        return out(ConvertErrorCode(lock.result()));
    if (index >= 32)
        return out(kApiInvalidParameter);
    const std::int32_t codePage = KabrixCharacterSetCodePage(index);
    if (codePage < 0) {
        lock->characterSet = 0;
        return out(kApiInvalidParameter);
    }
    lock->characterSet = codePage;
    return out(0);
}

int32_t PrintKabrixImageData(int32_t handle, int32_t timeout, int32_t option) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, timeout:%d, option:%d]", int(handle), int(timeout), int(option));
    SessionLock lock{DWORD(handle)};
    if (const ApiErrorCode e = lockForLabels(lock); e != 0)
        return out(e);
    std::lock_guard held(lock->sessionLock);
    CSession& session = *lock.get();
    DWORD left = DWORD(std::clamp<std::int64_t>(timeout, kMinTimeoutMs, kMaxTimeoutMs));
    if (const DWORD r = OpenKXFile(session, &left); r != ERROR_SUCCESS)
        return out(left == 0 ? kApiTimeout : ConvertErrorCode(r));
    LabelFileState& state = LabelStateOf(session);
    std::int16_t feed = 0;
    const int found = GetDevAjustFeed(std::int32_t(state.requestHeader.dwLabelTypeId), &feed);
    if (found < 0 || !state.hasImage) {
        KBX_APILOG(LOG_ERROR, u"Fail to get image: 0x%x", unsigned(found));
        return out(kApiNotSupported);
    }
    // Read unsigned, as the reply's numbers are never negative: a negative height is out of range.
    const auto height = std::uint32_t(state.image.bmHeight);
    const auto bytesPerRow = std::uint32_t(state.image.bmWidthBytes);
    if (height >= kMaxLabelImageLines) {
        KBX_APILOG(LOG_ERROR, u"Out of suppurt range image height[%d] > [4095]", int(height));
        return out(kApiInvalidData);
    }
    if (std::uint64_t(height) * bytesPerRow == 0) {
        KBX_APILOG(LOG_ERROR, u"Fail to get print image. size:0");
        return out(kApiEmptyImage);
    }
    std::vector<BYTE> stream;
    try {
        stream =
            BuildLabelPrintStream(state.imageBuffer.data(), std::uint32_t(state.image.bmWidth), bytesPerRow,
                                  height, state.requestHeader.dwLabelTypeId, found >= 1, BYTE(feed & 0xFF));
    } catch (const std::bad_alloc&) {
        return out(kApiInsufficientBuffer);
    }
    const ApiErrorCode result =
        ConvertErrorCode(session.WriteData(stream.data(), DWORD(stream.size()), left));
    KBX_APILOG(LOG_INFO, u"[OUT] Return %d", int(result));
    return result;
}
