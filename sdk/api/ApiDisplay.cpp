// The customer display exports: screens built from templates and shown, slides, macros, registrations of
// templates, pictures, slides, fonts and user-defined characters, and the display's queries.

#include "ApiErrorCode.h"
#include "ApiLog.h"
#include "DisplayTransaction.h"
#include "KbxVqApi.h"
#include "Session.h"

#include <cstring>
#include <functional>

namespace {

constexpr DWORD kNothingToShow = 1626;
constexpr int kMaxTemplateId = 127;
constexpr int kMaxSlideId = 91;
constexpr int kMaxMacroId = 127;
constexpr int kMaxDisplayTime = 25500;
constexpr int kMacroCount = 128;

// A pointer argument in an "[IN]" line: whether it was given (the log is shared, addresses stay out of it).
unsigned given(const void* p) {
    return p != nullptr ? 1u : 0u;
}

ApiErrorCode out(ApiErrorCode result) {
    KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d]", int(result));
    return result;
}

// Runs work on the locked, gated session with its display state held.
ApiErrorCode onDisplay(int32_t handle, const std::function<DWORD(CSession&, DisplayState&)>& work) {
    SessionLock lock{DWORD(handle)};
    if (lock.result() != ERROR_SUCCESS)
        return ConvertErrorCode(lock.result());
    if (const DWORD gate = DisplayGate(*lock.get()); gate != ERROR_SUCCESS)
        return ConvertErrorCode(gate);
    DisplayState& state = DisplayStateOf(*lock.get());
    std::lock_guard held(state.lock);
    return ConvertErrorCode(work(*lock.get(), state));
}

ApiErrorCode engine(int32_t handle, int functionId, DispCall call) {
    return DispGeneralTemplateBufferProc(DWORD(handle), functionId, call);
}

ApiErrorCode engineValues(int32_t handle, int functionId, std::vector<int> values) {
    DispCall call;
    call.values = std::move(values);
    return engine(handle, functionId, call);
}

// An immediate command that drops the unfinished screen on success outside a recording.
ApiErrorCode engineThenClear(int32_t handle, int functionId, std::vector<int> values) {
    DispCall call;
    call.values = std::move(values);
    return onDisplay(handle, [&](CSession& session, DisplayState& state) {
        const DWORD r = DispGeneralTemplateBufferProcLocked(session, functionId, call, 0);
        if (r == ERROR_SUCCESS && !state.recording)
            ClearDispBuf(session, DispBuffer::Template);
        return r;
    });
}

std::vector<BYTE> rawCommand(int functionId, BYTE parameter) {
    std::vector<BYTE> bytes(kDispMaxCommandBytes);
    auto length = std::uint32_t(bytes.size());
    GetDispCmdFromFnId(functionId, bytes.data(), &length, parameter);
    bytes.resize(length);
    return bytes;
}

int displayTime(int time) {
    if (time > 0 && time < 100)
        return 100;
    return std::min(time, kMaxDisplayTime);
}

ApiErrorCode registerObject(int32_t handle, int functionId, std::vector<int> values, const void* label,
                            const void* file, bool unicode) {
    DispCall call;
    call.values = std::move(values);
    call.unicode = unicode;
    if (functionId == 19 || functionId == 20 || functionId == 21)
        call.strings.push_back(label ? label : (unicode ? static_cast<const void*>(u"") : ""));
    call.strings.push_back(file);
    return engine(handle, functionId, call);
}

ApiErrorCode setText(int32_t handle, int functionId, DispCall text) {
    return onDisplay(handle, [&](CSession& session, DisplayState&) {
        DWORD r = DispGeneralTemplateBufferProcLocked(session, functionId, text, kDispTestOnly);
        DispCall property;
        property.propertySelector = 0;
        if (r == ERROR_SUCCESS)
            r = DispGeneralTemplateBufferProcLocked(session, dispfn::kTextCodePage, property, 0);
        property.propertySelector = 1;
        if (r == ERROR_SUCCESS)
            r = DispGeneralTemplateBufferProcLocked(session, dispfn::kTextCharSet, property, 0);
        if (r == ERROR_SUCCESS)
            r = DispGeneralTemplateBufferProcLocked(session, functionId, text, 0);
        return r;
    });
}

ApiErrorCode objectLabel(int32_t handle, int32_t type, int32_t objectId, int32_t* length, void* data,
                         bool unicode) {
    const int functionId = type == 1 ? 30 : type == 2 ? 31 : type == 3 ? 32 : dispfn::kInvalid;
    DispCall call;
    call.values = {objectId};
    call.unicode = unicode;
    call.data = {DispData{data, 0, length}};
    return engine(handle, functionId, call);
}

} // namespace

int32_t DispSelectTemplate(int32_t handle, int32_t i_templateId, int32_t i_slideID) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_templateId:%d, i_slideID:%d]", int(handle), int(i_templateId),
               int(i_slideID));
    int templateByte;
    if (i_templateId >= 0 && i_templateId <= kMaxTemplateId)
        templateByte = i_templateId;
    else if (i_templateId >= -254 && i_templateId <= -128)
        templateByte = -i_templateId;
    else
        return out(kApiInvalidParameter);
    if (i_slideID != -1 && (i_slideID < 0 || i_slideID > kMaxSlideId))
        return out(kApiInvalidParameter);
    return out(onDisplay(handle, [&](CSession& session, DisplayState&) {
        const std::vector<BYTE> select = rawCommand(dispfn::kTemplateSelect, BYTE(templateByte));
        ClearDispBuf(session, DispBuffer::Template);
        DWORD r = AddDispCmdToBuf(session, DispBuffer::Template, select.data(), std::uint32_t(select.size()),
                                  nullptr, 0, nullptr, 0);
        if (r == ERROR_SUCCESS && i_slideID >= 0) {
            const std::vector<BYTE> slide = rawCommand(dispfn::kSlideSelect, BYTE(i_slideID));
            r = AddDispCmdToBuf(session, DispBuffer::Template, slide.data(), std::uint32_t(slide.size()),
                                nullptr, 0, nullptr, 0);
        }
        return r;
    }));
}

int32_t DispShowTemplate(int32_t handle, int32_t i_time) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_time:%d]", int(handle), int(i_time));
    if (i_time < 0)
        return out(kApiInvalidParameter);
    const int time = displayTime(i_time);
    return out(onDisplay(handle, [&](CSession& session, DisplayState& state) -> DWORD {
        if (state.templateUsed <= kDispTemplateHead)
            return kNothingToShow;
        if (state.recording) {
            if (!IsTemplateSelected(session))
                return kNothingToShow;
        } else if (time != 0) {
            const std::vector<BYTE> timed = rawCommand(dispfn::kTimedDisplay, 0);
            if (const DWORD r =
                    SetDispTimeSpecifyModeCmdToBuf(session, timed.data(), std::uint32_t(timed.size()));
                r != ERROR_SUCCESS)
                return r;
        }
        const std::vector<BYTE> update = rawCommand(dispfn::kDisplayUpdate, BYTE(time / 100));
        if (const DWORD r = AddDispCmdToBuf(session, DispBuffer::Template, update.data(),
                                            std::uint32_t(update.size()), nullptr, 0, nullptr, 0);
            r != ERROR_SUCCESS)
            return r;
        return FlushDispCmd(session);
    }));
}

int32_t DispShowSlide(int32_t handle, int32_t i_slideID, int32_t i_time) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_slideID:%d, i_time:%d]", int(handle), int(i_slideID),
               int(i_time));
    if (i_slideID < 0 || i_slideID > kMaxSlideId || i_time < 0)
        return out(kApiInvalidParameter);
    const int time = displayTime(i_time);
    return out(onDisplay(handle, [&](CSession& session, DisplayState& state) -> DWORD {
        std::vector<BYTE> message;
        auto append = [&](const std::vector<BYTE>& command) {
            const auto n = std::uint32_t(command.size());
            if (state.recording) {
                message.insert(message.end(), {BYTE(n), BYTE(n >> 8)});
            } else {
                message.insert(message.end(), std::begin(kDispFrameMagic), std::end(kDispFrameMagic));
                message.insert(message.end(), {BYTE(n), BYTE(n >> 8), BYTE(n >> 16), BYTE(n >> 24)});
            }
            message.insert(message.end(), command.begin(), command.end());
        };
        if (!state.recording)
            append(time == 0 ? rawCommand(dispfn::kTemplateSelect, 0xFF)
                             : rawCommand(dispfn::kTimedDisplay, 0));
        append(rawCommand(dispfn::kSlideSelect, BYTE(i_slideID)));
        append(rawCommand(dispfn::kDisplayUpdate, BYTE(time / 100)));
        DWORD r;
        if (state.recording) {
            r = ++state.macroSteps > kDispMaxMacroSteps
                    ? DWORD(ERROR_TOO_MANY_OPEN_FILES)
                    : AddDataToTransactionBuf(session, DispBuffer::Macro, message.data(),
                                              std::uint32_t(message.size()));
            if (r != ERROR_SUCCESS) {
                ClearDispBuf(session, DispBuffer::Macro);
                state.recording = false;
            }
        } else {
            r = WriteDispBytes(session, message.data(), std::uint32_t(message.size()));
        }
        if (r == ERROR_SUCCESS)
            ClearDispBuf(session, DispBuffer::Template);
        return r;
    }));
}

int32_t DispEnterStandbyMode(int32_t handle) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d]", int(handle));
    return out(engineThenClear(handle, dispfn::kStandby, {}));
}

int32_t DispSelectTemplateTextObject(int32_t handle, int32_t i_mapID) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_mapID:%d]", int(handle), int(i_mapID));
    return out(engineValues(handle, 0, {i_mapID}));
}

int32_t DispSetTemplateTextDataW(int32_t handle, const char16_t* i_text) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_text:0x%08x]", int(handle), given(i_text));
    DispCall call;
    call.strings = {i_text};
    return out(setText(handle, dispfn::kText, call));
}

int32_t DispSetTemplateTextDataA(int32_t handle, const char* i_text) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_text:0x%08x]", int(handle), given(i_text));
    DispCall call;
    call.strings = {i_text};
    call.unicode = false;
    return out(setText(handle, dispfn::kText, call));
}

int32_t DispSetTemplateTextBData(int32_t handle, int32_t i_len, const uint8_t* i_text) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_len:%d, i_text:0x%08x]", int(handle), int(i_len),
               given(i_text));
    DispCall call;
    call.data = {DispData{const_cast<uint8_t*>(i_text), i_len, nullptr}};
    return out(setText(handle, dispfn::kTextBytes, call));
}

int32_t DispSetTemplateTextAlignment(int32_t handle, int32_t i_halign) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_halign:%d]", int(handle), int(i_halign));
    return out(engineValues(handle, 5, {i_halign}));
}

int32_t DispSetTemplateTextLeftMargin(int32_t handle, int32_t i_margin) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_margin:%d]", int(handle), int(i_margin));
    return out(engineValues(handle, 6, {i_margin}));
}

int32_t DispSetTemplateTextBold(int32_t handle, int32_t b_bold) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, b_bold:%d]", int(handle), int(b_bold));
    return out(engineValues(handle, 7, {b_bold ? 1 : 0}));
}

int32_t DispSetTemplateTextUnderline(int32_t handle, int32_t b_underline) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, b_underline:%d]", int(handle), int(b_underline));
    return out(engineValues(handle, 8, {b_underline ? 1 : 0}));
}

int32_t DispSetTemplateTextSize(int32_t handle, int32_t i_hscale, int32_t i_vscale) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_hscale:%d, i_vscale:%d]", int(handle), int(i_hscale),
               int(i_vscale));
    return out(engineValues(handle, 9, {i_hscale, i_vscale}));
}

int32_t DispSetTemplateTextFont(int32_t handle, int32_t i_font) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_font:%d]", int(handle), int(i_font));
    return out(engineValues(handle, 10, {i_font}));
}

int32_t DispSetTemplateTextRegisteredFont(int32_t handle, int32_t i_font) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_font:%d]", int(handle), int(i_font));
    return out(engineValues(handle, 11, {i_font}));
}

int32_t DispSetTemplateTextRightSpacing(int32_t handle, int32_t i_spacing) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_spacing:%d]", int(handle), int(i_spacing));
    return out(engineValues(handle, 12, {i_spacing}));
}

int32_t DispSetTemplateTextColor(int32_t handle, int32_t i_color) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_color:%d]", int(handle), int(i_color));
    return out(engineValues(handle, 13, {i_color}));
}

int32_t DispSetTemplateTextLineSpacing(int32_t handle, int32_t i_spacing) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_spacing:%d]", int(handle), int(i_spacing));
    return out(engineValues(handle, 14, {i_spacing}));
}

int32_t DispSetCodePage(int32_t handle, int32_t i_codepage) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_codepage:%d]", int(handle), int(i_codepage));
    return out(
        onDisplay(handle, [&](CSession& s, DisplayState&) { return SetDispProperty(s, 0, i_codepage); }));
}

int32_t DispSetInternationalCharacter(int32_t handle, int32_t i_intlchar) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_intlchar:%d]", int(handle), int(i_intlchar));
    return out(
        onDisplay(handle, [&](CSession& s, DisplayState&) { return SetDispProperty(s, 1, i_intlchar); }));
}

int32_t DispSetTemplateImageData(int32_t handle, int32_t i_mapID, int32_t i_imageID) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_mapID:%d, i_imageID:%d]", int(handle), int(i_mapID),
               int(i_imageID));
    return out(engineValues(handle, 17, {i_mapID, i_imageID}));
}

int32_t DispSetTemplateBarcodeData(int32_t handle, int32_t i_mapID, int32_t i_len, const uint8_t* i_data) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_mapID:%d, i_len:%d, i_data:0x%08x]", int(handle), int(i_mapID),
               int(i_len), given(i_data));
    DispCall call;
    call.values = {i_mapID};
    call.data = {DispData{const_cast<uint8_t*>(i_data), i_len, nullptr}};
    return out(engine(handle, 15, call));
}

int32_t DispSetTemplateQrCodeData(int32_t handle, int32_t i_mapID, int32_t i_size, int32_t i_errcrct,
                                  int32_t i_mode, int32_t i_quiet, int32_t i_len, const uint8_t* i_data) {
    KBX_APILOG(LOG_INFO,
               u"[IN] [handle:%d, i_mapID:%d, i_size:%d, i_errcrct:%d, i_mode:%d, i_quiet:%d, i_len:%d, "
               u"i_data:0x%08x]",
               int(handle), int(i_mapID), int(i_size), int(i_errcrct), int(i_mode), int(i_quiet), int(i_len),
               given(i_data));
    DispCall call;
    call.values = {i_mapID, i_size, i_errcrct, i_mode, i_quiet ? 1 : 0};
    call.data = {DispData{const_cast<uint8_t*>(i_data), i_len, nullptr}};
    return out(engine(handle, 16, call));
}

int32_t DispControlMacroRegistration(int32_t handle, int32_t i_macroID, int32_t i_mode) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_macroID:%d, i_mode:%d]", int(handle), int(i_macroID),
               int(i_mode));
    const bool none = i_macroID == -1, real = i_macroID >= 0 && i_macroID <= kMaxMacroId;
    const bool ok = (i_mode == 0 && none) || (i_mode == 1 && real) || (i_mode == 2 && (none || real));
    if (!ok)
        return out(kApiInvalidParameter);
    return out(onDisplay(handle, [&](CSession& session, DisplayState&) {
        const std::vector<BYTE> write = rawCommand(dispfn::kMacroWrite, BYTE(i_macroID));
        return SetDispMacroMode(session, i_macroID, i_mode, write.data(), std::uint32_t(write.size()));
    }));
}

int32_t DispExecuteMacro(int32_t handle, int32_t i_macroID, int32_t i_cnt) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_macroID:%d, i_cnt:%d]", int(handle), int(i_macroID),
               int(i_cnt));
    return out(engineThenClear(handle, dispfn::kRunMacro, {i_macroID, i_cnt}));
}

int32_t DispRegisterTemplateW(int32_t handle, int32_t i_templateID, const char16_t* i_label,
                              const char16_t* i_fname) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_templateID:%d, i_label:0x%08x, i_fname:0x%08x]", int(handle),
               int(i_templateID), given(i_label), given(i_fname));
    return out(registerObject(handle, dispfn::kRegisterTemplate, {i_templateID}, i_label, i_fname, true));
}

int32_t DispRegisterTemplateA(int32_t handle, int32_t i_templateID, const char* i_label,
                              const char* i_fname) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_templateID:%d, i_label:0x%08x, i_fname:0x%08x]", int(handle),
               int(i_templateID), given(i_label), given(i_fname));
    return out(registerObject(handle, dispfn::kRegisterTemplate, {i_templateID}, i_label, i_fname, false));
}

int32_t DispUnregisterTemplate(int32_t handle, int32_t i_templateID) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_templateID:%d]", int(handle), int(i_templateID));
    return out(engineValues(handle, dispfn::kDeleteTemplate, {i_templateID}));
}

int32_t DispRegisterImageDataW(int32_t handle, int32_t i_imageID, const char16_t* i_label,
                               const char16_t* i_fname) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_imageID:%d, i_label:0x%08x, i_fname:0x%08x]", int(handle),
               int(i_imageID), given(i_label), given(i_fname));
    return out(registerObject(handle, dispfn::kRegisterImage, {i_imageID}, i_label, i_fname, true));
}

int32_t DispRegisterImageDataA(int32_t handle, int32_t i_imageID, const char* i_label, const char* i_fname) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_imageID:%d, i_label:0x%08x, i_fname:0x%08x]", int(handle),
               int(i_imageID), given(i_label), given(i_fname));
    return out(registerObject(handle, dispfn::kRegisterImage, {i_imageID}, i_label, i_fname, false));
}

int32_t DispUnregisterImageData(int32_t handle, int32_t i_imageID) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_imageID:%d]", int(handle), int(i_imageID));
    return out(engineValues(handle, dispfn::kDeleteImage, {i_imageID}));
}

int32_t DispRegisterSlideDataW(int32_t handle, int32_t i_slideID, const char16_t* i_label,
                               const char16_t* i_fname) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_slideID:%d, i_label:0x%08x, i_fname:0x%08x]", int(handle),
               int(i_slideID), given(i_label), given(i_fname));
    return out(registerObject(handle, dispfn::kRegisterSlide, {i_slideID}, i_label, i_fname, true));
}

int32_t DispRegisterSlideDataA(int32_t handle, int32_t i_slideID, const char* i_label, const char* i_fname) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_slideID:%d, i_label:0x%08x, i_fname:0x%08x]", int(handle),
               int(i_slideID), given(i_label), given(i_fname));
    return out(registerObject(handle, dispfn::kRegisterSlide, {i_slideID}, i_label, i_fname, false));
}

int32_t DispUnregisterSlideData(int32_t handle, int32_t i_slideID) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_slideID:%d]", int(handle), int(i_slideID));
    return out(engineValues(handle, dispfn::kDeleteSlide, {i_slideID}));
}

int32_t DispRegisterOptionFontW(int32_t handle, int32_t i_startCode, int32_t i_endCode, int32_t i_width,
                                int32_t i_height, const char16_t* i_fname) {
    KBX_APILOG(LOG_INFO,
               u"[IN] [handle:%d, i_startCode:%d, i_endCode:%d, i_width:%d, i_height:%d, i_fname:0x%08x]",
               int(handle), int(i_startCode), int(i_endCode), int(i_width), int(i_height), given(i_fname));
    return out(registerObject(handle, dispfn::kRegisterOptionFont,
                              {i_startCode, i_endCode, i_width, i_height}, nullptr, i_fname, true));
}

int32_t DispRegisterOptionFontA(int32_t handle, int32_t i_startCode, int32_t i_endCode, int32_t i_width,
                                int32_t i_height, const char* i_fname) {
    KBX_APILOG(LOG_INFO,
               u"[IN] [handle:%d, i_startCode:%d, i_endCode:%d, i_width:%d, i_height:%d, i_fname:0x%08x]",
               int(handle), int(i_startCode), int(i_endCode), int(i_width), int(i_height), given(i_fname));
    return out(registerObject(handle, dispfn::kRegisterOptionFont,
                              {i_startCode, i_endCode, i_width, i_height}, nullptr, i_fname, false));
}

int32_t DispUnregisterOptionFont(int32_t handle) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d]", int(handle));
    return out(engineValues(handle, dispfn::kDeleteOptionFont, {}));
}

int32_t DispRegisterUserDefinedCharacterW(int32_t handle, const char16_t* i_fname) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_fname:0x%08x]", int(handle), given(i_fname));
    return out(registerObject(handle, dispfn::kRegisterUserChars, {}, nullptr, i_fname, true));
}

int32_t DispRegisterUserDefinedCharacterA(int32_t handle, const char* i_fname) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_fname:0x%08x]", int(handle), given(i_fname));
    return out(registerObject(handle, dispfn::kRegisterUserChars, {}, nullptr, i_fname, false));
}

int32_t DispUnregisterUserDefinedCharacter(int32_t handle) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d]", int(handle));
    return out(engineValues(handle, dispfn::kDeleteUserChars, {}));
}

int32_t DispDefragment(int32_t handle, int32_t i_area) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_area:%d]", int(handle), int(i_area));
    return out(engineValues(handle, dispfn::kDefragment, {i_area}));
}

int32_t DispInitializeMemoryArea(int32_t handle, int32_t i_area) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_area:%d]", int(handle), int(i_area));
    return out(engineValues(handle, dispfn::kInitialiseMemory, {i_area}));
}

int32_t DispGetResponseRequest(int32_t handle, int32_t i_ID, int32_t i_timeout) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_ID:%d, i_timeout:%d]", int(handle), int(i_ID), int(i_timeout));
    return out(engineValues(handle, dispfn::kExecutionWait, {i_ID, i_timeout}));
}

int32_t DispGetRegisteredStateList(int32_t handle, int32_t i_type, int32_t* io_len, uint8_t* o_list) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_type:%d, io_len:0x%08x, o_list:0x%08x]", int(handle),
               int(i_type), given(io_len), given(o_list));
    if (i_type >= 1 && i_type <= 3) {
        DispCall call;
        call.data = {DispData{o_list, 0, io_len}};
        return out(engine(handle, dispfn::kTemplateList + i_type - 1, call));
    }
    if (i_type != 0)
        return out(kApiInvalidParameter);
    if (!io_len || (*io_len != 0 && !o_list))
        return out(kApiInvalidParameter);
    if (*io_len < kMacroCount) {
        *io_len = kMacroCount;
        return out(ConvertErrorCode(ERROR_INSUFFICIENT_BUFFER));
    }
    return out(onDisplay(handle, [&](CSession& session, DisplayState&) -> DWORD {
        for (int id = 0; id < kMacroCount; ++id) {
            BYTE content[8] = {};
            int size = sizeof content;
            DispCall call;
            call.values = {id};
            call.data = {DispData{content, 0, &size}};
            const DWORD r = DispGeneralTemplateBufferProcLocked(session, dispfn::kMacroContent, call, 0);
            if (r != ERROR_SUCCESS && r != ERROR_INSUFFICIENT_BUFFER)
                return r;
            o_list[id] = size > 1 ? 1 : 0;
        }
        *io_len = kMacroCount;
        return ERROR_SUCCESS;
    }));
}

int32_t DispGetObjectLabelW(int32_t handle, int32_t i_type, int32_t i_objectID, int32_t* i_len,
                            char16_t* o_data) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_type:%d, i_objectID:%d, i_len:0x%08x, o_data:0x%08x]",
               int(handle), int(i_type), int(i_objectID), given(i_len), given(o_data));
    return out(objectLabel(handle, i_type, i_objectID, i_len, o_data, true));
}

int32_t DispGetObjectLabelA(int32_t handle, int32_t i_type, int32_t i_objectID, int32_t* i_len,
                            char* o_data) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_type:%d, i_objectID:%d, i_len:0x%08x, o_data:0x%08x]",
               int(handle), int(i_type), int(i_objectID), given(i_len), given(o_data));
    return out(objectLabel(handle, i_type, i_objectID, i_len, o_data, false));
}

int32_t DispGetMemory(int32_t handle, int32_t i_area, uint32_t* o_size) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_area:%d, o_size:0x%08x]", int(handle), int(i_area),
               given(o_size));
    int size = 4;
    DispCall call;
    call.values = {i_area};
    call.data = {DispData{o_size, 0, o_size ? &size : nullptr}};
    return out(engine(handle, dispfn::kMemoryQuery, call));
}

int32_t DispGetMacroContent(int32_t handle, int32_t i_macroID, int32_t* io_len, uint8_t* o_data) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_macroID:%d, io_len:0x%08x, o_data:0x%08x]", int(handle),
               int(i_macroID), given(io_len), given(o_data));
    DispCall call;
    call.values = {i_macroID};
    call.data = {DispData{o_data, 0, io_len}};
    return out(engine(handle, dispfn::kMacroContent, call));
}

int32_t DispTurnOnScreen(int32_t handle, int32_t i_turnon) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, i_turnon:%d]", int(handle), int(i_turnon));
    return out(engineValues(handle, dispfn::kScreenOnOff, {i_turnon}));
}
