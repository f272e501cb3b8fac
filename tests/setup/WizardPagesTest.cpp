// The install wizard with its real printer and port selection page (the serial and the printer share
// kinds, whose discovery sends nothing onto the network): the page fills the frame above its buttons and
// every control sits whole inside its parent, read from the widgets' geometry.

#include "CInstDrvApp.h"
#include "SetupTexts.h"
#include "WizardRun.h"

#include "TempRoot.h"
#include "WhenModal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

std::string describe(const QWidget* w) {
    const QRect r = w->geometry();
    return w->metaObject()->className() + std::string(" ") + w->objectName().toStdString() + " at (" +
           std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
}

// Every visible child lies inside its parent, all the way down.
void expectInsideParents(const QWidget* parent, const std::string& where) {
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisibleTo(parent))
            continue;
        EXPECT_TRUE(parent->rect().contains(w->geometry()))
            << where << ": " << describe(w) << " leaves " << describe(parent);
        expectInsideParents(w, where);
    }
}

TEST(WizardPages, TheSelectionPageLeavesTheFramesButtonsWholeForEveryKind) {
    kbxtest::TempRoot root;
    setup::SetJapaneseTexts(0);
    setup::SetSetupProgramFolder(kbxtest::builtBinFolder());
    for (const char* kind : {"Serial", "Network Printer"}) {
        setup::CInstDrvApp app;
        app.setWizardRunner(setup::RunSetupWizard);
        bool checked = false;
        kbxtest::whenModal([&checked, kind](QWidget* wizard) {
            auto* next = wizard->findChild<QPushButton*>("1");
            auto* interfaces = wizard->findChild<QComboBox*>("1006");
            ASSERT_TRUE(next && interfaces);
            interfaces->setCurrentIndex(interfaces->findText(kind));
            next->click();
            QWidget* page = wizard->findChild<QWidget*>("104");
            ASSERT_NE(page, nullptr) << kind;
            ASSERT_TRUE(page->isVisible()) << kind;
            for (const char* id : {"1", "2"}) {
                auto* button = wizard->findChild<QPushButton*>(id);
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(wizard->rect().contains(button->geometry())) << kind << ": " << describe(button);
                // No other control of the frame covers any part of a button.
                for (const QObject* o : wizard->children()) {
                    const auto* w = qobject_cast<const QWidget*>(o);
                    if (w && w != button && !w->isWindow() && w->isVisible()) {
                        EXPECT_FALSE(w->geometry().intersects(button->geometry()))
                            << kind << ": " << describe(w) << " covers " << describe(button);
                    }
                }
            }
            expectInsideParents(wizard, kind);
            checked = true;
            wizard->findChild<QPushButton*>("2")->click();
        });
        app.InitInstance(u"");
        EXPECT_TRUE(checked) << kind;
    }
    setup::SetSetupProgramFolder({});
    setup::SetJapaneseTexts(-1);
}

} // namespace
