// A template page whose texts a language makes longer: the controls grow to their texts, what follows moves
// along in line, boxes and the page hold them; a page whose texts fit keeps its places.

#include "utility/controls/ScreenScale.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// A form in a box: a column of two labels with fields after them, a pair of choices on a line, a list below,
// a label before the column's edge and a title across it.
struct Form {
    std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
    QGroupBox* box = new QGroupBox(page.get());
    QLabel* title = new QLabel(QStringLiteral("Settings"), page.get());
    QLabel* first = new QLabel(QStringLiteral("Speed"), page.get());
    QLabel* second = new QLabel(QStringLiteral("Margin"), page.get());
    QLineEdit* firstField = new QLineEdit(page.get());
    QLineEdit* secondField = new QLineEdit(page.get());
    QRadioButton* on = new QRadioButton(QStringLiteral("On"), page.get());
    QRadioButton* off = new QRadioButton(QStringLiteral("Off"), page.get());
    QComboBox* list = new QComboBox(page.get());
    QLabel* below = new QLabel(QStringLiteral("Cut"), page.get());

    Form() {
        page->resize(300, 200);
        box->setGeometry(4, 4, 290, 190);
        title->setGeometry(8, 164, 200, 20);
        first->setGeometry(8, 30, 80, 20);
        firstField->setGeometry(92, 30, 100, 20);
        second->setGeometry(8, 54, 80, 20);
        secondField->setGeometry(92, 54, 100, 20);
        on->setGeometry(92, 80, 60, 20);
        off->setGeometry(156, 80, 60, 20);
        list->setGeometry(92, 110, 160, 24);
        list->addItem(QStringLiteral("None"));
        below->setGeometry(8, 140, 60, 20);
    }
    std::map<QWidget*, QRect> places() const {
        std::map<QWidget*, QRect> all;
        for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            all[w] = w->geometry();
        all[page.get()] = page->geometry();
        return all;
    }
    int textWidth(const QString& text) const { return page->fontMetrics().horizontalAdvance(text); }
};

TEST(TemplateFit, APageWhoseTextsFitKeepsItsPlaces) {
    Form f;
    const auto before = f.places();
    FitTemplateTexts(f.page.get());
    EXPECT_EQ(f.places(), before);
}

TEST(TemplateFit, ALongLabelWidensItsColumnAndMovesWhatFollowsInLine) {
    Form f;
    const QString longText = QStringLiteral("Geschwindigkeit der Druckausgabe");
    f.second->setText(longText);
    FitTemplateTexts(f.page.get());
    // The column grows together, its text whole with room after it; the fields stay in line after it.
    EXPECT_GE(f.second->contentsRect().width(), f.textWidth(longText) + 4);
    EXPECT_EQ(f.first->width(), f.second->width());
    const int moved = f.firstField->x() - 92;
    EXPECT_GT(moved, 0);
    EXPECT_EQ(f.secondField->x(), f.firstField->x());
    EXPECT_EQ(f.secondField->x() - f.second->geometry().right(), 92 - 87) << "the gap of the template";
    EXPECT_EQ(f.on->x(), 92 + moved);
    EXPECT_EQ(f.off->x(), 156 + moved);
    EXPECT_EQ(f.list->x(), 92 + moved);
    // The title across the edge below grows with it; what lies before the edge stays.
    EXPECT_EQ(f.title->width(), 200 + moved);
    EXPECT_EQ(f.below->geometry(), QRect(8, 140, 60, 20));
    // The box and the page keep their margins.
    EXPECT_EQ(f.box->geometry().right(), f.list->geometry().right() + (293 - 251));
    EXPECT_EQ(f.page->width(), f.box->geometry().right() + 1 + 6);
}

TEST(TemplateFit, ALongChoiceOrListItemGrowsItsControlAlone) {
    Form f;
    f.on->setText(QStringLiteral("Eingeschaltet und aktiv"));
    const QString longItem = QStringLiteral("Teilschnitt zwischen den Seiten jedes Auftrags");
    f.list->addItem(longItem);
    FitTemplateTexts(f.page.get());
    // The next choice on the line moves by as much as the first grew; the fields above stay.
    EXPECT_GT(f.on->width(), 60);
    EXPECT_EQ(f.off->x(), 156 + f.on->width() - 60);
    EXPECT_EQ(f.firstField->geometry(), QRect(92, 30, 100, 20));
    EXPECT_EQ(f.list->x(), 92);
    QStyleOptionComboBox option;
    option.initFrom(f.list);
    option.editable = false;
    option.frame = true;
    EXPECT_GE(f.list->style()
                  ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, f.list)
                  .width(),
              f.textWidth(longItem));
    EXPECT_EQ(f.box->geometry().right(), f.list->geometry().right() + (293 - 251));
    EXPECT_EQ(f.page->width(), f.box->geometry().right() + 1 + 6);
}

} // namespace
