// The wire records against bytes worked out by hand from the field table, and the pipe and event names.

#include "sdk/common/SdkIpc.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sdk;

namespace {

std::vector<std::uint8_t> hex(const char* text) {
    std::vector<std::uint8_t> out;
    unsigned v = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0)
            continue;
        v = v * 16 + unsigned(d);
        if (++digits == 2) {
            out.push_back(std::uint8_t(v));
            v = 0;
            digits = 0;
        }
    }
    return out;
}

// A status request (code 13) with a check code, a lock id and a reader position, field by field.
const char* kStatusRequest =
    "53 50 53 5F"             //  0 dwSignature "SPS_"
    "14 00 00 00"             //  4 dwVersion 20
    "60 00 00 00"             //  8 dwTotalSize 96 + 0
    "78 56 34 12"             // 12 dwLockId 0x12345678
    "EF BE AD DE"             // 16 dwChkCode 0xDEADBEEF
    "0D 00 00 40"             // 20 dwCtrlCode 13 | external ring
    "30 75 00 00"             // 24 dwTimeout 30000
    "00 00 00 00"             // 28 dwDataLen
    "04 00 00 00"             // 32 dwRespBufSize 4
    "00 00 00 00"             // 36 dwError
    "00 00 00 00"             // 40 dwWritten
    "00 00 00 00"             // 44 cbReturned
    "88 13 00 00"             // 48 dwSendTimeout 5000
    "07 00 00 00"             // 52 dwSessionId 7
    "00 00 00 00 00 00 00 00" // 56 reserved
    "08 00 00 00 F0 20 00 00" // 64 qwParam: size 8, mask F0, dat 20
    "01 02 00 00 00 00 00 00 34 12 02 00 00 00 00 00 AA BB CC DD EE FF 00 11"; // 72 BufInfo

SdkIpcHeader statusRequest() {
    SdkIpcHeader h;
    h.dwLockId = 0x12345678;
    h.dwChkCode = 0xDEADBEEF;
    h.dwCtrlCode = CTL_GET_SRV_STATUS | kCtrlExternalRing;
    h.dwTimeout = 30000;
    h.dwRespBufSize = 4;
    h.dwSendTimeout = 5000;
    h.dwSessionId = 7;
    h.qwParam = CmdRespSelector{8, 0xF0, 0x20}.toParam();
    h.BufInfo.CreateId = 0x0201;
    h.BufInfo.counter = 0x00021234;
    h.BufInfo.private_ = 0x1100FFEEDDCCBBAAull;
    return h;
}

} // namespace

TEST(SdkIpc, HeaderFieldByFieldAgainstHandWorkedBytes) {
    const auto expected = hex(kStatusRequest);
    ASSERT_EQ(expected.size(), kSdkIpcHeaderSize);
    const SdkIpcBytes encoded = encodeHeader(statusRequest());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(encoded[i], expected[i]) << "offset " << i;
    const SdkIpcHeader decoded = decodeHeader(expected);
    EXPECT_EQ(decoded, statusRequest());
    EXPECT_EQ(decoded.BufInfo.index(), 2);
    EXPECT_EQ(decoded.BufInfo.offset(), 0x1234);
    EXPECT_TRUE(usesExternalRing(decoded.dwCtrlCode));
    EXPECT_EQ(requestCode(decoded.dwCtrlCode), CTL_GET_SRV_STATUS);
    const CmdRespSelector s = CmdRespSelector::fromParam(decoded.qwParam);
    EXPECT_EQ(s, (CmdRespSelector{8, 0xF0, 0x20}));
}

TEST(SdkIpc, ControlCodeRequestAndFlags) {
    // Codes of the value-name table, read as the service reads them.
    struct Row {
        DWORD code, request;
        bool removeAsb, untilFull, onlyAsb, external;
    } const rows[] = {
        {0x00800002, DNL_DIRECT_IO, false, false, false, false},    // DIRECT_IO
        {0x00B00002, DNL_DIRECT_IO, true, true, false, false},      // DIRECT_IO_WAIT_NASB
        {0x10A00002, DNL_DIRECT_IO, false, true, true, false},      // DIRECT_IO_WAIT_ASB
        {0x00D00002, DNL_DIRECT_IO, true, false, false, false},     // a command response
        {0x00020004, CTL_GET_RAW_DATA, false, false, false, false}, // client bits 16-19
        {0x40000003, CTL_GET_CUR_ASB, false, false, false, true},   // external ring
        {0x40100003, CTL_GET_CUR_ASB, true, false, false, false},   // high 12 bits not exactly 0x400
        {0x02000007, DNL_CLR_LOCK, false, false, false, false},     // a reply's keep-connected flag
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const SdkControlCode c = rows[i].code;
        EXPECT_EQ(c.request(), rows[i].request) << "row " << i;
        EXPECT_EQ(c.has(kCtrlRemoveAsb), rows[i].removeAsb) << "row " << i;
        EXPECT_EQ(c.has(kCtrlCollectUntilFull), rows[i].untilFull) << "row " << i;
        EXPECT_EQ(c.has(kCtrlOnlyAsb), rows[i].onlyAsb) << "row " << i;
        EXPECT_EQ(c.externalRing(), rows[i].external) << "row " << i;
        SdkIpcHeader h;
        h.dwCtrlCode = c;
        const SdkIpcBytes b = encodeHeader(h);
        EXPECT_EQ(DWORD(b[20] | b[21] << 8 | b[22] << 16 | DWORD(b[23]) << 24), rows[i].code)
            << "row " << i << ": the number crosses the wire as it stands";
    }
}

TEST(SdkIpc, ShortHeaderReadsMissingFieldsAsZero) {
    auto bytes = hex(kStatusRequest);
    bytes.resize(30);
    const SdkIpcHeader h = decodeHeader(bytes);
    EXPECT_EQ(h.dwSignature, kSdkSignature);
    EXPECT_EQ(h.dwTimeout, 30000u);
    EXPECT_EQ(h.dwDataLen, 0u) << "bytes 28..29 only: the field is cut";
    EXPECT_EQ(h.BufInfo, SepBufInfo{});
}

TEST(SdkIpc, HeaderChecksInTheirOrder) {
    struct Row {
        DWORD signature, totalSize, version, result;
        const char* why;
    };
    static const Row rows[] = {
        {kSdkSignature, 96, 20, 0, "good"},
        {0x5F535054, 96, 20, 12, "wrong signature"},
        {0x5F535054, 10, 19, 12, "signature first"},
        {kSdkSignature, 95, 20, 13, "total size below 96"},
        {kSdkSignature, 95, 19, 13, "size before version"},
        {kSdkSignature, 96, 19, 10, "version 19"},
        {kSdkSignature, 0xFFFFFFFF, 20, 0, "a large total size is no fault of the header"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SdkIpcHeader h;
        h.dwSignature = rows[i].signature;
        h.dwTotalSize = rows[i].totalSize;
        h.dwVersion = rows[i].version;
        EXPECT_EQ(checkHeader(h), rows[i].result) << "row " << i << ": " << rows[i].why;
    }
}

TEST(SdkIpc, PipeNamesFoldCaseEventNamesKeepIt) {
    EXPECT_EQ(sdkPipeName(kRootPipePort, kRootPipe), u"\\\\.\\pipe\\dnl2s_sdk_root");
    EXPECT_EQ(sdkPipeName(u"COM1:", kPrintPipe), u"\\\\.\\pipe\\dnl2s_com1_000");
    EXPECT_EQ(sdkPipeName(u"USB001", 2), u"\\\\.\\pipe\\dnl2s_usb001_002");
    EXPECT_EQ(sdkPipeName(u"IP_10.0.0.5", 127), u"\\\\.\\pipe\\dnl2s_ip_10.0.0.5_127");
    EXPECT_EQ(sdkEventName(u"USB001", 2, u"ASB"), u"Global\\dnl2s_USB001_002_ASB");
    EXPECT_EQ(sdkEventName(u"COM1:", 3, u"SCN"), u"Global\\dnl2s_COM1_003_SCN");
}
