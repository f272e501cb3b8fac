// PowerOff, GetCounter, ResetCounter, GetType, GetPrnCapability, OpenDrawer, ControlFeature, SendDataFileW/A
// and DirectSendReadA/W: single printer functions, as command bytes of their own or as the named commands of
// the printer's model that the SDK library builds.

#include "AnsiText.h"
#include "ApiErrorCode.h"
#include "ApiLog.h"
#include "KbxVqApi.h"
#include "SdkEntryPoints.h"
#include "Session.h"
#include "StatusBack.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr DWORD kCommandTimeoutMs = 3000;
constexpr DWORD kSerialTimeoutMs = 5000;
constexpr DWORD kMostRead = 4096;
constexpr std::size_t kCommandWorkBuffer = 10240;
constexpr std::size_t kMostSettingsChars = 256;
constexpr char16_t kDefaultSerialSettings[] = u"115200,57600,38400,19200,9600,P,X";
constexpr char kDbcsName[] = "KANJI JAPANESE";
constexpr BYTE kThisApisPrinter = 7;

struct Capability {
    BYTE id;
    char kind; // 'S' text without its last byte, 'H' as received
    const char16_t* key;
};

constexpr Capability kCapabilities[] = {
    {0x01, 'H', u"DEVICE_ID"},
    {0x02, 'H', u"TYPE_ID"},
    {0x03, 'H', u"ROM_VERION_ID"},
    {0x41, 'S', u"FW_MAIN_VERION"},
    {0x42, 'S', u"VENDOR_NAME"},
    {0x43, 'S', u"MODEL_NAME"},
    {0x61, 'S', u"FW_BOOT_VERION"},
    {0x62, 'H', u"FW_BOOT_CHECKSUM"},
    {0x63, 'H', u"FW_MAIN_CHECKSUM"},
    {0x64, 'H', u"FW_MAIN_BOOT_CHECKSUM"},
    {0xA0, 'H', u"FUNCTION_SET_RESP"},
    {0xF0, 'H', u"FUNCTION_SET_RESP_DEF"},
    {0xB0, 'H', u"REMAIN_USER_MEMORY_CAP"},
    {0xB1, 'H', u"REMAIN_USER_MEMORY_CAP_DEFRAG"},
    {0xB2, 'H', u"REMAIN_NV_MEMORY_CAP"},
    {0xB3, 'H', u"EXT_RAM_MEMORY_CAP"},
};

struct Counter {
    WORD index;
    const char16_t* key;
};

constexpr Counter kCounters[] = {
    {20, u"MAIT_CNT_LINE_FEED"},      {21, u"MAIT_CNT_HEAD_TIMES"},       {50, u"MAIT_CNT_CUT_TIMES"},
    {61, u"MAIT_CNT_PRINT_PAGES"},    {62, u"MAIT_CNT_COLLECT_TIMES"},    {70, u"MAIT_CNT_PRODUCT_TIMES"},
    {148, u"MAIT_CNT_LINE_FEED_I"},   {149, u"MAIT_CNT_HEAD_TIMES_I"},    {178, u"MAIT_CNT_CUT_TIMES_I"},
    {190, u"MAIT_CNT_PRINT_PAGES_I"}, {189, u"MAIT_CNT_COLLECT_TIMES_I"}, {198, u"MAIT_CNT_PRODUCT_TIMES_I"},
};

const SdkEntryPoints* sdk() {
    return Sdk();
}

std::int32_t out(std::int32_t result) {
    KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d]", int(result));
    return result;
}

std::int32_t notSupported() {
    KBX_APILOG(LOG_WARNING, u"Not supported error.");
    return kApiNotSupported;
}

std::int32_t invalid() {
    KBX_APILOG(LOG_WARNING, u"Invalid parameter error.");
    return kApiInvalidParameter;
}

bool itemsHold(std::span<const InfoGroup> groups, std::u16string_view key, const std::uint32_t* kind) {
    for (const InfoGroup& g : groups) {
        if (kind && g.kind != *kind)
            continue;
        for (const InfoItem& item : g.items)
            if (item.firstText && key == item.firstText)
                return true;
    }
    return false;
}

// Whether the model answers a key; a session without a model (open type 1) answers every key.
bool modelHasCapability(const ModelDefinition* model, std::u16string_view key) {
    if (!model)
        return true;
    const InformationRecord* info = model->option->information;
    const std::uint32_t device = kInfoGroupDevice;
    return info && (itemsHold(info->groups, key, &device) || itemsHold(info->secondGroups, key, nullptr));
}

bool modelHasCounter(const ModelDefinition* model, std::u16string_view key) {
    if (!model)
        return true;
    const InformationRecord* info = model->option->information;
    const std::uint32_t counters = kInfoGroupCounters;
    return info && itemsHold(info->groups, key, &counters);
}

// The model of an open handle: 0, or the code of the failed lock.
std::int32_t modelOf(DWORD handle, const ModelDefinition*& model) {
    SessionLock session(handle);
    if (session.result())
        return ConvertErrorCode(session.result());
    model = session->model;
    return 0;
}

DWORD plainWrite(DWORD handle, const std::vector<BYTE>& bytes, DWORD timeoutMs) {
    if (!sdk())
        return ERROR_MOD_NOT_FOUND;
    DWORD written = 0;
    const DWORD e = sdk()->DevIoCtrl(handle, nullptr, bytes.data(), DWORD(bytes.size()), &written, nullptr, 0,
                                     nullptr, timeoutMs);
    return ReturnWrittenResult(e, DWORD(bytes.size()), written);
}

DWORD request(DWORD handle, const char16_t* name, const void* in, DWORD inLength, void* buffer, DWORD size,
              DWORD* read, DWORD timeoutMs) {
    if (!sdk())
        return ERROR_MOD_NOT_FOUND;
    DWORD written = 0, got = 0;
    const DWORD e = sdk()->DevIoCtrl(handle, name, in, inLength, &written, buffer, size, &got, timeoutMs);
    if (read)
        *read = got;
    return e;
}

// The type query: 0 when the printer is one of this API's, -1020 for another answer, else the SDK error.
std::int32_t confirmPrinter(DWORD handle) {
    if (!sdk())
        return ConvertErrorCode(ERROR_MOD_NOT_FOUND);
    static constexpr BYTE kQuery[] = {0x1C, 0x49, 0x00, 0x00, 0x05};
    CmdRespSelector selector;
    selector.size = 1;
    selector.mode = 0xFF;
    selector.mask = 0x0E;
    BYTE answer = 0;
    DWORD count = 0;
    if (const DWORD e = sdk()->GetCmdResp(handle, &selector, kQuery, sizeof kQuery, &answer, 1, &count); e)
        return ConvertErrorCode(e);
    return answer == kThisApisPrinter ? 0 : kApiInvalidData;
}

const Counter* findCounter(WORD index) {
    for (const Counter& c : kCounters)
        if (c.index == index)
            return &c;
    return nullptr;
}

BYTE halvedBuzzerTime(std::int32_t value) {
    return BYTE(std::clamp(value, 2, 510) / 2);
}

} // namespace

extern "C" {

int32_t PowerOff(int32_t handle) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d]", int(handle));
    const ModelDefinition* model = nullptr;
    if (const std::int32_t e = modelOf(DWORD(handle), model))
        return out(e);
    if (model && !(model->option->featureFlags & kDeviceFeaturePowerOff))
        return out(notSupported());
    return out(ConvertErrorCode(plainWrite(DWORD(handle), {0x1D, 0x4F}, kCommandTimeoutMs)));
}

int32_t GetCounter(int32_t handle, uint16_t index, uint32_t* value) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, index:%d]", int(handle), int(index));
    if (!value)
        return out(kApiInvalidParameter);
    *value = 0;
    const Counter* counter = findCounter(index);
    if (!counter)
        return out(invalid());
    const ModelDefinition* model = nullptr;
    if (const std::int32_t e = modelOf(DWORD(handle), model))
        return out(e);
    if (!modelHasCounter(model, counter->key))
        return out(notSupported());
    const std::int32_t result = ConvertErrorCode(
        request(DWORD(handle), counter->key, nullptr, 0, value, sizeof *value, nullptr, kCommandTimeoutMs));
    KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d, data:%d]", int(result), int(*value));
    return result;
}

int32_t ResetCounter(int32_t handle, uint16_t index) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, index:%d]", int(handle), int(index));
    const Counter* counter = findCounter(index);
    if (!counter || index >= 128)
        return out(invalid());
    const ModelDefinition* model = nullptr;
    if (const std::int32_t e = modelOf(DWORD(handle), model))
        return out(e);
    if (!modelHasCounter(model, counter->key))
        return out(notSupported());
    return out(ConvertErrorCode(plainWrite(
        DWORD(handle), {0x1D, 0x67, 0x30, 0x00, BYTE(index & 0xFF), BYTE(index >> 8)}, kCommandTimeoutMs)));
}

int32_t GetType(int32_t handle, uint8_t* type, uint8_t* font, void*, void*) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d]", int(handle));
    if (!type || !font)
        return out(kApiInvalidParameter);
    if (const std::int32_t e = confirmPrinter(DWORD(handle)))
        return out(e);
    *font = 2;
    static constexpr BYTE kTypeCommand[] = {0x1D, 0x49, 0x82};
    CmdRespSelector selector;
    selector.size = 1;
    selector.mode = 0xFF;
    selector.mask = 0x0E;
    DWORD count = 0;
    return out(ConvertErrorCode(
        sdk()->GetCmdResp(DWORD(handle), &selector, kTypeCommand, sizeof kTypeCommand, type, 1, &count)));
}

int32_t GetPrnCapability(int32_t handle, uint8_t id, uint8_t* size, void* buffer) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, id:0x%02x]", int(handle), int(id));
    if (!size)
        return out(kApiInvalidParameter);
    if (buffer)
        std::memset(buffer, 0, *size);
    else
        *size = 0;
    if (id == 0x44) {
        *size = 0;
        return out(0);
    }
    if (id == 0x45) {
        if (const std::int32_t e = confirmPrinter(DWORD(handle)))
            return out(e);
        const std::uint8_t room = *size;
        *size = sizeof kDbcsName - 1;
        if (room < sizeof kDbcsName - 1)
            return out(ConvertErrorCode(ERROR_INSUFFICIENT_BUFFER));
        if (!buffer)
            return out(kApiInvalidParameter);
        std::memcpy(buffer, kDbcsName, sizeof kDbcsName - 1);
        return out(0);
    }
    const Capability* item = nullptr;
    for (const Capability& c : kCapabilities)
        if (c.id == id)
            item = &c;
    if (!item) {
        *size = 0;
        return out(invalid());
    }
    const ModelDefinition* model = nullptr;
    if (const std::int32_t e = modelOf(DWORD(handle), model)) {
        *size = 0;
        return out(e);
    }
    if (!modelHasCapability(model, item->key)) {
        *size = 0;
        return out(notSupported());
    }
    DWORD count = 0;
    if (item->kind == 'S') {
        // The text's last received byte (its terminator) is not the caller's.
        std::vector<BYTE> text(std::size_t(*size) + 1);
        const std::int32_t result = ConvertErrorCode(
            request(DWORD(handle), item->key, nullptr, 0, text.data(), DWORD(text.size()), &count, 0));
        count = std::min<DWORD>(count, DWORD(text.size()));
        *size = std::uint8_t(count > 1 ? count - 1 : count);
        if (result)
            return out(result);
        if (!buffer)
            return out(kApiInvalidParameter);
        if (count > 1)
            std::memcpy(buffer, text.data(), count - 1);
        return out(0);
    }
    const std::int32_t result = ConvertErrorCode(
        request(DWORD(handle), item->key, nullptr, 0, buffer, buffer ? *size : 0, &count, 0));
    *size = std::uint8_t(std::min<DWORD>(count, 0xFF));
    return out(result);
}

int32_t OpenDrawer(int32_t handle, uint8_t drawer, uint8_t pulse) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, drawer:%d, pulse:%d]", int(handle), int(drawer), int(pulse));
    const ModelDefinition* model = nullptr;
    if (const std::int32_t e = modelOf(DWORD(handle), model))
        return out(e);
    if (model && !(model->device->flags & kDeviceDrawer))
        return out(notSupported());
    if (drawer != 1 && drawer != 2) {
        KBX_APILOG(LOG_WARNING, u"Invalid parameter error. [DrawerID:%d]", int(drawer));
        return out(kApiInvalidParameter);
    }
    if (pulse < 1 || pulse > 8) {
        KBX_APILOG(LOG_WARNING, u"Invalid parameter error. [Pulse:%d]", int(pulse));
        return out(kApiInvalidParameter);
    }
    return out(ConvertErrorCode(
        plainWrite(DWORD(handle), {0x10, 0x14, 0x01, BYTE(drawer - 1), pulse}, kCommandTimeoutMs)));
}

int32_t ControlFeature(int32_t handle, uint8_t featureId, int32_t arg1, int32_t arg2) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, id:%d, nArg1:%d, nArg2:%d]", int(handle), int(featureId),
               int(arg1), int(arg2));
    if (featureId != 0 && featureId != 1 && featureId != 128) {
        KBX_APILOG(LOG_WARNING, u"Invalid parameter error. [FeatureID:%d]", int(featureId));
        return out(kApiInvalidParameter);
    }
    const ModelDefinition* model = nullptr;
    if (const std::int32_t e = modelOf(DWORD(handle), model))
        return out(e);
    if (featureId == 0) {
        if (arg1 < 0 || arg2 < 0)
            return out(invalid());
        if (model && !(model->device->flags & kDeviceBuzzer))
            return out(notSupported());
        return out(ConvertErrorCode(plainWrite(
            DWORD(handle), {0x1B, 0x1E, halvedBuzzerTime(arg1), halvedBuzzerTime(arg2)}, kCommandTimeoutMs)));
    }
    if (featureId == 1) {
        if (std::uint32_t(arg1) > 3 || arg2 < 0)
            return out(invalid());
        if (model && !(model->device->flags & kDeviceExternalBuzzer))
            return out(notSupported());
        const BYTE count = BYTE(std::clamp(arg2, 1, 255));
        return out(ConvertErrorCode(plainWrite(
            DWORD(handle), {0x1B, 0x28, 0x41, 0x03, 0x00, 0x61, BYTE(arg1), count}, kCommandTimeoutMs)));
    }
    if (arg1 != 0 || arg2 != 0) {
        KBX_APILOG(LOG_WARNING, u"Invalid parameter error. [FeatureID:%d nArg1:%d, nArg2: %d]",
                   int(featureId), int(arg1), int(arg2));
        return out(kApiInvalidParameter);
    }
    std::u16string settings = kDefaultSerialSettings;
    if (model) {
        const char16_t* text = model->device->otherText;
        settings.clear();
        for (std::size_t i = 0; text && i < kMostSettingsChars && text[i]; ++i)
            settings += text[i];
        if (settings.empty())
            return out(notSupported());
    }
    const DWORD bytes = DWORD((settings.size() + 1) * sizeof(char16_t));
    return out(ConvertErrorCode(request(DWORD(handle), u"SDK_SYNC_COM", settings.c_str(), bytes, nullptr, 0,
                                        nullptr, kSerialTimeoutMs)));
}

int32_t SendDataFileW(int32_t handle, const char16_t* path) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, path:%s]", int(handle), path ? path : u"");
    if (!path || !path[0]) {
        KBX_APILOG(LOG_ERROR, u"Invalid file path name.");
        return out(ConvertErrorCode(ERROR_FILE_NOT_FOUND));
    }
    const DWORD chars = DWORD(std::char_traits<char16_t>::length(path));
    return out(
        ConvertErrorCode(request(DWORD(handle), u"CMD_FILE_REGIST", path, chars, nullptr, 0, nullptr, 0)));
}

int32_t SendDataFileA(int32_t handle, const char* path) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d]", int(handle));
    if (!path || !path[0]) {
        KBX_APILOG(LOG_ERROR, u"Invalid file path name.");
        return out(ConvertErrorCode(ERROR_FILE_NOT_FOUND));
    }
    const auto wide = AnsiToWide(path);
    if (!wide) {
        KBX_APILOG(LOG_ERROR, u"Create Wide char error.");
        return out(ConvertErrorCode(ERROR_OUTOFMEMORY));
    }
    return out(ConvertErrorCode(request(DWORD(handle), u"CMD_FILE_REGIST", wide->c_str(),
                                        DWORD(wide->size() + 1), nullptr, 0, nullptr, 0)));
}

int32_t DirectSendReadA(int32_t handle, const char* command, const char* replyKind, uint32_t* readLength,
                        void* readBuffer, uint32_t timeoutMs, int32_t flag) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, flag:%d]", int(handle), int(flag));
    if (!command || !command[0] || !replyKind)
        return out(kApiInvalidParameter);
    const std::string_view kind = replyKind;
    if (kind != "ASB" && kind != "Other")
        return out(kApiInvalidParameter);
    DWORD size = 0;
    if (readLength) {
        if (*readLength && !readBuffer)
            return out(kApiInvalidParameter);
        size = std::min<DWORD>(*readLength, kMostRead);
    }
    std::vector<BYTE> bytes(kCommandWorkBuffer);
    DWORD length = 0;
    if (const DWORD e = request(DWORD(handle), u"CMD_FILE_LOAD", command, DWORD(std::strlen(command)),
                                bytes.data(), DWORD(bytes.size()), &length, 0))
        return out(ConvertErrorCode(e));
    length = std::min<DWORD>(length, DWORD(bytes.size()));
    const char16_t* name = kind == "ASB" ? (flag ? u"DIRECT_IO_ASB" : u"DIRECT_IO_WAIT_ASB")
                                         : (flag ? u"DIRECT_IO_NASB" : u"DIRECT_IO_WAIT_NASB");
    if (!sdk())
        return out(ConvertErrorCode(ERROR_MOD_NOT_FOUND));
    DWORD written = 0, read = 0;
    std::int32_t result = ConvertErrorCode(
        sdk()->DevIoCtrl(DWORD(handle), name, bytes.data(), length, &written, size ? readBuffer : nullptr,
                         size, &read, std::clamp<DWORD>(timeoutMs, 3000, 90000)));
    if (result == 0) {
        if (written != length)
            result = kApiTimeout;
        else if (flag && size && read == 0)
            result = kApiTimeout;
        else if (!flag && readBuffer && read != size)
            result = kApiTimeout;
    }
    if (readLength)
        *readLength = read;
    KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d, rlen:%d]", int(result), int(read));
    return result;
}

int32_t DirectSendReadW(int32_t handle, const char16_t* command, const char16_t* replyKind,
                        uint32_t* readLength, void* readBuffer, uint32_t timeoutMs, int32_t flag) {
    if (!command || !command[0] || !replyKind || !replyKind[0]) {
        KBX_APILOG(LOG_ERROR, u"Invalid param.");
        return kApiInvalidParameter;
    }
    const auto narrowCommand = WideToAnsi(command);
    const auto narrowKind = WideToAnsi(replyKind);
    if (!narrowCommand || !narrowKind) {
        KBX_APILOG(LOG_ERROR, u"Create Multi char error.");
        return ConvertErrorCode(ERROR_OUTOFMEMORY);
    }
    return DirectSendReadA(handle, narrowCommand->c_str(), narrowKind->c_str(), readLength, readBuffer,
                           timeoutMs, flag);
}

} // extern "C"
