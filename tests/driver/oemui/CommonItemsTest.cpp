// The common dialog's items and their callback, driven as the core drives them: the landscape question,
// the orientation controls, the copies item, and the scale the apply writes from the reduction and the form.

#include "OemUiPrinter.h"

#include "driver/oemui/MyUtil.h"
#include "driver/oemui/PropertySheetEntry.h"

#include "CommLib/ErrorCodes.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include "TempRoot.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace oemuitest;

// The Document Settings page as the callback reaches it: it counts the preset-custom events.
class PageProbe final : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == kPresetCustomEvent)
            ++presetCustom;
        return QObject::event(e);
    }
    int presetCustom = 0;
};

// The core's side of the common items: its orientation, copies and form items, the Layout page's
// orientation controls, the plug-in's items and user data.
class CommonItems : public ::testing::Test {
protected:
    void SetUp() override {
        // A description with the forms these cases need.
        std::u16string folder;
        ASSERT_EQ(platform::getPrinterDriverDirectory(folder), ERROR_SUCCESS);
        const std::filesystem::path driver3 = platform::toNativePath(folder) / "3";
        std::filesystem::create_directories(driver3);
        std::ofstream(driver3 / "Test.gpd") << "*GPDFileVersion: \"1.0.0\"\n"
                                               "*Form: \"A4\" 210000 297000 0 0 210000 297000\n"
                                               "*Form: \"40mm\" 40000 100000 2000 0 38000 100000\n";
        addPrinter(u"COM1", u"Test.gpd");
        ASSERT_EQ(platform::openPrinter(kPrinter, handle), ERROR_SUCCESS);

        SetDefaultOEMDevmode(work, *FindModelDefinition(kDriver));
        work.write(std::span<BYTE, kOEMDevmodeSize>(driverPart.data(), kOEMDevmodeSize));
        pub = publicDefaults();

        auto* layout = new QVBoxLayout(&page);
        auto* group = new QGroupBox(&page);
        group->setObjectName(QString::number(kOrientationGroupId));
        auto* box = new QVBoxLayout(group);
        portrait = new QRadioButton("Portrait");
        portrait->setObjectName(QString::number(kPortraitButtonId));
        landscape = new QRadioButton("Landscape");
        landscape->setObjectName(QString::number(kLandscapeButtonId));
        box->addWidget(portrait);
        box->addWidget(landscape);
        layout->addWidget(group);
        portrait->setChecked(true);

        orientationType.cbSize = sizeof orientationType;
        orientationType.Count = 2;
        orientationType.BegCtrlID = kOrientationGroupId;
        formParams[0].pData = const_cast<WCHAR*>(u"A4");
        formParams[1].pData = const_cast<WCHAR*>(u"40mm");
        formType.cbSize = sizeof formType;
        formType.Count = 2;
        formType.pOptParam = formParams;
        sourceType.Count = 3;
        items[0].DMPubID = DMPUB_ORIENTATION;
        items[0].pOptType = &orientationType;
        items[1].DMPubID = DMPUB_COPIES_COLLATE;
        items[2].DMPubID = DMPUB_FORMNAME;
        items[2].pOptType = &formType;
        items[3].DMPubID = DMPUB_DEFSOURCE;
        items[3].pOptType = &sourceType;

        cui.cbSize = sizeof cui;
        cui.hPrinter = &handle;
        cui.pPrinterName = const_cast<WCHAR*>(kPrinter);
        cui.pPublicDM = &pub;
        cui.pOEMDM = driverPart.data();
        cui.pDrvOptItems = items;
        cui.cDrvOptItems = 4;
        ASSERT_EQ(hrDocumentPropertyPage(OEMCUIP_DOCPROP, &cui), S_OK);
        ASSERT_EQ(cui.cOEMOptItems, 1u);
        cui.pOEMOptItems = &oemItem;
        ASSERT_EQ(hrDocumentPropertyPage(OEMCUIP_DOCPROP, &cui), S_OK);
        ASSERT_EQ(cui.OEMCUIPCallback, &OEMUICallBack);
        ASSERT_NE(cui.pOEMUserData, nullptr);
        data = static_cast<CommonUiUserData*>(cui.pOEMUserData);
        data->pPublicDM = &pub;
        data->workOemDm = &work;
        data->deviceFontUsable = 1;
        data->hDocSettingsPage = &probe;
        SetMessageBoxPresenter([this](void*, std::u16string_view, UINT style) {
            ++questions;
            lastStyle = style;
            return answer;
        });
    }
    void TearDown() override {
        SetMessageBoxPresenter(nullptr);
        FreeCommonUiItems(&cui);
    }
    LONG call(WORD reason, OPTITEM* current = nullptr, LONG oldSel = 0) {
        CPSUICBPARAM p{};
        p.cbSize = sizeof p;
        p.Reason = reason;
        p.hDlg = &page;
        p.pOptItem = items;
        p.cOptItem = 4;
        p.pCurItem = current;
        p.OldSel = oldSel;
        return cui.OEMCUIPCallback(&p, &cui);
    }
    // The user turns the orientation to landscape on the Layout page.
    void turnToLandscape() {
        landscape->setChecked(true);
        items[0].Sel = 1;
        call(CPSUICB_REASON_SEL_CHANGED, &items[0], 0);
    }

    kbxtest::TempRoot root;
    platform::PrinterHandle handle;
    OEMDevmode work;
    std::array<BYTE, kOEMDevmodeSize> driverPart{};
    DEVMODEW pub{};
    QWidget page;
    QRadioButton* portrait = nullptr;
    QRadioButton* landscape = nullptr;
    OPTPARAM formParams[2]{};
    OPTTYPE orientationType{}, formType{}, sourceType{};
    OPTITEM items[4]{};
    OPTITEM oemItem{};
    OEMCUIPPARAM cui{};
    CommonUiUserData* data = nullptr;
    PageProbe probe;
    int questions = 0;
    UINT lastStyle = 0;
    int answer = 1;
};

TEST_F(CommonItems, FillingAsksForOneItemAndShortensThePaperSources) {
    // The model's single head division leaves the item cleared.
    EXPECT_EQ(oemItem.cbSize, sizeof(OPTITEM));
    EXPECT_EQ(oemItem.pName, nullptr);
    EXPECT_EQ(oemItem.DMPubID, 0);
    EXPECT_EQ(sourceType.Count, 1);
    // A document call without the private part is refused; a printer call fills nothing.
    OEMCUIPPARAM bare{};
    SetLastError(0);
    EXPECT_EQ(hrDocumentPropertyPage(OEMCUIP_DOCPROP, &bare), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(hrDocumentPropertyPage(OEMCUIP_PRNPROP, &bare), S_OK);
    EXPECT_EQ(bare.cOEMOptItems, 1u);
    OPTTYPE* type = CreateOptType(nullptr, 3);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Count, 3);
    EXPECT_EQ(type->pOptParam[2].cbSize, sizeof(OPTPARAM));
    LocalFree(type->pOptParam);
    LocalFree(type);
}

TEST_F(CommonItems, LandscapeIsConfirmedOnceWhileDeviceFontsAreUsable) {
    struct Case {
        int fontsUsable;
        int answer;
        int questions;
        LONG sel;
        int landscapeFlag;
        int confirmed;
        int presetCustom;
    };
    // OK keeps landscape and marks the preset user-defined; Cancel goes back to portrait; with device fonts
    // already unusable nothing is asked.
    const Case cases[] = {
        {1, 1, 1, 1, 1, 1, 1},
        {1, 2, 1, 0, 0, 0, 0},
        {0, 2, 0, 1, 1, 1, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        portrait->setChecked(true);
        items[0].Sel = 0;
        data->isLandscape = 0;
        data->landscapeConfirmed = 0;
        data->deviceFontUsable = cases[i].fontsUsable;
        probe.presetCustom = 0;
        questions = 0;
        answer = cases[i].answer;
        turnToLandscape();
        EXPECT_EQ(questions, cases[i].questions) << "row " << i;
        EXPECT_EQ(items[0].Sel, cases[i].sel) << "row " << i;
        EXPECT_EQ(data->isLandscape, cases[i].landscapeFlag) << "row " << i;
        EXPECT_EQ(data->landscapeConfirmed, cases[i].confirmed) << "row " << i;
        EXPECT_EQ(probe.presetCustom, cases[i].presetCustom) << "row " << i;
    }
    EXPECT_EQ(lastStyle & 0xF, 1u) << "OK and Cancel";

    // Back to portrait: the device-font check runs again.
    work.fitToWidth = 0;
    portrait->setChecked(true);
    items[0].Sel = 0;
    data->deviceFontUsable = 0;
    call(CPSUICB_REASON_SEL_CHANGED, &items[0], 1);
    EXPECT_EQ(data->isLandscape, 0);
    EXPECT_EQ(data->deviceFontUsable, 1);
}

TEST_F(CommonItems, ACopiesItemAtZeroTakesTheDeviceModesCopiesAndSetActiveSyncsTheRadioButtons) {
    pub.dmCopies = 7;
    items[1].Sel = 0;
    call(CPSUICB_REASON_SEL_CHANGED, &items[1], 0);
    EXPECT_EQ(items[1].Sel, 7);

    items[0].Sel = 1;
    portrait->setChecked(true);
    call(CPSUICB_REASON_SETACTIVE);
    EXPECT_TRUE(landscape->isChecked());
    items[0].Sel = 0;
    call(CPSUICB_REASON_SETACTIVE);
    EXPECT_TRUE(portrait->isChecked());
}

TEST_F(CommonItems, ApplyWritesTheScaleOfTheReductionOnTheForm) {
    struct Case {
        LONG form; // 0 A4 (210 mm), 1 a 40 mm form
        BYTE reduction;
        WORD storedScale;
        WORD scale;
        WORD driverScale; // the driver's private part: an unknown reduction writes nothing
    };
    // The worked examples: A4 with a 72 mm fit gives 34, with 36 mm the computed 17 stays, a 40 mm form with
    // 104 gives 260, written as 100; a user scale of 10 is raised to 15.
    const Case cases[] = {
        {0, 72, 100, 34, 34}, {0, 36, 100, 17, 17}, {1, 104, 100, 100, 100}, {0, 255, 10, 15, 15},
        {0, 255, 50, 50, 50}, {0, 0, 33, 100, 100}, {0, 99, 44, 44, 100},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        items[2].Sel = cases[i].form;
        work.fitToWidth = cases[i].reduction;
        work.scale = cases[i].storedScale;
        call(CPSUICB_REASON_APPLYNOW);
        EXPECT_EQ(work.scale, cases[i].scale) << "row " << i;
        EXPECT_EQ(driverPart[24] | (driverPart[25] << 8), cases[i].driverScale) << "row " << i;
    }

    // Applying in landscape drops the paper preset in both private copies.
    work.paperId = 54;
    driverPart[14] = 54;
    driverPart[15] = 0;
    items[0].Sel = 1;
    call(CPSUICB_REASON_APPLYNOW);
    EXPECT_EQ(work.paperId, -1);
    EXPECT_EQ(driverPart[14], 0xFF);
    EXPECT_EQ(driverPart[15], 0xFF);
}

} // namespace

namespace {

// A model like the served one whose print head can be divided: the item offers its divisions.
constexpr HeadDivisionEntry kDivisions[] = {{0xFF, 0}, {2, 2}, {3, 3}, {7, 99}};

class HeadDivisions : public CommonItems {
protected:
    void SetUp() override {
        const ModelDefinition* served = FindModelDefinition(kDriver);
        option = *served->option;
        option.headDivisions = kDivisions;
        model = {served->device, &option, served->paper};
        SetUiModelForTesting(&model);
        CommonItems::SetUp();
    }
    void TearDown() override {
        CommonItems::TearDown();
        SetUiModelForTesting(nullptr);
    }
    static QString text(const WCHAR* s) {
        return s ? QString::fromUtf16(reinterpret_cast<const char16_t*>(s)) : QStringLiteral("(none)");
    }

    OptionRecord option{};
    ModelDefinition model{};
};

TEST_F(HeadDivisions, TheItemOffersTheModelsDivisionsAndApplyStoresTheChosenOne) {
    EXPECT_EQ(text(oemItem.pName), "Head Drive");
    EXPECT_EQ(oemItem.DMPubID, DMPUB_USER + 1);
    EXPECT_EQ(oemItem.Level, 1);
    EXPECT_EQ(oemItem.Sel, 0) << "the stored 0xFF is the first division";
    ASSERT_NE(oemItem.pOptType, nullptr);
    EXPECT_EQ(oemItem.pOptType->Type, TVOT_COMBOBOX);
    ASSERT_EQ(oemItem.pOptType->Count, 4);
    const char* const shown[] = {"Specified Value", "Fixed 2div.", "Fixed 3div.", "(none)"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(text(oemItem.pOptType->pOptParam[i].pData), shown[i])
            << "option " << i << " (a display code without a text has none)";

    struct Case {
        LONG sel;
        BYTE stored;
    };
    // A selection outside the list keeps what the last one stored.
    const Case cases[] = {{1, 2}, {2, 3}, {9, 3}, {-1, 3}, {3, 7}, {0, 0xFF}};
    for (const Case& c : cases) {
        oemItem.Sel = c.sel;
        call(CPSUICB_REASON_APPLYNOW);
        EXPECT_EQ(work.headDivision, c.stored) << "sel " << c.sel;
        EXPECT_EQ(driverPart[12], c.stored) << "sel " << c.sel << ": the driver's block follows";
    }

    // A sheet opened on a stored division selects it.
    driverPart[12] = 3;
    OEMCUIPPARAM again = cui;
    OPTITEM item{};
    again.pOEMOptItems = &item;
    again.cOEMOptItems = 1;
    again.pOEMUserData = nullptr;
    ASSERT_EQ(hrDocumentPropertyPage(OEMCUIP_DOCPROP, &again), S_OK);
    EXPECT_EQ(item.Sel, 2);
    FreeCommonUiItems(&again);
}

} // namespace
