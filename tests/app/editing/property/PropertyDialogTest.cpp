// The tabbed property dialog: its buttons by kind and selection, the apply protocol, the grow-only layout
// and the keyboard cycle; and the barcode error question.

#include "PropertyUiTestSupport.h"

#include "app/editing/property/CMsgBarcodeError.h"
#include "app/editing/property/CPropertyDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace proptest;

namespace {

// A page with two fields that counts the requests it gets and refuses the apply request when told.
class CountingPage : public CTabPage {
public:
    explicit CountingPage(QSize size = QSize(100, 60)) {
        auto* layout = new QVBoxLayout(this);
        first = new QLineEdit(this);
        last = new QLineEdit(this);
        layout->addWidget(first);
        layout->addWidget(last);
        setMinimumSize(size);
    }
    int OnApplyRequest() override {
        ++applies;
        return refuse ? kRefuse : 0;
    }
    int OnDefaultRequest() override {
        ++defaults;
        return 0;
    }
    QSize sizeHint() const override { return minimumSize(); }
    int applies = 0, defaults = 0;
    bool refuse = false;
    QLineEdit* first;
    QLineEdit* last;
};

struct ButtonCase {
    int kindIndex;
    int singleObject;
    int defaultsMode;
    bool defaultVisible;
    bool defaultEnabled;
};

// Group edits have no Default button; several objects disable it, except in the default settings dialog.
const ButtonCase kButtonCases[] = {
    {0, 1, 0, true, true},
    {0, 0, 0, true, false},
    {0, 0, 1, true, true},
    {7, 1, 0, false, true},
};

TEST_F(PropertyUiTest, DefaultButtonFollowsKindAndSelection) {
    for (std::size_t i = 0; i < std::size(kButtonCases); ++i) {
        const ButtonCase& c = kButtonCases[i];
        CountingPage page;
        CPropertyDialog dialog;
        dialog.AddPage({&page, 1850, 15006, nullptr});
        dialog.kindIndex = c.kindIndex;
        dialog.singleObject = c.singleObject;
        dialog.defaultsMode = c.defaultsMode;
        dialog.show();
        EXPECT_EQ(dialog.defaultButton()->isVisible(), c.defaultVisible) << "row " << i;
        EXPECT_EQ(dialog.defaultButton()->isEnabled(), c.defaultEnabled) << "row " << i;
        dialog.hide();
    }
}

TEST_F(PropertyUiTest, CaptionFollowsTheKind) {
    CountingPage page;
    CPropertyDialog dialog;
    dialog.AddPage({&page, 1850, 15006, nullptr});
    dialog.kindIndex = 2;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), propertyui::text(15529));
}

TEST_F(PropertyUiTest, ARefusingPageKeepsTheDialogOpenAndLaterPagesStillApply) {
    CountingPage first, second;
    first.refuse = true;
    CPropertyDialog dialog;
    dialog.AddPage({&first, 2002, 15001, nullptr});
    dialog.AddPage({&second, 1850, 15006, nullptr});
    int result = -1;
    propertyui::setModalRunner([&](QDialog&) {
        dialog.OnOK();
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_EQ(first.applies, 1);
        EXPECT_EQ(second.applies, 1);
        first.refuse = false;
        dialog.okButton()->click();
    });
    result = dialog.DoModal();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(second.applies, 2);
}

TEST_F(PropertyUiTest, DefaultButtonAsksEveryPageAndCancelAppliesNothing) {
    CountingPage a, b;
    CPropertyDialog dialog;
    dialog.AddPage({&a, 2002, 15001, nullptr});
    dialog.AddPage({&b, 1850, 15006, nullptr});
    propertyui::setModalRunner([&](QDialog&) {
        dialog.defaultButton()->click();
        dialog.cancelButton()->click();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    EXPECT_EQ(a.defaults, 1);
    EXPECT_EQ(b.defaults, 1);
    EXPECT_EQ(a.applies + b.applies, 0);
}

TEST_F(PropertyUiTest, AMissingCaptionStopsTheLayoutButTheDialogOpens) {
    CountingPage a, b;
    CPropertyDialog dialog;
    dialog.AddPage({&a, 2002, 15001, nullptr});
    dialog.AddPage({&b, 1850, 99999, nullptr});
    dialog.kindIndex = 0;
    dialog.show();
    EXPECT_EQ(dialog.tabControl()->count(), 1);
    EXPECT_EQ(dialog.windowTitle(), propertyui::text(1500));
}

TEST_F(PropertyUiTest, LayoutGrowsToTheLargestPageAndNeverShrinks) {
    CountingPage small(QSize(80, 40)), large(QSize(500, 400));
    CPropertyDialog dialog;
    dialog.AddPage({&small, 2002, 15001, nullptr});
    dialog.AddPage({&large, 1850, 15006, nullptr});
    dialog.show();
    const QSize grown = dialog.tabControl()->minimumSize();
    EXPECT_GE(grown.width(), 520);
    EXPECT_GE(grown.height(), 440);
    EXPECT_GE(dialog.okButton()->geometry().top(), dialog.tabControl()->geometry().bottom());
    dialog.LayoutPages();
    EXPECT_EQ(dialog.tabControl()->minimumSize(), grown);
}

TEST_F(PropertyUiTest, TabCyclesThroughStripPageAndButtons) {
    CountingPage page;
    CPropertyDialog dialog;
    dialog.AddPage({&page, 1850, 15006, nullptr});
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTabBar* strip = dialog.tabControl()->tabBar();
    strip->setFocus();
    QTest::keyClick(strip, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page.first);
    page.last->setFocus();
    QTest::keyClick(page.last, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.okButton());
    QTest::keyClick(dialog.okButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), page.last);
}

TEST_F(PropertyUiTest, PagesStayWithTheirCreatorAfterTheDialog) {
    auto page = std::make_unique<CountingPage>();
    {
        CPropertyDialog dialog;
        dialog.AddPage({page.get(), 1850, 15006, nullptr});
        dialog.show();
    }
    EXPECT_EQ(page->parent(), nullptr);
}

struct QuestionCase {
    bool tick;
    int button; // 40463 yes, 40464 no
    int result;
    int doNotAsk;
};

const QuestionCase kQuestionCases[] = {
    {true, CMsgBarcodeError::kNoId, CMsgBarcodeError::kIdNo, 1},
    {false, CMsgBarcodeError::kYesId, CMsgBarcodeError::kIdYes, 0},
    {true, CMsgBarcodeError::kYesId, CMsgBarcodeError::kIdYes, 1},
};

TEST(BarcodeErrorTest, AnswerAndDoNotAskState) {
    for (std::size_t i = 0; i < std::size(kQuestionCases); ++i) {
        const QuestionCase& c = kQuestionCases[i];
        CMsgBarcodeError question;
        propertyui::setModalRunner([&](QDialog& d) {
            d.findChild<QCheckBox*>(QStringLiteral("40462"))->setChecked(c.tick);
            d.findChild<QPushButton*>(QString::number(c.button))->click();
        });
        EXPECT_EQ(question.DoModal(), c.result) << "row " << i;
        EXPECT_EQ(question.doNotAsk, c.doNotAsk) << "row " << i;
    }
    propertyui::setModalRunner(nullptr);
}

TEST(BarcodeErrorTest, ClosingKeepsTheState) {
    CMsgBarcodeError question;
    propertyui::setModalRunner([](QDialog& d) {
        d.findChild<QCheckBox*>(QStringLiteral("40462"))->setChecked(true);
        d.reject();
    });
    EXPECT_EQ(question.DoModal(), CMsgBarcodeError::kIdCancel);
    EXPECT_EQ(question.doNotAsk, 0);
    propertyui::setModalRunner(nullptr);
}

} // namespace
