// OpenMonPrinterW/A, CloseMonPrinter, LockPrinter, UnlockPrinter, DirectIO, DirectIOEx, DirectInput, Reset
// and GetStatus: a handle and the raw channel to the printer, through the SDK library.

#include "AnsiText.h"
#include "ApiErrorCode.h"
#include "ApiLog.h"
#include "ApiModels.h"
#include "KbxVqApi.h"
#include "SdkEntryPoints.h"
#include "Session.h"
#include "StatusBack.h"

#include <algorithm>

namespace {

constexpr DWORD kPortNameOption = 0x80000000u;
constexpr DWORD kSdkOpenOption0 = 0x00000001u;
constexpr DWORD kSdkOpenOption16 = 0x00010000u;
constexpr BYTE kDeviceOpenOption = 0x80; // of the model's paper features
constexpr DWORD kCloseWaitMs = 3000;
constexpr DWORD kResetTimeoutMs = 10000;
constexpr DWORD kMostRead = 4096;
constexpr DWORD kCloseForced = 0x100;
constexpr DWORD kRequestAborted = 1235;

const SdkEntryPoints& sdk() {
    static const SdkEntryPoints none = [] {
        SdkEntryPoints t;
        t.Open = [](const char16_t*, DWORD*) -> DWORD { return ERROR_MOD_NOT_FOUND; };
        t.Close = [](DWORD) -> DWORD { return ERROR_MOD_NOT_FOUND; };
        t.DevIoCtrl = [](DWORD, const char16_t*, const void*, DWORD, DWORD*, void*, DWORD, DWORD*,
                         DWORD) -> DWORD { return ERROR_MOD_NOT_FOUND; };
        t.DevIoCtrlEx = [](DWORD, const char16_t*, const void*, DWORD, DWORD*, DWORD, void*, DWORD, DWORD*,
                           DWORD, DWORD) -> DWORD { return ERROR_MOD_NOT_FOUND; };
        return t;
    }();
    const SdkEntryPoints* bound = Sdk();
    return bound ? *bound : none;
}

std::int32_t out(std::int32_t result) {
    KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d]", int(result));
    return result;
}

bool validHandle(std::int32_t handle) {
    return handle >= std::int32_t(kFirstHandle) && handle <= std::int32_t(kLastHandle);
}

// The close of a handle, also run when an open fails after the SDK gave the handle.
std::int32_t closeHandle(std::int32_t handle) {
    if (!validHandle(handle))
        return kApiInvalidHandle;
    const DWORD h = DWORD(handle);
    DWORD written = 0;
    // A busy or timed-out SDK library is asked again to drop the registration at once.
    if (CancelStatusBack(handle) == kApiTimeout)
        sdk().DevIoCtrl(h, u"SDK_SET_CBS", nullptr, kCloseForced, &written, nullptr, 0, nullptr, 0);
    if (CancelBarcodeDataBack(handle) == kApiTimeout)
        sdk().DevIoCtrl(h, u"SDK_SET_CBS", nullptr, kCloseForced | 1, &written, nullptr, 0, nullptr, 0);
    CSession* session = nullptr;
    ObjectFetch(h, &session);
    if (const DWORD e = sdk().Close(h); e != ERROR_SUCCESS) {
        SetStatusRecordEvents(h);
        return ConvertErrorCode(e);
    }
    if (!WaitForStatusRecordEvents(h, kCloseWaitMs)) {
        KBX_APILOG(LOG_ERROR, u"[dwResult:%d]", 1626);
        if (session)
            ObjectDelete(h, session);
        return kApiFailure;
    }
    ReleaseStatusRecords(h);
    if (session)
        ObjectDelete(h, session);
    return 0;
}

DWORD clampTimeout(DWORD timeoutMs) {
    return std::clamp<DWORD>(timeoutMs, 3000, 90000);
}

// The count checks of a direct exchange that succeeded.
std::int32_t judgeCounts(std::int32_t result, DWORD asked, DWORD written, DWORD readSize, DWORD read,
                         bool waitForAll) {
    if (result != 0)
        return result;
    if (written != asked)
        return kApiTimeout;
    if (waitForAll ? read != readSize : (readSize != 0 && read == 0))
        return kApiTimeout;
    return 0;
}

} // namespace

extern "C" {

int32_t OpenMonPrinterW(int32_t type, const char16_t* name) {
    KBX_APILOG(LOG_INFO, u"[IN] [nType:%d, name:%s]", int(type), name ? name : u"");
    if (type < 1 || type > 4) {
        KBX_APILOG(LOG_ERROR, u"API param [nType:%d].", int(type));
        return out(kApiInvalidType);
    }
    DWORD options = type == 1 ? kPortNameOption : 0;
    const ModelDefinition* model = nullptr;
    if (type >= 2) {
        if (const DWORD e = GetDevDataEx(name, &model); e != ERROR_SUCCESS)
            return out(ConvertErrorCode(e));
        if (model->option->featureFlags & kDeviceFeatureOpenOption)
            options |= kSdkOpenOption0;
        if (model->device->flags & kDeviceOpenOption)
            options |= kSdkOpenOption16;
        const DWORD features = model->option->featureFlags;
        if ((type == 3 && !(features & kDeviceFeatureDisplay)) ||
            (type == 4 && !(features & kDeviceFeatureScanner))) {
            KBX_APILOG(LOG_WARNING, u"Not supported error.");
            return out(kApiNotSupported);
        }
    }
    if (!name)
        return out(ConvertErrorCode(ERROR_INVALID_PARAMETER));
    DWORD word = options;
    if (const DWORD e = sdk().Open(name, &word); e != ERROR_SUCCESS)
        return out(ConvertErrorCode(e));
    if (word < kFirstHandle || word > kLastHandle) {
        KBX_APILOG(LOG_ERROR, u"Value returned from sdk core was invalid [id:%d].", int(word));
        return out(ConvertErrorCode(kRequestAborted));
    }
    ResetStatusRecords(word);
    if (const DWORD e = ObjectCreate(word, type, name, model); e != ERROR_SUCCESS) {
        closeHandle(std::int32_t(word));
        KBX_APILOG(LOG_ERROR, u"[handle:%d,err:%d]", int(word), int(e));
        return out(ConvertErrorCode(e));
    }
    KBX_APILOG(LOG_INFO, u"[OUT] [handle:%d]", int(word));
    return std::int32_t(word);
}

int32_t OpenMonPrinterA(int32_t type, const char* name) {
    if (!name)
        return ConvertErrorCode(ERROR_INVALID_PARAMETER);
    const auto wide = AnsiToWide(name);
    if (!wide) {
        KBX_APILOG(LOG_ERROR, u"Create Wide char error.");
        return ConvertErrorCode(ERROR_OUTOFMEMORY);
    }
    return OpenMonPrinterW(type, wide->c_str());
}

int32_t CloseMonPrinter(int32_t handle) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d]", int(handle));
    return out(closeHandle(handle));
}

int32_t LockPrinter(int32_t handle, uint32_t timeoutMs) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, timeout:%d]", int(handle), int(timeoutMs));
    SessionLock session{DWORD(handle)};
    if (session.result())
        return out(ConvertErrorCode(session.result()));
    DWORD written = 0;
    return out(ConvertErrorCode(sdk().DevIoCtrl(DWORD(handle), u"SDK_SET_LOCK", nullptr, 0, &written, nullptr,
                                                0, nullptr, clampTimeout(timeoutMs))));
}

int32_t UnlockPrinter(int32_t handle) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d]", int(handle));
    SessionLock session{DWORD(handle)};
    if (session.result())
        return out(ConvertErrorCode(session.result()));
    DWORD written = 0;
    return out(ConvertErrorCode(
        sdk().DevIoCtrl(DWORD(handle), u"SDK_CLR_LOCK", nullptr, 0, &written, nullptr, 0, nullptr, 0)));
}

int32_t DirectIOEx(int32_t handle, uint32_t writeLength, const void* writeData, uint32_t* readLength,
                   void* readBuffer, uint32_t timeoutMs, int32_t flag, uint8_t option) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, wlen:%d, rlen:%d, timeout:%d, flag:%d, option:%d]", int(handle),
               int(writeLength), readLength ? int(*readLength) : 0, int(timeoutMs), int(flag), int(option));
    if (option >= 2)
        return out(kApiInvalidParameter);
    static constexpr const char16_t* kNames[2][2] = {{u"DIRECT_IO_WAIT_NASB", u"DIRECT_IO_WAIT"},
                                                     {u"DIRECT_IO_NASB", u"DIRECT_IO"}};
    const char16_t* name = kNames[flag != 0][option];
    SessionLock session{DWORD(handle)};
    if (session.result())
        return out(ConvertErrorCode(session.result()));
    DWORD readSize = 0;
    if (readLength && readBuffer) {
        if (*readLength > kMostRead)
            *readLength = kMostRead;
        readSize = *readLength;
    }
    DWORD written = 0, read = 0;
    const DWORD e =
        sdk().DevIoCtrl(DWORD(handle), name, writeData, writeLength, &written,
                        readSize ? readBuffer : nullptr, readSize, &read, clampTimeout(timeoutMs));
    if (readLength)
        *readLength = read;
    const std::int32_t result =
        judgeCounts(ConvertErrorCode(e), writeLength, written, readSize, read, flag == 0);
    KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d, rlen:%d]", int(result), int(read));
    return result;
}

int32_t DirectIO(int32_t handle, uint8_t writeLength, const void* writeData, uint8_t* readLength,
                 void* readBuffer, uint32_t timeoutMs, int32_t flag) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, wlen:%d, rlen:%d, timeout:%d, flag:%d]", int(handle),
               int(writeLength), readLength ? int(*readLength) : 0, int(timeoutMs), int(flag));
    const char16_t* name = flag == 0 ? u"DIRECT_IO_WAIT_NASB" : u"DIRECT_IO_NASB";
    SessionLock session{DWORD(handle)};
    if (session.result())
        return out(ConvertErrorCode(session.result()));
    const DWORD readSize = readLength && readBuffer ? *readLength : 0;
    DWORD written = 0, read = 0;
    const DWORD e =
        sdk().DevIoCtrl(DWORD(handle), name, writeData, writeLength, &written,
                        readSize ? readBuffer : nullptr, readSize, &read, clampTimeout(timeoutMs));
    if (readLength)
        *readLength = std::uint8_t(std::min<DWORD>(read, 0xFF));
    const std::int32_t result =
        judgeCounts(ConvertErrorCode(e), writeLength, written, readSize, read, flag == 0);
    KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d, rlen:%d]", int(result), int(read));
    return result;
}

int32_t KbxVqApi_DirectInput(int32_t handle, uint32_t* readLength, void* readBuffer, uint8_t flag) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, rlen:%d, flag:%d]", int(handle),
               readLength ? int(*readLength) : 0, int(flag));
    if (flag != 0)
        return out(kApiInvalidParameter);
    DWORD size = 0;
    const char16_t* name = u"GET_RAW_DATA_CLR";
    if (readBuffer) {
        name = u"GET_RAW_DATA_RESP";
        if (readLength) {
            if (*readLength > kMostRead)
                *readLength = kMostRead;
            size = *readLength;
        }
    }
    DWORD read = 0;
    const std::int32_t result = ConvertErrorCode(sdk().DevIoCtrlEx(
        DWORD(handle), name, nullptr, 0, nullptr, 0, size ? readBuffer : nullptr, size, &read, 0, 0));
    if (size == 0 && result != kApiInvalidHandle) {
        if (readLength)
            *readLength = 0;
        return out(0);
    }
    if (readLength)
        *readLength = read;
    return out(result);
}

int32_t Reset(int32_t handle) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d]", int(handle));
    SessionLock session{DWORD(handle)};
    if (session.result())
        return out(ConvertErrorCode(session.result()));
    DWORD written = 0;
    sdk().DevIoCtrl(DWORD(handle), u"SDK_CANCEL_IO_EX", nullptr, 0, &written, nullptr, 0, nullptr, 0);
    return out(ConvertErrorCode(sdk().DevIoCtrl(DWORD(handle), u"SDK_SET_RESET", nullptr, 0, &written,
                                                nullptr, 0, nullptr, kResetTimeoutMs)));
}

int32_t GetStatus(int32_t handle, uint32_t* status) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d]", int(handle));
    if (!status) {
        KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d, stat:0x%08x]", int(kApiInvalidParameter), 0u);
        return kApiInvalidParameter;
    }
    SessionLock session{DWORD(handle)};
    std::int32_t result;
    std::uint32_t value = 0;
    if (session.result()) {
        result = ConvertErrorCode(session.result());
    } else {
        DWORD written = 0, read = 0;
        result = ConvertErrorCode(sdk().DevIoCtrl(DWORD(handle), u"SDK_GET_ASB_NO_CLR_CBS", nullptr, 0,
                                                  &written, &value, sizeof value, &read, 0));
        if (result)
            value = 0;
    }
    *status = ConvertAsbToApiStatus(value);
    KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d, stat:0x%08x]", int(result), *status);
    return result;
}

} // extern "C"
