// The screen capture: the rubber-band rules as a table of event sequences, and one run of the window over a
// synthetic two-monitor screen.

#include "EditingTestSupport.h"
#include "app/editing/CPictureDlg.h"
#include "app/editing/CScreenCaptureDlg.h"
#include "app/editing/ObjectContents.h"
#include "app/editing/ScreenCaptureSelection.h"

#include <QApplication>
#include <QTest>

#include <string>

namespace {

using Outcome = ScreenCaptureSelection::Outcome;

// One event: 'd' left down, 'm' move, 'u' left up, 'r' right up, 'e' Escape, 'k' another key.
struct Event {
    char kind;
    // Keys and right clicks have no position in the table, so the coordinates may be left out.
    int x = 0, y = 0;
};

TEST(ScreenCaptureSelection, EventSequences) {
    // The outcome belongs to the last event of the sequence. The rectangle counts for Captured
    // alone, while inProgress is checked in every row, since a click that captures nothing must
    // keep the drag alive.
    struct Row {
        std::vector<Event> events;
        Outcome last;
        QRect capture; // for Captured
        bool inProgress;
        const char* why;
    };
    // The captured size is the plain difference of the two points: from 10,20 to 50,60 gives 40 by
    // 40, without the end pixel. In the fourth row the start stays at 10,20 despite the second
    // press at 70,70, so releasing at 30,35 gives 20 by 15.
    const Row rows[] = {
        {{{'d', 10, 20}, {'m', 50, 60}, {'u', 50, 60}}, Outcome::Captured, {10, 20, 40, 40}, true, "a drag"},
        {{{'d', 50, 60}, {'m', 10, 20}, {'u', 10, 20}},
         Outcome::Captured,
         {10, 20, 40, 40},
         true,
         "bottom-right to top-left captures the same area"},
        {{{'d', 10, 20}, {'u', 10, 20}}, Outcome::None, {}, true, "a click without moving keeps the window"},
        {{{'d', 10, 20}, {'u', 10, 20}, {'d', 70, 70}, {'m', 30, 35}, {'u', 30, 35}},
         Outcome::Captured,
         {10, 20, 20, 15},
         true,
         "a later release completes from the first press; the second press is ignored"},
        {{{'d', 10, 20}, {'m', 80, 20}, {'u', 80, 20}},
         Outcome::None,
         {},
         true,
         "a horizontal drag has no area"},
        {{{'d', 10, 20}, {'m', 30, 30}, {'e'}},
         Outcome::Cleared,
         {},
         false,
         "Escape during a drag clears it"},
        {{{'d', 10, 20}, {'m', 30, 30}, {'e'}, {'e'}}, Outcome::Cancel, {}, false, "a second Escape cancels"},
        {{{'d', 10, 20}, {'k'}}, Outcome::Cancel, {}, false, "any other key cancels"},
        {{{'d', 10, 20}, {'m', 30, 30}, {'r'}},
         Outcome::Cleared,
         {},
         false,
         "a right click during a drag clears"},
        {{{'r'}}, Outcome::Cancel, {}, false, "a right click without a drag cancels"},
        {{{'m', 30, 30}, {'u', 30, 30}}, Outcome::Cleared, {}, false, "a release without a press clears"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        ScreenCaptureSelection selection;
        Outcome last = Outcome::None;
        for (const Event& e : r.events) {
            const QPoint p(e.x, e.y);
            switch (e.kind) {
            case 'd':
                selection.leftDown(p);
                // Pressing and moving report no outcome, so the variable is reset; otherwise an
                // earlier event's answer could pass for the last one's.
                last = Outcome::None;
                break;
            case 'm':
                selection.move(p);
                last = Outcome::None;
                break;
            case 'u':
                last = selection.leftUp(p);
                break;
            case 'r':
                last = selection.rightUp();
                break;
            case 'e':
                // The argument says whether the key was Escape. It matters during a drag, where
                // Escape clears and another key cancels at once.
                last = selection.key(true);
                break;
            default:
                last = selection.key(false);
                break;
            }
        }
        EXPECT_EQ(int(last), int(r.last)) << "row " << i << ": " << r.why;
        if (r.last == Outcome::Captured) {
            EXPECT_EQ(selection.captureRect(), r.capture) << "row " << i << ": " << r.why;
        }
        EXPECT_EQ(selection.inProgress(), r.inProgress) << "row " << i << ": " << r.why;
    }
}

TEST(ScreenCaptureSelection, MovesRepaintTheOldAndNewFrames) {
    ScreenCaptureSelection selection;
    EXPECT_FALSE(selection.move({5, 5})) << "no start: nothing to repaint";
    selection.leftDown({10, 10});
    QRect before, after;
    ASSERT_TRUE(selection.move({20, 30}, &before, &after));
    // The columns 10 to 20 are 11 pixels and the rows 10 to 30 are 21; one more pixel on each side
    // makes 13 by 23, starting at 9,9. Unlike the captured area, the frame includes its end point,
    // so repainting the captured area alone would leave traces.
    EXPECT_EQ(after, QRect(9, 9, 13, 23)) << "the drawn frame (both end points) inflated by a pixel";
    ASSERT_TRUE(selection.move({15, 15}, &before, &after));
    // The old frame equals the new one of the move before, which lets the caller erase exactly
    // what it drew last.
    EXPECT_EQ(before, QRect(9, 9, 13, 23));
}

// Replaces the real screen grab by a generated picture, so the window tests need no particular
// monitors and can compare the capture pixel by pixel.
struct ScreenCaptureFixture : editingtest::EditingFixture {
    QImage screen;
    void SetUp() override {
        EditingFixture::SetUp();
        // Two monitors, the second left of the primary one: the virtual screen starts at x = -200.
        screen = QImage(500, 200, QImage::Format_RGB32);
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                screen.setPixel(x, y, qRgb(x % 256, y, (x / 256) * 200));
        // The hook delivers both the picture and the place of its top-left corner on the desktop.
        // It refers to this fixture, so TearDown must remove it before the fixture is gone.
        setScreenGrabHook([this](QRect& virtualScreen) {
            virtualScreen = QRect(-200, 0, 500, 200);
            return screen;
        });
    }
    void TearDown() override {
        setScreenGrabHook({});
        EditingFixture::TearDown();
    }
};

TEST_F(ScreenCaptureFixture, ADragCopiesTheSnapshotAreaAndShowsTheParentAgain) {
    QWidget parent;
    parent.show();
    PictureSourceData data;
    CScreenCaptureDlg dialog(&data, &parent);
    // The script has to be set up before DoModal(), which returns only once the dialog has closed.
    editingtest::whenModal([](QWidget* window) {
        // Positions are relative to the window, which starts at x = -200, so 250 here is 50 on the
        // desktop. They match the columns of the snapshot directly.
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(250, 40));
        QTest::mouseMove(window, QPoint(230, 60));
        // No move was sent for this point, so the expected area also shows that the release
        // position itself ends the drag.
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(210, 90));
    });
    EXPECT_EQ(dialog.DoModal(), editing::kIdOk);
    EXPECT_EQ(dialog.m_nCaptured, 1);
    EXPECT_EQ(dialog.geometry(), QRect(-200, 0, 500, 200)) << "the window covers the virtual screen";
    ASSERT_FALSE(data.image.isNull());
    EXPECT_EQ(data.image.format(), QImage::Format_RGB888);
    // From 250,40 to 210,90 the drag goes left and down, giving the corner 210,40 and the size 40
    // by 50. The expected copy is converted because QImage treats pictures of different formats as
    // unequal.
    EXPECT_EQ(data.image, screen.copy(210, 40, 40, 50).convertToFormat(QImage::Format_RGB888));
    EXPECT_TRUE(parent.isVisible()) << "the parent is shown again";
}

// A capture chosen in the select-image dialog and cancelled with a right click: each dialog writes its
// construction and destruction once, the capture's inside the select-image dialog's.
TEST_F(ScreenCaptureFixture, ACaptureThroughTheSelectImageDialogIsLoggedOnce) {
    PictureSourceData data;
    data.sourceKind = 2;
    std::vector<std::string> lines;
    if (!dialogLifeLines(
            [&] {
                editingtest::whenModal([](QWidget* picture) {
                    // The inner script must be in place before the click on OK: that click opens
                    // the capture window and doesn't return until it is closed.
                    editingtest::whenModal([](QWidget* capture) {
                        QTest::mouseClick(capture, Qt::RightButton, {}, QPoint(10, 10));
                    });
                    control<QAbstractButton>(*picture, CPictureDlg::IDC_OK)->click();
                });
                // Cancelling the capture counts as choosing no picture, so the whole call reports
                // false.
                EXPECT_FALSE(GetPictureImage(data));
            },
            lines))
        GTEST_SKIP() << "no test root: the log is the user's own";
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Select Image Dialog:Construct", "Screen Capture Dialog:Construct",
                                        "Screen Capture Dialog:Destroy", "Select Image Dialog:Destroy"}));
}

TEST_F(ScreenCaptureFixture, EscapeCancelsAndLeavesTheImage) {
    PictureSourceData data;
    // A small image with known content stands in for an earlier choice; an empty one could not
    // show that cancelling keeps it.
    data.image = QImage(3, 3, QImage::Format_RGB32);
    data.image.fill(Qt::red);
    const QImage before = data.image;
    CScreenCaptureDlg dialog(&data);
    editingtest::whenModal([](QWidget* window) {
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
        // The first Escape just clears the drag begun by the press, and the second closes the
        // window. With one alone, DoModal() would go on waiting.
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), editing::kIdCancel);
    EXPECT_EQ(dialog.m_nCaptured, 0);
    EXPECT_EQ(data.image, before);
}

// Another window taking over (a system dialog, say) cancels the capture instead of leaving the screen
// covered.
TEST_F(ScreenCaptureFixture, AnotherWindowTakingOverCancels) {
    PictureSourceData data;
    QWidget parent;
    parent.show();
    CScreenCaptureDlg dialog(&data, &parent);
    QWidget other;
    editingtest::whenModal([&other](QWidget* window) {
        // The drag is already under way when the other window takes over, so losing activation has
        // to cancel outright and not merely clear the drag as Escape would.
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
        other.show();
        other.activateWindow();
        // Activation through the window system may come late or not at all in a test run, so Qt is
        // also told directly which window is active.
        QApplication::setActiveWindow(&other);
        // A release at 60,60 after the press at 10,10 completes a capture and closes the window. A
        // missed cancellation then shows up as a failed expectation, not as a test that hangs.
        if (window->isVisible()) // still open: end the run so that the expectations below report it
            QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(60, 60));
    });
    EXPECT_EQ(dialog.DoModal(), editing::kIdCancel);
    EXPECT_EQ(dialog.m_nCaptured, 0);
    EXPECT_TRUE(data.image.isNull());
    EXPECT_TRUE(parent.isVisible()) << "the parent is shown again";
}

} // namespace
