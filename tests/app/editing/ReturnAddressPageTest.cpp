// The return-address page in a stand-in container (its OK is control 43001): the edge cases of the page
// over one and several objects and in the default settings dialog, each row a small script and what the
// property, the saved list, the mask and the container's OK show afterwards.

#include "EditingTestSupport.h"
#include "app/editing/CTabReturnAddressDlg.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace editingtest;
using namespace fieldmask;

namespace {

std::u16string textOf(const ReturnAddress& a) {
    return a.text.getText() ? std::u16string(a.text.getText()) : std::u16string();
}

// The property dialog's place for the page: a window with the container's OK.
struct Host {
    QWidget window;
    QPushButton* ok;
    CTabReturnAddressDlg* page;
    Host(AddressProperty* property, CommonFieldMask* mask, bool multiple) {
        auto* layout = new QVBoxLayout(&window);
        page = new CTabReturnAddressDlg(property, mask, multiple, &window);
        ok = new QPushButton(&window);
        ok->setObjectName(QStringLiteral("43001"));
        layout->addWidget(page);
        layout->addWidget(ok);
        page->initializeOnce();
    }
    CRARichEditCtrl* text() const { return page->format().text(); }
    void typeText(const QString& t) {
        text()->selectAll();
        if (t.isEmpty())
            QTest::keyClick(text(), Qt::Key_Delete);
        else
            QTest::keyClicks(text(), t);
    }
    void select(int index) {
        CRAListBox* list = page->entries().list();
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
};

struct ReturnAddressPageFixture : EditingFixture {
    AppSettingManager* settings = nullptr;
    void SetUp() override {
        EditingFixture::SetUp();
        settings = AppSettingManager::GetInstance();
        ASSERT_NE(settings, nullptr);
        ReturnAddressFormat::setDisplayDpiOverride(96);
        settings->returnAddresses = {returnAddressEntry(u"Home", u"1 Main St"),
                                     returnAddressEntry(u"Work", u"2 Mill Rd")};
    }
    void TearDown() override {
        ReturnAddressFormat::setDisplayDpiOverride(-1);
        EditingFixture::TearDown();
    }
    std::vector<std::u16string> savedNames() const {
        std::vector<std::u16string> names;
        for (const ReturnAddress& a : settings->returnAddresses)
            names.push_back(a.name.str());
        return names;
    }
};

TEST_F(ReturnAddressPageFixture, SeveralObjectsCloseTheListAndRestyleTheRecordsText) {
    AddressProperty p;
    p.returnAddress = returnAddressEntry(u"Home", u"1 Main St");
    CommonFieldMask mask{kFace | kFullFace | kStyle | kSize | kHorizontal | kCharSet, 0};
    Host host(&p, &mask, true);
    for (QWidget* w : std::initializer_list<QWidget*>{
             host.page->entries().list(), host.text(), host.page->entries().newButton(),
             host.page->entries().renameButton(), host.page->entries().deleteButton()})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(host.ok->isEnabled());
    host.page->format().alignmentBox()->setCurrentIndex(2);
    EXPECT_EQ(host.page->SendMessage(CTabPage::kApplyRequest), 0);
    EXPECT_TRUE(mask.high & kFontToText);
    EXPECT_EQ(textOf(p.returnAddress), u"1 Main St");
    std::int32_t run = 0;
    EXPECT_EQ(p.returnAddress.text.getAttribute(0, &run).horizontalAlign, 103);
    EXPECT_EQ(savedNames(), (std::vector<std::u16string>{u"Home", u"Work"}));
}

enum class Op { Select, Type, New, Name };
struct Step {
    Op op;
    const char* value = ""; // Select: the index as a digit; Type, Name: the text
};

struct ApplyRow {
    std::vector<Step> script;
    std::u16string propertyText;
    std::vector<std::u16string> saved;
    int result;
    bool okEnabled;
};

// One address object named "Work" with its own text; the saved list is Home, Work.
const ApplyRow kApply[] = {
    // Not touching the list: only the object's own text changes; the list stays as saved.
    {{{Op::Type, "Own text"}}, u"Own text", {u"Home", u"Work"}, 0, true},
    // An entry selected, its text emptied: the object keeps its address, the list is written back.
    {{{Op::Select, "0"}, {Op::Type, ""}}, u"mine", {u"Home", u"Work"}, 0, false},
    // Choosing the other entry gives the object that entry.
    {{{Op::Select, "0"}}, u"1 Main St", {u"Home", u"Work"}, 0, true},
    // A new entry with a name already listed is refused; the container stays open.
    {{{Op::New}, {Op::Type, "New text"}, {Op::Name, "Home"}}, u"mine", {u"Home", u"Work"}, -1, true},
    {{{Op::New}, {Op::Type, "New text"}, {Op::Name, "Shop"}},
     u"New text",
     {u"Home", u"Work", u"Shop"},
     0,
     true},
};

TEST_F(ReturnAddressPageFixture, ApplyOverOneObjectAsOneScriptedTable) {
    for (std::size_t i = 0; i < std::size(kApply); ++i) {
        settings->returnAddresses = {returnAddressEntry(u"Home", u"1 Main St"),
                                     returnAddressEntry(u"Work", u"2 Mill Rd")};
        boxes.clear();
        AddressProperty p;
        p.returnAddress = returnAddressEntry(u"Work", u"mine");
        CommonFieldMask mask{0, kReturnAddress};
        Host host(&p, &mask, false);
        EXPECT_EQ(host.page->entries().list()->currentIndex(), -1) << "row " << i;
        EXPECT_EQ(host.text()->toPlainText(), QStringLiteral("mine")) << "row " << i;
        for (const Step& step : kApply[i].script) {
            const QString value = QString::fromUtf8(step.value);
            switch (step.op) {
            case Op::Select:
                host.select(value.toInt());
                break;
            case Op::Type:
                host.typeText(value);
                break;
            case Op::New:
                host.page->entries().newButton()->click();
                break;
            case Op::Name: {
                CRAComboEdit* edit = host.page->entries().list()->edit();
                edit->selectAll();
                QTest::keyClicks(edit, value);
                break;
            }
            }
        }
        EXPECT_EQ(host.ok->isEnabled(), kApply[i].okEnabled) << "row " << i;
        EXPECT_EQ(host.page->SendMessage(CTabPage::kApplyRequest), kApply[i].result) << "row " << i;
        EXPECT_EQ(textOf(p.returnAddress), kApply[i].propertyText) << "row " << i;
        EXPECT_EQ(savedNames(), kApply[i].saved) << "row " << i;
        EXPECT_EQ(boxes.size(), kApply[i].result < 0 ? 1u : 0u) << "row " << i;
        if (kApply[i].result < 0) {
            EXPECT_EQ(host.page->entries().editMode, ReturnAddressEditMode::New) << "row " << i;
        }
    }
}

TEST_F(ReturnAddressPageFixture, DefaultsInThePropertyDialogShowTheSavedEntryOfTheUserDefault) {
    struct Row {
        const char16_t* userDefault;
        int selected;
        const char* shown;
    };
    const Row rows[] = {{u"Home", 0, "1 Main St"}, {u"Gone", -1, "mine"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        settings->userDefaults.address->returnAddress = returnAddressEntry(rows[i].userDefault, u"elsewhere");
        AddressProperty p;
        p.returnAddress = returnAddressEntry(u"Work", u"mine");
        CommonFieldMask mask{0, kReturnAddress};
        Host host(&p, &mask, false);
        host.page->SendMessage(CTabPage::kDefaultRequest);
        EXPECT_EQ(host.page->entries().list()->currentIndex(), rows[i].selected) << "row " << i;
        EXPECT_EQ(host.text()->toPlainText(), QString::fromLatin1(rows[i].shown)) << "row " << i;
    }
}

TEST_F(ReturnAddressPageFixture, TheDefaultSettingsPageBlocksOnlyAPendingEmptyEntry) {
    settings->userDefaults.address->returnAddress = returnAddressEntry(u"Work", u"x");
    Host host(nullptr, nullptr, false);
    // The user default's entry is listed: it is selected and its saved text shown.
    EXPECT_EQ(host.page->entries().list()->currentIndex(), 1);
    EXPECT_EQ(host.text()->toPlainText(), QStringLiteral("2 Mill Rd"));
    host.typeText(QString());
    EXPECT_TRUE(host.ok->isEnabled());
    host.page->entries().newButton()->click();
    EXPECT_FALSE(host.ok->isEnabled());
    host.typeText(QStringLiteral("a"));
    EXPECT_TRUE(host.ok->isEnabled());

    // Its defaults: no return address, the text closed; apply then empties the user default's name.
    Host fresh(nullptr, nullptr, false);
    fresh.page->SendMessage(CTabPage::kDefaultRequest);
    EXPECT_FALSE(fresh.text()->isEnabled());
    EXPECT_EQ(fresh.page->entries().list()->currentIndex(), -1);
    EXPECT_EQ(fresh.page->SendMessage(CTabPage::kApplyRequest), 0);
    EXPECT_TRUE(settings->userDefaults.address->returnAddress.name.view().empty());
}

TEST_F(ReturnAddressPageFixture, ThePropertyDialogsOkFollowsTheText) {
    AddressProperty p;
    p.returnAddress = returnAddressEntry(u"Other", u"mine");
    CommonFieldMask mask{0, kReturnAddress};
    Host host(&p, &mask, false);
    host.typeText(QString());
    EXPECT_FALSE(host.ok->isEnabled());
    host.typeText(QStringLiteral("b"));
    EXPECT_TRUE(host.ok->isEnabled());
}

} // namespace
