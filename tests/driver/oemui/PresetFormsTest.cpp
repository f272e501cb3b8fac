// The presets' forms in the sheet the UI core builds from the delivered printer description: choosing a
// preset on the Document Settings page selects its form in the core's Paper Size item, and every form name
// of the resource library is a form of the description and of the model's PPD.

#include "OemUiPrinter.h"

#include "driver/oemui/CDocFormatSet.h"
#include "driver/oemui/DocPageHelpers.h"

#include "CommLib/ModelDefinition.h"
#include "CommLib/System/SysInfo.h"
#include "platform/codepage/CodePage.h"
#include "platform/printdriver/ui/UiHost.h"

#include "TempRoot.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>

namespace {

using namespace oemuitest;
using platform::PropertySheet;
using platform::UiHost;

void settle() {
    // Handling an event can post further ones, so several passes are made instead of one.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The forms as the UI core gets them from the printer's description file.
std::vector<platform::UiForm> descriptionForms() {
    std::vector<platform::UiForm> out;
    const std::filesystem::path file = platform::driverFolderFile(u"KbxVq.gpd");
    EXPECT_FALSE(file.empty()) << "the driver folder holds the description the build writes";
    // The division brings the description's sizes to tenths of a millimetre: 210000 becomes 2100
    // for the width of A4. The longest roll, 3276 mm, gives 32760 and just fits a SHORT, whose
    // limit is 32767. Form ids follow the order of the file from 256 on, the second form being
    // 257.
    for (const platform::FormInfo& f : platform::readDescriptionForms(file))
        out.push_back({f.name, SHORT(f.width / 100), SHORT(f.height / 100), SHORT(256 + out.size())});
    return out;
}

std::u16string formName(const DEVMODEW& dm) {
    std::u16string name;
    // The field has a fixed length, and a name that fills it has no closing zero; the loop then
    // stops at the end of the array.
    for (WCHAR c : dm.dmFormName) {
        if (!c)
            break;
        name += c;
    }
    return name;
}

// Looks only at the first model of the list. The result points into the model's table and is null
// for an id it does not have.
const char16_t* presetForm(std::int16_t paperId) {
    const ModelDefinition* model = ModelList().front().definition;
    for (const PaperEntry& paper : model->paper->papers)
        if (paper.paperId == paperId)
            return paper.name;
    return nullptr;
}

class PresetForms : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: openPrinter finds the printer by name, so it has to be in the spooler
        // already.
        addPrinter();
        ASSERT_EQ(platform::openPrinter(kPrinter, handle), ERROR_SUCCESS);
        ASSERT_EQ(UiHost::load("KbxVqUi", host), ERROR_SUCCESS);
        // The plug-in shows its own boxes (the reduction's confirmation): each is answered OK.
        QObject::connect(&answer, &QTimer::timeout, [] {
            // A modal box runs its own event loop and holds up the test's code until it closes.
            // The timer still fires inside that loop and closes the box; without it the test would
            // wait for a user.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        answer.start(20);
    }

    std::unique_ptr<PropertySheet> document(std::vector<std::uint8_t> devMode) {
        platform::UiSheetSetup s;
        s.printerName = kPrinter;
        s.driverName = kDriver;
        s.portName = u"COM1";
        // The sheet gets the address of the fixture's handle, so it must not outlive the fixture.
        s.printer = &handle;
        s.devMode = std::move(devMode);
        s.forms = descriptionForms();
        std::unique_ptr<PropertySheet> sheet;
        EXPECT_EQ(host.openDocumentSheet(s, sheet), ERROR_SUCCESS);
        return sheet;
    }

    // Members are destroyed in reverse order, so the test root goes last, after the timer, the
    // host and the printer handle that was opened on it.
    kbxtest::TempRoot root;
    platform::PrinterHandle handle;
    UiHost host;
    QTimer answer;
};

QWidget* documentPage(PropertySheet& sheet) {
    // Found by title, so the page's place in the sheet may change. The dialog is shown before the
    // page is chosen, and the result is null if no page has the title.
    for (int i = 0; i < sheet.pageCount(); ++i)
        if (sheet.pageTitle(i) == u"Document Settings") {
            sheet.dialog()->show();
            sheet.showPage(i);
            settle();
            return sheet.page(i);
        }
    return nullptr;
}

// Points into the sheet's own items. selectedForm looks the item up anew on each call and so reads
// the present selection.
const OPTITEM* formItem(PropertySheet& sheet) {
    for (DWORD i = 0; i < sheet.driverItemCount(); ++i)
        if (sheet.items()[i].DMPubID == DMPUB_FORMNAME)
            return &sheet.items()[i];
    return nullptr;
}

std::u16string selectedForm(PropertySheet& sheet) {
    const OPTITEM* item = formItem(sheet);
    if (!item || item->Sel < 0 || DWORD(item->Sel) >= item->pOptType->Count)
        return u"<none>";
    return reinterpret_cast<const char16_t*>(item->pOptType->pOptParam[item->Sel].pData);
}

TEST_F(PresetForms, ChoosingAPresetSelectsItsFormInThePaperSizeItem) {
    const std::int16_t presets[] = {54, 40, 296, 1332, 566, 552};
    for (std::int16_t preset : presets) {
        SCOPED_TRACE(preset);
        const char16_t* expected = presetForm(preset);
        ASSERT_NE(expected, nullptr);
        OEMDevmode oem;
        SetDefaultOEMDevmode(oem, *FindModelDefinition(kDriver));
        oem.paperId = -1; // "User Setting" on the first label stock
        // A new sheet for each preset, so every choice starts from the same stored settings.
        std::unique_ptr<PropertySheet> sheet = document(devMode(publicDefaults(), oem));
        ASSERT_TRUE(sheet);
        ASSERT_NE(formItem(*sheet), nullptr);
        // Pins the starting form: a later match with the preset's form can then only come from the
        // choice made below.
        ASSERT_EQ(selectedForm(*sheet), u"58 x 40 mm");
        QWidget* page = documentPage(*sheet);
        ASSERT_NE(page, nullptr);
        // The plug-in module has its own copy of the combo box class: found as a combo box, told by name.
        auto* box = FindControl<QComboBox>(page, CDocFormatSet::kPresetBox);
        ASSERT_NE(box, nullptr);
        // The entries are found by the paper id they carry as data, not by their text; -1 means
        // that the preset is not offered.
        const int index = box->findData(preset);
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        // Moving the index is followed by the box's own notification, called by name because only
        // a QComboBox pointer is at hand. The call returns false if no such method exists, so a
        // renamed one fails here.
        ASSERT_TRUE(QMetaObject::invokeMethod(box, "CBN_SELCHANGE", Q_ARG(int, CDocFormatSet::kPresetBox)));
        settle();

        EXPECT_EQ(selectedForm(*sheet), expected);
        // The form is checked in the open sheet first, then in the device mode that apply
        // produces, both in its public form name and in its private paper id.
        ASSERT_TRUE(sheet->apply());
        const DEVMODEW applied = publicPart(sheet->result());
        EXPECT_EQ(formName(applied), expected) << "the job's form is the preset's";
        EXPECT_EQ(privatePart(sheet->result()).paperId, preset);
    }
}

std::set<std::u16string> ppdSizeTexts() {
    std::set<std::u16string> out;
    std::ifstream in(std::filesystem::path(KBX_TEST_PPD_FOLDER) / "KBX576VQ.ppd");
    EXPECT_TRUE(in) << "the build writes the model's PPD";
    for (std::string line; std::getline(in, line);) {
        // The blank at the end of the prefix keeps out keywords that merely begin the same way.
        if (!line.starts_with("*PageSize "))
            continue;
        // The readable name stands between the slash and the colon: "*PageSize A4/A4:" has them at
        // 12 and 15, which gives the two characters from 13, "A4". A slash after the colon belongs
        // to the value, and such a line is skipped.
        const auto slash = line.find('/'), colon = line.find(':');
        if (slash != std::string::npos && colon != std::string::npos && slash < colon)
            out.insert(platform::utf8ToUtf16(line.substr(slash + 1, colon - slash - 1)));
    }
    return out;
}

TEST_F(PresetForms, EveryFormNameOfTheResourceLibraryIsAFormOfTheDescriptionAndThePpd) {
    // Must stay loaded to the end of the test, as the function and the texts it returns come from
    // this module.
    const platform::Module resources = LoadDriverModule(u"KbxVqRes.dll");
    ASSERT_TRUE(resources.isLoaded());
    using ResourceString = const char16_t* (*)(std::uint32_t id);
    // The lookup goes by name only; the signature declared above is not checked against the
    // module's.
    const auto load = resources.function<ResourceString>("KbxResourceString");
    ASSERT_NE(load, nullptr);
    const std::vector<platform::UiForm> forms = descriptionForms();
    const std::set<std::u16string> sizes = ppdSizeTexts();
    std::set<std::u16string> named;
    for (const PaperPreset& row : PaperPresetTable()) {
        const char16_t* text = load(std::uint32_t(row.resource3));
        // Rows without a text are passed over. The comparison with the exact set of names below
        // keeps that from hiding a library that returns nothing.
        if (!text)
            continue;
        named.insert(text);
        EXPECT_TRUE(std::any_of(forms.begin(), forms.end(),
                                [&](const platform::UiForm& f) { return f.name == text; }))
            << row.resource3 << ": a form of the description";
        EXPECT_TRUE(sizes.count(text)) << row.resource3 << ": a page size of the PPD";
    }
    EXPECT_EQ(named, (std::set<std::u16string>{u"A4", u"58 mm(54x3276mm)", u"58 mm(52x3276mm)",
                                               u"40 mm(36x3276mm)"}));
    // A preset's form keeps its size: the roll's width and printable width, the office page whole.
    struct Row {
        const char16_t* name;
        SHORT width, length;
    };
    // Sizes in tenths of a millimetre. The width is the roll's, 58 mm as 580, and not the 54 mm
    // printable width given in brackets in the name.
    const Row rows[] = {
        {u"58 mm(54x3276mm)", 580, 32760}, {u"40 mm(36x3276mm)", 400, 32760}, {u"A4", 2100, 2970}};
    for (const Row& r : rows) {
        const auto f = std::find_if(forms.begin(), forms.end(),
                                    [&](const platform::UiForm& form) { return form.name == r.name; });
        // Ends the test before the end iterator could be read.
        ASSERT_NE(f, forms.end());
        EXPECT_EQ(f->width, r.width);
        EXPECT_EQ(f->length, r.length);
    }
}

} // namespace
