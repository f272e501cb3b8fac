// The date-time object: its text from a fixed clock, font fitting, drawing on a 1-bit canvas that keeps
// what lies below, and the format toolbar's font changes.

#include "DrawingSupport.h"

#include "app/render/CTextRenderer.h"
#include "app/render/CWinDateTimeLabelObject.h"
#include "app/render/TextFormatInfo.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Registers a pointer to its own member as the process clock, so it must outlive each text made
// from it. The destructor sets the clock to null instead of putting back an earlier one: of two
// nested clocks, the inner one's end leaves none registered.
class FixedClock {
public:
    explicit FixedClock(platform::LocalTime t) {
        clock_.local = t;
        platform::setClock(&clock_);
    }
    ~FixedClock() { platform::setClock(nullptr); }
    // A copy's destructor would reset the global clock while the first object is still meant to
    // supply the time.
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

private:
    platform::ManualClock clock_;
};

// Width and height are written after SetRotation, so the caller passes the box as it stands once
// turned: a text at 90 degrees that needs 120 along its line is given as 30 by 120.
RefPtr<CWinDateTimeLabelObject> dateTimeObject(int source, int kind, int format, float w = 300, float h = 60,
                                               int rotation = 0) {
    auto o = RefPtr<CWinDateTimeLabelObject>::adopt(new CWinDateTimeLabelObject);
    auto property = std::make_unique<DateTimeProperty>();
    property->faceName.assign(u"DejaVu Sans");
    property->dateSource = source;
    property->displayKind = kind;
    property->dateFormat = format;
    o->property = std::move(property);
    o->SetRotation(rotation);
    o->SetPosition(10, 10, 1);
    o->width = w;
    o->height = h;
    return o;
}

// One table row. Its values are positional, so the field order must match the table, and the two
// offsets are read only when source is 18.
struct TextCase {
    int year, month, day, hour, minute;
    int source, kind, format;
    int offsetDays, offsetHours;
    const char16_t* expected;
};

class DateTimeText : public ::testing::TestWithParam<TextCase> {};

TEST_P(DateTimeText, FromAFixedClock) {
    const TextCase c = GetParam();
    FixedClock clock({c.year, c.month, c.day, c.hour, c.minute, 30, 0, 0});
    auto o = dateTimeObject(c.source, c.kind, c.format);
    DateTimeProperty* p = o->kindProperty();
    // With source 18 the stamp holds an offset to add to the clock, not a date. 2024-12-31 23:00
    // plus 1 day and 2 hours crosses midnight twice and the year once, giving 2025/01/02 01:00.
    if (c.source == 18) {
        p->stampValue.day = std::uint16_t(c.offsetDays);
        p->stampValue.hour = std::uint16_t(c.offsetHours);
    }
    EXPECT_EQ(CWinDateTimeLabelObject::FormatText(p), std::u16string(c.expected));
}

// Texts that contain a date begin with a line break, texts of the time alone do not. The format
// picks order and separator of the date: for 5 March, 34 gives 03.05.2024 and 35 gives 05.03.2024.
// In the 12-hour kinds 0:30 is 12 AM and noon 12 PM, and minutes are dropped, not rounded: 23:59
// gives 11 PM. The last row steps onto a leap day.
INSTANTIATE_TEST_SUITE_P(
    Table, DateTimeText,
    ::testing::Values(TextCase{2024, 3, 5, 14, 7, 2, 3, 2, 0, 0, u"\n03/05/2024 14:07"},
                      TextCase{2024, 3, 5, 14, 7, 2, 1, 35, 0, 0, u"\n05.03.2024"},
                      TextCase{2024, 3, 5, 14, 7, 2, 17, 1, 0, 0, u"\n2024/03/05"},
                      TextCase{2024, 3, 5, 14, 7, 2, 1, 19, 0, 0, u"\n05/03/2024"},
                      TextCase{2024, 3, 5, 14, 7, 2, 1, 33, 0, 0, u"\n2024.03.05"},
                      TextCase{2024, 3, 5, 14, 7, 2, 1, 34, 0, 0, u"\n03.05.2024"},
                      TextCase{2024, 3, 5, 14, 7, 2, 1, 99, 0, 0, u""},
                      TextCase{2024, 3, 5, 14, 7, 2, 2, 1, 0, 0, u"14:07"},
                      TextCase{2024, 3, 5, 0, 30, 2, 118, 1, 0, 0, u"12 AM"},
                      TextCase{2024, 3, 5, 9, 45, 2, 118, 1, 0, 0, u"09 AM"},
                      TextCase{2024, 3, 5, 12, 0, 2, 118, 1, 0, 0, u"12 PM"},
                      TextCase{2024, 3, 5, 23, 59, 2, 118, 1, 0, 0, u"11 PM"},
                      TextCase{2024, 3, 5, 23, 59, 2, 119, 1, 0, 0, u"\n2024/03/05 11 PM"},
                      TextCase{2024, 3, 5, 14, 7, 2, 134, 1, 0, 0, u"14:07"},
                      TextCase{2024, 3, 5, 14, 7, 2, 135, 1, 0, 0, u"\n2024/03/05 14:07"},
                      TextCase{2024, 3, 5, 14, 7, 2, 77, 1, 0, 0, u""},
                      TextCase{2024, 12, 31, 23, 0, 18, 3, 1, 1, 2, u"\n2025/01/02 01:00"},
                      TextCase{2024, 2, 28, 12, 0, 18, 1, 1, 1, 0, u"\n2024/02/29"}));

// With source 1, FormatText writes to the property it is given: the first call copies the clock
// into stampValue and later calls read that stamp. Merely asking for the text therefore fixes the
// date.
TEST(DateTimeObject, FirstDrawingFreezesTheStamp) {
    FixedClock clock({2024, 3, 5, 14, 7, 0, 0, 0});
    auto o = dateTimeObject(1, 3, 1);
    DateTimeProperty* p = o->kindProperty();
    EXPECT_EQ(CWinDateTimeLabelObject::FormatText(p), u"\n2024/03/05 14:07");
    // The stamp itself is checked, because it is what has to carry the date to the next call.
    EXPECT_EQ(p->stampValue.month, 3);
    // This registration replaces the first clock while both objects live, so a text still taken
    // from the clock would now show 2025/07/01 08:00.
    FixedClock later({2025, 7, 1, 8, 0, 0, 0, 0});
    EXPECT_EQ(CWinDateTimeLabelObject::FormatText(p), u"\n2024/03/05 14:07");
}

// Source 3 reads userValue, so no clock is registered here. Single digits are padded: day 9, hour
// 6 and minute 5 become 09 and 06:05.
TEST(DateTimeObject, UserValueIsShown) {
    auto o = dateTimeObject(3, 3, 1);
    DateTimeProperty* p = o->kindProperty();
    p->userValue.year = 2023;
    p->userValue.month = 11;
    p->userValue.day = 9;
    p->userValue.hour = 6;
    p->userValue.minute = 5;
    EXPECT_EQ(CWinDateTimeLabelObject::FormatText(p), u"\n2023/11/09 06:05");
}

// A text too long for its box is drawn at a smaller size, inside the box, over what lies below.
TEST(DateTimeObject, FitsAndKeepsWhatLiesBelow) {
    FixedClock clock({2024, 3, 5, 14, 7, 0, 0, 0});
    for (int rotation : {0, 90}) {
        // The sides are swapped for the turned text, so that both rotations offer 120 along the
        // line and 30 across it.
        const float w = rotation == 0 ? 120.0f : 30.0f, h = rotation == 0 ? 30.0f : 120.0f;
        auto o = dateTimeObject(2, 3, 1, w, h, rotation);
        // 48 points are 64 units at 96 to the inch, more than twice the 30 units across the box,
        // so the text has to shrink.
        o->kindProperty()->pointSize = 48;
        // Object units are 1/96 inch and the canvas has 203 dots per inch; the box's left edge at
        // 10 lands on pixel 21.
        const float s = 203.0f / 96.0f;
        CDC dc(600, 600, CDC::Depth::Mono);
        dc.FillSolidRect(RECT{0, 0, 600, 600}, RGB(255, 255, 255));
        // A black mark below the object's box must survive the white background of the text.
        const RECT mark{int(12 * s), int(12 * s), int(14 * s), int(14 * s)};
        // The mark covers pixels 25 to 28 both ways, just inside the box that starts at 21.
        dc.FillSolidRect(mark, RGB(0, 0, 0));
        // The flag is global. It is cleared straight after Draw and ahead of the checks, so that a
        // failed ASSERT cannot leave it set for later tests.
        OutputRenderingFlag = 1;
        o->Draw(&dc, s);
        OutputRenderingFlag = 0;
        drawtest::saveRender(dc.image(), "datetime-" + std::to_string(rotation));
        EXPECT_LT(o->drawnPointSize, 48);
        EXPECT_GE(o->drawnPointSize, 1);
        EXPECT_EQ(qGray(dc.image().pixel(mark.left, mark.top)), 0);
        const drawtest::InkBox ink = drawtest::inkBox(dc.image());
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.left, int(10 * s));
        // The extra pixel leaves room for rounding: at rotation 0 the box ends at 274.9, so ink
        // may reach pixel 275.
        EXPECT_LE(ink.right, int((10 + w) * s) + 1);
        EXPECT_LE(ink.bottom, int((10 + h) * s) + 1);
        // Turned text runs along the long upright side, so its ink must be taller than wide.
        if (rotation == 90) {
            EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
        }
        EXPECT_TRUE(drawtest::onlyBlackAndWhite(dc.image()));
    }
}

// A style switch acts on the object's own style (styles: 1 italic, 2 bold, 3 both), as for barcodes.
TEST(DateTimeObject, FormatToolbarStyleSwitchesKeepTheOtherSwitch) {
    using namespace textformat;
    // The changes mask says which attributes of the record apply; format and size carry the new
    // values. The last three fields are the expected state and return value.
    struct Row {
        const char* name;
        std::int32_t styleBefore;
        std::uint64_t changes;
        std::uint32_t format;
        std::uint32_t size;
        std::int32_t style;
        std::uint16_t pointSize;
        int result;
    };
    // Switching a style off arrives as the complement of its bit. The other bits set in ~kBold
    // must not count as switches: style 2 goes to 0, not to 1. The zero size row returns 0 and
    // keeps style 1 although bold was asked for too, so nothing may be written before the size is
    // checked. With an empty mask, kBold in the format is ignored.
    const Row rows[] = {
        {"bold on an italic object keeps italic", 1, textattr::kStyle, kBold, 0, 3, 12, 1},
        {"italic on a bold object keeps bold", 2, textattr::kStyle, kItalic, 0, 3, 12, 1},
        {"bold off on bold italic leaves italic", 3, textattr::kStyle, ~kBold, 0, 1, 12, 1},
        {"italic off on bold italic leaves bold", 3, textattr::kStyle, ~kItalic, 0, 2, 12, 1},
        {"bold off on bold alone leaves regular", 2, textattr::kStyle, ~kBold, 0, 0, 12, 1},
        {"a zero size cancels the whole change", 1, textattr::kStyle | textattr::kSize, kBold, 0, 1, 12, 0},
        {"size only", 1, textattr::kSize, 0, 20, 1, 20, 1},
        {"no change", 1, 0, kBold, 0, 1, 12, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        auto o = dateTimeObject(2, 3, 1);
        DateTimeProperty* p = o->kindProperty();
        p->pointSize = 12;
        p->fontStyle = row.styleBefore;
        TextFormatInfo record{u"", u"", 1, row.size, row.format};
        EXPECT_EQ(o->SetFontToolbarInfo(&record, row.changes), row.result) << i << " " << row.name;
        EXPECT_EQ(p->fontStyle, row.style) << i << " " << row.name;
        EXPECT_EQ(p->pointSize, row.pointSize) << i << " " << row.name;
        // No row's mask asks for another face, so the face has to survive each change.
        EXPECT_EQ(p->faceName.view(), u"DejaVu Sans") << i << " " << row.name;
    }
}

} // namespace
