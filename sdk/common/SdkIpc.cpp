#include "SdkIpc.h"

#include "platform/win32/ByteOrder.h"

namespace sdk {

using platform::getU32;
using platform::getU64;
using platform::putU32;
using platform::putU64;

CmdRespSelector CmdRespSelector::fromParam(std::uint64_t qwParam) {
    CmdRespSelector s;
    s.size = static_cast<DWORD>(qwParam);
    s.mask = static_cast<BYTE>(qwParam >> 32);
    s.dat = static_cast<BYTE>(qwParam >> 40);
    return s;
}

std::uint64_t CmdRespSelector::toParam() const {
    return std::uint64_t(size) | (std::uint64_t(mask) << 32) | (std::uint64_t(dat) << 40);
}

void encodeSepBufInfo(const SepBufInfo& info, std::span<std::uint8_t> out) {
    putU32(out, 0, info.CreateId);
    putU32(out, 4, 0);
    putU32(out, 8, info.counter);
    putU32(out, 12, 0);
    putU64(out, 16, info.private_);
}

SepBufInfo decodeSepBufInfo(std::span<const std::uint8_t> bytes) {
    SepBufInfo info;
    info.CreateId = getU32(bytes, 0);
    info.counter = getU32(bytes, 8);
    info.private_ = getU64(bytes, 16);
    return info;
}

SdkIpcBytes encodeHeader(const SdkIpcHeader& h) {
    namespace o = ipc_offset;
    SdkIpcBytes b{};
    putU32(b, o::dwSignature, h.dwSignature);
    putU32(b, o::dwVersion, h.dwVersion);
    putU32(b, o::dwTotalSize, h.dwTotalSize);
    putU32(b, o::dwLockId, h.dwLockId);
    putU32(b, o::dwChkCode, h.dwChkCode);
    putU32(b, o::dwCtrlCode, h.dwCtrlCode);
    putU32(b, o::dwTimeout, h.dwTimeout);
    putU32(b, o::dwDataLen, h.dwDataLen);
    putU32(b, o::dwRespBufSize, h.dwRespBufSize);
    putU32(b, o::dwError, h.dwError);
    putU32(b, o::dwWritten, h.dwWritten);
    putU32(b, o::cbReturned, h.cbReturned);
    putU32(b, o::dwSendTimeout, h.dwSendTimeout);
    putU32(b, o::dwSessionId, h.dwSessionId);
    putU64(b, o::reserved, h.reserved);
    putU64(b, o::qwParam, h.qwParam);
    encodeSepBufInfo(h.BufInfo, std::span<std::uint8_t>(b).subspan(o::BufInfo));
    return b;
}

SdkIpcHeader decodeHeader(std::span<const std::uint8_t> b) {
    namespace o = ipc_offset;
    if (b.size() > kSdkIpcHeaderSize)
        b = b.first(kSdkIpcHeaderSize);
    SdkIpcHeader h;
    h.dwSignature = getU32(b, o::dwSignature);
    h.dwVersion = getU32(b, o::dwVersion);
    h.dwTotalSize = getU32(b, o::dwTotalSize);
    h.dwLockId = getU32(b, o::dwLockId);
    h.dwChkCode = getU32(b, o::dwChkCode);
    h.dwCtrlCode = getU32(b, o::dwCtrlCode);
    h.dwTimeout = getU32(b, o::dwTimeout);
    h.dwDataLen = getU32(b, o::dwDataLen);
    h.dwRespBufSize = getU32(b, o::dwRespBufSize);
    h.dwError = getU32(b, o::dwError);
    h.dwWritten = getU32(b, o::dwWritten);
    h.cbReturned = getU32(b, o::cbReturned);
    h.dwSendTimeout = getU32(b, o::dwSendTimeout);
    h.dwSessionId = getU32(b, o::dwSessionId);
    h.reserved = getU64(b, o::reserved);
    h.qwParam = getU64(b, o::qwParam);
    h.BufInfo =
        decodeSepBufInfo(b.size() > o::BufInfo ? b.subspan(o::BufInfo) : std::span<const std::uint8_t>());
    return h;
}

DWORD checkHeader(const SdkIpcHeader& h) {
    if (h.dwSignature != kSdkSignature)
        return kErrBadSignature;
    if (h.dwTotalSize < kSdkIpcHeaderSize)
        return ERROR_INVALID_DATA;
    if (h.dwVersion != kSdkVersion)
        return kErrBadVersion;
    return ERROR_SUCCESS;
}

std::u16string sdkPortPart(std::u16string_view portName) {
    if (!portName.empty() && portName.back() == u':')
        portName.remove_suffix(1);
    return std::u16string(portName);
}

namespace {

std::u16string threeDigits(int number) {
    std::u16string s;
    s += static_cast<char16_t>(u'0' + (number / 100) % 10);
    s += static_cast<char16_t>(u'0' + (number / 10) % 10);
    s += static_cast<char16_t>(u'0' + number % 10);
    return s;
}

std::u16string pipeTail(std::u16string_view portName, int number) {
    std::u16string tail;
    tail += u"\\pipe\\dnl2s_";
    tail += sdkPortPart(portName);
    if (number >= 0) {
        tail += u'_';
        tail += threeDigits(number);
    }
    return tail;
}

} // namespace

std::u16string sdkPipeName(std::u16string_view portName, int number) {
    std::u16string name;
    name += u"\\\\.";
    name += pipeTail(portName, number);
    for (char16_t& c : name)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return name;
}

std::u16string sdkEventName(std::u16string_view portName, int number, std::u16string_view suffix) {
    // The last path part of the pipe name, from its backslash on, before the pipe name was folded.
    const std::u16string tail = pipeTail(portName, number);
    std::u16string name;
    name += u"Global";
    name += std::u16string_view(tail).substr(tail.find(u"\\dnl2s_"));
    name += u'_';
    name += suffix;
    return name;
}

} // namespace sdk
