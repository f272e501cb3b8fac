#pragma once
// The discovery request and reply moved to platform/lan (the CUPS back-end lists network printers with them
// too); setup's own names for them, until every user names platform's.

#include "platform/lan/LanDiscovery.h"

namespace setupdisc {
using platform::BroadcastAddressesOf;
using platform::InterfaceAddress;
using platform::kLanDiscoveryPort;
using platform::kLanDiscoveryRequestSize;
using platform::kLanReplyBufferSize;
using platform::LanDiscoveryReply;
using platform::LanDiscoveryRequest;
using platform::LocalInterfaceAddresses;
using platform::ParseLanDiscoveryReply;
using platform::ReplyNamesItsSender;
} // namespace setupdisc
