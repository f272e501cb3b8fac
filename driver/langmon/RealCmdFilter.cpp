#include "RealCmdFilter.h"

namespace {

// What has been matched so far.
enum State : std::uint8_t {
    kNone = 0,
    kDc3,
    kDc3Paren,
    kResetR,
    kResetRe,
    kResetRes,
    kResetRese,
    kReset1,   // DC3 ( r e s e t
    kResetDc3, // ... and a DC3 that ended the previous block
    kReset2R,
    kReset2Re,
    kReset2Res,
    kReset2Rese,
    kClearC,
    kClearCl,
    kDle,
    kDleDc4,
    kPulseFn,
    kPulseM,
};

constexpr BYTE kDC3 = 0x13;
constexpr BYTE kDLE = 0x10;

std::uint8_t next(std::uint8_t s, BYTE& b) {
    switch (s) {
    case kDc3:
        return b == 0x28 ? kDc3Paren : kNone;
    case kDc3Paren:
        return b == 0x72 ? kResetR : b == 0x63 ? kClearC : kNone;
    case kResetR:
        return b == 0x65 ? kResetRe : kNone;
    case kResetRe:
        return b == 0x73 ? kResetRes : kNone;
    case kResetRes:
        return b == 0x65 ? kResetRese : kNone;
    case kResetRese:
        return b == 0x74 ? kReset1 : kNone;
    case kResetDc3:
        return b == 0x72 ? kReset2R : b == 0x28 ? kDc3Paren : kNone;
    case kReset2R:
        return b == 0x65 ? kReset2Re : kNone;
    case kReset2Re:
        return b == 0x73 ? kReset2Res : kNone;
    case kReset2Res:
        return b == 0x65 ? kReset2Rese : kNone;
    case kReset2Rese:
        if (b == 0x74)
            b = 0x76;
        return kNone;
    case kClearC:
        return b == 0x6C ? kClearCl : kNone;
    case kClearCl:
        if (b == 0x72)
            b = 0x73;
        return kNone;
    case kDle:
        return b == 0x14 ? kDleDc4 : kNone;
    case kDleDc4:
        return b == 0x01 ? kPulseFn : kNone;
    case kPulseFn:
        return kPulseM;
    case kPulseM:
        if (b >= 1 && b <= 8)
            b |= 0x10;
        return kNone;
    default:
        return kNone;
    }
}

} // namespace

void CheckRealCmd(std::uint8_t& state, BYTE* data, DWORD length) {
    if (!data)
        return;
    std::uint8_t s = state;
    for (DWORD i = 0; i < length; ++i) {
        BYTE& b = data[i];
        if (b == kDC3) {
            if (s == kReset1) {
                if (i + 1 == length) {
                    s = kResetDc3;
                } else if (data[i + 1] == 0x72) {
                    ++i;
                    s = kReset2R;
                } else {
                    s = kDc3;
                }
            } else {
                s = kDc3;
            }
        } else if (b == kDLE) {
            s = kDle;
        } else {
            s = next(s, b);
        }
    }
    state = s;
}
