// The plug-in's pages in every language the module holds: no text of a page is the English text of an id
// that the language has a text of its own for, and the device-font note is the language's.

#include "DocPageFixture.h"
#include "FontPageFixture.h"

#include "driver/oemui/CDlgCutMark.h"
#include "driver/oemui/CDlgDocument.h"
#include "driver/oemui/CDlgFontNone.h"
#include "driver/oemui/CDlgGeneral.h"
#include "driver/oemui/CDlgLanguage.h"
#include "driver/oemui/CDocFormatSet.h"
#include "driver/oemui/MyTreeView.h"
#include "driver/oemui/OemUiResources.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The ids of the module's string table: page texts, dialog texts (template x 10000 + control) and the rest.
std::vector<std::uint32_t> stringIds() {
    // Both ranges are tried whole, 6000 + 300000 = 306000 ids, with no list of those in use;
    // replacedEnglish drops the ones that have no English text. The second range covers templates
    // 100 to 129, as 129 x 10000 + 9999 = 1299999, so a template numbered 130 or more needs a
    // higher bound.
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 0; id < 6000; ++id)
        ids.push_back(id);
    for (std::uint32_t id = 1000000; id < 1300000; ++id)
        ids.push_back(id);
    return ids;
}

// Every ampersand goes, so a moved access key makes no difference: "E&xternal buzzer" compares as
// "External buzzer". Only the ends are trimmed; a line break inside a caption still counts.
QString plain(QString text) {
    return text.remove(QLatin1Char('&')).trimmed();
}

// The English texts the language replaces with its own.
std::set<QString> replacedEnglish(unsigned language) {
    // Keyed by text, not by id: ids that share an English text count once, and a text is listed as
    // soon as one of its ids has a different text in the language.
    std::set<QString> english;
    for (std::uint32_t id : stringIds()) {
        // OemUiText takes no language, it reads the one selected last, so the selection is
        // switched twice for each id.
        SetOemUiLanguage(1033);
        const QString en = plain(OemUiText(id));
        // An empty string in the set would make every control without text count as English left
        // over.
        if (en.isEmpty())
            continue;
        SetOemUiLanguage(language);
        const QString own = plain(OemUiText(id));
        // Ids whose text is the same in both languages (names, units) are no English left over.
        if (own != en)
            english.insert(en);
    }
    // The loop can end on an empty id with English still selected. The callers open their pages
    // straight after this call and rely on the language being the one they passed.
    SetOemUiLanguage(language);
    return english;
}

// Every text a page shows: captions, labels, group titles, list items and the tree's items.
std::vector<QString> shownTexts(const QWidget* page) {
    std::vector<QString> texts;
    // findChildren goes through all levels below the page but leaves out the page itself.
    // isVisibleTo then drops what is hidden inside the page, such as a sub-page not chosen,
    // whether or not the page is on screen.
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page))
            continue;
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            texts.push_back(b->text());
        else if (const auto* l = qobject_cast<const QLabel*>(w))
            texts.push_back(l->text());
        else if (const auto* g = qobject_cast<const QGroupBox*>(w))
            texts.push_back(g->title());
        // All entries are read, not just the current one, since the closed list can hold English
        // that the box does not show.
        if (const auto* c = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                texts.push_back(c->itemText(i));
        // Keys are probed from 0 to 1999 and unused ones give null. Only the part before the first
        // colon is kept, so "Name: value" gives "Name"; a text without a colon is kept whole.
        if (const auto* t = dynamic_cast<const CMyTreeView*>(w))
            for (int key = 0; key < 2000; ++key)
                if (const TreeViewItem* item = t->Item(key))
                    texts.push_back(item->text.section(QLatin1Char(':'), 0, 0));
    }
    return texts;
}

// Only a whole text matches, so an English word inside a longer caption is not found. The text is
// returned with its ampersands, as the control holds it, to make the message easy to trace.
std::vector<std::string> englishOn(const QWidget* page, const std::set<QString>& english) {
    std::vector<std::string> found;
    for (const QString& text : shownTexts(page))
        if (english.count(plain(text)))
            found.push_back(text.toStdString());
    return found;
}

std::vector<unsigned> otherLanguages() {
    std::size_t count = 0;
    const std::uint32_t* ids = OemUiLanguages(count);
    // The first entry of the module's list is left out, so the list must hold at least one. The
    // Font page test expects ten to remain, which means eleven in the module.
    return std::vector<unsigned>(ids + 1, ids + count);
}

class OemUiLanguages : public fonttest::FontPageTest {
protected:
    // The selected language outlives a test. Resetting it here also covers a test that an ASSERT
    // ended in the middle of its loop.
    void TearDown() override {
        SetOemUiLanguage(0);
        FontPageTest::TearDown();
    }
};

} // namespace

TEST_F(OemUiLanguages, TheFontAndWatermarkPagesSpeakEveryLanguage) {
    addPrinter();
    const std::vector<unsigned> languages = otherLanguages();
    ASSERT_EQ(languages.size(), 10u);
    for (unsigned language : languages) {
        // Has to come before openPage: besides the texts, it leaves the language selected that the
        // page is then built in.
        const std::set<QString> english = replacedEnglish(language);
        // Guards against an empty pass: with hardly any replaced texts, englishOn would find
        // nothing on any page.
        ASSERT_GT(english.size(), 100u) << "language " << language << " has few texts of its own";
        ASSERT_NE(openPage(kDlgFont), nullptr);
        for (int key : {56, 57, 58, 59}) {
            showItem(key);
            // Each left-over text is a failure of its own and the loop goes on, so one run reports
            // them all.
            for (const std::string& text : englishOn(page_->Widget(), english))
                ADD_FAILURE() << "language " << language << ", Font page item " << key << ": \"" << text
                              << "\"";
        }
        state.workOemDm.watermarkMode = 1;
        ASSERT_NE(openPage(kDlgWatermark), nullptr);
        for (const std::string& text : englishOn(page_->Widget(), english))
            ADD_FAILURE() << "language " << language << ", Watermark page: \"" << text << "\"";
        // Set back before the next round, whose Font page would otherwise open with the watermark
        // on.
        state.workOemDm.watermarkMode = 0;
        closePage();
    }
}

TEST(OemUiLanguage, TheDocumentSettingsPageAndTheNoteSpeakEveryLanguage) {
    for (unsigned language : otherLanguages()) {
        const std::set<QString> english = replacedEnglish(language);
        // Built after replacedEnglish has selected the language, and anew for each one, so no page
        // state carries over.
        doctest::DocPageFixture f;
        const PROPSHEETPAGEW description = f.page();
        auto* page = static_cast<DocSettingsPage*>(CallBackFormatProc(&f.sheet, nullptr, &description));
        ASSERT_NE(page, nullptr);
        page->show();
        doctest::settle();
        for (const std::string& text : englishOn(page, english))
            ADD_FAILURE() << "language " << language << ", Document Settings page: \"" << text << "\"";
        // The page belongs to the test here. Release is a call on the page itself, so it must come
        // before the delete.
        page->Release();
        delete page;

        // The note that device fonts cannot be used, with every reason.
        DocPageState state;
        state.workOemDm.paperValue2 = 2;
        state.workOemDm.watermarkMode = 1;
        // The same state is turned into text twice, so only the selected language can make the two
        // notes differ.
        const QString note = CDlgFontNone::NoteText(state);
        SetOemUiLanguage(1033);
        const QString englishNote = CDlgFontNone::NoteText(state);
        // OemUiText(58) below reads the current selection; left on English, the comparison would
        // look for the English opening sentence in the translated note.
        SetOemUiLanguage(language);
        EXPECT_NE(note, englishNote) << "language " << language;
        EXPECT_TRUE(note.startsWith(OemUiText(58))) << "language " << language;
    }
    // One text is fixed word for word, because the checks above compare the module only with
    // itself.
    SetOemUiLanguage(1041);
    EXPECT_EQ(OemUiText(58), QStringLiteral("次の設定により QRM フォントは使用できません。"));
    SetOemUiLanguage(0);
}

// The captions the General and Option sub-pages build in code, by their own ids: each language's text.
TEST(OemUiLanguage, TheSubPagesCaptionsBuiltInCodeSpeakEveryLanguage) {
    // The page member is the key into the map of pages below, and control is the decimal object
    // name the widget is found by.
    struct Caption {
        int page, control;
        const char* english;
    } const captions[] = {{CDlgGeneral::kTemplate, 1298, "Specific Value"},
                          {CDlgGeneral::kTemplate, 1299, "Light"},
                          {CDlgGeneral::kTemplate, 1300, "Dark"},
                          {CDlgDocument::kTemplate, 1364, "E&xternal buzzer"},
                          {CDlgDocument::kTemplate, 1247, "times"},
                          {CDlgDocument::kTemplate, CDlgDocument::kEditButton, "&Edit..."},
                          {CDlgCutMark::kTemplate, 1256, "&Feed to\nCut Position"},
                          {CDlgCutMark::kTemplate, 1258, "F&orm Feed\nPosition Correct"},
                          {CDlgLanguage::kTemplate, 2127, "&International\nCharacter"},
                          {CDlgLanguage::kTemplate, 2128, "&Character Code\nTable"}};
    for (unsigned language : otherLanguages()) {
        // The English round proves that the table holds what the pages really show. Without it, an
        // outdated English caption would differ from every translation and the second round would
        // pass for nothing.
        for (const unsigned shown : {1033u, language}) {
            SetOemUiLanguage(shown);
            doctest::DocPageFixture f;
            // The dialogs hold no parent and are given pointers into f. Being declared after it,
            // they are destroyed first.
            CDlgGeneral general(nullptr, &f.host, &f.state);
            CDlgDocument option(nullptr, &f.host, &f.state);
            CDlgCutMark cut(nullptr, &f.host, &f.state);
            CDlgLanguage characters(nullptr, &f.host, &f.state);
            const std::map<int, const QWidget*> pages = {{CDlgGeneral::kTemplate, &general},
                                                         {CDlgDocument::kTemplate, &option},
                                                         {CDlgCutMark::kTemplate, &cut},
                                                         {CDlgLanguage::kTemplate, &characters}};
            for (const Caption& c : captions) {
                const QWidget* page = pages.at(c.page);
                const QWidget* w = page->findChild<QWidget*>(QString::number(c.control));
                ASSERT_NE(w, nullptr) << c.english;
                const auto* button = qobject_cast<const QAbstractButton*>(w);
                // What is not a button is taken to be a label. A row for another kind of control
                // needs its own branch, as the cast would give null.
                const QString text = button ? button->text() : qobject_cast<const QLabel*>(w)->text();
                if (shown == 1033) {
                    EXPECT_EQ(plain(text), plain(QString::fromUtf8(c.english)));
                    continue;
                }
                // An empty caption also differs from the English one, so the next check alone
                // would let it through.
                EXPECT_FALSE(plain(text).isEmpty()) << "language " << language << " " << c.english;
                EXPECT_NE(plain(text), plain(QString::fromUtf8(c.english)))
                    << "language " << language << ": \"" << text.toStdString() << "\"";
            }
        }
    }
    SetOemUiLanguage(0);
}
