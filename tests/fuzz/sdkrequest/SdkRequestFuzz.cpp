// libFuzzer target over the service's request reader: the input is what a client writes on an SDK pipe
// (headers, data, anything), read by the pipe's server end until the client's bytes run out. Checked
// besides the sanitizers' own findings:
// - no request gets more room than the caps allow, whatever sizes it announces;
// - a refused header is answered with the correct signature and version;
// - the reader never waits once the client has gone (each input ends).

#include "FuzzSupport.h"

#include "sdk/common/SdkIpc.h"
#include "sdk/service/Pipe2.h"

#include "platform/pipe/PipeName.h"

#include <memory>
#include <thread>

namespace {

using kbxfuzz::Bytes;
using kbxfuzz::require;

Bytes header(DWORD code, DWORD dataLen, DWORD respBuf, DWORD version = sdk::kSdkVersion) {
    sdk::SdkIpcHeader h;
    h.dwCtrlCode = code;
    h.dwDataLen = dataLen;
    h.dwRespBufSize = respBuf;
    h.dwTotalSize = 96 + dataLen;
    h.dwVersion = version;
    const auto b = sdk::encodeHeader(h);
    return Bytes(b.begin(), b.end());
}

void writeSeeds(const std::filesystem::path& folder) {
    kbxfuzz::writeSeed(folder, "status", header(sdk::CTL_GET_SRV_STATUS, 0, 4));
    Bytes io = header(sdk::DNL_DIRECT_IO, 3, 16);
    io.insert(io.end(), {0x1D, 0x61, 0xFF});
    kbxfuzz::writeSeed(folder, "direct-io", io);
    Bytes two = header(sdk::CTL_GET_CUR_ASB, 0, 8, 19);
    const Bytes big = header(sdk::DNL_DIRECT_IO, 0xFFFFFFF0, 0xFFFFFFFF);
    two.insert(two.end(), big.begin(), big.end());
    kbxfuzz::writeSeed(folder, "bad-version-then-huge", two);
}

std::unique_ptr<CPipe2> server;

void prepare() {
    server = std::make_unique<CPipe2>(platform::PipeCancel::make());
    server->setTimeouts(50, 50);
    require(server->CreatePipe(u"FUZZ1", sdk::kPrintPipe) == TRUE, "no pipe");
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds, prepare)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::thread client([&] {
        platform::PipeClientOptions o;
        o.folder = platform::machineSocketFolder(sdk::kSdkSocketFolderName);
        platform::PipeConnection c;
        if (platform::PipeConnection::connect(sdk::sdkPipeName(u"FUZZ1", sdk::kPrintPipe), o, 1000, c) == 0)
            c.write(std::span<const std::uint8_t>(data, size), 1000);
    });
    require(server->ConnectPipe(1000) == TRUE && server->connected(), "the client did not come");
    client.join();
    for (;;) {
        SdkRequest req;
        if (!server->ReadHeader(req, 1000))
            break;
        require(req.room.size() <= std::max(sdk::kSdkMaxDataLen, sdk::kSdkMaxRespBufSize),
                "room above the caps");
        require(req.reply().size() <= sdk::kSdkMaxRespBufSize, "reply room above the cap");
        require(req.header.dwSignature == sdk::kSdkSignature && req.header.dwVersion == sdk::kSdkVersion,
                "a reply header with another signature or version");
        if (req.header.dwError == 0)
            require(req.data().size() == req.header.dwDataLen, "an accepted request without its data");
        server->WriteReply(req, true);
        if (req.dropClient)
            break;
    }
    server->DisconnectPipe();
    return 0;
}
