// The progress dialog on the offscreen platform: its finish with and without a start, the keys it ignores,
// and a resource library without its pictures.

#include "utility/printer/DlgCommunication.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/UtlResources.h"

#include "utility/controls/ControlSupport.h"

#include "CommLib/ErrorCodes.h"

#include "platform/module/Module.h"

#include "TempRoot.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class CommunicationDialog : public ::testing::Test {
protected:
    void SetUp() override {
        resources_ =
            platform::Module::load(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqRes2"));
        ASSERT_TRUE(resources_.isLoaded());
        SetResourceModule(&resources_);
        SetUsesOwnMessageBoxes(false);
        SetMessageBoxPresenter([this](void*, std::u16string_view text, UINT) {
            shown_.emplace_back(text);
            return 1;
        });
    }
    void TearDown() override {
        SetResourceModule(nullptr);
        SetMessageBoxPresenter(nullptr);
    }
    platform::Module resources_;
    std::vector<std::u16string> shown_;
};

TEST_F(CommunicationDialog, FinishWithAndWithoutStart) {
    struct Row {
        int startToFinishMs; // -1: no start
        int atLeastMs, atMostMs;
        // What arrives while the finish waits out the minimum time: a stop and a second finish (1), or an
        // event handled for longer than the time left (2).
        int alsoDuringTheWait = 0;
    } rows[] = {{-1, 0, 1500},
                {300, CDlgCommunication::kMinimumShowMs, 6000},
                {300, CDlgCommunication::kMinimumShowMs, 6000, 1},
                {300, CDlgCommunication::kMinimumShowMs, 6000, 2}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        CDlgCommunication dialog;
        dialog.initialText = QStringLiteral("Working");
        if (rows[i].startToFinishMs >= 0)
            QTimer::singleShot(0, &dialog, [&] { dialog.SendControl(CDlgCommunication::kStart); });
        QTimer::singleShot(std::max(rows[i].startToFinishMs, 0) + 10, &dialog, [&] {
            // Esc and Enter do nothing while it runs.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QTest::keyClick(&dialog, Qt::Key_Return);
            dialog.PostControl(CDlgCommunication::kFinish);
            if (rows[i].alsoDuringTheWait == 1)
                QTimer::singleShot(100, &dialog, [&] {
                    dialog.PostControl(CDlgCommunication::kStop);
                    dialog.PostControl(CDlgCommunication::kFinish);
                });
            else if (rows[i].alsoDuringTheWait == 2)
                QTimer::singleShot(100, &dialog, [] { QThread::msleep(CDlgCommunication::kMinimumShowMs); });
        });
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(dialog.DoModal(), 1) << "row " << i;
        EXPECT_GE(t.elapsed(), rows[i].atLeastMs) << "row " << i;
        EXPECT_LT(t.elapsed(), rows[i].atMostMs) << "row " << i;
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1368"))->text(), QStringLiteral("Working"));
    }
    EXPECT_TRUE(shown_.empty());
}

TEST_F(CommunicationDialog, ThePicturesAreTheLibrarysAndTheAnimationRunsFromTheStart) {
    CDlgCommunication dialog;
    dialog.pictureStyle = 0x11;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.SendControl(CDlgCommunication::kStart);
        for (const char* id : {"1371", "1373", "1370"}) {
            const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(id));
            ASSERT_NE(label, nullptr) << id;
            EXPECT_FALSE(label->pixmap().isNull()) << id;
        }
        auto* picture = dialog.findChild<CMyCtrlCommPic*>(QStringLiteral("1369"));
        ASSERT_NE(picture, nullptr);
        const CommPicSource& source = dialog;
        EXPECT_EQ(source.CommPicStyle(), 0x11);
        EXPECT_LE(GetTickCount32() - source.CommPicStartTick(), 1000u) << "the start tick is the start's";
        // The dialog and its texts lie on the button-highlight colour, as its pictures' own backgrounds do.
        const QImage shown = dialog.grab().toImage();
        const QColor highlight = GetSysColor(COLOR_BTNHIGHLIGHT, &dialog);
        EXPECT_EQ(QColor(shown.pixel(1, 1)), highlight);
        const auto* text = dialog.findChild<QLabel*>(QStringLiteral("1368"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(QColor(shown.pixel(text->geometry().topLeft() + QPoint(1, 1))), highlight);
        dialog.SendControl(CDlgCommunication::kStop);
        EXPECT_EQ(source.CommPicStartTick(), 0u);
        dialog.PostControl(CDlgCommunication::kFinish);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(CommunicationDialog, MissingPicturesEndItWithTheirMessage) {
    SetResourceModule(nullptr);
    CDlgCommunication dialog;
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_EQ(dialog.errorCode, 107);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(dialog.Set_DispText(QStringLiteral("x")), 0) << "its text control exists";
    CDlgCommunication fresh;
    EXPECT_EQ(fresh.Set_DispText(QStringLiteral("x")), 104) << "before the dialog is built";
}

} // namespace
