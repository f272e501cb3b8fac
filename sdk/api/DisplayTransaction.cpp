#include "DisplayTransaction.h"

#include "ApiLog.h"
#include "ApiPaths.h"
#include "Session.h"

#include "CommLib/ModelDefinition.h"

#include "platform/clock/Clock.h"
#include "platform/codepage/CodePage.h"
#include "platform/win32/CaseFold.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr DWORD kFeatureCustomerDisplay = 0x10;
constexpr DWORD kNothingToShow = 1626;
constexpr DWORD kDisplayFailed = 1627;
constexpr std::uint32_t kMacroCapacity = kDispMacroBody + 4 + 8;
constexpr std::size_t kMaxPathChars = 260;
constexpr DWORD kNoUnicodeTranslation = 1113;

struct CodePageRow {
    int number;
    int windows;
};
constexpr CodePageRow kCodePages[] = {{0, 437},  {1, 932},  {2, 850},   {3, 860},   {4, 863},   {5, 865},
                                      {13, 857}, {14, 737}, {16, 1252}, {17, 866},  {18, 852},  {19, 858},
                                      {34, 855}, {37, 864}, {45, 1250}, {46, 1251}, {47, 1253}, {48, 1254}};
constexpr int kCharSets[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17};

std::uint64_t tickMs() {
    return platform::tickCount64();
}

void putLength(BYTE* at, std::uint32_t n) {
    at[0] = BYTE(n);
    at[1] = BYTE(n >> 8);
    at[2] = BYTE(n >> 16);
    at[3] = BYTE(n >> 24);
}

DWORD invalid(const char16_t* what, int value) {
    KBX_APILOG(LOG_ERROR, what, value);
    return ERROR_INVALID_PARAMETER;
}

bool inList(int value, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// ---- parameter checks

DWORD ChkParamVal(const DispParam& p, int value, const DispCall& call, int slot) {
    bool ok = true;
    switch (p.judge) {
    case 0:
        return ERROR_SUCCESS;
    case 1:
        ok = value >= p.min && value <= p.max;
        break;
    case 2:
        ok = value >= 0;
        break;
    case 4: {
        const int first = call.values.empty() ? 0 : call.values[0];
        ok = value >= p.min && value <= p.max;
        if (ok && value < first) {
            KBX_APILOG(LOG_ERROR, u"Invalid Parameter [e:%d<%d(s)]", value, first);
            return ERROR_INVALID_PARAMETER;
        }
        break;
    }
    case 9:
        ok = value == 0 || (value >= 2 && value <= 11);
        break;
    case 10:
        ok = inList(value, {72, 76, 77, 81});
        break;
    case 11:
        ok = inList(value, {65, 66, 75, 77, 78});
        break;
    default:
        KBX_APILOG(LOG_ERROR, u"Invalid Parameter [nJudge:%d]", p.judge);
        return ERROR_SUCCESS;
    }
    return ok ? DWORD(ERROR_SUCCESS) : invalid(u"Invalid Parameter [nArg:%d]", slot);
}

// Shift-JIS user-defined characters of the row F0 are sent as those of row EC.
void remapUserDefinedRow(std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = BYTE(text[i]);
        if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)))
            continue;
        if (i + 1 >= text.size())
            break;
        const unsigned pair = unsigned(lead) << 8 | BYTE(text[i + 1]);
        if (pair >= 0xF040 && pair <= 0xF09E && pair != 0xF07F)
            text[i] = char(0xEC);
        ++i;
    }
}

DWORD ChkParamStr(CSession& session, const DispParam& p, CmdGenInfo& req) {
    if (req.hasText)
        return invalid(u"Invalid Parameter [pstInfo->pStringMBCS!=NULL]%d", 0);
    const DispCall& call = *req.call;
    const void* str = req.nextString < call.strings.size() ? call.strings[req.nextString] : nullptr;
    ++req.nextString;
    if (!str)
        return invalid(u"Invalid Parameter [pszStr:NULL]%d", 0);
    std::u16string wide;
    std::string narrow;
    std::size_t count;
    if (call.unicode) {
        wide = static_cast<const char16_t*>(str);
        count = wide.size();
    } else {
        narrow = static_cast<const char*>(str);
        count = narrow.size();
    }
    if (p.judge == 1 && (count < std::size_t(p.min) || count > std::size_t(p.max)))
        return invalid(u"Invalid Parameter [cbString:%d]", int(count));
    if (p.type == kParamAsciiText) {
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned c = call.unicode ? unsigned(wide[i]) : unsigned(BYTE(narrow[i]));
            if (c < 0x20 || c > 0x7E) {
                KBX_APILOG(LOG_ERROR, u"Includes Non-ASCII characters.");
                return ERROR_INVALID_PARAMETER;
            }
        }
    }
    const int windows = DisplayWindowsCodePage(session.displayCodeTable);
    if (call.unicode) {
        if (!wide.empty()) {
            const std::optional<std::string> converted =
                windows < 0 ? std::nullopt : platform::fromUtf16(std::uint32_t(windows), wide);
            if (!converted)
                return ERROR_INVALID_PARAMETER;
            narrow = *converted;
        }
    }
    if (p.judge == 1 && (narrow.size() < std::size_t(p.min) || narrow.size() > std::size_t(p.max)))
        return invalid(u"Invalid Length [cbStringMBCS:%d]", int(narrow.size()));
    if (windows == 932)
        remapUserDefinedRow(narrow);
    if (p.type == kParamAsciiText)
        narrow.push_back('\0');
    req.text = std::move(narrow);
    req.hasText = true;
    return ERROR_SUCCESS;
}

// The width and height of a picture file from its header (PNG or JPEG); 0 x 0 when it cannot be read.
void pictureSize(const std::vector<BYTE>& b, int& width, int& height) {
    width = height = 0;
    static constexpr BYTE kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() >= 24 && std::memcmp(b.data(), kPng, 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
        auto be32 = [&](std::size_t at) {
            return int(std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
                       std::uint32_t(b[at + 2]) << 8 | b[at + 3]);
        };
        width = be32(16);
        height = be32(20);
        return;
    }
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return;
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF)
            return;
        const BYTE marker = b[at + 1];
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const std::size_t length = std::size_t(b[at + 2]) << 8 | b[at + 3];
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > b.size())
                return;
            height = int(b[at + 5]) << 8 | b[at + 6];
            width = int(b[at + 7]) << 8 | b[at + 8];
            return;
        }
        at += 2 + length;
    }
}

DWORD ChkParamFile(const DispParam& p, CmdGenInfo& req) {
    if (req.hasFile)
        return invalid(u"Invalid Parameter [hFile:0x%08x!=NULL]", 1);
    const DispCall& call = *req.call;
    const void* str = req.nextString < call.strings.size() ? call.strings[req.nextString] : nullptr;
    ++req.nextString;
    if (!str)
        return invalid(u"Invalid Parameter [pFilePath:NULL]%d", 0);
    std::u16string path = call.unicode ? std::u16string(static_cast<const char16_t*>(str))
                                       : platform::utf8ToUtf16(static_cast<const char*>(str));
    if (path.size() > kMaxPathChars)
        path.resize(kMaxPathChars);
    if (path.empty()) {
        KBX_APILOG(LOG_ERROR, u"Invalid File Name [aFilePath:'']");
        return ERROR_FILE_NOT_FOUND;
    }
    const fs::path native = NativePathOf(path);
    std::error_code ec;
    const auto size = native.empty() ? std::uintmax_t(-1) : fs::file_size(native, ec);
    if (native.empty() || ec || !fs::is_regular_file(native, ec)) {
        KBX_APILOG(LOG_ERROR, u"CreateFile [path:\"%s\", err:%d]", path.c_str(), int(ERROR_FILE_NOT_FOUND));
        return ERROR_FILE_NOT_FOUND;
    }
    KBX_APILOG(LOG_DEBUG, u"CreateFile [path:\"%s\"]", path.c_str());
    if (size >= 0x100000000ull) {
        KBX_APILOG(LOG_ERROR, u"File size too big. [pFilePath:'%s']", path.c_str());
        return ERROR_BAD_LENGTH;
    }
    if (p.judge != 7 && (size < std::uintmax_t(p.min) || size > std::uintmax_t(p.max))) {
        KBX_APILOG(LOG_ERROR, u"File size out of range. [dwFileSize:%d]", int(size));
        return ERROR_BAD_LENGTH;
    }
    ExtensionList extensions = {};
    static constexpr ExtensionList kXml = {u".xml"};
    static constexpr ExtensionList kPicture = {u".jpg", u".jpeg", u".png"};
    static constexpr ExtensionList kBin = {u".bin"};
    if (p.judge == 3)
        extensions = kXml;
    else if (p.judge == 5)
        extensions = kPicture;
    else if (p.judge == 6 || p.judge == 7)
        extensions = kBin;
    if (extensions.size() && CheckFileExtension(path, extensions) != ERROR_SUCCESS) {
        KBX_APILOG(LOG_ERROR, u"Invalid file extension ['%s']", path.c_str());
        return ERROR_INVALID_PARAMETER;
    }
    if (p.judge == 7) {
        const auto v = [&](std::size_t i) {
            return i < call.values.size() ? std::int64_t(call.values[i]) : 0;
        };
        const std::int64_t expected = (v(1) - v(0) + 1) * ((v(2) + 7) / 8) * v(3);
        if (std::int64_t(size) != expected)
            return ERROR_BAD_LENGTH;
    }
    std::vector<BYTE> bytes(static_cast<std::size_t>(size));
    std::ifstream in(native, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
        KBX_APILOG(LOG_ERROR, u"ReadFile no data");
        return ERROR_READ_FAULT;
    }
    if (p.judge == 5) {
        int width = 0, height = 0;
        pictureSize(bytes, width, height);
        if (width < 1 || width > 480 || height < 1 || height > 272)
            return ERROR_INVALID_DATA;
    }
    req.file = std::move(bytes);
    req.hasFile = true;
    return ERROR_SUCCESS;
}

DWORD ChkParamData(const DispParam& p, CmdGenInfo& req) {
    if (req.givenData)
        return invalid(u"Invalid Parameter [pGivenData:0x%08x!=NULL]", 1);
    const DispCall& call = *req.call;
    const DispData d = req.nextData < call.data.size() ? call.data[req.nextData] : DispData{};
    ++req.nextData;
    if (!d.data || d.length <= 0)
        return ERROR_INVALID_PARAMETER;
    if ((p.judge == 1 || p.judge == 8) && (d.length < p.min || d.length > p.max))
        return invalid(u"Invalid Parameter [cbGivenData:%d]", d.length);
    const auto* bytes = static_cast<const BYTE*>(d.data);
    if (p.judge == 8 && std::any_of(bytes, bytes + d.length, [](BYTE b) { return b >= 0x80; })) {
        KBX_APILOG(LOG_ERROR, u"Data out of range [pGivenData:0x%08x]", 0);
        return ERROR_INVALID_PARAMETER;
    }
    req.givenData = bytes;
    req.givenLength = std::uint32_t(d.length);
    return ERROR_SUCCESS;
}

DWORD ChkParamRbuf(DisplayState& state, const DispParam& p, const DispCommandRow& row, CmdGenInfo& req) {
    const DispCall& call = *req.call;
    const DispData d = req.nextData < call.data.size() ? call.data[req.nextData] : DispData{};
    ++req.nextData;
    if (!d.size || *d.size < 0 || (*d.size > 0 && !d.data))
        return ERROR_INVALID_PARAMETER;
    if (p.judge == 12) {
        const int given = *d.size;
        *d.size = p.min;
        if (given < p.min) {
            KBX_APILOG(LOG_ERROR, u"Insufficient buffer. [cbGivenData:%d]", given);
            return ERROR_INSUFFICIENT_BUFFER;
        }
    }
    if (row.respTrnsType != 0) {
        req.finalOut = static_cast<BYTE*>(d.data);
        req.finalSize = d.size;
        req.answer = state.scratch.data();
        req.scratchSize = int(state.scratch.size());
        req.answerSize = &req.scratchSize;
    } else {
        req.answer = static_cast<BYTE*>(d.data);
        req.answerSize = d.size;
    }
    return ERROR_SUCCESS;
}

DWORD ParamChkAndGenCmd(CSession& session, const DispCommandRow& row, CmdGenInfo& req) {
    DisplayState& state = DisplayStateOf(session);
    std::copy(row.command.begin(), row.command.end(), req.command.begin());
    req.commandLength = row.commandLength;
    req.respTrnsType = row.respTrnsType;
    const DispCall& call = *req.call;
    for (int slot = 0; slot < kDispMaxParams; ++slot) {
        const DispParam& p = row.params[std::size_t(slot)];
        if (p.type == kParamEnd)
            break;
        DWORD r = ERROR_SUCCESS;
        if (p.type <= kParamSignFlag && p.type != 2 && p.type != 3 && p.type != 7) {
            int value = 0;
            if (!call.values.empty())
                value = std::size_t(slot) < call.values.size() ? call.values[std::size_t(slot)] : 0;
            else if (call.propertySelector == 0)
                value = session.displayCodeTable;
            else if (call.propertySelector == 1)
                value = session.displayCharSet;
            if ((r = ChkParamVal(p, value, call, slot)) != ERROR_SUCCESS)
                return r;
            BYTE* at = p.offset >= 0 && p.offset < int(req.commandLength)
                           ? &req.command[std::size_t(p.offset)]
                           : nullptr;
            auto need = [&](int bytes) { return at && p.offset + bytes <= int(req.commandLength); };
            switch (p.type) {
            case kParamByte:
                if (need(1))
                    at[0] = BYTE(value);
                break;
            case kParamWord:
                if (need(2)) {
                    at[0] = BYTE(value);
                    at[1] = BYTE(value >> 8);
                }
                break;
            case kParamHighNibble:
                if (need(1))
                    at[0] = BYTE((at[0] & 0x0F) | ((value - 1) & 0x0F) << 4);
                break;
            case kParamLowNibble:
                if (need(1))
                    at[0] = BYTE((at[0] & 0xF0) | ((value - 1) & 0x0F));
                break;
            case kParamColour:
                if (need(2)) {
                    const unsigned c = 0x8000u | ((unsigned(value) >> 19) & 0x1F) << 10 |
                                       ((unsigned(value) >> 11) & 0x1F) << 5 |
                                       ((unsigned(value) >> 3) & 0x1F);
                    at[0] = BYTE(c);
                    at[1] = BYTE(c >> 8);
                }
                break;
            case kParamDigitFlag:
                if (need(1))
                    at[0] = value ? 0x31 : 0x30;
                break;
            case kParamTimeout:
                req.timeoutMs = DWORD(std::clamp(value, p.min, p.max));
                break;
            case kParamSignFlag:
                if (need(1))
                    at[0] = value ? 0x2B : 0x2D;
                break;
            default:
                break;
            }
            continue;
        }
        switch (p.type) {
        case kParamText:
        case kParamAsciiText:
            r = ChkParamStr(session, p, req);
            break;
        case kParamFile:
            r = ChkParamFile(p, req);
            break;
        case kParamData:
            r = ChkParamData(p, req);
            break;
        case kParamAnswer:
            r = ChkParamRbuf(state, p, row, req);
            break;
        case kParamRaw:
            r = ERROR_INVALID_PARAMETER;
            break;
        default:
            r = invalid(u"Invalid Parameter [nType:%d]", p.type);
            break;
        }
        if (r != ERROR_SUCCESS)
            return r;
    }
    req.respInfoType = row.respInfoType;
    switch (row.respInfoType) {
    case 0:
        break;
    case 2:
        req.selector = {0, 0xFF, 0x12, {}};
        break;
    case 3:
    case 7:
        req.selector = {0, 0xFF, 0x1E, {}};
        break;
    case 4:
        req.selector = {4, 0xFF, 0x1E, {}};
        break;
    case 5:
    case 6:
        req.selector = {0, 0xFF, 0x14, {}};
        req.answer = req.inlineAnswer.data();
        req.inlineSize = 3;
        req.answerSize = &req.inlineSize;
        break;
    default:
        return invalid(u"Invalid Parameter [nRespInfoType:%d]", row.respInfoType);
    }
    if (row.respInfoType != 0 && row.respInfoType != 5 && row.respInfoType != 6 &&
        (!req.answerSize || *req.answerSize < 0))
        return invalid(u"Invalid Parameter [cbRcvDat:%d]", req.answerSize ? *req.answerSize : -1);
    return ERROR_SUCCESS;
}

DWORD TranslateResponse(CSession& session, const DispCommandRow& row, CmdGenInfo& req) {
    const int received = req.answerSize ? *req.answerSize : 0;
    switch (row.respTrnsType) {
    case 0:
        return ERROR_SUCCESS;
    case 2: {
        if (!req.finalOut || !req.finalSize)
            return ERROR_SUCCESS;
        const int capacity = *req.finalSize;
        std::fill(req.finalOut, req.finalOut + capacity, BYTE(0));
        DWORD result = ERROR_SUCCESS;
        for (int i = 0; i < received; ++i) {
            const BYTE b = req.answer[i];
            if (b < capacity) {
                req.finalOut[b] = 1;
            } else {
                KBX_APILOG(LOG_ERROR, u"Insufficient buffer.[%d<=%d]", capacity, int(b));
                *req.finalSize = b;
                result = ERROR_INSUFFICIENT_BUFFER;
            }
        }
        return result;
    }
    case 3: {
        const int capacity = *req.finalSize;
        *req.finalSize = received;
        if (capacity < received) {
            KBX_APILOG(LOG_ERROR, u"Insufficient buffer.[%d<%d]", capacity, received);
            return ERROR_INSUFFICIENT_BUFFER;
        }
        std::memcpy(req.finalOut, req.answer, std::size_t(received));
        return ERROR_SUCCESS;
    }
    case 4: {
        const int capacity = *req.finalSize;
        if (req.call->unicode) {
            const int windows = DisplayWindowsCodePage(session.displayCodeTable);
            std::string_view bytes(reinterpret_cast<const char*>(req.answer), std::size_t(received));
            if (const std::size_t zero = bytes.find('\0'); zero != std::string_view::npos)
                bytes = bytes.substr(0, zero + 1);
            const std::optional<std::u16string> wide =
                windows < 0 ? std::nullopt : platform::toUtf16(std::uint32_t(windows), bytes);
            const std::size_t n = wide ? std::min<std::size_t>(wide->size(), std::size_t(capacity)) : 0;
            if (n == 0 && received > 0) {
                KBX_APILOG(LOG_ERROR, u"MultiByteToWideChar [err:%d]", int(kNoUnicodeTranslation));
                return kNoUnicodeTranslation;
            }
            auto* out = reinterpret_cast<char16_t*>(req.finalOut);
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = (*wide)[i];
            }
            *req.finalSize = int(n);
            return ERROR_SUCCESS;
        }
        if (capacity < received) {
            KBX_APILOG(LOG_ERROR, u"Insufficient buffer.[%d<%d]", capacity, received);
            *req.finalSize = received;
            return ERROR_INSUFFICIENT_BUFFER;
        }
        std::memcpy(req.finalOut, req.answer, std::size_t(received));
        return ERROR_SUCCESS;
    }
    default:
        KBX_APILOG(LOG_ERROR, u"Invalid Parameter [nRespTrnsType:%d]", row.respTrnsType);
        return ERROR_SUCCESS;
    }
}

// The answer a follow-up step is judged by: the inline buffer of the waits and the status query, else the
// step's own buffer.
void stepAnswer(int functionId, const CmdGenInfo& req, const BYTE*& bytes, int& size) {
    if (functionId == dispfn::kLongExecutionWait || functionId == dispfn::kStatusQuery) {
        bytes = req.inlineAnswer.data();
        size = req.inlineSize;
    } else if (req.finalOut) {
        bytes = req.finalOut;
        size = req.finalSize ? *req.finalSize : 0;
    } else {
        bytes = req.answer;
        size = req.answerSize ? *req.answerSize : 0;
    }
}

bool NeedAddCmd(const DispFollowUp& f, const CmdGenInfo& previous, int previousId) {
    switch (f.contType) {
    case 1:
        return true;
    case 2:
        return !previous.success;
    case 3: {
        if (previous.respInfoType == 0)
            return false;
        // A text answer is judged by its raw bytes.
        const BYTE* bytes = previous.respTrnsType == 4 ? previous.answer : nullptr;
        int size = previous.respTrnsType == 4 && previous.answerSize ? *previous.answerSize : 0;
        if (!bytes)
            stepAnswer(previousId, previous, bytes, size);
        return !bytes || size <= 0 || bytes[0] == 0;
    }
    default:
        return false;
    }
}

DWORD CheckResponse(const DispFollowUp& f, int value, CmdGenInfo& req) {
    const BYTE* bytes = nullptr;
    int size = 0;
    stepAnswer(f.functionId, req, bytes, size);
    bool passed;
    const int v = value;
    switch (f.checkType) {
    case 1:
        passed = size > 0 && bytes[0] != 0;
        break;
    case 2:
    case 6:
        passed = size == 0;
        break;
    case 3:
        passed = v >= 0 && v <= size && bytes && bytes[v] != 0;
        break;
    case 4:
        passed = v >= 0 && v <= size && bytes && bytes[v] == 0;
        break;
    case 5:
        passed = size > 0 && bytes[0] == 0;
        break;
    case 7:
        passed = size == 0 || bytes[0] == BYTE(0x40 | (v & 0x0F));
        break;
    default:
        return invalid(u"Invalid Parameter [nType:%d]", f.checkType);
    }
    if (!passed)
        KBX_APILOG(LOG_DEBUG, u"Result is False [nFuncIdx:%d,nType:%d,cb:%d,val:0x%02x,arg:0x%02x]",
                   f.functionId, f.checkType, size, size > 0 && bytes ? int(bytes[0]) : 0, v);
    req.success = passed;
    return ERROR_SUCCESS;
}

} // namespace

DisplayState::DisplayState()
    : index(BuildDisplayCommandIndex()), templateBuf(512), macroBuf(kMacroCapacity) {}

DisplayState& DisplayStateOf(CSession& session) {
    // Made under the session lock of the table's frame: the first display export of a handle.
    static std::mutex making;
    std::lock_guard held(making);
    if (!session.display)
        session.display = std::make_unique<DisplayState>();
    return *session.display;
}

int DisplayWindowsCodePage(int displayCodePage) {
    for (const CodePageRow& r : kCodePages)
        if (r.number == displayCodePage)
            return r.windows;
    return -1;
}

DWORD DisplayGate(const CSession& session) {
    if (session.openType == 2)
        return ERROR_NOT_SUPPORTED;
    if (session.model && session.model->option &&
        (session.model->option->featureFlags & kFeatureCustomerDisplay) == 0)
        return ERROR_NOT_SUPPORTED;
    return ERROR_SUCCESS;
}

DWORD GetDispCmdFromFnId(int functionId, BYTE* out, std::uint32_t* length, BYTE parameter) {
    const auto index = BuildDisplayCommandIndex();
    const int at = functionId >= 0 && functionId < kDispFunctionCount ? index[std::size_t(functionId)] : -1;
    if (at < 0 || !out || !length)
        return invalid(u"Invalid Parameter [pData:0x%08x,pcbData:0x%08x]", 0);
    const DispCommandRow& row = DisplayCommandRows()[at];
    if (*length < row.commandLength)
        return invalid(u"Invalid Parameter [pData:0x%08x,pcbData:0x%08x]", int(*length));
    std::copy_n(row.command.begin(), row.commandLength, out);
    *length = row.commandLength;
    if (row.params[0].offset >= 0 && row.params[0].offset < row.commandLength)
        out[row.params[0].offset] = parameter;
    return ERROR_SUCCESS;
}

void ClearDispBuf(CSession& session, DispBuffer kind) {
    DisplayState& s = DisplayStateOf(session);
    std::lock_guard held(s.lock);
    if (kind == DispBuffer::Template) {
        std::fill(s.templateBuf.begin(), s.templateBuf.end(), BYTE(0));
        s.templateUsed = kDispTemplateHead;
    } else {
        std::fill(s.macroBuf.begin(), s.macroBuf.end(), BYTE(0));
        s.macroUsed = 0;
        s.macroSteps = 0;
    }
}

DWORD AddDataToTransactionBuf(CSession& session, DispBuffer kind, const BYTE* bytes, std::uint32_t length) {
    DisplayState& s = DisplayStateOf(session);
    std::lock_guard held(s.lock);
    std::vector<BYTE>& buf = kind == DispBuffer::Template ? s.templateBuf : s.macroBuf;
    std::uint32_t& used = kind == DispBuffer::Template ? s.templateUsed : s.macroUsed;
    if (std::uint64_t(used) + length > buf.size()) {
        if (kind == DispBuffer::Macro) {
            KBX_APILOG(LOG_ERROR, u"Macro buffer overflow.");
            return ERROR_INSUFFICIENT_BUFFER;
        }
        try {
            buf.resize(std::size_t(used) + length + 65535, 0);
        } catch (const std::bad_alloc&) {
            KBX_APILOG(LOG_ERROR, u"[clt] AddDataToTransactionBuf memory error [%d]", int(ERROR_OUTOFMEMORY));
            return ERROR_OUTOFMEMORY;
        }
    }
    if (length)
        std::memcpy(buf.data() + used, bytes, length);
    used += length;
    return ERROR_SUCCESS;
}

DWORD AddDispCmdToBuf(CSession& session, DispBuffer kind, const BYTE* command, std::uint32_t commandLength,
                      const BYTE* text, std::uint32_t textLength, const BYTE* data,
                      std::uint32_t dataLength) {
    DisplayState& s = DisplayStateOf(session);
    std::lock_guard held(s.lock);
    if (text && textLength == 0)
        textLength = std::uint32_t(std::strlen(reinterpret_cast<const char*>(text)));
    const std::uint32_t payload = commandLength + (text ? textLength : 0) + (data ? dataLength : 0);
    DWORD r;
    if (kind == DispBuffer::Template && s.recording) {
        const BYTE head[2] = {BYTE(payload), BYTE(payload >> 8)};
        r = AddDataToTransactionBuf(session, kind, head, 2);
    } else {
        BYTE head[8];
        std::memcpy(head, kDispFrameMagic, 4);
        putLength(head + 4, payload);
        r = AddDataToTransactionBuf(session, kind, head, 8);
    }
    if (r == ERROR_SUCCESS)
        r = AddDataToTransactionBuf(session, kind, command, commandLength);
    if (r == ERROR_SUCCESS && text)
        r = AddDataToTransactionBuf(session, kind, text, textLength);
    if (r == ERROR_SUCCESS && data && dataLength)
        r = AddDataToTransactionBuf(session, kind, data, dataLength);
    return r;
}

DWORD SetDispTimeSpecifyModeCmdToBuf(CSession& session, const BYTE* command, std::uint32_t length) {
    DisplayState& s = DisplayStateOf(session);
    std::lock_guard held(s.lock);
    if (!command || length > 3)
        return invalid(u"Invalid Parameter [cbCmd:%d]", int(length));
    std::fill_n(s.templateBuf.begin(), kDispTemplateHead, BYTE(0));
    std::memcpy(s.templateBuf.data(), kDispFrameMagic, 4);
    putLength(s.templateBuf.data() + 4, length);
    std::memcpy(s.templateBuf.data() + 8, command, length);
    s.timed = true;
    return ERROR_SUCCESS;
}

DWORD WriteDispBytes(CSession& session, const BYTE* bytes, std::uint32_t length) {
    const SdkEntryPoints* sdk = Sdk();
    if (!sdk)
        return ERROR_MOD_NOT_FOUND;
    std::uint32_t done = 0;
    while (done < length) {
        DWORD written = 0;
        const DWORD r = sdk->DevIoCtrl(session.handle, nullptr, bytes + done, length - done, &written,
                                       nullptr, 0, nullptr, kDispWriteTimeoutMs);
        if (r != ERROR_SUCCESS)
            return r;
        if (written == 0)
            return ERROR_TIMEOUT;
        done += std::min<std::uint32_t>(written, length - done);
    }
    return ERROR_SUCCESS;
}

DWORD FlushDispCmd(CSession& session) {
    DisplayState& s = DisplayStateOf(session);
    std::lock_guard held(s.lock);
    if (!s.timed && s.templateUsed < kDispTemplateHead)
        return invalid(u"Invalid Parameter [dwUsedSize:%d]", int(s.templateUsed));
    const BYTE* message = s.templateBuf.data() + (s.timed ? 0 : kDispTemplateHead);
    const std::uint32_t length = s.templateUsed - (s.timed ? 0 : kDispTemplateHead);
    DWORD r = ERROR_SUCCESS;
    if (s.recording) {
        if (++s.macroSteps > kDispMaxMacroSteps)
            r = ERROR_TOO_MANY_OPEN_FILES;
        else
            r = AddDataToTransactionBuf(session, DispBuffer::Macro, message, length);
        if (r != ERROR_SUCCESS) {
            ClearDispBuf(session, DispBuffer::Macro);
            s.recording = false;
        }
    } else {
        r = WriteDispBytes(session, message, length);
    }
    ClearDispBuf(session, DispBuffer::Template);
    s.timed = false;
    return r;
}

DWORD SetDispMacroMode(CSession& session, int macroId, int mode, const BYTE* command, std::uint32_t length) {
    DisplayState& s = DisplayStateOf(session);
    std::lock_guard held(s.lock);
    auto appendWriteCommand = [&] {
        BYTE head[8];
        std::memcpy(head, kDispFrameMagic, 4);
        putLength(head + 4, length);
        DWORD r = AddDataToTransactionBuf(session, DispBuffer::Macro, head, 8);
        if (r == ERROR_SUCCESS)
            r = AddDataToTransactionBuf(session, DispBuffer::Macro, command, length);
        return r;
    };
    switch (mode) {
    case 0: {
        ClearDispBuf(session, DispBuffer::Template);
        ClearDispBuf(session, DispBuffer::Macro);
        s.recording = false;
        const DWORD r = appendWriteCommand();
        if (r == ERROR_SUCCESS)
            s.recording = true;
        return r;
    }
    case 1: {
        s.recording = false;
        ClearDispBuf(session, DispBuffer::Template);
        DWORD r = ERROR_SUCCESS;
        if (s.macroUsed == 0)
            r = appendWriteCommand();
        if (r == ERROR_SUCCESS && s.macroUsed == length + 8) {
            const BYTE zero = 0;
            r = AddDataToTransactionBuf(session, DispBuffer::Macro, &zero, 1);
        }
        if (r != ERROR_SUCCESS)
            return r;
        // The frame's length and the macro's id, now that both are known.
        putLength(s.macroBuf.data() + 4, s.macroUsed - 8);
        if (length > 3)
            s.macroBuf[8 + 3] = BYTE(macroId);
        return WriteDispBytes(session, s.macroBuf.data(), s.macroUsed);
    }
    case 2:
        s.recording = false;
        ClearDispBuf(session, DispBuffer::Template);
        ClearDispBuf(session, DispBuffer::Macro);
        return ERROR_SUCCESS;
    default:
        return invalid(u"Invalid Parameter [dwMode:%d]", mode);
    }
}

bool IsTemplateSelected(CSession& session) {
    DisplayState& s = DisplayStateOf(session);
    std::lock_guard held(s.lock);
    if (s.templateUsed < kDispTemplateHead + 2 + 3)
        return false;
    const DispCommandRow& select = DisplayCommandRows()[s.index[dispfn::kTemplateSelect]];
    return std::memcmp(s.templateBuf.data() + kDispTemplateHead + 2, select.command.data(), 3) == 0;
}

DWORD SetDispProperty(CSession& session, int index, int value) {
    if (index < 0 || index > 1)
        return invalid(u"Invalid Parameter [nDispPropIdx:%d]", index);
    if (!session.model)
        return ERROR_SUCCESS;
    const bool accepted =
        index == 0 ? DisplayWindowsCodePage(value) >= 0
                   : std::find(std::begin(kCharSets), std::end(kCharSets), value) != std::end(kCharSets);
    if (value == -1 || !accepted)
        return invalid(u"Parameter no match. [nVal:%d]", value);
    DisplayState& s = DisplayStateOf(session);
    std::lock_guard held(s.lock);
    (index == 0 ? session.displayCodeTable : session.displayCharSet) = value;
    return ERROR_SUCCESS;
}

DWORD SendRecvDispCmd(CSession& session, CmdGenInfo& req) {
    const SdkEntryPoints* sdk = Sdk();
    if (!sdk)
        return ERROR_MOD_NOT_FOUND;
    DisplayState& s = DisplayStateOf(session);
    std::lock_guard held(s.lock);
    const std::uint32_t textLength = req.hasText ? std::uint32_t(req.text.size()) : 0;
    const std::uint32_t fileLength = req.hasFile ? std::uint32_t(req.file.size()) : 0;
    KBX_APILOG(LOG_DEBUG, u"[cbCmd:%d,cbStringMBCS:%d,cbFile:%d,cbData:%d]", int(req.commandLength),
               int(textLength), int(fileLength), int(req.givenLength));
    const std::uint64_t payload =
        std::uint64_t(req.commandLength) + textLength + fileLength + req.givenLength;
    const std::uint64_t needed = payload + 8;
    if (s.sendBuf.size() < needed) {
        s.sendBuf.clear();
        s.sendBuf.shrink_to_fit();
        try {
            s.sendBuf.resize(std::size_t(needed + 256));
        } catch (const std::bad_alloc&) {
            KBX_APILOG(LOG_ERROR, u"Allocate error. [size:%d]", int(needed + 256));
            return ERROR_OUTOFMEMORY;
        }
    }
    BYTE* frame = s.sendBuf.data();
    std::memcpy(frame, kDispFrameMagic, 4);
    putLength(frame + 4, std::uint32_t(payload));
    BYTE* at = frame + 8;
    at = std::copy_n(req.command.data(), req.commandLength, at);
    at = std::copy_n(reinterpret_cast<const BYTE*>(req.text.data()), textLength, at);
    at = std::copy_n(req.file.data(), fileLength, at);
    if (req.givenData)
        std::copy_n(req.givenData, req.givenLength, at);
    const auto length = DWORD(needed);
    DWORD count = 0;
    switch (req.respInfoType) {
    case 0:
        return WriteDispBytes(session, frame, length);
    case 2:
    case 3:
    case 4: {
        const DWORD r = sdk->GetCmdRespEx(session.handle, &req.selector, frame, length, req.answer,
                                          DWORD(*req.answerSize), &count, req.timeoutMs);
        *req.answerSize = r == ERROR_SUCCESS ? int(count) : 0;
        return r;
    }
    case 5:
    case 6: {
        const std::uint64_t start = tickMs();
        DWORD r = ERROR_TIMEOUT;
        bool first = true;
        for (;;) {
            const std::uint64_t elapsed = tickMs() - start;
            if (elapsed >= req.timeoutMs) {
                r = ERROR_TIMEOUT;
                break;
            }
            count = 0;
            r = sdk->GetCmdRespEx(session.handle, &req.selector, first ? frame : nullptr, first ? length : 0,
                                  req.answer, DWORD(*req.answerSize), &count, DWORD(req.timeoutMs - elapsed));
            first = false;
            if (r != ERROR_TIMEOUT)
                break;
        }
        if (r == ERROR_TIMEOUT && req.respInfoType == 6) {
            *req.answerSize = 0;
            return ERROR_SUCCESS;
        }
        if (r != ERROR_SUCCESS) {
            *req.answerSize = 0;
            return r;
        }
        *req.answerSize = int(count);
        if (count == 0)
            return req.respInfoType == 5 ? kDisplayFailed : DWORD(ERROR_SUCCESS);
        if ((req.answer[0] & 0xF0) != 0x40)
            return kDisplayFailed;
        return ERROR_SUCCESS;
    }
    case 7: {
        const auto capacity = std::uint32_t(*req.answerSize);
        std::vector<BYTE> chunk(std::max<std::uint32_t>(capacity, 1) + 1);
        DWORD r = sdk->GetCmdRespEx(session.handle, &req.selector, frame, length, chunk.data(),
                                    DWORD(chunk.size()), &count, kDispWriteTimeoutMs);
        std::uint32_t total = 0;
        while (r == ERROR_SUCCESS) {
            if (count == 0) {
                r = kDisplayFailed;
                break;
            }
            const bool more = chunk[0] == 0xFE;
            const std::uint32_t n = std::min<std::uint32_t>(count - 1, capacity - total);
            std::memcpy(req.answer + total, chunk.data() + 1, n);
            total += n;
            if (total >= capacity) {
                r = ERROR_INSUFFICIENT_BUFFER;
                break;
            }
            if (!more)
                break;
            count = 0;
            r = sdk->GetCmdRespEx(session.handle, &req.selector, nullptr, 0, chunk.data(),
                                  DWORD(capacity - total + 1), &count, kDispWriteTimeoutMs);
            KBX_APILOG(LOG_DEBUG, u"[returned:%d]", int(count));
        }
        *req.answerSize = int(total);
        return r;
    }
    default:
        return invalid(u"Invalid Parameter [nRspType:%d]", req.respInfoType);
    }
}

DWORD DispGeneralTemplateBufferProcLocked(CSession& session, int functionId, const DispCall& call,
                                          int flags) {
    if (const DWORD gate = DisplayGate(session); gate != ERROR_SUCCESS)
        return gate;
    DisplayState& s = DisplayStateOf(session);
    std::lock_guard held(s.lock);
    const int at = functionId >= 0 && functionId < kDispFunctionCount ? s.index[std::size_t(functionId)] : -1;
    if (at < 0)
        return ERROR_INVALID_PARAMETER;
    const DispCommandRow& row = DisplayCommandRows()[at];
    KBX_APILOG(LOG_DEBUG, u"[nId:%d]", functionId);
    CmdGenInfo req;
    req.call = &call;
    if (const DWORD r = ParamChkAndGenCmd(session, row, req); r != ERROR_SUCCESS || (flags & kDispTestOnly))
        return r;
    if (row.collected)
        return AddDispCmdToBuf(session, DispBuffer::Template, req.command.data(), req.commandLength,
                               req.hasText ? reinterpret_cast<const BYTE*>(req.text.data()) : nullptr,
                               std::uint32_t(req.text.size()), req.givenData, req.givenLength);
    if (row.clear && !s.recording)
        ClearDispBuf(session, DispBuffer::Template);
    DWORD r = SendRecvDispCmd(session, req);
    if (r == ERROR_SUCCESS)
        r = TranslateResponse(session, row, req);
    if (r != ERROR_SUCCESS)
        return r;

    // Verification steps: each judged on its own request; the last one run decides.
    std::array<CmdGenInfo, 3> steps;
    std::array<BYTE, 128> stepBuffer{};
    int stepSize = 0;
    const CmdGenInfo* previous = &req;
    int previousId = functionId;
    bool ranAny = false;
    for (std::size_t k = 0; k < row.followUps.size(); ++k) {
        const DispFollowUp& f = row.followUps[k];
        if (f.contType == 0 || !NeedAddCmd(f, *previous, previousId))
            break;
        DispCall stepCall;
        stepCall.unicode = true;
        int value = -1;
        stepBuffer.fill(0);
        stepSize = int(stepBuffer.size());
        switch (f.functionId) {
        case dispfn::kTemplateLabel:
        case dispfn::kSlideLabel:
        case dispfn::kImageLabel:
        case dispfn::kTemplateList:
        case dispfn::kSlideList:
        case dispfn::kImageList:
        case dispfn::kExecutionWait:
        case dispfn::kLongExecutionWait:
            if (f.valueIndex > 6)
                return ERROR_INVALID_PARAMETER;
            value = f.valueIndex >= 0 && std::size_t(f.valueIndex) < call.values.size()
                        ? call.values[std::size_t(f.valueIndex)]
                        : 0;
            if (f.functionId == dispfn::kExecutionWait || f.functionId == dispfn::kLongExecutionWait)
                stepCall.values = {value, f.functionId == dispfn::kExecutionWait ? 90000 : 300000};
            else if (f.functionId == dispfn::kTemplateList || f.functionId == dispfn::kSlideList ||
                     f.functionId == dispfn::kImageList)
                stepCall.values = {};
            else
                stepCall.values = {value};
            break;
        case dispfn::kStatusQuery:
        case dispfn::kUserCharQuery:
        case dispfn::kOptionFontQuery:
            break;
        default:
            return ERROR_INVALID_PARAMETER;
        }
        // Text answers come back as at most 64 wide characters.
        if (f.functionId >= dispfn::kTemplateLabel && f.functionId <= dispfn::kImageLabel)
            stepSize = int(stepBuffer.size() / 2);
        stepCall.data = {DispData{stepBuffer.data(), 0, &stepSize}};
        const int stepAt = s.index[std::size_t(f.functionId)];
        const DispCommandRow& stepRow = DisplayCommandRows()[stepAt];
        CmdGenInfo& step = steps[k];
        step = CmdGenInfo{};
        step.call = &stepCall;
        step.timeoutMs = kDispWriteTimeoutMs;
        step.success = false;
        // The status query answers into the request's own small buffer.
        if (f.functionId == dispfn::kStatusQuery) {
            step.answer = step.inlineAnswer.data();
            step.inlineSize = 3;
            step.answerSize = &step.inlineSize;
        }
        if ((r = ParamChkAndGenCmd(session, stepRow, step)) != ERROR_SUCCESS)
            return r;
        r = SendRecvDispCmd(session, step);
        ranAny = true;
        if (r == ERROR_READ_FAULT) {
            // A read fault jumps to the status query when the row has one.
            bool jumped = false;
            for (std::size_t j = k + 1; j < row.followUps.size(); ++j)
                if (row.followUps[j].functionId == dispfn::kStatusQuery) {
                    step.success = false;
                    previous = &step;
                    previousId = f.functionId;
                    k = j - 1;
                    jumped = true;
                    break;
                }
            if (!jumped)
                return ERROR_READ_FAULT;
            continue;
        }
        if (r == ERROR_NO_DATA)
            return ERROR_SUCCESS;
        if (r != ERROR_SUCCESS)
            return r;
        if ((r = TranslateResponse(session, stepRow, step)) != ERROR_SUCCESS)
            return r;
        if (f.checkType == 0)
            step.success = true;
        else if ((r = CheckResponse(f, value, step)) != ERROR_SUCCESS)
            return r;
        step.call = nullptr;
        previous = &step;
        previousId = f.functionId;
    }
    if (ranAny && !previous->success) {
        KBX_APILOG(LOG_ERROR, u"Function is failed.");
        return row.failCode;
    }
    return ERROR_SUCCESS;
}

ApiErrorCode DispGeneralTemplateBufferProc(DWORD handle, int functionId, const DispCall& call, int flags) {
    SessionLock lock(handle);
    if (lock.result() != ERROR_SUCCESS)
        return ConvertErrorCode(lock.result());
    return ConvertErrorCode(DispGeneralTemplateBufferProcLocked(*lock.get(), functionId, call, flags));
}
