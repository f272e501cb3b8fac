/*
 * Finds the RFCOMM channel of a device's serial port service and binds an rfcomm tty to it,
 * straight through the kernel's Bluetooth sockets. FindSerialChannel sends an SDP request over
 * L2CAP, joins the parts of the answer and passes them to RfcommChannelOfAttributes, which walks
 * the nested data elements. Bind then takes the channel found and has the kernel create the
 * device. The answer comes from the remote device, so each length in it is checked against the
 * buffer before it is used.
 */
#include "RfcommLinks.h"

#include "platform/file/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace setupdisc {
namespace {

// The kernel's Bluetooth socket interface (linux/bluetooth.h and its L2CAP and RFCOMM parts).
constexpr int kAfBluetooth = 31;
constexpr int kProtoL2cap = 0;
constexpr int kProtoRfcomm = 3;
constexpr unsigned short kSdpPsm = 1;

// The layout has to match the kernel's byte for byte: the fields take 13 bytes and alignment pads
// them to the 14 asserted below.
struct SockaddrL2 {
    unsigned short family;
    unsigned short psm; // little-endian
    std::uint8_t address[6];
    unsigned short cid;
    std::uint8_t addressType;
};
static_assert(sizeof(SockaddrL2) == 14, "the kernel's sockaddr_l2");

struct RfcommDevReq {
    std::int16_t devId;
    std::uint32_t flags;
    std::uint8_t source[6];
    std::uint8_t destination[6];
    std::uint8_t channel;
};
static_assert(sizeof(RfcommDevReq) == 24, "the kernel's rfcomm_dev_req");
// The size coded into the request number is that of an int, as the kernel defines it, although the
// argument is the struct. With the struct's size the number would be a different one.
constexpr unsigned long kRfcommCreateDev = _IOW('R', 200, int);

constexpr int kTimeoutMs = 10000;
constexpr std::uint8_t kServiceSearchAttributeRequest = 0x06;
constexpr std::uint8_t kServiceSearchAttributeResponse = 0x07;

// The kernel wants the lowest byte first: 0x001122AABBCC becomes CC BB AA 22 11 00.
void toBdaddr(std::uint64_t address, std::uint8_t out[6]) {
    for (int i = 0; i < 6; ++i)
        out[i] = static_cast<std::uint8_t>(address >> (8 * i));
}

// Reads n big-endian bytes, at most 4 for the result to hold them. The caller has to make sure
// that they lie inside the buffer.
std::uint32_t be(std::span<const std::uint8_t> b, std::size_t at, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v = (v << 8) | b[at + i];
    return v;
}

// One data element: its type, and its value's place in the buffer. False when it does not fit.
struct Element {
    std::uint8_t type = 0;
    std::size_t value = 0, size = 0, end = 0;
};

bool elementAt(std::span<const std::uint8_t> b, std::size_t at, Element& e) {
    if (at >= b.size())
        return false;
    // The upper five bits are the type and the lower three the size index: 0x35 is type 6 with
    // index 5, 0x19 type 3 with index 1.
    e.type = b[at] >> 3;
    const std::uint8_t index = b[at] & 7;
    std::size_t header = 1;
    if (e.type == 0) {
        e.size = 0;
    } else if (index <= 4) {
        // Indexes 0 to 4 stand for values of 1, 2, 4, 8 and 16 bytes.
        e.size = std::size_t(1) << index;
    } else {
        // Indexes 5, 6 and 7 put the length in the next 1, 2 or 4 bytes, so 35 03 is a sequence
        // with a value of 3 bytes and a header of 2.
        const std::size_t n = std::size_t(1) << (index - 5);
        if (at + 1 + n > b.size())
            return false;
        e.size = be(b, at + 1, n);
        header += n;
    }
    e.value = at + header;
    // Comparing by subtraction avoids an overflow with a huge length; the first test keeps the
    // difference from going below zero.
    if (e.size > b.size() || e.value > b.size() - e.size)
        return false;
    e.end = e.value + e.size;
    return true;
}

// The RFCOMM protocol's UUID (0x0003) in any of its three sizes.
bool isRfcommUuid(std::span<const std::uint8_t> b, const Element& e) {
    static const std::uint8_t base[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                          0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
    if (e.type != 3)
        return false;
    if (e.size == 2 || e.size == 4)
        return be(b, e.value, e.size) == 3;
    // The long form is the short number in four bytes followed by the twelve fixed bytes of the
    // Bluetooth base UUID.
    return e.size == 16 && be(b, e.value, 4) == 3 && std::memcmp(&b[e.value + 4], base, 12) == 0;
}

std::uint8_t channelIn(std::span<const std::uint8_t> b, std::size_t from, std::size_t to, int depth) {
    // Nesting is set by the remote device, so the limit bounds the recursion.
    if (depth > 8)
        return 0;
    for (std::size_t at = from; at < to;) {
        Element e;
        // Cutting the buffer at to keeps a child element from reaching past its parent. A
        // malformed element ends the search of this level.
        if (!elementAt(b.first(to), at, e))
            return 0;
        if (e.type == 6 || e.type == 7) {
            // {RFCOMM UUID, channel}: the descriptor this looks for.
            Element first, second;
            // In 35 05 19 00 03 08 05 the first child is the UUID 0x0003 and the second a one-byte
            // unsigned 5, so the channel is 5. A channel of 0 is not accepted, since 0 means not
            // found.
            if (elementAt(b.first(e.end), e.value, first) && isRfcommUuid(b, first) &&
                elementAt(b.first(e.end), first.end, second) && second.type == 1 && second.size == 1 &&
                b[second.value] != 0)
                return b[second.value];
            if (const std::uint8_t c = channelIn(b, e.value, e.end, depth + 1))
                return c;
        }
        // Each element takes at least its header byte, so at grows every time and the loop ends.
        at = e.end;
    }
    return 0;
}

bool waitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    int r;
    // A signal restarts the wait with the full 10 seconds.
    do
        r = ::poll(&p, 1, kTimeoutMs);
    while (r < 0 && errno == EINTR);
    // An error or hang-up without the wanted event counts as not ready.
    return r == 1 && (p.revents & events);
}

DWORD errorOf(int e) {
    switch (e) {
    case EPERM:
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    default:
        return ERROR_GEN_FAILURE;
    }
}

class KernelLinks final : public RfcommLinks {
public:
    DWORD FindSerialChannel(std::uint64_t address, std::uint8_t& channel) override {
        channel = 0;
        // The socket does not block, so waitFor limits connecting and receiving to 10 seconds
        // each. SOCK_SEQPACKET keeps message borders, so one recv yields one SDP response.
        platform::UniqueFd fd(
            ::socket(kAfBluetooth, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, kProtoL2cap));
        if (!fd)
            return ERROR_NOT_SUPPORTED;
        SockaddrL2 to{};
        to.family = kAfBluetooth;
        to.psm = kSdpPsm; // little-endian on the hosts this runs on
        toBdaddr(address, to.address);
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            if (errno != EINPROGRESS)
                return errorOf(errno);
            // Being writable only says that the connection attempt is over; SO_ERROR tells how it
            // ended. If it is still 0 here, the wait itself failed and a timeout is reported.
            int error = 0;
            socklen_t size = sizeof error;
            if (!waitFor(fd.get(), POLLOUT) ||
                ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
                return error ? errorOf(error) : ERROR_TIMEOUT;
        }
        std::vector<std::uint8_t> lists;
        std::vector<std::uint8_t> continuation;
        // A long answer comes in parts, each request repeating the continuation bytes of the last
        // response. At most 31 requests are sent, so a device that never finishes cannot hold the
        // loop.
        for (std::uint16_t transaction = 1; transaction < 32; ++transaction) {
            // ServiceSearchAttributeRequest: the serial port class (0x1101), the protocol descriptor list.
            std::vector<std::uint8_t> request = {kServiceSearchAttributeRequest,
                                                 std::uint8_t(transaction >> 8),
                                                 std::uint8_t(transaction),
                                                 0,
                                                 0,
                                                 0x35,
                                                 0x03,
                                                 0x19,
                                                 0x11,
                                                 0x01,
                                                 0xFF,
                                                 0xFF,
                                                 0x35,
                                                 0x03,
                                                 0x09,
                                                 0x00,
                                                 0x04,
                                                 std::uint8_t(continuation.size())};
            request.insert(request.end(), continuation.begin(), continuation.end());
            // The length field does not count the five header bytes: the first request has 18
            // bytes, so it says 13.
            const std::size_t parameters = request.size() - 5;
            request[3] = std::uint8_t(parameters >> 8);
            request[4] = std::uint8_t(parameters);
            if (::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
                return errorOf(errno);
            std::uint8_t answer[1024];
            if (!waitFor(fd.get(), POLLIN))
                return ERROR_TIMEOUT;
            const ssize_t n = ::recv(fd.get(), answer, sizeof answer, 0);
            if (n < 7 || answer[0] != kServiceSearchAttributeResponse)
                return ERROR_INVALID_DATA;
            const std::span<const std::uint8_t> reply(answer, std::size_t(n));
            const std::size_t count = be(reply, 5, 2);
            // The tests run in order: the byte after the list must exist before it is read as the
            // continuation's length, and that length must then fit as well.
            if (7 + count + 1 > reply.size() || reply[7 + count] > 16 ||
                7 + count + 1 + reply[7 + count] > reply.size())
                return ERROR_INVALID_DATA;
            lists.insert(lists.end(), reply.begin() + 7, reply.begin() + 7 + long(count));
            continuation.assign(reply.begin() + 7 + long(count) + 1,
                                reply.begin() + 7 + long(count) + 1 + reply[7 + count]);
            if (continuation.empty())
                break;
        }
        // The joined parts are parsed only now, as an element may be split between two responses.
        channel = RfcommChannelOfAttributes(lists);
        return channel ? ERROR_SUCCESS : ERROR_SERVICE_DOES_NOT_EXIST;
    }

    DWORD Bind(std::uint64_t address, std::uint8_t channel, unsigned& device) override {
        device = 0;
        platform::UniqueFd fd(::socket(kAfBluetooth, SOCK_RAW | SOCK_CLOEXEC, kProtoRfcomm));
        if (!fd)
            return ERROR_NOT_SUPPORTED;
        RfcommDevReq request{};
        // The chosen number comes back as the ioctl's result and is handed out through device.
        // Without the needed rights the call fails and errorOf gives ERROR_ACCESS_DENIED.
        request.devId = -1; // the kernel takes the lowest free number
        toBdaddr(address, request.destination);
        request.channel = channel;
        const int id = ::ioctl(fd.get(), kRfcommCreateDev, &request);
        if (id < 0)
            return errorOf(errno);
        device = unsigned(id);
        return ERROR_SUCCESS;
    }
};

std::mutex linksLock;
std::unique_ptr<RfcommLinks>& installed() {
    static std::unique_ptr<RfcommLinks> links;
    return links;
}

} // namespace

std::uint8_t RfcommChannelOfAttributes(std::span<const std::uint8_t> attributeLists) {
    return channelIn(attributeLists, 0, attributeLists.size(), 0);
}

RfcommLinks& rfcommLinks() {
    // Links made by default talk to the kernel; setRfcommLinks can put others in place, and a null
    // there brings the default back at the next call.
    std::lock_guard lock(linksLock);
    if (!installed())
        installed() = std::make_unique<KernelLinks>();
    return *installed();
}

void setRfcommLinks(std::unique_ptr<RfcommLinks> links) {
    std::lock_guard lock(linksLock);
    installed() = std::move(links);
}

} // namespace setupdisc
