// The byte editor's dialog: layout by capacity, placement at the anchor, and write-back only on OK.

#include "utility/controls/CDlgHexEditor.h"

#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Runs the dialog modally and does what the user does once it shows.
int runWith(CDlgHexEditor& dialog, std::vector<std::uint8_t>& buffer, int& length, QRect& anchor,
            int placement, const std::function<void(CDlgHexEditor&)>& user) {
    QTimer::singleShot(0, &dialog, [&dialog, user] { user(dialog); });
    return dialog.Exec_Modal(buffer.data(), static_cast<int>(buffer.size()), length, anchor, placement);
}

QPushButton* button(CDlgHexEditor& dialog, const char* id) {
    return dialog.findChild<QPushButton*>(QString::fromLatin1(id));
}

TEST(HexEditorDialog, OkWritesTheEditedBytesLengthAndWindowBack) {
    std::vector<std::uint8_t> buffer = {0x01, 0x02, 0x77, 0x77};
    int length = 2;
    QRect anchor(QPoint(300, 200), QPoint(399, 219));
    CDlgHexEditor dialog;
    const int result = runWith(dialog, buffer, length, anchor, 1, [](CDlgHexEditor& d) {
        QTest::keyClick(d.grid(), Qt::Key_4);
        QTest::keyClick(d.grid(), Qt::Key_1);
        button(d, "1")->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0x01, 0x02, 0x41, 0x77})) << "bytes beyond the length stay";
    EXPECT_EQ(anchor, dialog.frameGeometry());
}

TEST(HexEditorDialog, CancelLeavesEverything) {
    std::vector<std::uint8_t> buffer = {0x01, 0x02};
    int length = 1;
    const QRect start(QPoint(10, 10), QPoint(20, 20));
    QRect anchor = start;
    CDlgHexEditor dialog;
    const int result = runWith(dialog, buffer, length, anchor, 1, [](CDlgHexEditor& d) {
        QTest::keyClick(d.grid(), Qt::Key_9);
        button(d, "2")->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0x01, 0x02}));
    EXPECT_EQ(anchor, start);
}

TEST(HexEditorDialog, GridLinesFollowTheCapacity) {
    struct Case {
        int capacity, lines;
    } const cases[] = {{1, 1}, {17, 2}, {128, 8}};
    for (const Case& c : cases) {
        CDlgHexEditor dialog;
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(c.capacity));
        dialog.buffer = buffer.data();
        dialog.capacity = c.capacity;
        ASSERT_TRUE(dialog.OnInitDialog());
        EXPECT_EQ(dialog.gridRect().height(), c.lines * ScaleByScreenDpi(13)) << "capacity " << c.capacity;
        EXPECT_EQ(dialog.grid()->capacity(), c.capacity);
    }
}

TEST(HexEditorDialog, PlacementAtTheAnchor) {
    // Below the field (1) the window's top follows the field; above it (2) the outer frame, title bar
    // included, ends 8 pixels above the field.
    const struct {
        int placement;
        QRect anchor;
    } rows[] = {{1, QRect(QPoint(200, 100), QPoint(299, 119))},
                {2, QRect(QPoint(200, 600), QPoint(299, 619))}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        CDlgHexEditor dialog;
        std::vector<std::uint8_t> buffer(16);
        dialog.buffer = buffer.data();
        dialog.capacity = 16;
        dialog.anchor = rows[i].anchor;
        dialog.placement = rows[i].placement;
        ASSERT_TRUE(dialog.OnInitDialog()) << "row " << i;
        EXPECT_EQ(dialog.pos().x(), 200 - ScaleByScreenDpi(68)) << "row " << i;
        if (rows[i].placement == 1) {
            EXPECT_EQ(dialog.pos().y(), 120 + 8) << "row " << i;
        } else {
            const int titleBar = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
            ASSERT_GT(titleBar, 0);
            EXPECT_EQ(dialog.pos().y() + titleBar + dialog.height() - 1, 600 - 8 - 1) << "row " << i;
        }
    }
}

} // namespace

// Above the field the whole frame the window manager reports ends 8 pixels above it, whatever its title bar
// (a frame taller than the style's guess must not cover the field); below, the frame starts 8 pixels under
// it; the work area keeps the window on the screen.
TEST(HexEditorDialog, TheFrameTheWindowManagerReportsIsPlacedAtTheAnchor) {
    const QRect anchor(QPoint(200, 600), QPoint(299, 619));
    const QRect work(0, 0, 1280, 1024);
    const struct {
        int placement, titleBar, top;
    } rows[] = {{2, 24, 591 - 284 + 1}, {2, 41, 591 - 301 + 1}, {1, 41, 628}};
    for (const auto& r : rows) {
        // A client area of 400 x 259 in a frame of one pixel at the sides and the bottom, the title bar on
        // top.
        const QRect frame(QPoint(10, 10), QSize(402, 260 + r.titleBar));
        const QRect placed = PlaceHexEditorFrame(frame, anchor, 68, r.placement, work);
        EXPECT_EQ(placed, QRect(QPoint(132, r.top), frame.size()))
            << "placement " << r.placement << ", title bar " << r.titleBar;
        if (r.placement == 2) {
            EXPECT_EQ(placed.bottom(), anchor.top() - 9) << "title bar " << r.titleBar;
        }
    }
    // Pushed back into the work area at its bottom edge.
    const QRect low =
        PlaceHexEditorFrame(QRect(0, 0, 402, 300), QRect(QPoint(200, 900), QPoint(299, 919)), 68, 1, work);
    EXPECT_EQ(low.bottom(), work.bottom());
}
