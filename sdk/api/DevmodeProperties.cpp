#include "DevmodeProperties.h"

#include "ApiLog.h"

#include "CommLib/ByteFields.h"
#include "CommLib/OEMDevmode.h"

#include "platform/win32/CaseFold.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using commlib::getI16;
using commlib::getU16;
using commlib::getU32;
using commlib::getU8;
using commlib::putI16;
using commlib::putU16;
using commlib::putU32;
using commlib::putU8;

constexpr DWORD ERROR_FORM_NOT_FOUND = 1902;

// Offsets in the private part.
enum : std::size_t {
    kPreset = 14,
    kInit = 16,
    kSpeed = 17,
    kDensity = 18,
    kMargin = 19,
    kDirection = 20,
    kDirection2 = 21,
    kReduction = 22,
    kReductionPercent = 24,
    kCutMode = 26,
    kCutFeed = 27,
    kMarkMode = 28,
    kMarkOffset = 30,
    kPaperFlag = 36,
    kRecords = 48,
    kWatermarkMode = 1154,
    kWatermarkKey = 1155,
    kWatermarkPosition = 1157,
};
constexpr std::size_t kRecordSize = 160;
constexpr std::size_t kRecordCount = 4;
constexpr std::size_t kEndOfDocument = 3;
// Offsets in an option record.
enum : std::size_t {
    kLogo = 0,
    kLogoKey = 1,
    kLogoPosition = 3,
    kBuzzer = 4,
    kFeed = 6,
    kDrawer = 8,
    kDrawerOn = 10,
    kDrawerOff = 12,
    kCommandLength = 16,
    kCommand = 20,
    kExternalPattern = 148,
    kExternalCount = 149,
};
constexpr std::size_t kMostCommand = 128;

// The public fields' offsets of the narrow and the wide device mode.
struct Layout {
    std::size_t size, driverExtra, orientation, paperSize, color;
};
constexpr Layout kNarrow = {36, 38, 44, 46, 60};
constexpr Layout kWide = {68, 70, 76, 78, 92};

bool layoutOf(std::span<const std::uint8_t> dm, Layout& layout) {
    if (dm.size() < 36)
        return false;
    layout = getU16(dm, 32) >= 0x0400 && getU16(dm, 34) >= 0x0500 ? kNarrow : kWide;
    return dm.size() >= layout.color + 2;
}

bool inList(std::span<const ModelValueEntry> list, std::int64_t v) {
    return std::any_of(list.begin(), list.end(), [v](const ModelValueEntry& e) { return e.value == v; });
}

bool keyChar(std::uint8_t c) {
    return c >= 0x20 && c <= 0x39;
}

// Everything a property works on.
struct Target {
    const DevmodeContext& context;
    std::span<std::uint8_t> dm;
    Layout layout;
    std::span<std::uint8_t> part;
    const ModelDefinition* model() const { return context.model; }
    BYTE features() const { return model() && model()->device ? model()->device->flags : 0; }
    bool has(BYTE feature) const { return (features() & feature) != 0; }
    std::int32_t backFeedLimit() const {
        return model() && model()->device ? model()->device->minEventFeed : 0;
    }
    bool watermark() const {
        return model() && model()->option && (model()->option->featureFlags & kFeatureWatermark) != 0;
    }
    std::span<const ModelValueEntry> speeds() const {
        return model() && model()->option ? model()->option->speeds : std::span<const ModelValueEntry>{};
    }
    std::span<const ModelValueEntry> margins() const {
        return model() && model()->paper ? model()->paper->paperValues : std::span<const ModelValueEntry>{};
    }
    std::span<const PaperEntry> presets() const {
        return model() && model()->paper ? model()->paper->papers : std::span<const PaperEntry>{};
    }
    std::span<const PaperFormEntry> forms() const {
        return model() && model()->paper ? model()->paper->forms : std::span<const PaperFormEntry>{};
    }
    std::span<std::uint8_t> record(std::size_t i) const {
        return part.subspan(kRecords + kRecordSize * i, kRecordSize);
    }
};

// The option record of a property id (10..48 and 110..141), or -1.
int recordOf(DWORD id) {
    if (id >= 10 && id <= 48)
        return int(id / 10) - 1;
    if (id >= 110 && id <= 141)
        return int((id - 100) / 10) - 1;
    return -1;
}

// The kind of a record property: the id's last digit (with 100 added for the external buzzer).
int slotOf(DWORD id) {
    return id >= 110 ? 100 + int(id % 10) : int(id % 10);
}

// Does the model have what the property needs, and is the id one of the table's?
bool known(const Target& t, DWORD id) {
    const int rec = recordOf(id);
    if (rec >= 0) {
        switch (slotOf(id)) {
        case 0:
        case 1:
        case 5:
        case 7:
            return true;
        case 2:
        case 3:
        case 4:
            return (rec == 0 || rec == 3) && t.has(kDeviceDrawer);
        case 6:
            return t.backFeedLimit() != 0;
        case 8:
            return t.has(kDeviceBuzzer);
        case 100:
        case 101:
            return t.has(kDeviceExternalBuzzer);
        default:
            return false;
        }
    }
    switch (id) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 9:
    case 50:
    case 51:
    case 52:
    case 60:
        return true;
    case 2:
        return t.speeds().size() > 1;
    case 3:
        return t.margins().size() > 1;
    case 7:
        return t.has(kDeviceCutTiming);
    case 8:
        return t.has(kDeviceMarkSensor);
    case 53:
    case 54:
        return t.watermark();
    default:
        return false;
    }
}

DWORD sizeOf(DWORD id) {
    const int rec = recordOf(id);
    if (rec >= 0 && slotOf(id) == 1)
        return 2;
    return id == 54 ? 2 : 1;
}

std::uint8_t inverse(std::uint8_t stored, bool& valid) {
    valid = stored <= 1;
    return stored == 0 ? 1 : 0;
}

void unknownValue(DWORD id, int value) {
    KBX_APILOG(LOG_WARNING, u"Unknown devmode value. [propID:%d, value:%d]", int(id), value);
}

// The form list value of a form name, or -1.
std::int64_t formValue(const Target& t, std::u16string_view name) {
    for (const PaperFormEntry& f : t.forms())
        if (f.name && platform::equalsNoCase(f.name, name))
            return f.number;
    return -1;
}

DWORD getValue(const Target& t, DWORD id, std::uint8_t* v, DWORD& n) {
    n = 1;
    const auto part = t.part;
    bool valid = true;
    int stored = 0;
    const int rec = recordOf(id);
    if (rec >= 0) {
        const auto r = t.record(std::size_t(rec));
        switch (slotOf(id)) {
        case 0:
            stored = getU8(r, kLogo);
            if (stored == 0) {
                v[0] = 0;
            } else if (stored == 1 && getU8(r, kLogoPosition) <= 2) {
                v[0] = std::uint8_t(getU8(r, kLogoPosition) + 1);
            } else {
                KBX_APILOG(LOG_WARNING, u"Unknown devmode value. [propID:%d, NvLogo:%d]", int(id), stored);
                v[0] = 0;
            }
            return 0;
        case 1:
            n = 2;
            v[0] = getU8(r, kLogoKey);
            v[1] = getU8(r, kLogoKey + 1);
            if (!keyChar(v[0]) || !keyChar(v[1]))
                v[0] = v[1] = '0';
            return 0;
        case 2:
            stored = getU8(r, kDrawer);
            valid = stored <= 2;
            v[0] = std::uint8_t(stored);
            break;
        case 3:
            stored = getU16(r, kDrawerOn);
            valid = stored / 2 <= 255;
            v[0] = std::uint8_t(stored / 2);
            break;
        case 4:
            stored = getU16(r, kDrawerOff);
            valid = stored / 2 <= 255;
            v[0] = std::uint8_t(stored / 2);
            break;
        case 5: {
            const std::uint32_t length = getU32(r, kCommandLength);
            // The setter never stores a longer command; one that says so is not read past its area.
            if (length > kMostCommand) {
                KBX_APILOG(LOG_ERROR, u"Unknown devmode value. [propID:%d, value:%d]", int(id), int(length));
                return ERROR_INVALID_DATA;
            }
            n = length;
            std::memcpy(v, r.data() + kCommand, length);
            return 0;
        }
        case 6: {
            const int feed = getI16(r, kFeed);
            const int most = -t.backFeedLimit();
            v[0] = std::uint8_t(feed >= 0 ? 0 : std::min(-feed, most));
            return 0;
        }
        case 7: {
            const int feed = getI16(r, kFeed);
            v[0] = std::uint8_t(feed < 0 ? 0 : std::min(feed, 255));
            return 0;
        }
        case 8:
            stored = getU8(r, kBuzzer);
            v[0] = inverse(std::uint8_t(stored), valid);
            break;
        case 100:
            stored = getU8(r, kExternalPattern);
            valid = stored <= 3 || stored == 255;
            v[0] = std::uint8_t(stored);
            break;
        case 101:
            stored = getU8(r, kExternalCount);
            valid = stored >= 1;
            v[0] = std::uint8_t(stored);
            break;
        default:
            return ERROR_INVALID_PARAMETER;
        }
    } else {
        switch (id) {
        case 1:
            stored = getU8(part, kInit);
            v[0] = inverse(std::uint8_t(stored), valid);
            break;
        case 2:
            stored = getU8(part, kSpeed);
            valid = inList(t.speeds(), stored);
            v[0] = std::uint8_t(stored);
            break;
        case 3:
            stored = getU8(part, kMargin);
            valid = inList(t.margins(), stored);
            v[0] = std::uint8_t(stored);
            break;
        case 4:
            stored = getU8(part, kDensity);
            valid = (stored >= 70 && stored <= 130) || stored == 255;
            v[0] = std::uint8_t(stored);
            break;
        case 5:
            stored = getU8(part, kDirection);
            valid = stored == 0 || stored == 2;
            v[0] = stored == 2 ? 1 : 0;
            break;
        case 6:
            stored = getU8(part, kReduction);
            if (stored == 255) {
                stored = getU16(part, kReductionPercent);
                valid = stored <= 255;
                v[0] = std::uint8_t(stored);
            } else {
                valid = stored == 0;
                v[0] = 0;
            }
            break;
        case 7:
            stored = getU8(part, kCutMode);
            valid = stored <= 5;
            v[0] = std::uint8_t(stored);
            break;
        case 8:
            stored = getU8(part, kMarkMode);
            valid = stored <= 2;
            v[0] = std::uint8_t(stored);
            break;
        case 9:
            stored = getU8(part, kCutFeed);
            v[0] = inverse(std::uint8_t(stored), valid);
            break;
        case 50: {
            std::u16string name;
            std::uint16_t formId = getU16(t.dm, t.layout.paperSize);
            if (const DWORD e = LookupFormInfo(t.context, name, formId); e != 0)
                return e;
            std::int64_t value = formValue(t, name);
            if (value < 0)
                value = formValue(t, u"A4");
            v[0] = std::uint8_t(value < 0 ? 1 : value);
            return 0;
        }
        case 51:
            stored = getI16(t.dm, t.layout.orientation);
            valid = stored == 1 || stored == 2;
            v[0] = stored == 2 ? 1 : 0;
            break;
        case 52:
            stored = getI16(t.dm, t.layout.color);
            valid = stored == 1 || stored == 2;
            v[0] = stored == 2 ? 1 : 0;
            break;
        case 53:
            stored = getU8(part, kWatermarkMode);
            if (stored == 0) {
                v[0] = 0;
            } else if (stored == 1 && getU8(part, kWatermarkPosition) <= 8) {
                v[0] = std::uint8_t(getU8(part, kWatermarkPosition) + 1);
            } else if (stored == 1) {
                KBX_APILOG(LOG_WARNING, u"Unknown devmode value. [propID:%d, WmPos:%d]", int(id),
                           int(getU8(part, kWatermarkPosition)));
                v[0] = 0;
            } else {
                KBX_APILOG(LOG_WARNING, u"Unknown devmode value. [propID:%d, WmMode:%d]", int(id), stored);
                v[0] = 0;
            }
            return 0;
        case 54:
            n = 2;
            v[0] = getU8(part, kWatermarkKey);
            v[1] = getU8(part, kWatermarkKey + 1);
            if (!keyChar(v[0]) || !keyChar(v[1]))
                v[0] = v[1] = '0';
            return 0;
        case 60: {
            stored = getI16(part, kPreset);
            valid = false;
            for (const PaperEntry& p : t.presets()) {
                if (p.paperId != -1 && p.paperId == stored) {
                    v[0] = std::uint8_t(p.value1);
                    valid = true;
                    break;
                }
            }
            break;
        }
        default:
            return ERROR_INVALID_PARAMETER;
        }
    }
    if (!valid) {
        unknownValue(id, stored);
        v[0] = 0;
    }
    return 0;
}

// The defaults that follow choosing a paper preset.
void applyPresetDefaults(const Target& t) {
    const auto part = t.part;
    const std::int16_t preset = getI16(part, kPreset);
    std::size_t row = 0;
    FindPaperIndex(preset, &row);
    const PaperPreset& p = PaperPresetTable()[row];
    if (preset != -1) {
        putU8(part, kInit, 1);
        putU8(part, kSpeed, 255);
        putU8(part, kDensity, 255);
        putU8(part, kMargin, 2);
        putU8(part, kDirection, 0);
        putU8(part, kDirection2, 0);
        putU8(part, kReduction, 0);
        putU16(part, kReductionPercent, 100);
        putU8(part, kPaperFlag, 0);
    }
    putU8(part, kPaperFlag, p.fitOption);
    const auto fit = static_cast<std::int16_t>(p.fitWidth);
    if (fit == 0)
        putU16(part, kReductionPercent, 100);
    else if (fit > 0)
        putU8(part, kReduction, static_cast<std::uint8_t>(fit));

    const std::uint8_t cutOr = t.has(kDeviceCutTiming) ? 0 : 255;
    const bool cutKinds =
        p.kind == kPaperKindReceipt || p.kind == 1 || p.kind == 3 || p.kind == kPaperKindFit;
    if (cutKinds) {
        const bool receipt = p.kind == kPaperKindReceipt;
        const bool marked = p.kind == 1 || p.kind == 3;
        putU8(part, kCutFeed, marked ? 0 : 1);
        putU8(part, kCutMode, cutOr ? cutOr : (receipt ? 1 : 3));
        putI16(part, kMarkOffset, 0);
        putU8(part, kMarkMode, marked && t.has(kDeviceMarkSensor) ? 1 : 0);
    }

    if (preset != -1) {
        for (std::size_t i = 0; i < kRecordCount; ++i) {
            const auto r = t.record(i);
            putU8(r, kLogo, 0);
            putU8(r, kLogoKey, '0');
            putU8(r, kLogoPosition, 0);
            putU8(r, kBuzzer, 0);
            putI16(r, kFeed, 0);
            putU8(r, kExternalPattern, 255);
            putU8(r, kExternalCount, 1);
            putU32(r, kCommandLength, 0);
            std::fill_n(r.data() + kCommand, kMostCommand, 0);
        }
        const auto end = t.record(kEndOfDocument);
        putU8(end, kDrawer, 0);
        putU16(end, kDrawerOn, 50);
        putU16(end, kDrawerOff, 200);
    }
    if (cutKinds) {
        const auto start = t.record(0);
        putU8(start, kDrawer, p.kind == kPaperKindReceipt && t.has(kDeviceDrawer) ? 1 : 0);
        putU16(start, kDrawerOn, 50);
        putU16(start, kDrawerOff, 200);
    }
}

DWORD setValue(const Target& t, DWORD id, const std::uint8_t* in, DWORD n) {
    const auto part = t.part;
    const std::uint8_t v = in ? in[0] : 0;
    const int rec = recordOf(id);
    if (rec >= 0) {
        const auto r = t.record(std::size_t(rec));
        switch (slotOf(id)) {
        case 0:
            if (v > 3)
                return ERROR_INVALID_PARAMETER;
            putU8(r, kLogo, v ? 1 : 0);
            if (v)
                putU8(r, kLogoPosition, std::uint8_t(v - 1));
            return 0;
        case 1:
            if (!keyChar(in[0]) || !keyChar(in[1]))
                return ERROR_INVALID_PARAMETER;
            putU8(r, kLogoKey, in[0]);
            putU8(r, kLogoKey + 1, in[1]);
            return 0;
        case 2:
            if (v > 2)
                return ERROR_INVALID_PARAMETER;
            putU8(t.record(0), kDrawer, 0);
            putU8(t.record(kEndOfDocument), kDrawer, 0);
            putU8(r, kDrawer, v);
            return 0;
        case 3:
        case 4:
            if (v < 1)
                return ERROR_INVALID_PARAMETER;
            putU16(r, slotOf(id) == 3 ? kDrawerOn : kDrawerOff, std::uint16_t(v * 2));
            return 0;
        case 5:
            std::fill_n(r.data() + kCommand, kMostCommand, 0);
            if (n)
                std::memcpy(r.data() + kCommand, in, n);
            putU32(r, kCommandLength, n);
            return 0;
        case 6:
            if (int(v) > -t.backFeedLimit())
                return ERROR_INVALID_PARAMETER;
            putI16(r, kFeed, std::int16_t(-int(v)));
            return 0;
        case 7:
            putI16(r, kFeed, std::int16_t(v));
            return 0;
        case 8:
            if (v > 1)
                return ERROR_INVALID_PARAMETER;
            putU8(r, kBuzzer, v ? 0 : 1);
            return 0;
        case 100:
            if (v > 3 && v != 255)
                return ERROR_INVALID_PARAMETER;
            putU8(r, kExternalPattern, v);
            return 0;
        case 101:
            if (v < 1)
                return ERROR_INVALID_PARAMETER;
            putU8(r, kExternalCount, v);
            return 0;
        default:
            return ERROR_INVALID_PARAMETER;
        }
    }
    switch (id) {
    case 1:
    case 9:
        if (v > 1)
            return ERROR_INVALID_PARAMETER;
        putU8(part, id == 1 ? kInit : kCutFeed, v ? 0 : 1);
        return 0;
    case 2:
    case 3:
        if (!inList(id == 2 ? t.speeds() : t.margins(), v))
            return ERROR_INVALID_PARAMETER;
        putU8(part, id == 2 ? kSpeed : kMargin, v);
        return 0;
    case 4:
        if (!((v >= 70 && v <= 130) || v == 255))
            return ERROR_INVALID_PARAMETER;
        putU8(part, kDensity, v);
        return 0;
    case 5:
        if (v > 1)
            return ERROR_INVALID_PARAMETER;
        putU8(part, kDirection, v ? 2 : 0);
        putU8(part, kDirection2, v ? 2 : 0);
        return 0;
    case 6:
        if (v != 0 && (v < 15 || v > 100))
            return ERROR_INVALID_PARAMETER;
        putU8(part, kReduction, v ? 255 : 0);
        if (v)
            putU16(part, kReductionPercent, v);
        return 0;
    case 7:
    case 8:
        if (v > (id == 7 ? 5 : 2))
            return ERROR_INVALID_PARAMETER;
        putU8(part, id == 7 ? kCutMode : kMarkMode, v);
        return 0;
    case 50: {
        const PaperFormEntry* form = nullptr;
        for (const PaperFormEntry& f : t.forms())
            if (f.name && f.number == v)
                form = &f;
        if (!form)
            return ERROR_INVALID_PARAMETER;
        std::u16string name = form->name;
        std::uint16_t formId = 0;
        if (const DWORD e = LookupFormInfo(t.context, name, formId); e != 0)
            return e;
        putU16(t.dm, t.layout.paperSize, formId);
        return 0;
    }
    case 51:
    case 52:
        if (v > 1)
            return ERROR_INVALID_PARAMETER;
        putI16(t.dm, id == 51 ? t.layout.orientation : t.layout.color, std::int16_t(v + 1));
        return 0;
    case 53:
        if (v > 9)
            return ERROR_INVALID_PARAMETER;
        putU8(part, kWatermarkMode, v ? 1 : 0);
        putU8(part, kWatermarkPosition, v ? std::uint8_t(v - 1) : 0);
        return 0;
    case 54:
        if (!keyChar(in[0]) || !keyChar(in[1]))
            return ERROR_INVALID_PARAMETER;
        putU8(part, kWatermarkKey, in[0]);
        putU8(part, kWatermarkKey + 1, in[1]);
        return 0;
    case 60: {
        const PaperEntry* row = nullptr;
        for (const PaperEntry& p : t.presets())
            if (p.paperId != -1 && (p.value1 == v || p.value2 == v))
                row = &p;
        if (!row)
            return ERROR_INVALID_PARAMETER;
        std::u16string name = row->name ? row->name : u"";
        std::uint16_t formId = 0;
        if (const DWORD e = LookupFormInfo(t.context, name, formId); e != 0)
            return e;
        putU16(t.dm, t.layout.paperSize, formId);
        putI16(t.dm, t.layout.orientation, 1);
        putI16(t.dm, t.layout.color, 1);
        putI16(part, kPreset, row->paperId);
        applyPresetDefaults(t);
        return 0;
    }
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

DWORD prepare(const DevmodeContext& context, std::span<std::uint8_t> devmode, Target*& out,
              std::optional<Target>& holder, const char16_t* badSizes) {
    std::size_t offset = 0;
    if (const DWORD e = LocatePrivatePart(devmode, offset, badSizes); e != 0)
        return e;
    Layout layout{};
    if (!layoutOf(devmode, layout))
        return ERROR_INVALID_PARAMETER; // too short for the public fields read
    holder.emplace(Target{context, devmode, layout, devmode.subspan(offset, kOEMDevmodeSize)});
    out = &*holder;
    return 0;
}

} // namespace

DWORD LookupFormInfo(const DevmodeContext& context, std::u16string& name, std::uint16_t& id) {
    std::vector<FormEntry> forms;
    if (!context.forms)
        return ERROR_NOT_SUPPORTED;
    if (const DWORD e = context.forms(forms); e != 0)
        return e;
    for (const FormEntry& f : forms) {
        if (f.id == 0)
            break;
        if (!name.empty() ? platform::equalsNoCase(f.name, name) : f.id == id) {
            name = f.name;
            id = f.id;
            return 0;
        }
    }
    return ERROR_FORM_NOT_FOUND;
}

DWORD LocatePrivatePart(std::span<const std::uint8_t> devmode, std::size_t& offset,
                        const char16_t* badSizes) {
    Layout layout;
    if (!layoutOf(devmode, layout))
        return ERROR_INVALID_PARAMETER;
    const std::size_t size = getU16(devmode, layout.size), extra = getU16(devmode, layout.driverExtra);
    if (size == 0 || extra == 0 || size < layout.color + 2 || devmode.size() < size + extra) {
        KBX_APILOG(LOG_ERROR, badSizes, int(size), int(extra));
        return ERROR_INVALID_PARAMETER;
    }
    // Only the end of a driver-extra area that can hold it: a search elsewhere could take the signature out
    // of the public part or the caller's other data.
    if (extra < kOEMDevmodeSize ||
        getU32(devmode, size + extra - kOEMDevmodeSize + 4) != kOEMDevmodeSignature) {
        KBX_APILOG(LOG_ERROR, u"Get oem devmode");
        return ERROR_INVALID_DATA;
    }
    offset = size + extra - kOEMDevmodeSize;
    return 0;
}

DWORD GetDevmodeValue(const DevmodeContext& context, std::span<std::uint8_t> devmode, DWORD propertyId,
                      void* out, DWORD* size) {
    const DWORD id = propertyId & 0xFF;
    if (devmode.empty() || !size) {
        KBX_APILOG(LOG_ERROR, u"Invalid input parameter. [pDev:%d, pcbData:%d]", int(!devmode.empty()),
                   int(size != nullptr));
        return ERROR_INVALID_PARAMETER;
    }
    if (out)
        std::memset(out, 0, *size);
    std::optional<Target> holder;
    Target* t = nullptr;
    if (const DWORD e =
            prepare(context, devmode, t, holder, u"Invalid devmode parameter. [dmSize:%d, dmDriverExtra:%d]");
        e != 0)
        return e;
    if (!known(*t, id)) {
        KBX_APILOG(LOG_ERROR, u"Unknown index for devmode [propID:%d]", int(id));
        return ERROR_INVALID_PARAMETER;
    }
    std::uint8_t value[256] = {};
    DWORD n = 0;
    if (const DWORD e = getValue(*t, id, value, n); e != 0)
        return e;
    if (!out || *size < n) {
        *size = n;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(out, value, n);
    *size = n;
    return 0;
}

DWORD SetDevmodeValue(const DevmodeContext& context, std::span<std::uint8_t> devmode, DWORD propertyId,
                      const void* in, DWORD* size) {
    const DWORD id = propertyId & 0xFF;
    const bool command = recordOf(id) >= 0 && slotOf(id) == 5;
    if (devmode.empty() || !size) {
        KBX_APILOG(LOG_ERROR, u"Invalid input parameter. [pDev:0x%08x, pcbData:0x%08x]",
                   unsigned(!devmode.empty()), unsigned(size != nullptr));
        return ERROR_INVALID_PARAMETER;
    }
    if (!in && !(command && *size == 0)) {
        KBX_APILOG(LOG_ERROR, u"Invalid input parameter. [pData]");
        return ERROR_INVALID_PARAMETER;
    }
    std::optional<Target> holder;
    Target* t = nullptr;
    if (const DWORD e =
            prepare(context, devmode, t, holder, u"Invalid devmode parameters [dmSize:%d, dmDriverExtra:%d]");
        e != 0)
        return e;
    if (!known(*t, id)) {
        if (recordOf(id) >= 0 && slotOf(id) == 6)
            KBX_APILOG(LOG_ERROR, u"Back-feed is not supported [propID:%d]", int(id));
        else
            KBX_APILOG(LOG_ERROR, u"Unknown index for devmode [%d]", int(id));
        return ERROR_INVALID_PARAMETER;
    }
    if (command ? *size > kMostCommand : *size != sizeOf(id))
        return ERROR_INVALID_PARAMETER;
    if (const DWORD e = setValue(*t, id, static_cast<const std::uint8_t*>(in), *size); e != 0)
        return e;
    if (id != 52 && id != 60)
        putI16(t->part, kPreset, -1);
    return 0;
}

namespace {

const FEED_ADJUST_INFO kFeedAdjust[] = {
    {19, {0, 40201, 40203, 40601, 40602, 40603, 40604, 40605, 40801, 49003}},
    {3, {0, 40001}},
    {3, {0, 40401}},
    {3, {0, 41201}},
    {3, {0, 41801}},
    {11, {0, 42001, 42002, 42003, 42004, 42005}},
    {3, {0, 42401}},
    {5, {0, 42801}},
    {3, {0, 43001}},
    {6, {0, 43201, 43202, 43203, 43401, 43601, 43801, 49004}},
    {3, {0, 44402}},
    {3, {0, 44601}},
    {6, {0, 45001}},
    {3, {0, 45401}},
    {3, {0, 45601}},
    {3, {0, 46001, 46002, 46003, 46201, 49005}},
    {3, {0, 46601}},
    {3, {0, 44801}},
    {15, {0, 47201}},
    {3, {0, 47401}},
    {5, {0, 48005}},
    {5, {0, 48006}},
    {3, {0, 49001, 49002}},
};

} // namespace

int SetLabelAdjust(std::int32_t labelTypeId, PFEED_ADJUST_INFO* info) {
    if (!info) {
        KBX_APILOG(LOG_ERROR, u"Invalid PFEED_ADJUST_INFO struct is null.");
        return -1;
    }
    for (const FEED_ADJUST_INFO& row : kFeedAdjust) {
        if (std::find(row.labelTypeIds.begin() + 1, row.labelTypeIds.end(), labelTypeId) !=
            row.labelTypeIds.end()) {
            *info = &row;
            return 1;
        }
    }
    KBX_APILOG(LOG_WARNING, u"Not found specified paper id [%d]", int(labelTypeId));
    return 0;
}

int GetDevAjustFeed(std::int32_t labelTypeId, std::int16_t* feed) {
    if (!feed) {
        OutputAssertLog(0, ".\\KbxVqApi", "GetDevAjustFeed", __LINE__, int(ERROR_INVALID_PARAMETER));
        return -1;
    }
    PFEED_ADJUST_INFO found = nullptr;
    const int r = SetLabelAdjust(labelTypeId, &found);
    if (r == 1)
        *feed = found->adjustFeed;
    return r;
}
