// The date-time page: previews from a fixed clock, the typed-date corrections, the stored codes, and the
// page over several objects and in the default settings dialog.

#include "PropertyUiTestSupport.h"

#include "app/editing/property/CDefaultSettingDialog.h"
#include "app/editing/property/CMyEdit.h"
#include "app/editing/property/CTabDateDlg.h"
#include "app/editing/property/DateTimePreview.h"
#include "platform/clock/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

using namespace proptest;
using namespace datetimepage;

namespace {

std::u16string g_hourWord;
std::u16string hourWordProvider(int id) {
    return id == CTabDateDlg::kHourWordString ? g_hourWord : std::u16string();
}

template <typename T> T* control(QWidget& page, int id) {
    T* found = page.findChild<T*>(QString::number(id));
    EXPECT_NE(found, nullptr) << "control " << id;
    return found;
}

void retype(CMyEdit* edit, const QString& text) {
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

struct DateTimePageTest : PropertyUiTest {
    platform::ManualClock clock;
    void SetUp() override {
        PropertyUiTest::SetUp();
        clock.local = {2024, 1, 31, 23, 8, 0, 0, 3};
        platform::setClock(&clock);
        g_hourWord.clear();
        setRenderStringProvider(hourWordProvider);
    }
    void TearDown() override {
        setRenderStringProvider(nullptr);
        platform::setClock(nullptr);
        DefaultSettingsApplying = 0;
        PropertyUiTest::TearDown();
    }
    std::string preview(CTabDateDlg& page) { return control<QLabel>(page, 43369)->text().toStdString(); }
};

struct PreviewCase {
    std::int32_t type, format, dateStyle;
    int hour;            // the clock's hour (minute 8), 2024-01-31
    std::u16string word; // string 10800
    const char* expected;
};

// Expectations by hand from the page's formats; the expiry row rolls over the end of January.
const PreviewCase kPreviews[] = {
    {1, 1, 1, 23, u"", "\n2024/01/31"},
    {1, 1, 2, 23, u"", "\n01/31/2024"},
    {1, 1, 3, 23, u"", "\n31/01/2024"},
    {1, 1, 33, 23, u"", "\n2024.01.31"},
    {1, 1, 34, 23, u"", "\n01.31.2024"},
    {1, 1, 35, 23, u"", "\n31.01.2024"},
    {1, 2, 1, 23, u"", "\n23:08"},
    {1, 3, 1, 23, u"", "\n2024/01/31 23:08"},
    {1, 118, 1, 0, u"", "\n12 AM"},
    {1, 118, 1, 12, u"", "\n12 PM"},
    {1, 118, 1, 15, u"", "\n03 PM"},
    {1, 119, 1, 9, u"", "\n2024/01/31 09 AM"},
    {1, 134, 1, 23, u"h", "\n23h"},
    {1, 134, 1, 23, u"", "\n23:08"},
    {18, 17, 17, 23, u"", "\n2024/02/01"},
    {2, 2, 1, 7, u"", "\n07:08"},
    {7, 1, 1, 23, u"", ""},
};

TEST_F(DateTimePageTest, PreviewShowsTheClockInTheChosenStyles) {
    for (std::size_t i = 0; i < std::size(kPreviews); ++i) {
        const PreviewCase& c = kPreviews[i];
        clock.local.hour = c.hour;
        g_hourWord = c.word;
        DateTimeProperty p;
        p.dateSource = c.type;
        p.displayKind = c.format;
        p.dateFormat = c.dateStyle;
        p.stampValue.day = 1; // one day of expiry for type 18
        CTabDateDlg page(&p, nullptr);
        page.initializeOnce();
        EXPECT_EQ(preview(page), c.expected) << "row " << i;
    }
}

struct TypedCase {
    TypedDate typed;
    TypedDate corrected;
};

const TypedCase kTyped[] = {
    {{"2024", "2", "31", "1", "1"}, {"2024", "2", "29", "1", "1"}}, // leap year
    {{"2100", "2", "31", "1", "1"}, {"2100", "2", "28", "1", "1"}}, // century, not leap
    {{"2000", "2", "31", "1", "1"}, {"2000", "2", "29", "1", "1"}}, // fourth century, leap
    {{"2023", "4", "31", "1", "1"}, {"2023", "4", "30", "1", "1"}},
    {{"2023", "13", "5", "1", "1"}, {"2023", "12", "5", "1", "1"}},
    {{"2023", "", "5", "1", "1"}, {"2023", "", "5", "1", "1"}},
    {{"0", "0", "0", "24", "60"}, {"1", "1", "1", "23", "59"}},
    {{"2023", "1", "32", "1", "1"}, {"2023", "1", "31", "1", "1"}},
};

TEST_F(DateTimePageTest, TypedUserDatesAreCorrectedInPlace) {
    for (std::size_t i = 0; i < std::size(kTyped); ++i)
        EXPECT_EQ(correctTypedDate(kTyped[i].typed), kTyped[i].corrected) << "row " << i;

    DateTimeProperty p;
    p.dateSource = 3;
    p.userValue = {};
    p.userValue.year = 2024;
    p.userValue.month = 2;
    p.userValue.day = 1;
    CTabDateDlg page(&p, nullptr);
    page.initializeOnce();
    auto* day = control<CMyEdit>(page, 43359);
    retype(day, QStringLiteral("31"));
    EXPECT_EQ(day->text(), QStringLiteral("29"));
    retype(control<CMyEdit>(page, 43357), QString());
    EXPECT_EQ(preview(page), "\n2024/00/29");
}

struct CodeCase {
    int type;
    bool expiry;
    int shown, timeStyle, dateStyle;
    std::int32_t storedType, format, storedDateStyle;
};

const CodeCase kCodes[] = {
    {0, false, 0, 1, 0, 1, 1, 1},   // date only ignores the time style
    {1, true, 0, 0, 1, 18, 17, 18}, // expiry: the +16 forms
    {1, true, 2, 0, 2, 18, 19, 19},  {1, false, 1, 1, 3, 2, 118, 33},
    {2, false, 2, 2, 5, 3, 135, 35}, {-1, false, -1, -1, -1, 1, 1, 1}, // nothing chosen
    {1, true, 1, 1, 4, 18, 118, 34}, // the AM/PM and dotted codes have no +16 form
};

TEST_F(DateTimePageTest, PageValuesAreStoredAsTheirCodes) {
    for (std::size_t i = 0; i < std::size(kCodes); ++i) {
        const CodeCase& c = kCodes[i];
        const bool withExpiry = c.type == 1 && c.expiry;
        EXPECT_EQ(storedType(c.type, withExpiry), c.storedType) << "row " << i;
        EXPECT_EQ(storedFormat(c.shown, c.timeStyle, withExpiry), c.format) << "row " << i;
        EXPECT_EQ(storedDateStyle(c.dateStyle, withExpiry), c.storedDateStyle) << "row " << i;
    }
}

TEST_F(DateTimePageTest, AnExpiryPropertySwitchedToCurrentTimeLosesItsOffset) {
    DateTimeProperty p;
    p.dateSource = 18;
    p.displayKind = 19;
    p.dateFormat = 17;
    p.stampValue.day = 3;
    p.stampValue.hour = 4;
    CTabDateDlg page(&p, nullptr);
    page.initializeOnce();
    EXPECT_TRUE(control<QRadioButton>(page, 43352)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(page, 40461)->isChecked());
    // The box's text is its own string, not the barcode message that shares its control id.
    EXPECT_EQ(control<QCheckBox>(page, 40461)->text(), QStringLiteral("Add Expiry"));
    EXPECT_EQ(propertyui::text(43379), QStringLiteral("Add Expiry"));
    EXPECT_FALSE(control<CMyEdit>(page, 43373)->isHidden());
    EXPECT_EQ(control<CMyEdit>(page, 43373)->text(), QStringLiteral("3"));
    control<QRadioButton>(page, 43351)->click();
    EXPECT_TRUE(control<CMyEdit>(page, 43373)->isHidden());
    EXPECT_FALSE(control<QCheckBox>(page, 40461)->isEnabled());
    page.SendMessage(CTabPage::kApplyRequest);
    EXPECT_EQ(p.dateSource, 1);
    EXPECT_EQ(p.displayKind, 3);
    EXPECT_EQ(p.dateFormat, 1);
    EXPECT_EQ(p.stampValue.year, 2024); // stamped with the clock
    EXPECT_EQ(p.stampValue.minute, 8);
}

TEST_F(DateTimePageTest, DateOnlyHidesTheTimeStyleList) {
    DateTimeProperty p;
    p.displayKind = 3;
    CTabDateDlg page(&p, nullptr);
    page.initializeOnce();
    EXPECT_FALSE(control<QComboBox>(page, 43377)->isHidden());
    control<QRadioButton>(page, 43365)->click();
    EXPECT_TRUE(control<QComboBox>(page, 43377)->isHidden());
    EXPECT_FALSE(control<QComboBox>(page, 43370)->isHidden());
    control<QRadioButton>(page, 43366)->click();
    EXPECT_TRUE(control<QComboBox>(page, 43370)->isHidden());
}

TEST_F(DateTimePageTest, WithoutTheHourWordTheTimeListHasTwoStyles) {
    DateTimeProperty p;
    p.displayKind = 134;
    CTabDateDlg page(&p, nullptr);
    page.initializeOnce();
    EXPECT_EQ(control<QComboBox>(page, 43377)->count(), 2);
    EXPECT_EQ(control<QComboBox>(page, 43377)->currentIndex(), 0);
    g_hourWord.assign(1, u'h');
    CTabDateDlg worded(&p, nullptr);
    worded.initializeOnce();
    EXPECT_EQ(control<QComboBox>(worded, 43377)->count(), 3);
    EXPECT_EQ(control<QComboBox>(worded, 43377)->itemText(2), QStringLiteral("hh[h]"));
    EXPECT_EQ(control<QComboBox>(worded, 43377)->currentIndex(), 2);
}

TEST_F(DateTimePageTest, SeveralObjectsDisableTheContentAndApplyNothing) {
    DateTimeProperty p;
    p.dateSource = 3;
    p.userValue.year = 2020;
    const DateTimeProperty before = p;
    CommonFieldMask mask{0xFFFFFFFF, 0xFFFFFFFF & ~fieldmask::kDateGroup};
    CTabDateDlg page(&p, &mask);
    page.initializeOnce();
    for (int id : {43351, 43352, 43353, 43355, 43365, 43370, 43377, 40461})
        EXPECT_FALSE(page.findChild<QWidget*>(QString::number(id))->isEnabled()) << "control " << id;
    page.SendMessage(CTabPage::kApplyRequest);
    EXPECT_TRUE(p == before);
}

TEST_F(DateTimePageTest, TheDefaultSettingsPageNeverStampsTheClock) {
    DateTimeProperty& user = *settings->userDefaults.dateTime;
    user.dateSource = 2;
    user.stampValue = {};
    CTabDateDlg page(nullptr, nullptr);
    page.initializeOnce();
    DefaultSettingsApplying = 1;
    page.SendMessage(CTabPage::kApplyRequest);
    EXPECT_EQ(user.dateSource, 2);
    EXPECT_EQ(user.stampValue.year, 0);

    // Its default request loads the factory record: current time, date only, YYYY/MM/DD, the clock shown.
    user.dateSource = 3;
    page.SendMessage(CTabPage::kDefaultRequest);
    EXPECT_TRUE(control<QRadioButton>(page, 43351)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(page, 43365)->isChecked());
    EXPECT_EQ(control<QComboBox>(page, 43370)->currentIndex(), 0);
    EXPECT_EQ(control<CMyEdit>(page, 43355)->text(), QStringLiteral("2024"));
}

} // namespace
