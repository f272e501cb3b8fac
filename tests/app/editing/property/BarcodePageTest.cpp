// The barcode page in the barcode property dialog: symbology limits, the data filter, field-link limits,
// the 2D clamps, MaxiCode carriers, and what OK stores.

#include "PropertyUiTestSupport.h"

#include "Models/core/Database/KbxDatabaseManager.h"
#include "app/editing/property/CBarcodeEditDlg.h"
#include "app/editing/property/CMyComboBox.h"
#include "app/editing/property/CMyEdit.h"
#include "app/editing/property/CMyRichEditCtrl.h"
#include "app/editing/property/CPropertyDialog.h"
#include "app/editing/property/FieldLinkMarker.h"
#include "app/editing/property/ObjectControllerTable.h"
#include "app/widgets/UpDownControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <cstdlib>
#include <functional>

using namespace proptest;

namespace {

BarcodeProperty& barcodeOf(LabelObject* o) {
    return *dynamic_cast<BarcodeProperty*>(o->property.get());
}

// Lets act work on the property dialog in place of a user. The runner receives the dialog where a
// modal loop would run, so act has to press OK or Cancel itself. Holding act by reference is
// enough because the dialog is finished before this function returns. The result is true when the
// dialog was confirmed.
bool runWithBarcodePage(const ObjectSelection& selection,
                        const std::function<void(CPropertyDialog&, CBarcodeEditDlg&)>& act) {
    propertyui::setModalRunner([&](QDialog& d) {
        auto& dialog = static_cast<CPropertyDialog&>(d);
        // setFocus gives a widget the keyboard focus only inside the active window, which the
        // tests that move the focus between edits need.
        QApplication::setActiveWindow(&dialog);
        auto* page = dialog.findChild<CBarcodeEditDlg*>(QStringLiteral("1802"));
        ASSERT_NE(page, nullptr);
        act(dialog, *page);
    });
    return EditBarcodeObjectProperty(selection);
}

// Controls carry their numeric id as object name; an id the page lacks gives null.
CMyComboBox* box(QWidget& page, int id) {
    return page.findChild<CMyComboBox*>(QString::number(id));
}

// Picks an entry as a user would. setCurrentIndex does not emit activated, which Qt keeps for user
// choices, so it is sent by hand; it also goes out when the index was current already.
void choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Sends the data as key events, so that the box's filter sees each character; the old text is
// removed first. Call it after choosing the symbology, since that decides which characters pass.
void typeData(CBarcodeEditDlg& page, const QString& text) {
    CMyRichEditCtrl* data = page.dataBox();
    data->selectAll();
    data->textCursor().removeSelectedText();
    QTest::keyClicks(data, text);
}

// The page asks a counter how many field links the label holds elsewhere, and the fixture answers
// with labelLinks. The counter is set on the class and captures this, so TearDown has to remove it
// before the fixture is destroyed.
class BarcodePageTest : public PropertyUiTest {
protected:
    void SetUp() override {
        PropertyUiTest::SetUp();
        CBarcodeEditDlg::setLabelFieldLinkCounter([this] { return labelLinks; });
    }
    void TearDown() override {
        CBarcodeEditDlg::setLabelFieldLinkCounter(nullptr);
        PropertyUiTest::TearDown();
    }
    int labelLinks = 0;
};

// symbology is an index into the list 40852, not the barcodeKind that gets stored: index 2 is
// stored as 4, index 5 as 1 and index 17 as 11.
struct LengthCase {
    int symbology;
    const char* data;
    bool confirmed;
};

// The maximum lengths of the symbology table, check digits not typed.
const LengthCase kLengthCases[] = {
    {3, "12345678901", true},    {3, "123456789012", false}, {4, "123456789012", true},
    {4, "1234567890123", false}, {6, "1234567", true},       {6, "12345678", false},
};

// The length is judged at OK, not while typing: data that is too long still gets into the box,
// then OK shows a message and leaves the dialog open. At index 4, 12 digits pass and 13 do not.
TEST_F(BarcodePageTest, DataLongerThanTheSymbologyAllowsCannotBeConfirmed) {
    for (std::size_t i = 0; i < std::size(kLengthCases); ++i) {
        messages.clear();
        auto b = barcodeObject(10, 10, 200, 80);
        const bool ok = runWithBarcodePage({b.get()}, [&](CPropertyDialog& d, CBarcodeEditDlg& page) {
            choose(box(page, 40852), kLengthCases[i].symbology);
            typeData(page, QString::fromLatin1(kLengthCases[i].data));
            d.okButton()->click();
            // QDialog's result stays 0 until it is accepted, so 0 here means that OK was refused
            // and the dialog has yet to be closed.
            if (d.result() == 0)
                d.cancelButton()->click();
        });
        EXPECT_EQ(ok, kLengthCases[i].confirmed) << "row " << i;
        EXPECT_EQ(messages.empty(), kLengthCases[i].confirmed) << "row " << i;
        if (ok) {
            EXPECT_EQ(barcodeOf(b.get()).data.view(),
                      QString::fromLatin1(kLengthCases[i].data).toStdU16String())
                << "row " << i;
        }
    }
}

// The filter works per typed character: 'a' is dropped and the digits around it stay, so "12a3"
// becomes "123".
TEST_F(BarcodePageTest, DigitSymbologiesRefuseLetters) {
    auto b = barcodeObject(10, 10, 200, 80);
    runWithBarcodePage({b.get()}, [](CPropertyDialog& d, CBarcodeEditDlg& page) {
        choose(box(page, 40852), 4); // EAN13
        typeData(page, QStringLiteral("12a3"));
        EXPECT_EQ(page.dataBox()->storedText(), QStringLiteral("123"));
        choose(box(page, 40852), 2); // Code 128
        typeData(page, QStringLiteral("12a3"));
        EXPECT_EQ(page.dataBox()->storedText(), QStringLiteral("12a3"));
        d.okButton()->click();
    });
    // This is Code 128's stored kind, from list index 2; that EAN13 sits at index 4 of the list is
    // a coincidence.
    EXPECT_EQ(barcodeOf(b.get()).barcodeKind, 4);
}

// The field list names the fields as the Object menu does: "Url (FLD03)" where the current database names
// field 3, the id alone where it gives no name.
TEST_F(BarcodePageTest, TheFieldListNamesTheCurrentDatabasesFields) {
    DatabaseSet* set = DatabaseManager::GetInstance()->getDatabase();
    ASSERT_NE(set, nullptr);
    // The database set is shared by the whole process, so its list is copied here and put back at
    // the end for the tests that follow.
    const std::vector<Database> saved = set->databases;
    Database named;
    // fieldNames counts from 0 while the fields count from 1: entry 2 names FLD03, which is also
    // item 3 of the list.
    named.table.fieldNames[2] = OwnedWideString(std::u16string_view(u"Url"));
    set->databases = {named};
    auto b = barcodeObject(10, 10, 200, 80);
    runWithBarcodePage({b.get()}, [](CPropertyDialog& d, CBarcodeEditDlg& page) {
        CMyComboBox* fields = box(page, 40863);
        EXPECT_EQ(fields->itemText(3), QStringLiteral("Url (FLD03)"));
        EXPECT_EQ(fields->itemText(1), QStringLiteral("FLD01"));
        d.okButton()->click();
    });
    set->databases = saved;
}

// Two limits apply, and the tighter one wins: three links in one barcode and 22 in the label. The
// first dialog refuses the fourth choice; in the second, 21 + 1 = 22 uses up the label although
// the object could take two more.
TEST_F(BarcodePageTest, FieldLinksStopAtTheObjectAndLabelLimits) {
    auto b = barcodeObject(10, 10, 200, 80);
    runWithBarcodePage({b.get()}, [&](CPropertyDialog& d, CBarcodeEditDlg& page) {
        for (int field = 1; field <= 4; ++field)
            choose(box(page, 40863), field);
        EXPECT_EQ(fieldlink::markerPositions(*page.dataBox()->document()).size(), 3u);
        EXPECT_EQ(messages, std::vector<int>{propertyui::kNoMoreFieldLinks});
        d.okButton()->click();
    });
    EXPECT_EQ(barcodeOf(b.get()).fieldLinks, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(barcodeOf(b.get()).data.view(), u"\u00a0\u00a1\u00a2");

    // With 21 links elsewhere in the label only one more fits.
    auto c = barcodeObject(10, 10, 200, 80);
    labelLinks = 21;
    messages.clear();
    runWithBarcodePage({c.get()}, [&](CPropertyDialog& d, CBarcodeEditDlg& page) {
        choose(box(page, 40863), 5);
        choose(box(page, 40863), 6);
        EXPECT_EQ(fieldlink::markerPositions(*page.dataBox()->document()).size(), 1u);
        EXPECT_EQ(messages, std::vector<int>{propertyui::kNoMoreFieldLinks});
        d.okButton()->click();
    });
}

// Going from a symbology with several lines to one with a single line cuts the data at the first
// break. The marker of field 7, U+00A6, lies before it and must come through as a link, not as a
// mere character, hence the check of position 2 at the end.
TEST_F(BarcodePageTest, MultiLineDataMovesToTheOneLineBoxUpToItsFirstLine) {
    auto b = barcodeObject(10, 10, 200, 80);
    runWithBarcodePage({b.get()}, [](CPropertyDialog& d, CBarcodeEditDlg& page) {
        choose(box(page, 40852), 19); // QR Code
        typeData(page, QStringLiteral("ab"));
        choose(box(page, 40863), 7);
        QTest::keyClick(page.dataBox(), Qt::Key_Return);
        QTest::keyClicks(page.dataBox(), QStringLiteral("cd"));
        EXPECT_EQ(page.dataBox()->storedText(), QString::fromUtf16(u"ab\u00a6\r\ncd"));
        choose(box(page, 40852), 0); // Code 39
        EXPECT_EQ(page.dataBox()->storedText(), QString::fromUtf16(u"ab\u00a6"));
        d.okButton()->click();
    });
    EXPECT_EQ(barcodeOf(b.get()).data.view(), u"ab\u00a6");
    EXPECT_EQ(barcodeOf(b.get()).fieldLinks, std::vector<std::int32_t>{2});
}

// The text document counts a line break as one position, the stored data as two characters. Here x
// is 0, the carriage return 1 and the line feed 2, so the marker is stored as 3, where the
// document's own position would be 2.
TEST_F(BarcodePageTest, StoredMarkerPositionsCountLineBreaksAsTwo) {
    auto b = barcodeObject(10, 10, 200, 80);
    runWithBarcodePage({b.get()}, [](CPropertyDialog& d, CBarcodeEditDlg& page) {
        choose(box(page, 40852), 17); // PDF417
        typeData(page, QStringLiteral("x"));
        QTest::keyClick(page.dataBox(), Qt::Key_Return);
        choose(box(page, 40863), 14);
        d.okButton()->click();
    });
    EXPECT_EQ(barcodeOf(b.get()).data.view(), u"x\r\n\u00ae");
    EXPECT_EQ(barcodeOf(b.get()).fieldLinks, std::vector<std::int32_t>{3});
    EXPECT_EQ(barcodeOf(b.get()).barcodeKind, 11);
}

struct ClampCase {
    int symbology;
    const char* mode;
    const char* security; // null: not typed
    std::int16_t storedMode;
    std::int16_t storedSecurity;
};

// For DataMatrix the upper bound of security depends on the mode: with mode 1 a typed 9 becomes 6,
// with mode 0 a typed 20 stays. The test therefore types the mode first.
const ClampCase kClampCases[] = {
    {19, "7", nullptr, 3, 2},  // QR Code mode 0-3, security by default 2
    {19, "1", "9", 1, 4},      // QR Code security 1-4
    {17, "9", "9", 4, 8},      // PDF417 mode 0-4, security -1 to 8
    {17, "2", "-1", 2, -1},    // automatic error correction
    {18, "1", "9", 1, 6},      // DataMatrix rectangular: size 1-6, one character
    {18, "0", "20", 0, 20},    // DataMatrix square: size 0-24
    {16, "9", nullptr, 5, -1}, // MaxiCode mode 2-5, no security
    {9, "8", nullptr, 3, -1},  // GS1 DataBar mode 0-3
};

// Values outside the range are pulled to the nearest bound rather than refused, so OK goes
// through: mode 7 for QR Code is stored as 3.
TEST_F(BarcodePageTest, ModeAndSecurityAreClampedToTheSymbology) {
    for (std::size_t i = 0; i < std::size(kClampCases); ++i) {
        const ClampCase& c = kClampCases[i];
        auto b = barcodeObject(10, 10, 200, 80);
        runWithBarcodePage({b.get()}, [&](CPropertyDialog& d, CBarcodeEditDlg& page) {
            choose(box(page, 40852), c.symbology);
            auto* mode = page.findChild<CMyEdit*>(QStringLiteral("40867"));
            mode->setFocus();
            mode->selectAll();
            QTest::keyClicks(mode, QString::fromLatin1(c.mode));
            if (c.security) {
                auto* security = page.findChild<CMyEdit*>(QStringLiteral("40870"));
                security->setFocus();
                security->selectAll();
                QTest::keyClicks(security, QString::fromLatin1(c.security));
            }
            // click() does not move the focus as a mouse press does. Moving it first makes the
            // edit typed into last lose it, as when a user goes to the button.
            d.okButton()->setFocus();
            d.okButton()->click();
        });
        EXPECT_EQ(barcodeOf(b.get()).mode2D, c.storedMode) << "row " << i;
        EXPECT_EQ(barcodeOf(b.get()).security2D, c.storedSecurity) << "row " << i;
    }
}

// The spins step the mode and security within the symbology's ranges (symbology indexes: 17 PDF417,
// 18 DataMatrix, 19 QR Code, 16 MaxiCode); the stepped value is stored on OK.
TEST_F(BarcodePageTest, SpinButtonsStepModeAndSecurityWithinTheirRanges) {
    // The sign of a step count picks the up or down button, its size the number of clicks. Clicks
    // beyond a bound must have no effect: PDF417 security from -1 by 12 would give 11 but stops at
    // 8.
    struct Row {
        int symbology;
        int modeSteps, securitySteps;
        std::int16_t storedMode, storedSecurity;
        const char* where;
    };
    const Row rows[] = {
        {17, 1, -1, 1, -1, "PDF417: security starts at -1 and goes no lower"},
        {17, 9, 12, 4, 8, "PDF417: mode up to 4, security up to 8"},
        {19, -2, 5, 0, 4, "QR Code: mode stays at 0, security from 2 up to 4"},
        {18, 1, 9, 1, 6, "DataMatrix rectangular: security up to 6"},
        {16, -5, 0, 2, 0, "MaxiCode: mode from 4 down to 2"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        auto b = barcodeObject(10, 10, 200, 80);
        runWithBarcodePage({b.get()}, [&](CPropertyDialog& d, CBarcodeEditDlg& page) {
            choose(box(page, 40852), r.symbology);
            auto* modeSpin = page.findChild<UpDownControl*>(QStringLiteral("40868"));
            auto* securitySpin = page.findChild<UpDownControl*>(QStringLiteral("40871"));
            ASSERT_NE(modeSpin, nullptr);
            ASSERT_NE(securitySpin, nullptr);
            EXPECT_TRUE(modeSpin->isVisibleTo(&page)) << "row " << i;
            EXPECT_EQ(securitySpin->isEnabled(), r.symbology != 16) << "row " << i;
            for (int k = 0; k < std::abs(r.modeSteps); ++k)
                (r.modeSteps > 0 ? modeSpin->upButton() : modeSpin->downButton())->click();
            for (int k = 0; k < std::abs(r.securitySteps); ++k)
                (r.securitySteps > 0 ? securitySpin->upButton() : securitySpin->downButton())->click();
            d.okButton()->setFocus();
            d.okButton()->click();
        });
        EXPECT_EQ(barcodeOf(b.get()).mode2D, r.storedMode) << "row " << i << ": " << r.where;
        if (r.symbology != 16) {
            EXPECT_EQ(barcodeOf(b.get()).security2D, r.storedSecurity) << "row " << i << ": " << r.where;
        }
    }
}

// The postal code's length follows the mode at once: mode 2 lets nine characters in, and typing 3
// cuts them to six while the dialog is open. Taking the country code from a field stores the
// field's number, counted from 1.
TEST_F(BarcodePageTest, MaxiCodeCarriers) {
    auto b = barcodeObject(10, 10, 200, 80);
    runWithBarcodePage({b.get()}, [](CPropertyDialog& d, CBarcodeEditDlg& page) {
        choose(box(page, 40852), 16);
        auto* mode = page.findChild<CMyEdit*>(QStringLiteral("40867"));
        auto* postal = page.findChild<CMyEdit*>(QStringLiteral("40877"));
        mode->setFocus();
        mode->selectAll();
        QTest::keyClicks(mode, QStringLiteral("2"));
        QTest::keyClicks(postal, QStringLiteral("ABC123456"));
        EXPECT_EQ(postal->text(), QStringLiteral("ABC123456"));
        mode->selectAll();
        QTest::keyClicks(mode, QStringLiteral("3"));
        EXPECT_EQ(postal->text(), QStringLiteral("ABC123")); // mode 3 takes six characters
        choose(box(page, 40881), 4);                         // country code from FLD04
        EXPECT_FALSE(page.findChild<CMyEdit*>(QStringLiteral("40875"))->isVisible());
        d.okButton()->click();
    });
    EXPECT_EQ(barcodeOf(b.get()).maxiPostalCode.view(), u"ABC123");
    EXPECT_EQ(barcodeOf(b.get()).maxiCountryCodeLink, 4);
    EXPECT_EQ(barcodeOf(b.get()).mode2D, 3);
}

// List indexes are not what gets stored: ratio entry 2 becomes 4 and height entry 49 becomes 50.
// The check box starts ticked, so one click stores 0.
TEST_F(BarcodePageTest, SettingsStoredOnOk) {
    auto b = barcodeObject(10, 10, 200, 80);
    runWithBarcodePage({b.get()}, [](CPropertyDialog& d, CBarcodeEditDlg& page) {
        choose(box(page, 40852), 5);  // Codabar
        choose(box(page, 40861), 2);  // 1:3
        choose(box(page, 40854), 49); // 50 dots
        page.findChild<QCheckBox*>(QStringLiteral("40865"))->click();
        typeData(page, QStringLiteral("A123B"));
        d.okButton()->click();
    });
    const BarcodeProperty& p = barcodeOf(b.get());
    EXPECT_EQ(p.barcodeKind, 1);
    EXPECT_EQ(p.barRatio, 4);
    EXPECT_EQ(p.barHeight, 50);
    EXPECT_EQ(p.showText, 0);
    EXPECT_EQ(p.data.view(), u"A123B");
    // The whole dialog is one undo step. ASSERT stops here when the count differs, as undoLast
    // needs a command to take back.
    ASSERT_EQ(document.commands.size(), 1u);
    document.undoLast();
    EXPECT_EQ(barcodeOf(b.get()).barcodeKind, 2);
}

// The differing data would expose a copy: had OK applied the page, both objects would end with the
// same text.
TEST_F(BarcodePageTest, TwoObjectsShowThePageDisabledAndApplyNothingFromIt) {
    auto a = barcodeObject(10, 10, 200, 80);
    auto b = barcodeObject(10, 100, 200, 80);
    barcodeOf(b.get()).data.assign(u"other");
    runWithBarcodePage({a.get(), b.get()}, [](CPropertyDialog& d, CBarcodeEditDlg& page) {
        EXPECT_FALSE(box(page, 40852)->isEnabled());
        d.okButton()->click();
    });
    EXPECT_EQ(barcodeOf(b.get()).data.view(), u"other");
    EXPECT_EQ(barcodeOf(a.get()).data.view(), u"");
}

// The chosen symbology decides whether the font page is usable: QR Code, index 19, turns it off
// and Code 128, index 2, on again. The font tab is opened after each choice and its state read
// there.
TEST_F(BarcodePageTest, SymbologyWithoutReadableTextDisablesTheFontPage) {
    auto b = barcodeObject(10, 10, 200, 80);
    runWithBarcodePage({b.get()}, [](CPropertyDialog& d, CBarcodeEditDlg& page) {
        choose(box(page, 40852), 19);
        d.tabControl()->setCurrentIndex(1);
        EXPECT_FALSE(d.findChild<QWidget*>(QStringLiteral("45017"))->isEnabled());
        d.tabControl()->setCurrentIndex(0);
        choose(box(page, 40852), 2);
        d.tabControl()->setCurrentIndex(1);
        EXPECT_TRUE(d.findChild<QWidget*>(QStringLiteral("45017"))->isEnabled());
        d.cancelButton()->click();
    });
}

// Here the page stores into the caller's property, with no label object involved. Its host has an
// OK button of its own, 40872, and p has to live until RunStandalone returns.
TEST_F(BarcodePageTest, StandaloneDialogStoresOnItsOwnOk) {
    BarcodeProperty p;
    propertyui::setModalRunner([](QDialog& host) {
        auto* page = host.findChild<CBarcodeEditDlg*>();
        ASSERT_NE(page, nullptr);
        choose(box(*page, 40852), 2);
        typeData(*page, QStringLiteral("K-9"));
        host.findChild<QPushButton*>(QStringLiteral("40872"))->click();
    });
    EXPECT_EQ(CBarcodeEditDlg::RunStandalone(&p), propertyui::kIdOk);
    EXPECT_EQ(p.barcodeKind, 4);
    EXPECT_EQ(p.data.view(), u"K-9");
}

} // namespace
