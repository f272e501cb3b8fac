#include "UtilTcp.h"

#define KBX_LOG_SOURCE ".\\UtilTcp.cpp"
#include "DiscoveryLog.h"

#include "PortServices.h"
#include "platform/file/UniqueFd.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>

namespace setupdisc {

namespace {

std::mutex targetsLock;
std::optional<std::vector<LanTarget>> targetsOverride;
std::optional<std::vector<platform::InterfaceAddress>> interfacesOverride;

} // namespace

void SetLanDiscoveryTargets(std::optional<std::vector<LanTarget>> targets) {
    std::lock_guard lock(targetsLock);
    targetsOverride = std::move(targets);
}

void SetLanDiscoveryInterfaces(std::optional<std::vector<platform::InterfaceAddress>> interfaces) {
    std::lock_guard lock(targetsLock);
    interfacesOverride = std::move(interfaces);
}

} // namespace setupdisc

using setupdisc::LanTarget;
using Clock = std::chrono::steady_clock;

CUtilTcp::CUtilTcp(UtilPortCallback notify, void* context) : CUtilPort(notify, context, 1) {
    ClearTexts();
    KBX_DLOG(LOG_TRACE, u"CUtilTcp WSAStartup()");
}

CUtilTcp::~CUtilTcp() {
    Stop();
}

void CUtilTcp::ClearTexts() {
    names_.fill({});
    addresses_.fill({});
    macTexts_.fill({});
}

DWORD CUtilTcp::ThreadProc() {
    ClearEntries();
    ClearTexts();
    KBX_DLOG(LOG_DEBUG, u"Start to find tcp printers.");
    DWORD waitMs = 0;
    while (!stopEvent.wait(waitMs)) {
        DWORD found = 0;
        if (GatherInfoUDP(found) != 0) {
            KBX_DLOG(LOG_ERROR, u"Lan::Cannot access interface device");
            waitMs = 5000;
        } else {
            waitMs = 0;
            if (found > 0)
                Notify(kEventListGrew, 0);
        }
        if (Count() >= kMaxPortEntries)
            break;
    }
    Notify(kEventDiscoveryEnded, 1);
    return 1;
}

DWORD CUtilTcp::GetBroadcastAddresses(std::vector<LanTarget>& out, DWORD capacity) {
    out.clear();
    std::optional<std::vector<platform::InterfaceAddress>> given;
    {
        std::lock_guard lock(setupdisc::targetsLock);
        if (setupdisc::targetsOverride) {
            out = *setupdisc::targetsOverride;
            if (out.size() > capacity)
                out.resize(capacity);
            return 0;
        }
        given = setupdisc::interfacesOverride;
    }
    std::vector<platform::InterfaceAddress> interfaces;
    if (given)
        interfaces = std::move(*given);
    else if (const int e = platform::LocalInterfaceAddresses(interfaces); e != 0)
        return static_cast<DWORD>(e);
    for (const auto& i : interfaces) {
        if ((i.address >> 24) == 127)
            continue;
        if (i.prefixLength >= 32) {
            KBX_DLOG(LOG_DEBUG, u"Illegal subnet width %d, ignored.", static_cast<int>(i.prefixLength));
            continue;
        }
        out.push_back({platform::BroadcastAddressOf(i), platform::kLanDiscoveryPort});
        if (out.size() >= capacity) {
            KBX_DLOG(LOG_DEBUG, u"Exceeds maximum count.");
            break;
        }
    }
    KBX_DLOG(LOG_DEBUG, u"Number of Unicast Addresses(v4): %d", static_cast<int>(out.size()));
    return 0;
}

DWORD CUtilTcp::GatherInfoUDP(DWORD& newPrinters) {
    newPrinters = 0;
    syncEvent_.wait();
    struct PassEnd {
        setupdisc::WaitEvent& e;
        ~PassEnd() { e.set(); }
    } passEnd{syncEvent_};

    std::vector<LanTarget> targets;
    if (const DWORD e = GetBroadcastAddresses(targets, kMaxBroadcastAddresses); e != 0)
        return e;
    std::vector<platform::UniqueFd> sockets;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        platform::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        const int on = 1;
        // Linux refuses a send to a broadcast address without the permission.
        if (!fd || ::setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
            KBX_DLOG(LOG_WARNING, u" GetOptPortDataUDP socket() [dwIdx:%d,WSAERR:%d]", static_cast<int>(i),
                     errno);
            sockets.emplace_back();
            continue;
        }
        sockets.push_back(std::move(fd));
    }
    const auto t0 = Clock::now();
    const auto request = platform::LanDiscoveryRequest();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!sockets[i])
            continue;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(targets[i].port);
        to.sin_addr.s_addr = htonl(targets[i].address);
        const ssize_t n = ::sendto(sockets[i].get(), request.data(), request.size(), 0,
                                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (n != static_cast<ssize_t>(request.size())) {
            KBX_DLOG(LOG_WARNING, u"GetOptPortDataUDP sendto [dwIdx:%d,datasize:%dbyte,WSAERR:%d]",
                     static_cast<int>(i), static_cast<int>(n), errno);
            sockets[i].reset();
        } else {
            KBX_DLOG(LOG_DEBUG, u"GetOptPortDataUDP sendto [dwIdx:%d,%dbyte]", static_cast<int>(i),
                     static_cast<int>(n));
        }
    }
    const auto t1 = Clock::now();
    const auto deadline = t0 + std::chrono::milliseconds(kPassMs);
    const DWORD startCount = Count();
    DWORD count = startCount;
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline)
            break;
        std::vector<pollfd> fds;
        for (auto& s : sockets)
            if (s)
                fds.push_back({s.get(), POLLIN | POLLPRI, 0});
        const int left =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        const int ready =
            fds.empty() ? (std::this_thread::sleep_until(deadline), 0) : ::poll(fds.data(), fds.size(), left);
        if (ready <= 0) {
            KBX_DLOG(LOG_WARNING, u"WSAPoll [err:%d]", ready < 0 ? errno : 0);
            continue;
        }
        for (const auto& p : fds) {
            if (!(p.revents & (POLLIN | POLLPRI)))
                continue;
            int waiting = 0;
            if (::ioctl(p.fd, FIONREAD, &waiting) != 0 || waiting <= 0)
                KBX_DLOG(LOG_WARNING, u"GetOptPortDataUDP ioctlsocket [0byte]");
            std::array<std::uint8_t, platform::kLanReplyBufferSize> buffer{};
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            // Every datagram is taken off the socket, an empty one too, so that none stays to wake the poll.
            const ssize_t n = ::recvfrom(p.fd, buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (n < 0) {
                KBX_DLOG(LOG_WARNING, u"GetOptPortDataUDP recvfrom() [WSAERR:%d]", errno);
                continue;
            }
            if (n == 0 || count >= kMaxPortEntries)
                continue;
            auto reply = platform::ParseLanDiscoveryReply({buffer.data(), static_cast<std::size_t>(n)});
            if (!reply)
                continue;
            const std::uint32_t sender = ntohl(from.sin_addr.s_addr);
            const auto at = platform::ListedAddressOf(*reply, sender);
            if (!at) {
                KBX_DLOG(LOG_WARNING, u"GetOptPortDataUDP reply of another address ignored [%s]",
                         reply->address.c_str());
                continue;
            }
            // A reply from this machine is listed only for a printer whose print port here no other local
            // user holds: that user would receive the jobs.
            if (!platform::ListableDiscoveredPrinter(sender, platform::kLanPrintPort)) {
                KBX_DLOG(LOG_WARNING, u"GetOptPortDataUDP reply of this machine ignored [%s]", at->c_str());
                continue;
            }
            reply->address = *at;
            bool listed = false;
            for (DWORD i = 0; i < count && !listed; ++i)
                listed = addresses_[i] == reply->address;
            if (listed)
                continue;
            names_[count] = reply->name;
            addresses_[count] = reply->address;
            macTexts_[count] = reply->mac;
            SetEntry(count, {std::nullopt, names_[count], macTexts_[count], addresses_[count]});
            KBX_DLOG(LOG_DEBUG, u"GetOptPortDataUDP Added [%s,%s]", names_[count].c_str(),
                     addresses_[count].c_str());
            ++count;
            if (count >= kMaxPortEntries)
                KBX_DLOG(LOG_WARNING, u"GetOptPortDataUDP reaches max devices(%d)", static_cast<int>(count));
        }
    }
    std::this_thread::sleep_until(t1 + std::chrono::milliseconds(kPassMs));
    sockets.clear();
    newPrinters = count - startCount;
    SetCount(count);
    return 0;
}

bool CUtilTcp::CheckTcpPortParam(const char16_t* text) {
    const std::u16string_view t = text ? std::u16string_view(text) : std::u16string_view();
    if (t.empty()) {
        KBX_DLOG(LOG_ERROR, u"[err] Bad IP Addr");
        return false;
    }
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!(t[i] >= u'0' && t[i] <= u'9') && t[i] != u'.') {
            KBX_DLOG(LOG_ERROR, u"[err] Bad IP Addr [%c(%d)]", t[i], static_cast<int>(i));
            return false;
        }
    // A dotted address has at most 15 characters; a longer text is refused whole, not read by its first 15
    // (which would take "1.2.3.4000" for 1.2.3.400 and then make the port with the whole text).
    if (t.size() > 15) {
        KBX_DLOG(LOG_ERROR, u"[err] Bad IP Addr length [%c(%d)]", u'\0', static_cast<int>(t.size()));
        return false;
    }
    const std::u16string_view head = t;
    int parts = 0;
    std::size_t from = 0;
    for (;;) {
        const auto dot = head.find(u'.', from);
        const std::u16string part(
            head.substr(from, dot == std::u16string_view::npos ? head.npos : dot - from));
        ++parts;
        if (part.empty() || part.size() > 3) {
            KBX_DLOG(LOG_ERROR, u"[err] Bad IP Addr [%s (%d)]", part.c_str(), parts);
            return false;
        }
        if (part.size() > 1 && part[0] == u'0') {
            KBX_DLOG(LOG_ERROR, u"[err] Bad IP Addr [%s(%d)]", part.c_str(), parts);
            return false;
        }
        int value = 0;
        for (const char16_t c : part)
            value = value * 10 + (c - u'0');
        if (value > 255) {
            KBX_DLOG(LOG_ERROR, u"[err] Bad IP Addr [%d (%d)]", value, parts);
            return false;
        }
        if (dot == std::u16string_view::npos)
            break;
        from = dot + 1;
    }
    return parts == 4;
}

void CUtilTcp::CreatePort(const char16_t* address, const char16_t* portName) {
    SetSelected(-1);
    DWORD result = kPortOk;
    std::u16string name = portName ? std::u16string(portName).substr(0, 31) : std::u16string();
    if (!address || !portName) {
        result = kPortNotSupported;
    } else if (!CheckTcpPortParam(address)) {
        result = kPortBadAddress;
    } else {
        if (!IsExistName(name)) {
            if (name.find_first_of(u"\"%|*><?\\") != std::u16string::npos) {
                result = kPortBadPortName;
            } else {
                const bool made = setupdisc::portServices().CreateTcpRawPort(address, name);
                portListStale = true;
                if (!made)
                    result = kPortTcpFailed;
            }
        }
        const DWORD count = Count();
        if (result == kPortOk && count >= kMaxPortEntries)
            result = kPortTcpFailed;
        if (result == kPortOk) {
            names_[count] = name;
            addresses_[count] = std::u16string(address).substr(0, 15);
            SetEntry(count, {names_[count], u"(Created Port)", u"XX:XX:XX:XX:XX:XX", addresses_[count]});
            SetSelected(static_cast<int>(count));
        }
    }
    Notify(kEventPortCreated, result);
}

void CUtilTcp::CreatePort(DWORD index) {
    SetSelected(-1);
    const UtilPortEntry entry = Entry(index);
    const std::u16string address = entry.AddressText.value_or(u"");
    if (index >= Count() || !entry.AddressText) {
        Notify(kEventPortCreated, kPortNotSupported);
        return;
    }
    CreatePort(address.c_str(), address.c_str());
}
