// The fade items and the tab strip: composition weights, alpha fades and cross-fades by elapsed time, the
// buttons' press, hover and key handling, the strip's layout, selection and arrow keys. Times come from a
// hand-set clock; expectations from the fade formulas worked by hand.

#include "utility/controls/CMyFadeButton.h"
#include "utility/controls/CMyFadeWindow.h"
#include "utility/controls/DibResources.h"

#include "platform/clock/Clock.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tab pictures 489 (normal) and 490 (selected).
class TabPictures : public DibResources {
public:
    std::span<const std::uint8_t> Data(unsigned) const override { return {}; }
    // An id other than the two tab pictures gives a null image. The two shades differ so that a
    // selected tab does not look like a normal one.
    QImage Bitmap(unsigned id) const override {
        if (id != 489 && id != 490)
            return {};
        QImage picture(8, 24, QImage::Format_RGB32);
        picture.fill(id == 490 ? QColor(200, 200, 210) : QColor(60, 60, 70));
        return picture;
    }
};

// Installs a hand-set clock and the test pictures as process-wide objects. The locals of a test
// body are destroyed before TearDown runs, so items and strips go while both are still installed.
class Clocked : public testing::Test {
protected:
    void SetUp() override {
        // Tests add to this start value, so an elapsed time is always the tick minus 10000 or
        // minus the tick at which the fade began.
        clock.tick = 10000;
        platform::setClock(&clock);
        SetDibResources(&pictures);
    }
    void TearDown() override {
        // Both globals point at members of the fixture, so they are cleared before those members
        // die; the next test would otherwise start with dangling pointers.
        SetDibResources(nullptr);
        platform::setClock(nullptr);
    }
    platform::ManualClock clock;
    TabPictures pictures;
};

// A host that records the buttons' actions.
class Host : public QWidget, public FadeHost {
public:
    // The tests run processEvents before they read this list, because the items post their actions
    // instead of calling the host at once.
    void OnFadeItemAction(int id, CMyFadeItem*) override { actions.push_back(id); }
    std::vector<int> actions;
};

FadeMessage at(Host& host, unsigned message, QPoint cursor, int key = 0) {
    return FadeMessage{&host, message, key, cursor, true};
}

// Joins the three bytes of a pixel with the first one lowest and leaves out any fourth byte. The
// colours compared in these tests are greys, so the order of the channels does not show in the
// results.
std::uint32_t argbAt(CMyDibSection2& picture, int x, int y) {
    const BYTE* p = picture.Get_LinePtr(x, y);
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
}

// The leaf is 0xC8 = 200 and goes in at 128 of 256 over black: 200 * 128 / 256 = 100.
TEST_F(Clocked, ChildrenAreWeightedByTheirParentsOwnAlpha) {
    Host host;
    CMyFadeItem root, middle, leaf;
    ASSERT_EQ(root.Create(&host, 0, 0, 4, 1), 0);
    ASSERT_EQ(middle.Create(&root, 0, 0, 4, 1, 24), 0);
    ASSERT_EQ(leaf.Create(&middle, 0, 0, 4, 1, 24), 0);
    root.Fill(0);
    middle.Fill(0);
    leaf.Fill(0xC8C8C8);
    middle.m_alpha = 128;
    ASSERT_EQ(root.Compose(nullptr, 256), 0);
    // The middle item blends black at 128 into black; the leaf goes in at the middle's own alpha (128),
    // not at the middle's effective alpha.
    EXPECT_EQ(argbAt(root, 0, 0) & 0xFF, 100u);
    middle.m_alpha = 0;
    // The first composition left 100 in the root's pixel. Without this refill the check for 0
    // would read the old result and could not show that the children are hidden.
    root.Fill(0);
    root.Compose(nullptr, 256);
    EXPECT_EQ(argbAt(root, 0, 0), 0u) << "an item with alpha 0 hides its children";
}

// Half the time gives 0.5 to the fifth = 1/32, so the fade has barely begun: alpha 7 of 256. At
// exactly 100 ms it stands at 255 and still runs; the target 256 is set only by a step after the
// duration. That closing step still returns true from DoAction, and the call after it returns
// false.
TEST_F(Clocked, AlphaFadeFollowsTheFifthPowerOfTheTime) {
    CMyFadeItem item;
    item.m_alpha = 0;
    item.StartAlphaFade(256, 100);
    struct Step {
        std::uint64_t at;
        int alpha;
        bool running;
    } const steps[] = {{50, 7, true}, {100, 255, true}, {200, 256, false}};
    for (const Step& step : steps) {
        // Sets the clock to a point counted from the start of the fade, not from the step before.
        clock.tick = 10000 + step.at;
        EXPECT_TRUE(item.DoAction());
        EXPECT_EQ(item.m_alpha, step.alpha) << step.at << " ms";
        EXPECT_EQ(item.IsAnimating(), step.running) << step.at << " ms";
    }
    EXPECT_FALSE(item.DoAction()) << "nothing left to do";
}

// A button whose pictures are flat colours by state.
class FlatButton : public CMyFadeButton {
public:
    // An error from Alloc is handed on before Fill touches the target. The hot index is tested
    // first, so white wins if two states share an index; any index that is neither hot nor pressed
    // gives black.
    int Draw(CMyDibSection2* target) override {
        if (const int error = target->Alloc(m_rect.width(), m_rect.height(), 24, 0))
            return error;
        target->Fill(m_colorIndex == m_hotIndex ? 0xFFFFFF : m_colorIndex == m_pressedIndex ? 0x808080 : 0);
        return 0;
    }
};

TEST_F(Clocked, CrossFadeFollowsTheTimeToThePowerOf045) {
    Host host;
    CMyFadeItem root;
    FlatButton button;
    root.Create(&host, 0, 0, 20, 10);
    button.Create(&root, 0, 0, 20, 10, 24);
    button.m_normalIndex = 1;
    button.m_hotIndex = 3;
    // A duration of 0 shows the new picture at once, which gives the fade below a known black
    // start.
    button.Invalidate(0);
    EXPECT_EQ(argbAt(button, 0, 0), 0u);
    button.m_hot = true;
    // Changing m_hot alone draws nothing. This call picks the hot picture and starts a fade of 60
    // ms from the black one.
    button.Invalidate(60);
    clock.tick += 30;
    button.DoAction();
    // 30 of 60 ms is 0.5, and 0.5 to the power of 0.45 is about 0.732, which gives alpha 187 of
    // 256. White over black is then 255 * 187 / 256 = 186.3, cut to 186.
    EXPECT_EQ(argbAt(button, 0, 0) & 0xFF, 186u) << "half the time gives alpha 187";
    clock.tick += 30;
    button.DoAction();
    EXPECT_EQ(argbAt(button, 0, 0), 0xFFFFFFu);
    EXPECT_FALSE(button.IsAnimating());
    EXPECT_FALSE(button.m_oldPicture.HasBitmap()) << "the fade's pictures are freed";
}

// Runs the same strokes over a plain button and a tab, each with its own host and root. Messages
// go to the root, which passes them on to the child under the cursor or to the one that holds the
// capture or the focus.
TEST_F(Clocked, PressAndReleaseOfButtonsAndTabs) {
    for (const bool tab : {false, true}) {
        Host host;
        host.resize(100, 20);
        CMyFadeItem root;
        root.Create(&host, 0, 0, 100, 20);
        std::unique_ptr<CMyFadeButton> button =
            tab ? std::make_unique<CMyFadeTabButton>() : std::make_unique<CMyFadeButton>();
        button->Create(&root, 10, 0, 30, 20, 24);
        button->m_id = 4;
        // The button covers x from 10 to 39, so 20 lies inside it and 70 outside, though still on
        // the host.
        const QPoint in(20, 10), out(70, 10);
        root.OnMessage(&host, at(host, WM_MOUSEMOVE, in));
        EXPECT_TRUE(button->m_hover && button->m_hot);
        EXPECT_EQ(root.GetCapture(), button.get());
        root.OnMessage(&host, at(host, WM_LBUTTONDOWN, in));
        QApplication::processEvents();
        EXPECT_EQ(host.actions, tab ? std::vector<int>{4} : std::vector<int>{}) << "a tab acts on the press";
        EXPECT_TRUE(button->m_focused);
        root.OnMessage(&host, at(host, WM_MOUSEMOVE, out));
        EXPECT_TRUE(button->m_pressed) << "moving out keeps the press";
        EXPECT_FALSE(button->m_hot);
        EXPECT_EQ(button->m_fadeDuration, 60);
        root.OnMessage(&host, at(host, WM_MOUSEMOVE, in));
        EXPECT_TRUE(button->m_hot);
        // The release inside ends the press and gives up the capture, though the cursor is still
        // over the button.
        root.OnMessage(&host, at(host, WM_LBUTTONUP, in));
        QApplication::processEvents();
        EXPECT_EQ(host.actions, std::vector<int>{4})
            << (tab ? "no second action" : "a button acts on release");
        EXPECT_EQ(button->m_selected, tab) << "tabs are selected by a click";
        EXPECT_EQ(root.GetCapture(), nullptr);

        host.actions.clear();
        // The release has dropped the capture, so the second stroke starts with a move into the
        // button again. A tab that is already selected still acts on the press, hence one action
        // for it and none for the button released outside.
        root.OnMessage(&host, at(host, WM_MOUSEMOVE, in));
        root.OnMessage(&host, at(host, WM_LBUTTONDOWN, in));
        root.OnMessage(&host, at(host, WM_MOUSEMOVE, out));
        root.OnMessage(&host, at(host, WM_LBUTTONUP, out));
        QApplication::processEvents();
        EXPECT_EQ(host.actions.size(), tab ? 1u : 0u) << "released outside: no action for a button";

        host.actions.clear();
        // The cursor is outside on purpose: keys follow the focus and not the mouse. 32 is the key
        // code of Space, and the action is looked for after the key is up.
        root.OnMessage(&host, at(host, WM_KEYDOWN, out, 32));
        EXPECT_TRUE(button->m_keyPressed);
        root.OnMessage(&host, at(host, WM_KEYUP, out, 32));
        QApplication::processEvents();
        EXPECT_EQ(host.actions, std::vector<int>{4}) << "Space acts on the focused button";

        button->m_alpha = 0;
        root.OnMessage(&host, at(host, WM_MOUSEMOVE, in));
        EXPECT_FALSE(button->m_hover) << "an item with alpha 0 ignores the mouse";
    }
}

TEST_F(Clocked, TabStripLayoutSelectionAndArrows) {
    QWidget owner;
    owner.resize(300, 100);
    auto* strip = new CMyFadeWindow;
    for (int id : {11, 12, 13})
        strip->Add_Item(QStringLiteral("Page %1").arg(id), id);
    ASSERT_TRUE(strip->Create(&owner, QRect(0, 0, 100, 24), 1001));
    owner.show();
    // Three tabs of 34 take 102 pixels in a strip of 100, so they stick out by one on each side:
    // -1 to 32, 33 to 66 and 67 to 100.
    const int xs[] = {-1, 33, 67};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(strip->m_tabs[static_cast<std::size_t>(i)].m_rect, QRect(xs[i], 0, 34, 24)) << "tab " << i;
        EXPECT_EQ(strip->m_tabs[static_cast<std::size_t>(i)].m_normalIndex, 1);
        EXPECT_EQ(strip->m_tabs[static_cast<std::size_t>(i)].m_focusIndex, 5);
    }
    EXPECT_EQ(strip->Get_SelItemId(), -1);
    QSignalSpy commands(strip, &CMyFadeWindow::clicked);
    // No tab has the id 99. Neither this call nor the valid choice after it may produce a clicked
    // signal.
    strip->Select_Item(99);
    strip->Select_Item(11);
    EXPECT_EQ(strip->Get_SelItemId(), 11);
    EXPECT_TRUE(strip->m_tabs[0].m_selected && strip->m_tabs[0].m_focused);
    strip->Select_Item(11);
    // Runs the queue before counting; a posted signal would otherwise be missed and the check for
    // 0 would prove nothing.
    QApplication::processEvents();
    EXPECT_EQ(commands.count(), 0) << "choosing from code posts nothing";

    strip->setFocus();
    QTest::keyClick(strip, Qt::Key_Left);
    EXPECT_EQ(strip->Get_SelItemId(), 13) << "Left from the first goes to the last";
    QTest::keyClick(strip, Qt::Key_Right);
    EXPECT_EQ(strip->Get_SelItemId(), 11);
    QTest::keyClick(strip, Qt::Key_Down);
    EXPECT_EQ(strip->Get_SelItemId(), 12);
    QApplication::processEvents();
    // One signal for each of the three keys, the two that wrap around included. Selection by key
    // notifies, unlike Select_Item.
    EXPECT_EQ(commands.count(), 3);

    CMyFadeWindow single;
    single.Add_Item(QStringLiteral("Only"), 5);
    single.Create(&owner, QRect(0, 40, 100, 24), 1002);
    single.Select_Item(5);
    single.setFocus();
    QSignalSpy none(&single, &CMyFadeWindow::clicked);
    // Going left from the only tab would wrap around to that same tab, and this must not count as
    // a choice.
    QTest::keyClick(&single, Qt::Key_Left);
    QApplication::processEvents();
    EXPECT_EQ(none.count(), 0) << "one tab: the arrows do nothing";
}

TEST_F(Clocked, ClickOnATabSelectsIt) {
    QWidget owner;
    owner.resize(300, 100);
    auto* strip = new CMyFadeWindow;
    for (int id : {21, 22})
        strip->Add_Item(QStringLiteral("Tab"), id);
    ASSERT_TRUE(strip->Create(&owner, QRect(0, 0, 200, 24), 1003));
    owner.show();
    QSignalSpy commands(strip, &CMyFadeWindow::clicked);
    // In a strip of 200 with two tabs, x = 150 falls into the second one, id 22.
    QTest::mouseMove(strip, QPoint(150, 10));
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    // The queue is run twice so that work posted while the first pass is handled also gets its
    // turn. The checks come before the mouse release, so the selection must come from the press.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(strip->Get_SelItemId(), 22);
    EXPECT_GE(commands.count(), 1);
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
}

} // namespace
