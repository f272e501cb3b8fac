// The printing preferences' pages as a user sees them: no control outside its page and no text cut, on every
// page and sub-page, in the module's languages, at 96 and 120 dpi (ctest runs this again at 125 %
// scaling).

#include "DocPageFixture.h"
#include "FontPageFixture.h"
#include "LayoutCheck.h"

#include "driver/oemui/CDlgCutMark.h"
#include "driver/oemui/CDlgDocument.h"
#include "driver/oemui/CDlgGeneral.h"
#include "driver/oemui/CDocFormatSet.h"
#include "driver/oemui/MyTreeView.h"
#include "driver/oemui/OemUiResources.h"

#include "utility/controls/ScreenScale.h"

#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<unsigned> everyLanguage() {
    std::size_t count = 0;
    const std::uint32_t* ids = ::OemUiLanguages(count);
    // Unlike a list for comparing with English, this one keeps the first entry too.
    return std::vector<unsigned>(ids, ids + count);
}

// The settings trees scroll sideways when a row is wider than they are: a row they draw cut has that bar.
kbxtest::LayoutRules rules() {
    // The first rule names the trees as widgets that can scroll sideways; the second adds a check
    // of the rows, which are items of the tree and not widgets of their own.
    kbxtest::LayoutRules r;
    r.scrollsSideways = [](const QWidget* w) { return dynamic_cast<const CMyTreeView*>(w) != nullptr; };
    r.more = [](const QWidget* w, std::vector<std::string>& found) {
        const auto* tree = dynamic_cast<const CMyTreeView*>(w);
        if (!tree || tree->horizontalScrollBar()->isVisible())
            return;
        // Only rows that are drawn count. The right edge of the text is compared with the
        // viewport: a text at 40 that is 170 wide ends at 210 and is reported in a viewport of
        // 200, while one ending exactly at 200 passes.
        for (const TreeViewItem& item : tree->Items())
            if (item.show && item.inShow && item.textX + item.textWidth > tree->viewport()->width())
                found.push_back(kbxtest::widgetPath(w) + " cuts its row \"" + item.text.toStdString() +
                                "\" without a scroll bar");
    };
    return r;
}

void expectWhole(const QWidget* page, int dpi, unsigned language, const std::string& where) {
    for (const std::string& line : kbxtest::cutTexts(page, rules()))
        ADD_FAILURE() << dpi << " dpi, language " << language << ", " << where << ": " << line;
}

// A screen of that resolution: the pages' scale and the font grow together.
class ScreenResolution {
public:
    // The font is saved before it is changed. A 9 point font becomes 9 x 120 / 96 = 11.25 points
    // at 120 dpi and stays 9 at 96.
    explicit ScreenResolution(int dpi) : standard_(QApplication::font()) {
        QFont font = standard_;
        font.setPointSizeF(standard_.pointSizeF() * dpi / 96);
        QApplication::setFont(font);
        SetScreenDpiInstead(dpi);
    }
    // Undoes both changes on every way out of the scope, including the return of a failed ASSERT,
    // so one resolution does not add to the next.
    ~ScreenResolution() {
        SetScreenDpiInstead(0);
        QApplication::setFont(standard_);
    }
    // A copy would put the standard font back at its own end, while the first object still stands
    // for the resolution.
    ScreenResolution(const ScreenResolution&) = delete;
    ScreenResolution& operator=(const ScreenResolution&) = delete;

private:
    QFont standard_;
};

constexpr int kResolutions[] = {96, 120};

class PreferencesLayout : public fonttest::FontPageTest {
protected:
    // Runs after a failed ASSERT as well, so later tests do not start in the last language
    // checked.
    void TearDown() override {
        SetOemUiLanguage(0);
        FontPageTest::TearDown();
    }
    void checkFontAndWatermark(const std::vector<unsigned>& languages);
};

} // namespace

static void checkDocumentSettings(const std::vector<unsigned>& languages);

static void checkDocumentSettings(const std::vector<unsigned>& languages) {
    for (const int dpi : kResolutions)
        for (unsigned language : languages) {
            // Declared first, so it is in force before the page is built and is taken back only
            // after the fixture is gone.
            const ScreenResolution screen(dpi);
            SetOemUiLanguage(language);
            doctest::DocPageFixture f;
            const PROPSHEETPAGEW description = f.page();
            auto* page = static_cast<DocSettingsPage*>(CallBackFormatProc(&f.sheet, nullptr, &description));
            ASSERT_NE(page, nullptr);
            page->show();
            doctest::settle();
            // A reference into the page, to be used only before the Release and delete below.
            const CDocFormatSet& object = *page->Object();
            QWidget* const subs[] = {object.General(), object.CutMark(), object.Document()};
            for (QWidget* shown : subs) {
                // Exactly one sub-page is visible at a time, as when the user picks it. Events are
                // then let run so that the sizes measured are those after the switch.
                for (QWidget* sub : subs)
                    sub->setVisible(sub == shown);
                doctest::settle();
                expectWhole(page, dpi, language,
                            "Document Settings sub-page " + shown->objectName().toStdString());
            }
            page->Release();
            delete page;
        }
}

void PreferencesLayout::checkFontAndWatermark(const std::vector<unsigned>& languages) {
    // Once for all rounds: the pages opened in the loop work on this printer.
    addPrinter();
    for (const int dpi : kResolutions)
        for (unsigned language : languages) {
            const ScreenResolution screen(dpi);
            SetOemUiLanguage(language);
            ASSERT_NE(openPage(kDlgFont), nullptr);
            for (int key : {56, 57, 58, 59}) {
                showItem(key);
                // Lets pending layout and scroll bar changes happen first; the row check asks
                // whether the bar is visible.
                QApplication::processEvents();
                expectWhole(page_->Widget(), dpi, language, "Font page item " + std::to_string(key));
            }
            state.workOemDm.watermarkMode = 1;
            ASSERT_NE(openPage(kDlgWatermark), nullptr);
            QApplication::processEvents();
            expectWhole(page_->Widget(), dpi, language, "Watermark page");
            // The mode is taken back and the page closed while this round's resolution still
            // holds, leaving the next round to open its Font page without a watermark.
            state.workOemDm.watermarkMode = 0;
            closePage();
        }
}

// English has a test of its own, so a failure here is a fault of the layout and not of a long
// translation.
TEST(PreferencesLayoutDocument, EverySubPageShowsItsTextsWholeInEnglish) {
    checkDocumentSettings({1033});
}

TEST_F(PreferencesLayout, TheFontAndWatermarkPagesShowTheirTextsWholeInEnglish) {
    checkFontAndWatermark({1033});
}

// The other languages' longer texts widen the controls, and the pages where they need it.
TEST(PreferencesLayoutDocument, EverySubPageShowsItsTextsWholeInEveryLanguage) {
    checkDocumentSettings(everyLanguage());
}

TEST_F(PreferencesLayout, TheFontAndWatermarkPagesShowTheirTextsWholeInEveryLanguage) {
    checkFontAndWatermark(everyLanguage());
}
