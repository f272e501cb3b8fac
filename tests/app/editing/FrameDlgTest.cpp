// Frame selection over generated decoration packages: the validated list, the initial selection, the
// thumbnails, scrolling to a fourth row, and what OK and Cancel write.

#include "EditingTestSupport.h"
#include "app/editing/CFrameDlg.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <fstream>

using namespace editingtest;

namespace {

// Two good packages, one file that is no package and one entry with a path in it go in; the two
// good ones must come out.
TEST_F(FrameFixture, OnlyPackagesThatOpenAreListed) {
    packages(2);
    std::ofstream(decoration / "Brokenp.kxdc") << "not a zip";
    AppSettingManager::GetInstance()->loadFrameList();
    // Added after the load, so the list holds a name that reading the folder would not give.
    AppSettingManager::GetInstance()->frameList.emplace_back(u"..\\Frame10p.kxdc");
    const std::vector<std::u16string> paths = validatedFramePaths();
    ASSERT_EQ(paths.size(), 2u);
    for (const std::u16string& path : paths)
        EXPECT_EQ(frameFileName(path).substr(0, 5), u"Frame");
}

TEST_F(FrameFixture, TheCurrentFrameIsSelectedAndOkReturnsTheChosenName) {
    // Frame10p to Frame20p. Eleven items at three to a row fill three rows and put two items in a
    // fourth.
    packages(11);
    std::u16string name = u"Frame15p.kxdc";
    CFrameDlg dialog(&name);
    dialog.resize(500, 420);
    dialog.show();
    auto* view = control<CMyFrameView>(dialog, CFrameDlg::IDC_VIEW);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->grid().itemCount(), 11);
    const int current = view->grid().selection;
    EXPECT_EQ(frameFileName(view->paths()[std::size_t(current)]), u"Frame15p.kxdc");
    EXPECT_TRUE(view->verticalScrollBar()->isEnabled()) << "eleven frames make four rows";
    // The thumbnail shows the black frame round a white middle.
    const QImage thumb = view->thumbnail(0);
    // The two pixels probed next are one just inside the corner, on the frame, and the exact
    // centre, 210 / 2 and 126 / 2.
    ASSERT_EQ(thumb.size(), QSize(210, 126));
    EXPECT_EQ(thumb.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(thumb.pixelColor(105, 63), QColor(Qt::white));
    // The fourth row by the keys, the wheel and the scroll bar.
    QTest::keyClick(view, Qt::Key_PageDown);
    // Four rows with three in view leave a scroll range of one, so a whole page down still ends at
    // 1.
    EXPECT_EQ(view->verticalScrollBar()->value(), 1);
    // Back to the top, so that the wheel has a row left to move.
    view->verticalScrollBar()->setValue(0);
    EXPECT_EQ(view->grid().position, 0);
    // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
    QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // A scroll area receives its wheel events through the viewport, so the event is sent there and
    // not to the view.
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_EQ(view->grid().position, 1);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->grid().selection, 10);
    control<QPushButton>(dialog, CFrameDlg::IDC_OK)->click();
    EXPECT_EQ(dialog.result(), editing::kIdOk);
    // End moved the selection to index 10, the last of eleven, and OK writes that file's bare name
    // over Frame15p.kxdc.
    EXPECT_EQ(name, frameFileName(view->paths()[10]));
}

// A name that matches no package falls back to index 0. Three frames fill a single row, which
// leaves nothing to scroll.
TEST_F(FrameFixture, AMissingFrameSelectsTheFirstAndCancelChangesNothing) {
    packages(3);
    std::u16string name = u"Gonep.kxdc";
    CFrameDlg dialog(&name);
    dialog.show();
    auto* view = control<CMyFrameView>(dialog, CFrameDlg::IDC_VIEW);
    EXPECT_EQ(view->grid().selection, 0);
    EXPECT_FALSE(view->verticalScrollBar()->isEnabled());
    control<QPushButton>(dialog, CFrameDlg::IDC_CANCEL)->click();
    EXPECT_EQ(dialog.result(), editing::kIdCancel);
    EXPECT_EQ(name, u"Gonep.kxdc");
}

// SetUp has emptied the folder and no packages are made, so OK closes the dialog normally but has
// no selection to write.
TEST_F(FrameFixture, AnEmptyListLeavesTheNameOnOk) {
    AppSettingManager::GetInstance()->loadFrameList();
    std::u16string name = u"Anyp.kxdc";
    CFrameDlg dialog(&name);
    dialog.show();
    control<QPushButton>(dialog, CFrameDlg::IDC_OK)->click();
    EXPECT_EQ(dialog.result(), editing::kIdOk);
    EXPECT_EQ(name, u"Anyp.kxdc");
}

} // namespace
