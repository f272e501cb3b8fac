// libFuzzer target over the LAN discovery reply reader: the input is one datagram. Checked besides the
// sanitizers' own findings: the texts stay within their lengths and hold no control character, and bytes
// past the reply buffer change nothing.

#include "FuzzSupport.h"

#include "platform/lan/LanDiscovery.h"

#include <algorithm>

namespace {

using kbxfuzz::require;

void writeSeeds(const std::filesystem::path& folder) {
    const auto request = platform::LanDiscoveryRequest();
    kbxfuzz::Bytes reply(request.begin(), request.end());
    reply.resize(128, 0);
    const std::string name = "KBX576VQ", address = "192.168.0.20";
    std::copy(name.begin(), name.end(), reply.begin() + 13);
    std::copy(address.begin(), address.end(), reply.begin() + 45);
    kbxfuzz::writeSeed(folder, "reply.bin", reply);
}

bool plain(const std::u16string& s) {
    return std::none_of(s.begin(), s.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto reply = platform::ParseLanDiscoveryReply({data, size});
    if (!reply)
        return 0;
    require(reply->name.size() <= 31 && reply->address.size() <= 15 && reply->mac.size() <= 17,
            "the texts keep their lengths");
    require(plain(reply->name) && plain(reply->address) && plain(reply->mac),
            "no control character is shown");
    if (size > platform::kLanReplyBufferSize) {
        const auto cut = platform::ParseLanDiscoveryReply({data, platform::kLanReplyBufferSize});
        require(cut && cut->name == reply->name && cut->address == reply->address && cut->mac == reply->mac,
                "bytes past the buffer are not read");
    }
    return 0;
}
