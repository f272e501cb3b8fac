#include "RespFilter.h"

#define KBX_LOG_SOURCE ".\\RespFilter.cpp"
#include "CltLog.h"

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kIncomplete = 996;

DWORD deliver(const sdk::CmdRespSelector& selector, BYTE* input, const std::vector<BYTE>& taken, BYTE* out,
              DWORD outSize, DWORD* needed) {
    *needed = DWORD(taken.size());
    if (taken.size() > outSize) {
        KBX_KLOG(LOG_ERROR, u"[SMALLBUF:%d>%dbyte]", int(taken.size()), int(outSize));
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (!out) {
        if (selector.dat == 0x0E)
            return 0;
        KBX_KLOG(LOG_ERROR, u"Invalid parameter [pOutBuf = null]. [size:%dbyte]", int(taken.size()));
        return ERROR_INVALID_PARAMETER;
    }
    if (out != input)
        std::memset(out, 0, outSize);
    if (!taken.empty())
        std::memmove(out, taken.data(), taken.size());
    return 0;
}

} // namespace

DWORD FilterRespData(const sdk::CmdRespSelector& selector, BYTE* input, DWORD count, BYTE* out, DWORD outSize,
                     DWORD* needed, DWORD* consumed) {
    DWORD dummyNeeded = 0;
    if (!needed)
        needed = &dummyNeeded;
    *needed = 0;
    if (consumed)
        *consumed = 0;
    std::vector<BYTE> taken;
    if (selector.mask != 0xFF) {
        DWORD i = 0;
        for (; i < count; ++i) {
            if ((input[i] & selector.mask) == selector.dat)
                taken.push_back(input[i]);
            else if (!taken.empty())
                break;
        }
        if (taken.empty()) {
            KBX_KLOG(LOG_ERROR, u"Identification code no match.[mask:0x%02x, id:0x%02x]", selector.mask,
                     selector.dat);
            return ERROR_READ_FAULT;
        }
        KBX_KLOG(LOG_DEBUG, u"[EXT:%dbyte]", int(taken.size()));
        if (consumed)
            *consumed = i;
        if (input == out) {
            std::memcpy(input, taken.data(), taken.size());
            *needed = DWORD(taken.size());
            return taken.size() > outSize ? DWORD(ERROR_INSUFFICIENT_BUFFER) : 0;
        }
        return deliver(selector, input, taken, out, outSize, needed);
    }

    const BYTE family = selector.dat & 0xF0;
    const BYTE kind = selector.dat & 0x0F;
    const bool scanner = family == 0x20;
    DWORD pos = 0;
    bool header = false;
    auto endResult = [&] { return scanner ? kIncomplete : DWORD(ERROR_READ_FAULT); };
    auto setConsumed = [&](DWORD at) {
        if (consumed)
            *consumed = std::min(at, count);
    };
    if (family == 0x10 && kind != 4) {
        while (pos < count && input[pos] != 0x10)
            ++pos;
        if (pos >= count) {
            KBX_KLOG(LOG_ERROR, u"[mask:0x%02x, size:%d>%dbyte]", selector.mask, int(count), 0);
            return ERROR_READ_FAULT;
        }
        ++pos;
        header = true;
    } else if (scanner) {
        while (pos < count && input[pos] != 0x12)
            ++pos;
        if (pos >= count) {
            KBX_KLOG(LOG_ERROR, u"[mask:0x%02x, size:%d>%dbyte]", selector.mask, int(count), 0);
            return ERROR_READ_FAULT;
        }
        if (pos + 1 >= count) {
            KBX_KLOG(LOG_DEBUG,
                     u"No trailing data in buffer after 1st header, continue. [mask:0x%02x, size:%d>%dbyte]",
                     selector.mask, int(count), int(pos));
            setConsumed(pos);
            return kIncomplete;
        }
        const BYTE next = input[pos + 1];
        if (next >= 0x20 && next <= 0x2F) {
            if (pos + 2 >= count) {
                KBX_KLOG(LOG_DEBUG,
                         u"No trailing data in buffer after connection status, continue. "
                         u"[mask:0x%02x, size:%d>%dbyte]",
                         selector.mask, int(count), int(pos + 1));
                setConsumed(pos);
                return kIncomplete;
            }
            if (input[pos + 2] != 0) {
                KBX_KLOG(LOG_ERROR, u"No footer[0x%02x].", input[pos + 2]);
                return ERROR_READ_FAULT;
            }
            taken.push_back(next);
            setConsumed(pos + 3);
            return deliver(selector, input, taken, out, outSize, needed);
        }
        ++pos;
        header = true;
    }

    const BYTE frame =
        family == 0x10 ? (kind == 4 ? BYTE(0x10) : BYTE(0x30 | kind)) : (scanner ? BYTE(0x30 | kind) : kind);
    if (header) {
        if (pos >= count) {
            setConsumed(pos);
            return scanner ? kIncomplete : (family == 0x10 ? DWORD(ERROR_NO_DATA) : ERROR_READ_FAULT);
        }
        if (input[pos] != frame) {
            KBX_KLOG(LOG_ERROR, u"Unknown data.[%d]", int(input[pos]));
            return ERROR_READ_FAULT;
        }
    } else {
        while (pos < count && input[pos] != frame)
            ++pos;
        if (pos >= count) {
            KBX_KLOG(LOG_ERROR, u"[mask:0x%02x, size:%d>%dbyte]", selector.mask, int(count), 0);
            return (family == 0x10 && kind != 4) ? DWORD(ERROR_NO_DATA) : ERROR_READ_FAULT;
        }
    }
    ++pos; // the frame byte
    if (pos >= count) {
        setConsumed(pos);
        return endResult();
    }
    if (kind != 2 && kind != 4 && kind != 0x0E) {
        KBX_KLOG(LOG_ERROR, u"Unknown code. [byMaskData:0x%02x]", selector.dat);
        return ERROR_READ_FAULT;
    }
    for (;;) {
        if (pos >= count) {
            setConsumed(pos);
            return endResult();
        }
        const BYTE b = input[pos];
        if (b == 0) {
            ++pos;
            if (kind == 2)
                taken.push_back(0);
            break;
        }
        if (kind == 2 || kind == 4) {
            const bool ok = kind == 2 ? (b >= 0x20 && b <= 0x7F) : (b >= 0x40 && b <= 0x4F);
            if (!ok) {
                KBX_KLOG(LOG_ERROR, u"Unknown data in ascii command resp [0x%02x]", b);
                return ERROR_READ_FAULT;
            }
            taken.push_back(b);
            ++pos;
            continue;
        }
        if (b < 0xE0 || b > 0xEF) {
            KBX_KLOG(LOG_ERROR, u"Unknown data in hex command resp [0x%02x]", b);
            return ERROR_READ_FAULT;
        }
        if (pos + 1 >= count) {
            setConsumed(pos + 1);
            return endResult();
        }
        const BYTE high = input[pos + 1];
        if (high < 0xF0) {
            KBX_KLOG(LOG_ERROR, u"Unknown data in hex command resp [0x%02x]", high);
            return ERROR_READ_FAULT;
        }
        taken.push_back(BYTE((b & 0x0F) | ((high & 0x0F) << 4)));
        pos += 2;
    }
    KBX_KLOG(LOG_DEBUG, kind == 2 ? u"[ASCII:%dbyte]" : (kind == 4 ? u"[EXE:%dbyte]" : u"[HEX:%dbyte]"),
             int(taken.size()));
    setConsumed(pos);
    return deliver(selector, input, taken, out, outSize, needed);
}

DWORD ConvertRawDataToScnValue(const BYTE** input, DWORD* count, BYTE* out, LONG* length) {
    if (!input || !count || !out || !length || !*input) {
        KBX_KLOG(LOG_ERROR, u"Invalid parameter [0x%08x,0x%08x,0x%08x,0x%08x,0x%08x].", 0u, 0u, 0u, 0u, 0u);
        return ERROR_INVALID_PARAMETER;
    }
    DWORD room = DWORD(*length < 0 ? 0 : *length);
    *length = 0;
    BYTE* place = out;
    const sdk::CmdRespSelector selector{0, 0xFF, 0x2E};
    std::vector<BYTE> work;
    while (*count > 0) {
        if (**input != 0x12) {
            ++*input;
            --*count;
            continue;
        }
        // The filter rewrites its input: work on a copy, so that an incomplete rest stays as it came.
        work.assign(*input, *input + *count);
        DWORD needed = 0;
        DWORD used = 0;
        const DWORD r =
            FilterRespData(selector, work.data(), DWORD(work.size()), place, room, &needed, &used);
        if (r == kIncomplete) {
            KBX_KLOG(LOG_DEBUG, u"Data incomplete. Waiting trailing data.");
            *input += used;
            *count -= used;
            return kIncomplete;
        }
        const DWORD step = used ? used : 1;
        if (r != 0 || needed == 0) {
            KBX_KLOG(LOG_WARNING, u"No data found [InBuf:0x%02x]. [size:%dbyte]", **input, int(*count));
            *input += step;
            *count -= step;
            return ERROR_NO_DATA;
        }
        *input += step;
        *count -= step;
        const BYTE first = place[0];
        if (first == 0x20 || first == 0x21) {
            if (place == out) {
                *length = first == 0x20 ? -1 : 0;
                place[0] = 0;
                return 0;
            }
            continue; // a status inside a multi-frame block is not data
        }
        if (first == 0xFE || first == 0xFF) {
            std::memmove(place, place + 1, needed - 1);
            place[needed - 1] = 0;
            *length += LONG(needed - 1);
            place += needed - 1;
            room -= needed;
            if (first == 0xFF) {
                if (*length == 0) {
                    KBX_KLOG(LOG_WARNING, u"No data part found [0x%02x]. [size:%dbyte]", first, int(needed));
                    return ERROR_NO_DATA;
                }
                return 0;
            }
            continue;
        }
        KBX_KASSERT(first);
    }
    return ERROR_NO_DATA;
}

DWORD ConvertRawAsbToAsbValue(DWORD* value, DWORD* size, const BYTE* block, DWORD length) {
    if (length != 8 || !block) {
        KBX_KLOG(LOG_ERROR, u"Invalid the raw asb data size [size:%d]", int(length));
        return sdk::kErrRequestAborted;
    }
    if (*size < 4) {
        *size = 4;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    DWORD v = 0;
    for (int k = 0; k < 8; ++k)
        v |= DWORD(block[k] & 0x0F) << (4 * k);
    *value = v;
    *size = 4;
    return 0;
}
