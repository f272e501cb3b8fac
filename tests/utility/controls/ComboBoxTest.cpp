// The owner-drawn combo box: staging and Update_Content (which keeps an unchanged list and its selection),
// selection by item data, the UI plug-in's 16-bit item data, arrow keys over separator rows, the dropped
// width and the notifications of a choice.

#include "utility/controls/CMyComboBox.h"
#include "utility/controls/DibResources.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item {
    const char16_t* text;
    int data;
};

void stage(CMyComboBox& combo, const std::vector<Item>& items) {
    int index = 0;
    for (const Item& item : items)
        combo.InsertString(index++, item.text, item.data);
}

TEST(MyComboBox, UpdateContentRebuildsOnlyWhatDiffers) {
    const std::vector<Item> shown = {{u"One", 1}, {u"Two", 2}, {u"Three", 3}};
    struct Case {
        const char* what;
        std::vector<Item> staged;
        BOOL rebuilt;
        int selectedAfter;
    } const cases[] = {
        {"the same items keep the list and its selection", shown, FALSE, 1},
        {"one item data differs", {{u"One", 1}, {u"Two", 5}, {u"Three", 3}}, TRUE, -1},
        {"one letter differs in case", {{u"One", 1}, {u"two", 2}, {u"Three", 3}}, TRUE, -1},
        {"one item more", {{u"One", 1}, {u"Two", 2}, {u"Three", 3}, {u"Four", 4}}, TRUE, -1},
        {"nothing staged empties the list", {}, TRUE, -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        QWidget parent;
        auto* combo = new CMyComboBox(&parent);
        stage(*combo, shown);
        ASSERT_EQ(combo->Update_Content(), TRUE);
        EXPECT_EQ(combo->currentIndex(), -1) << "a rebuilt list has no selection";
        combo->Select_ItemData(2);
        stage(*combo, cases[i].staged);
        EXPECT_EQ(combo->Update_Content(), cases[i].rebuilt) << cases[i].what;
        EXPECT_EQ(combo->currentIndex(), cases[i].selectedAfter) << cases[i].what;
        EXPECT_EQ(combo->count(), static_cast<int>(cases[i].staged.size())) << cases[i].what;
        EXPECT_TRUE(combo->stagedItems().empty()) << cases[i].what;
    }
}

TEST(MyComboBox, SelectionByItemDataAndIndex) {
    CMyComboBox combo;
    EXPECT_EQ(combo.Select_ItemData(7), -1) << "empty list";
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.m_nLastSel, -1);
    stage(combo, {{u"A", 10}, {u"B", 20}, {u"C", 30}});
    combo.Update_Content();
    EXPECT_EQ(combo.Select_ItemData(30), 3) << "the item count";
    EXPECT_EQ(combo.Get_SelectItemData(), 30);
    EXPECT_EQ(combo.m_nLastSel, 2);
    EXPECT_EQ(combo.Select_ItemData(99), -1);
    EXPECT_EQ(combo.currentIndex(), 0) << "no match selects the first item";
    EXPECT_EQ(combo.m_nLastSel, 0);
    EXPECT_EQ(combo.SetCurSel(5), -1);
    EXPECT_EQ(combo.m_nLastSel, 0) << "an index beyond the list is not remembered";
    EXPECT_EQ(combo.SetCurSel(-1), -1);
    EXPECT_EQ(combo.m_nLastSel, -1);
    EXPECT_EQ(combo.Get_SelectItemData(), -1);
}

TEST(MyComboBox, StagingIndexesAndPluginItemData) {
    CMyComboBox combo;
    combo.InsertString(0, u"a", 1);
    combo.InsertString(1, u"b", 2);
    combo.InsertString(5, u"c", 3);
    ASSERT_EQ(combo.stagedItems().size(), 3u) << "a wrong index appends anyway";
    EXPECT_EQ(combo.stagedItems()[2].text, QStringLiteral("c"));
    combo.InsertString(0, static_cast<const char16_t*>(nullptr), 4);
    ASSERT_EQ(combo.stagedItems().size(), 1u) << "index 0 starts again";
    EXPECT_EQ(combo.stagedItems()[0].text, QString());

    CMyComboBox plugin(nullptr, ControlBuild::UiPlugin);
    plugin.InsertString(0, u"x", 70000);
    plugin.InsertString(1, u"y", 40000);
    plugin.Update_Content();
    EXPECT_EQ(plugin.Select_ItemData(4464), 2);
    EXPECT_EQ(plugin.Get_SelectItemData(), 4464);
    plugin.SetCurSel(1);
    EXPECT_EQ(plugin.Get_SelectItemData(), -25536);
    EXPECT_EQ(plugin.Select_ItemData(70000), -1);
}

class Strings : public DibResources {
public:
    std::span<const std::uint8_t> Data(unsigned) const override { return {}; }
    QImage Bitmap(unsigned id) const override {
        return id == 300 ? QImage(16, 40, QImage::Format_RGB32) : QImage();
    }
    QString String(unsigned id) const override { return id == 1200 ? QStringLiteral("Fine") : QString(); }
};

TEST(MyComboBox, StringsAndPicturesFromTheResources) {
    Strings strings;
    SetDibResources(&strings);
    CMyComboBox combo;
    EXPECT_EQ(combo.InsertString(0, 1200u, 5), 0);
    EXPECT_EQ(combo.InsertString(1, 1201u, 6), -1) << "a missing string stages nothing";
    EXPECT_EQ(combo.InsertString(1, 1201u, -1), 0) << "data -1 is an empty row without a string";
    ASSERT_EQ(combo.stagedItems().size(), 2u);
    EXPECT_EQ(combo.stagedItems()[0].text, QStringLiteral("Fine"));
    EXPECT_EQ(combo.stagedItems()[1].text, QString());
    EXPECT_EQ(combo.stagedItems()[1].data, -1);
    CMyComboBox plugin(nullptr, ControlBuild::UiPlugin);
    EXPECT_EQ(plugin.InsertString(0, 1201u, -1), -1) << "the plug-in looks every id up";

    const int before = combo.itemHeight();
    combo.Set_DrawBmpID(0, 301);
    EXPECT_EQ(combo.itemHeight(), before) << "a missing bitmap measures nothing";
    combo.Set_DrawBmpID(0, 300);
    EXPECT_EQ(combo.itemHeight(), 40);
    ASSERT_EQ(combo.m_vecDrawBmpID.size(), 2u);
    EXPECT_EQ(combo.m_vecDrawBmpID[1].kind, 1) << "image data in the utility";
    plugin.Set_DrawBmpID(0, 300);
    EXPECT_EQ(plugin.m_vecDrawBmpID[0].kind, 0) << "bitmap resources in the plug-in";
    SetDibResources(nullptr);
}

TEST(MyComboBox, ArrowKeysStepOverEmptyRows) {
    struct Case {
        int start;
        Qt::Key key;
        int want;
    } const cases[] = {
        {0, Qt::Key_Down, 2}, {2, Qt::Key_Up, 0},   {0, Qt::Key_Right, 2}, {2, Qt::Key_Left, 0},
        {2, Qt::Key_Down, 3}, {3, Qt::Key_Down, 3}, {0, Qt::Key_Up, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        QWidget window;
        auto* combo = new CMyComboBox(&window);
        stage(*combo, {{u"A", 1}, {u"", 0}, {u"B", 2}, {u"C", 3}});
        combo->Update_Content();
        combo->SetCurSel(cases[i].start);
        window.show();
        combo->setFocus();
        QTest::keyClick(combo, cases[i].key);
        EXPECT_EQ(combo->currentIndex(), cases[i].want) << "row " << i;
    }
}

TEST(MyComboBox, DroppedWidthFitsTheLongestText) {
    CMyComboBox combo;
    combo.resize(80, 24);
    stage(combo, {{u"a", 1}});
    combo.Update_Content();
    EXPECT_EQ(combo.droppedWidth(), 80) << "narrow items keep the control's width";
    const QString wide(60, QChar(u'W'));
    stage(combo, {{u"a", 1}, {reinterpret_cast<const char16_t*>(wide.utf16()), 2}});
    combo.Update_Content();
    EXPECT_EQ(combo.droppedWidth(), combo.fontMetrics().horizontalAdvance(wide) +
                                        combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
}

TEST(MyComboBox, ChoiceInTheListPostsItsCodes) {
    for (const int parentId : {0, 1132}) {
        // Before the window: the combo box still reports its focus loss when the window goes.
        std::vector<unsigned> codes;
        int parentSelChanges = 0;
        QWidget window;
        window.setObjectName(QString::number(parentId));
        auto* combo = new CMyComboBox(&window);
        combo->setObjectName(QStringLiteral("77"));
        stage(*combo, {{u"A", 1}, {u"B", 2}});
        combo->Update_Content();
        window.show();
        QObject::connect(combo, &CMyComboBox::WM_MYCOMBO_CHECK, combo, [&](unsigned w, CMyComboBox* c) {
            EXPECT_EQ(w & 0xFFFF, 77u);
            EXPECT_EQ(c, combo);
            codes.push_back(w >> 16);
        });
        QObject::connect(combo, &CMyComboBox::CBN_SELCHANGE, combo, [&](int) { ++parentSelChanges; });
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        const QModelIndex second = view->model()->index(1, 0);
        view->setCurrentIndex(second);
        QTest::keyClick(view, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(combo->Get_SelectItemData(), 2);
        if (parentId == 1132) {
            EXPECT_EQ(codes, (std::vector<unsigned>{1, 9, 8}));
            EXPECT_EQ(parentSelChanges, 0);
        } else {
            EXPECT_EQ(codes, (std::vector<unsigned>{9, 8}));
            EXPECT_EQ(parentSelChanges, 1) << "the parent's own selection handler runs";
        }
        codes.clear();
        combo->showPopup();
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(codes, (std::vector<unsigned>{10, 8})) << "an abandoned choice";
    }
}

TEST(MyComboBox, DrawsAnItemWithItsPictureAndTheme) {
    CMyComboBox combo;
    combo.resize(120, 24);
    stage(combo, {{u"Text", 1}});
    combo.Update_Content();
    combo.m_crText = 0x00FFFFFF;
    combo.m_crBack = 0x0011080A;
    QImage canvas(100, 20, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter dc(&canvas);
        combo.DrawItem(&dc, 0, QRect(0, 0, 100, 20), 0);
    }
    EXPECT_EQ(canvas.pixelColor(99, 0), QColor(0x0A, 0x08, 0x11)) << "the theme's background";
    bool textDrawn = false;
    for (int x = 0; x < 60 && !textDrawn; ++x)
        for (int y = 0; y < 20 && !textDrawn; ++y)
            textDrawn = canvas.pixelColor(x, y).red() > 0x80;
    EXPECT_TRUE(textDrawn) << "white text";
    combo.show();
    const QImage shown = combo.grab().toImage();
    EXPECT_EQ(shown.pixelColor(combo.width() / 2, combo.height() / 2).blue(), 0x11) << "the rounded field";
}

} // namespace
