#pragma once
// A client of the SDK service written against the wire records alone (header, data, reply), for the tests
// that drive the real service program: one exchange on a connected pipe, and the pipe names.

#include "sdk/common/SdkIpc.h"

#include "platform/pipe/PipeConnection.h"
#include "platform/pipe/PipeName.h"

#include <random>
#include <span>
#include <string>
#include <vector>

namespace wire {

struct Reply {
    DWORD result = 0; // the pipe's own failure, 0 when a reply came
    sdk::SdkIpcHeader header;
    std::vector<BYTE> data;
};

inline std::filesystem::path socketFolder() {
    return platform::machineSocketFolder(sdk::kSdkSocketFolderName);
}

inline DWORD connect(const std::u16string& portName, int number, platform::PipeConnection& out,
                     DWORD timeoutMs = 5000) {
    platform::PipeClientOptions o;
    o.folder = socketFolder();
    o.maxMessage = sdk::kSdkIpcHeaderSize + sdk::kSdkMaxDataLen;
    return platform::PipeConnection::connect(sdk::sdkPipeName(portName, number), o, timeoutMs, out);
}

inline sdk::SdkIpcHeader request(DWORD code, DWORD respBufSize = 0, DWORD timeoutMs = 3000) {
    static std::mt19937 random(std::random_device{}());
    sdk::SdkIpcHeader h;
    h.dwCtrlCode = code;
    h.dwChkCode = random();
    h.dwTimeout = timeoutMs;
    h.dwRespBufSize = respBufSize;
    h.dwSessionId = 7;
    return h;
}

inline Reply exchange(platform::PipeConnection& c, sdk::SdkIpcHeader h, std::span<const BYTE> data = {},
                      DWORD waitMs = 10000) {
    Reply r;
    h.dwDataLen = DWORD(data.size());
    h.dwTotalSize = DWORD(sdk::kSdkIpcHeaderSize + data.size());
    std::vector<BYTE> message(sdk::kSdkIpcHeaderSize);
    const sdk::SdkIpcBytes bytes = sdk::encodeHeader(h);
    std::copy(bytes.begin(), bytes.end(), message.begin());
    message.insert(message.end(), data.begin(), data.end());
    if ((r.result = c.write(message, 5000)) != 0)
        return r;
    for (;;) {
        sdk::SdkIpcBytes in{};
        if ((r.result = c.readAll(in, waitMs)) != 0)
            return r;
        r.header = sdk::decodeHeader(in);
        if (r.header.dwChkCode == h.dwChkCode)
            break;
    }
    if (r.header.dwError == 0 && r.header.cbReturned > 0) {
        r.data.resize(std::min(r.header.cbReturned, h.dwRespBufSize));
        r.result = c.readAll(r.data, waitMs);
    }
    return r;
}

inline std::vector<BYTE> utf16(const std::u16string& s) {
    std::vector<BYTE> d;
    for (char16_t ch : s) {
        d.push_back(BYTE(ch));
        d.push_back(BYTE(ch >> 8));
    }
    return d;
}

inline DWORD u32(const std::vector<BYTE>& d) {
    return d.size() < 4 ? 0xFFFFFFFF : DWORD(d[0] | d[1] << 8 | d[2] << 16 | DWORD(d[3]) << 24);
}

// Request 15 on the root pipe: the error, and the dynamic pipe number into number; with events, the open
// files that came with the reply (the dynamic pipe's ASB and SCN events).
inline DWORD openPort(const std::u16string& portName, DWORD& number, DWORD respBufSize = 4, DWORD options = 0,
                      std::vector<platform::UniqueFd>* events = nullptr) {
    platform::PipeConnection root;
    if (const DWORD e = connect(std::u16string(sdk::kRootPipePort), sdk::kRootPipe, root); e != 0)
        return e;
    if (events)
        root.acceptDescriptors(platform::kMaxPassedDescriptors);
    sdk::SdkIpcHeader h = request(sdk::CTL_OPEN_SDK_OBJ, respBufSize);
    h.qwParam = options;
    const std::vector<BYTE> name = utf16(portName);
    const Reply r = exchange(root, h, name);
    if (r.result != 0)
        return r.result;
    number = u32(r.data);
    if (events)
        *events = root.takeDescriptors();
    return r.header.dwError;
}

} // namespace wire
