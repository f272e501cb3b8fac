// libFuzzer target over what printers send: the input's first 13 bytes are a status protocol reply head, the
// rest the data behind it, which also goes through the receive rings and the automatic status analysis as a
// printer's bytes would. Checked besides the sanitizers' own findings:
// - the power-on filter only ever drops leading zero bytes, and never more than its window;
// - every status block the analysis reports has its type's length and passes its start test;
// - the rings give back exactly the bytes saved, split between them.

#include "FuzzSupport.h"

#include "sdk/service/Analyze.h"
#include "sdk/service/port/LanStatus.h"

#include <algorithm>

namespace {

using kbxfuzz::Bytes;
using kbxfuzz::require;

class Session : public CAnalyze {
public:
    Session() : CAnalyze(u"FUZZ") {
        CreateSepBuf(&start[0], kPrinterRing);
        CreateSepBuf(&start[1], kExternalRing);
    }
    sdk::SepBufInfo start[2];
};

void writeSeeds(const std::filesystem::path& folder) {
    Bytes asb = {'D', 'N', 'L',  0,    0,    0xC0, 0x00, 0,    0,    0,   0,
                 8,   0,   0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0};
    kbxfuzz::writeSeed(folder, "status", asb);
    Bytes raw = {'D', 'N', 'L', 0, 0,    0xC0, 0x80, 0,    0,    0xA0, 0x0F,
                 9,   0,   0,   0, 0x12, 0x25, 0x00, 0xC0, 0xD1, 0xD0, 0x41};
    kbxfuzz::writeSeed(folder, "recorded", raw);
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t headSize = std::min<std::size_t>(size, lanstatus::kReplyHeadSize);
    lanstatus::ReplyHead head;
    for (BYTE command : {lanstatus::OPT_GET_ASB, lanstatus::OPT_REC_RAW, lanstatus::OPT_RESET})
        lanstatus::DecodeReplyHead(std::span<const BYTE>(data, headSize), command, head);
    Bytes body(data + headSize, data + size);

    lanstatus::PowerOnFilter filter;
    Bytes filtered = body;
    DWORD count = DWORD(filtered.size());
    DWORD expected = count;
    const DWORD dropped = lanstatus::FilterPwrOnGbg(filter, filtered.data(), head.counter, count, expected);
    require(dropped + count == body.size(), "the filter lost bytes");
    require(dropped <= lanstatus::kMaxRecordRead, "the filter dropped beyond its window");
    require(std::all_of(body.begin(), body.begin() + dropped, [](BYTE b) { return b == 0; }),
            "the filter dropped a non-zero byte");
    require(std::equal(body.begin() + dropped, body.end(), filtered.begin()), "the filter changed the data");

    Session s;
    s.SaveToPollingBuf(body.data(), DWORD(body.size()));
    DWORD status = 0;
    s.AnalyzeRecData(body.data(), DWORD(body.size()), &status);
    require(status <= 7, "a port status outside the map");
    for (int type = 0; type < 2; ++type) {
        BYTE block[8];
        const DWORD n = s.GetCurAsb(1, block, nullptr, type);
        const auto& c = CAnalyze::StatusCommands()[std::size_t(type)];
        require(n == 0 || n == c.blockLength, "a block of another length");
        require(n == 0 || (block[0] & c.startMask) == c.startValue, "a block that does not start as one");
    }
    Bytes back;
    for (int ring = 0; ring < 2; ++ring) {
        sdk::SepBufInfo p = s.start[ring];
        Bytes part(body.size() + 16);
        part.resize(s.ReadFromPollingBuf(part.data(), DWORD(part.size()), &p, ring));
        back.insert(back.end(), part.begin(), part.end());
    }
    require(back.size() == body.size(), "the rings lost or made bytes");
    std::sort(back.begin(), back.end());
    std::sort(body.begin(), body.end());
    require(back == body, "the rings changed bytes");
    return 0;
}
