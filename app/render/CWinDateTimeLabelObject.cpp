/*
 * Turns a date and time property into text and draws it, shrunk to fit, through an offscreen
 * bitmap. DrawSelf leaves the target, scale and current size in members for DrawDateTime, then
 * stores the size again so that the next drawing can notice a resize. In between, FormatText picks
 * the moment and joins its date and time parts, while GetFontInfo turns the property into a font
 * description. SetFontToolbarInfo goes the other way and writes toolbar choices into the property.
 * FormatText and GetFontInfo may write to the property too, filling in a first stamp or a missing
 * face name.
 */
#include "app/render/CWinDateTimeLabelObject.h"

#include "app/render/CWinTextLabelObject.h"
#include "app/render/MyFont.h"
#include "app/render/TextFormatInfo.h"
#include "app/render/UImage.h"
#include "platform/clock/Clock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

struct Moment {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

Moment fromLocal(const platform::LocalTime& t) {
    return {t.year, t.month, t.day, t.hour, t.minute};
}

Moment fromValue(const DateTimeValue& v) {
    return {v.year, v.month, v.day, v.hour, v.minute};
}

// The moment plus whole hours, on the calendar.
Moment addHours(const Moment& m, long long hours) {
    using namespace std::chrono;
    // An impossible date, such as month 0, cannot be counted in days, so the moment is returned
    // unchanged.
    const year_month_day ymd{year{m.year}, month{unsigned(m.month)}, day{unsigned(m.day)}};
    if (!ymd.ok())
        return m;
    // The sum is made on a plain day count without a time zone, so no daylight saving step enters
    // it. 2024-12-31 23:30 plus 25 hours gives 2025-01-02 00:30.
    const auto t = sys_days{ymd} + std::chrono::hours{m.hour} + std::chrono::minutes{m.minute} +
                   std::chrono::hours{hours};
    // floor rounds towards the earlier day, so the rest stays between 0 and 1439 minutes even for
    // a negative offset.
    const auto dayStart = floor<days>(t);
    const year_month_day out{dayStart};
    const auto rest = duration_cast<std::chrono::minutes>(t - dayStart).count();
    return {int(out.year()), int(unsigned(out.month())), int(unsigned(out.day())), int(rest / 60),
            int(rest % 60)};
}

// Copies char by char without decoding, which is enough for the ASCII digits, separators and AM/PM
// that format produces here.
std::u16string widen(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Patterns with fewer than three conversions are allowed: printf ignores surplus arguments, so
// callers pass 0 for them. Output beyond 63 characters would be cut, not overrun the buffer.
std::string format(const char* pattern, int a, int b, int c) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

// Each known pattern starts with a line feed, which DrawDateTime strips before measuring. An
// unknown code gives an empty date, and FormatText then still puts its space before the time.
std::u16string dateText(int code, const Moment& m) {
    switch (code) {
    case 1:
    case 17:
        return widen(format("\n%04d/%02d/%02d", m.year, m.month, m.day));
    case 2:
    case 18:
        return widen(format("\n%02d/%02d/%04d", m.month, m.day, m.year));
    case 3:
    case 19:
        return widen(format("\n%02d/%02d/%04d", m.day, m.month, m.year));
    case 33:
        return widen(format("\n%04d.%02d.%02d", m.year, m.month, m.day));
    case 34:
        return widen(format("\n%02d.%02d.%04d", m.month, m.day, m.year));
    case 35:
        return widen(format("\n%02d.%02d.%04d", m.day, m.month, m.year));
    default:
        return {};
    }
}

std::u16string time24(const Moment& m) {
    return widen(format("%02d:%02d", m.hour, m.minute, 0));
}

// Shows the hour alone, without minutes: 13:45 becomes "01 PM", 00:20 becomes "12 AM" and 12:05
// becomes "12 PM".
std::u16string time12(const Moment& m) {
    if (m.hour == 0)
        return u"12 AM";
    if (m.hour < 12)
        return widen(format("%02d AM", m.hour, 0, 0));
    if (m.hour == 12)
        return u"12 PM";
    return widen(format("%02d PM", m.hour - 12, 0, 0));
}

// The word after the hour comes from the string resources; where that string is empty, the text
// falls back to hours and minutes.
std::u16string timeWithWord(const Moment& m) {
    const std::u16string word = renderString(CWinDateTimeLabelObject::kHourWordString);
    if (word.empty())
        return time24(m);
    return widen(format("%02d", m.hour, 0, 0)) + word;
}

// Stops at room as well as at the terminator, because a face name may fill its whole array.
std::u16string faceText(const WCHAR* name, std::size_t room) {
    std::size_t n = 0;
    while (n < room && name[n])
        ++n;
    return std::u16string(name, n);
}

} // namespace

CWinDateTimeLabelObject::CWinDateTimeLabelObject() : CTextRenderer(this) {}

CWinDateTimeLabelObject::~CWinDateTimeLabelObject() = default;

RefPtr<LabelObject> CWinDateTimeLabelObject::create(const void*) {
    return createObjectLogged<CWinDateTimeLabelObject>(__FILE_NAME__, __LINE__);
}

int CWinDateTimeLabelObject::GetFontInfo(DateTimeProperty* property, CDC* dc, TextRun* run) {
    if (!property || !run)
        return -1;
    // A property without a face takes the system message font's, and keeps it: the name is written
    // into the property, so later calls find it there.
    if (!property->faceName.get() || !*property->faceName.get()) {
        LOGFONTW message{};
        if (GetMessageLOGFONT(&message) == 0) {
            const std::u16string face = faceText(message.lfFaceName, 32);
            property->faceName.assign(face.c_str());
            property->fullName.assign(face.c_str());
        }
    }
    SetFontNamesFromCommonUnitInfo(property->faceName.get(), property->fullName.get(),
                                   run->logFont.lfFaceName, run->secondFace);
    run->fontSize = property->pointSize;
    MakeTextFormatCode(&run->format, 0, 1, 0, 0, 0, property->horizontalAlign, property->verticalAlign,
                       property->fontStyle);
    run->logFont.lfCharSet = BYTE(property->charSet);
    run->logFont.lfWeight = gdi::FW_NORMAL;
    // The result is passed on to the caller; DrawDateTime draws nothing unless it is 0.
    return BuildFontInfo(dc, run);
}

std::u16string CWinDateTimeLabelObject::FormatText(DateTimeProperty* p) {
    if (!p)
        return {};
    Moment m;
    switch (p->dateSource) {
    case 1:
        // Month 0 marks a stamp not yet taken. The first call fills it with the current time, and
        // later calls show that same moment.
        if (p->stampValue.month == 0) {
            const platform::LocalTime now = platform::localTime();
            p->stampValue.year = std::uint16_t(now.year);
            p->stampValue.month = std::uint16_t(now.month);
            p->stampValue.day = std::uint16_t(now.day);
            p->stampValue.hour = std::uint16_t(now.hour);
            p->stampValue.minute = std::uint16_t(now.minute);
        }
        m = fromValue(p->stampValue);
        break;
    case 3:
        m = fromValue(p->userValue);
        break;
    case 18:
        // For this source the stamp's day and hour are an offset from now, not a date: day 2 and
        // hour 5 add 53 hours.
        m = addHours(fromLocal(platform::localTime()),
                     (long long)(p->stampValue.day) * 24 + (long long)(p->stampValue.hour));
        break;
    default:
        m = fromLocal(platform::localTime());
        break;
    }
    const std::u16string date = dateText(p->dateFormat, m);
    switch (p->displayKind) {
    case 1:
    case 17:
        return date;
    case 2:
    case 18:
        return time24(m);
    case 3:
    case 19:
        return date + u" " + time24(m);
    case 118:
        return time12(m);
    case 119:
        return date + u" " + time12(m);
    case 134:
        return timeWithWord(m);
    case 135:
        return date + u" " + timeWithWord(m);
    default:
        return {};
    }
}

int CWinDateTimeLabelObject::SetFontToolbarInfo(const TextFormatInfo* format, std::uint64_t changes) {
    DateTimeProperty* p = kindProperty();
    if (!p || !format)
        return 0;
    TextRun current;
    // The property's present font is the base that the toolbar's changes are merged into; no
    // device context is needed for it.
    GetFontInfo(p, nullptr, &current);
    TextRun record;
    record.logFont.lfCharSet = format->charSet;
    record.fontSize = format->size;
    if (!mergeToolbarFont(current, *format, changes, record))
        return 0;
    // Alignment and style travel packed in the run's format code, so they are unpacked before
    // being stored. Below, only attributes flagged in changes are written, and the others keep
    // their values.
    TextFormat f;
    f.style = 0;
    ParseTextFormatCode(record.format, &f);
    if (changes & textattr::kFace)
        setFontName(p->faceName, record.logFont.lfFaceName, 32);
    if (changes & textattr::kCharSet)
        p->charSet = record.logFont.lfCharSet;
    // The property holds 16 bits, so a larger size is clamped to 65535 instead of wrapping round
    // to a small one.
    if (changes & textattr::kSize)
        p->pointSize = std::uint16_t(std::min<std::uint32_t>(record.fontSize, 0xFFFF));
    if (changes & textattr::kStyle)
        p->fontStyle = f.style;
    if (changes & textattr::kHorizontal)
        p->horizontalAlign = f.horizontalAlign;
    if (changes & textattr::kVertical)
        p->verticalAlign = f.verticalAlign;
    return 1;
}

void CWinDateTimeLabelObject::DrawSelf(CDC* dc, float s) {
    targetDC = dc;
    scale = s;
    // Taken before drawing, because DrawDateTime compares it with drawnSize from the previous
    // drawing and turns on fitFont when they differ.
    GetSize(currentSize, 1.0f);
    DrawDateTime();
    GetSize(drawnSize, 1.0f);
}

// p0, p1 and p2 are where the source's upper left, upper right and lower left corners land, which
// is how a turn is expressed.
void CWinDateTimeLabelObject::BlitRotated(CDC* destination, POINT p0, POINT p1, POINT p2, CDC* source, int sx,
                                          int sy, int w, int h) {
    // White is the transparent colour: on a 1-bit target this is the AND of the text onto what lies below.
    UImage::TransferBitmap(destination, p0, p1, p2, source, sx, sy, w, h, nullptr, nullptr, nullptr, nullptr,
                           true);
}

void CWinDateTimeLabelObject::SetFittedFont(CDC* target, LOGFONTW& logFont, int points, float s,
                                            int resolution) const {
    if (!fitFont || !target)
        return;
    // A negative height asks Windows for the character height without internal leading. Adding 36
    // before dividing by 72 rounds to the nearest pixel: 12 points at 203 dpi give 2472 / 72 = 34,
    // so -34, or -68 at scale 2. The 64-bit product cannot overflow.
    logFont.lfHeight = LONG(float(-((std::int64_t(points) * resolution + 36) / 72)) * s);
    target->SelectFont(CreateFontIndirectW(logFont));
}

void CWinDateTimeLabelObject::DrawDateTime() {
    DateTimeProperty* p = kindProperty();
    CDC* dc = targetDC;
    if (!p || !dc)
        return;
    if (currentSize.x != drawnSize.x || currentSize.y != drawnSize.y)
        fitFont = true;
    const std::u16string whole = FormatText(p);
    // The date's leading line feed is no glyph on a single line.
    std::u16string shown;
    for (char16_t c : whole)
        if (c != u'\n' && c != u'\r')
            shown.push_back(c);
    FloatPair pos, z;
    GetPosition(pos, scale);
    GetSize(z, scale);
    const int r = GetRotation();
    const bool sideways = r == 90 || r == 270;
    const int x = int(pos.x), y = int(pos.y), right = int(pos.x + z.x), bottom = int(pos.y + z.y);
    // The object's size is that of the turned box, so at 90 and 270 degrees the sides are swapped
    // to get the bitmap in which the text runs horizontally.
    const int bw = sideways ? int(z.y) : int(z.x), bh = sideways ? int(z.x) : int(z.y);
    if (bw <= 0 || bh <= 0)
        return;
    CDC bitmap(bw, bh, CDC::Depth::Mono);
    if (!bitmap.isValid())
        return;
    TextRun run;
    if (GetFontInfo(p, nullptr, &run) != 0)
        return;
    LOGFONTW lf = run.logFont;
    // Asked of the target, not of the memory bitmap, so that the point size comes out right on the
    // device drawn on.
    const int resolution = dc->GetDeviceCaps(gdi::LOGPIXELSY);
    const auto makeFont = [&](int points) { SetFittedFont(&bitmap, lf, points, scale, resolution); };
    int size = p->pointSize;
    makeFont(size);
    SIZE extent{};
    bitmap.GetTextExtentPoint32(shown, &extent);
    // The box is unturned here; the text runs along the bitmap's width.
    while (extent.cy > bh && size >= 1) {
        makeFont(size);
        bitmap.GetTextExtentPoint32(shown, &extent);
        if (bh >= extent.cy)
            break;
        if (size == 1)
            break;
        --size;
    }
    // Continues from the size that fitted the height. It can only shrink further, so the height
    // need not be checked again.
    while (extent.cx > bw && size >= 1) {
        makeFont(size);
        bitmap.GetTextExtentPoint32(shown, &extent);
        if (bw >= extent.cx)
            break;
        if (size == 1)
            break;
        --size;
    }
    drawnPointSize = size;
    bitmap.FillSolidRect(RECT{0, 0, bw, bh}, RGB(255, 255, 255));
    bitmap.SetTextColor(RGB(0, 0, 0));
    bitmap.SetBkMode(gdi::TRANSPARENT);
    bitmap.SetTextAlign(gdi::TA_LEFT | gdi::TA_TOP);
    // Code 102 centres and 103 aligns right; other values stay left. Text 150 pixels wide in a 200
    // pixel bitmap starts at 25 or 50.
    float tx = 0;
    if (p->horizontalAlign == 102)
        tx = float(bw - extent.cx) / 2.0f;
    else if (p->horizontalAlign == 103)
        tx = float(bw - extent.cx);
    bitmap.TextOut(tx, 0, shown);
    POINT p0{x, y}, p1{right, y}, p2{x, bottom};
    // The corners are rotated, not the pixels. At 90 degrees the text's start goes to the lower
    // left and its end to the upper left, so it reads upwards; at 270 it reads downwards along the
    // right side.
    switch (r) {
    case 90:
        p0 = {x, bottom};
        p1 = {x, y};
        p2 = {right, bottom};
        break;
    case 180:
        p0 = {right, bottom};
        p1 = {x, bottom};
        p2 = {right, y};
        break;
    case 270:
        p0 = {right, y};
        p1 = {right, bottom};
        p2 = {x, y};
        break;
    default:
        break;
    }
    BlitRotated(dc, p0, p1, p2, &bitmap, 0, 0, bw, bh);
}
