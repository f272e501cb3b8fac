#include "ScreenScale.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace {
std::atomic<int> dpiInstead{0};
} // namespace

void SetScreenDpiInstead(int dpi) {
    dpiInstead = dpi;
}

ScreenScale PrimaryScreenScale() {
    if (const int dpi = dpiInstead; dpi > 0)
        return ScreenScale{dpi};
    if (!qGuiApp)
        return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    return ScreenScale{screen ? std::max(96, static_cast<int>(std::lround(screen->logicalDotsPerInchX())))
                              : 96};
}

namespace {
// Lists, drop-downs and number fields lay out their own parts at every resize.
bool placesItsParts(const QWidget* w) {
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

void scaleControls(QWidget* parent, ScreenScale s) {
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        const QRect r = child->geometry();
        // Edges, not sizes, so that controls side by side at 96 dpi stay side by side.
        const int left = r.x() * s, top = r.y() * s;
        child->setGeometry(left, top, (r.x() + r.width()) * s - left, (r.y() + r.height()) * s - top);
        if (!placesItsParts(child))
            scaleControls(child, s);
    }
}
} // namespace

void ScaleTemplate(QWidget* page, ScreenScale s) {
    if (!page || s.dpi == 96)
        return;
    page->resize(page->width() * s, page->height() * s);
    scaleControls(page, s);
}

namespace {
int widestLine(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// A label showing plain text on its own lines (not wrapped, no picture).
const QLabel* textLabel(const QWidget* w) {
    const auto* l = qobject_cast<const QLabel*>(w);
    return l && !l->wordWrap() && l->pixmap().isNull() && l->textFormat() != Qt::RichText &&
                   !l->text().isEmpty()
               ? l
               : nullptr;
}

// The dots a control's text (and so many dots after it) needs beyond the width it has; 0 when it fits.
int widthShort(const QWidget* w, int after = 0) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        if (b->text().isEmpty())
            return 0;
        QStyleOptionButton option;
        option.initFrom(b);
        const QStyle* style = b->style();
        int room = b->contentsRect().width();
        if (qobject_cast<const QCheckBox*>(w))
            room -= style->pixelMetric(QStyle::PM_IndicatorWidth, &option, b) +
                    style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, b);
        else if (qobject_cast<const QRadioButton*>(w))
            room -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, b) +
                    style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, b);
        else
            room -= style->pixelMetric(QStyle::PM_ButtonMargin, &option, b);
        if (!b->icon().isNull())
            room -= b->iconSize().width();
        return std::max(0, widestLine(b->fontMetrics(), QString(b->text()).remove(QLatin1Char('&'))) - room);
    }
    if (const QLabel* l = textLabel(w)) {
        const QString text = l->buddy() ? QString(l->text()).remove(QLatin1Char('&')) : l->text();
        return std::max(0, widestLine(l->fontMetrics(), text) + after - l->contentsRect().width());
    }
    if (const auto* c = qobject_cast<const QComboBox*>(w); c && !c->isEditable()) {
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.editable = false;
        option.frame = c->hasFrame();
        const int room =
            c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c).width();
        int widest = 0;
        for (int i = 0; i < c->count(); ++i)
            widest = std::max(widest, c->fontMetrics().horizontalAdvance(c->itemText(i)) +
                                          (c->itemIcon(i).isNull() ? 0 : c->iconSize().width() + 4));
        return std::max(0, widest - room);
    }
    return 0;
}

// The dots a label of several lines needs beyond its height.
int heightShort(const QWidget* w) {
    const QLabel* l = textLabel(w);
    if (!l || !l->text().contains(QLatin1Char('\n')))
        return 0;
    const QRect room = l->contentsRect();
    const QRect needed = l->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                       int(l->alignment()) | Qt::TextShowMnemonic, l->text());
    return std::max(0, needed.height() - room.height());
}

bool sharesALine(const QRect& a, const QRect& b) {
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

// Grows a control by the dots, moving what starts after it on its line (and what stands on anything moved, as
// a picture's buttons) along.
void growInLine(QWidget* c, int by, const std::vector<QWidget*>& controls) {
    const QRect r = c->geometry();
    std::vector<QWidget*> moved;
    for (QWidget* s : controls)
        if (s != c && s->x() > r.right() - 1 && sharesALine(s->geometry(), r))
            moved.push_back(s);
    for (std::size_t i = 0; i < moved.size(); ++i)
        for (QWidget* s : controls)
            if (s != c && moved[i]->geometry().contains(s->geometry()) &&
                std::find(moved.begin(), moved.end(), s) == moved.end())
                moved.push_back(s);
    c->resize(r.width() + by, r.height());
    for (QWidget* s : moved)
        s->move(s->x() + by, s->y());
}

bool followed(const QWidget* c, const std::vector<QWidget*>& controls) {
    const QRect r = c->geometry();
    return std::any_of(controls.begin(), controls.end(), [&](const QWidget* s) {
        return s != c && s->x() > r.right() - 1 && sharesALine(s->geometry(), r);
    });
}

// Grows a column (labels or lists of one place and width) by the widest need of those followed by something
// on their line: from the column's first line down, what starts after its edge moves along and what spans the
// edge (a title, a line, a box, a slider under both) grows with it.
void growColumn(const std::vector<QWidget*>& column, bool labels, const std::vector<QWidget*>& controls) {
    // A column whose texts fit stays; a label column that grows keeps a little room between its texts and
    // what follows, as the template gives it.
    int need = 0, needWithRoom = 0;
    for (const QWidget* c : column)
        if (!labels || followed(c, controls)) {
            need = std::max(need, widthShort(c));
            needWithRoom = std::max(needWithRoom, widthShort(c, labels ? 4 : 0));
        }
    if (need <= 0)
        return;
    need = needWithRoom;
    QRect span;
    for (const QWidget* c : column)
        span |= c->geometry();
    // The buttons under a form move with its fields.
    span.setBottom(std::numeric_limits<int>::max() / 2);
    const int edge = span.right() + 1;
    for (QWidget* c : controls) {
        if (!sharesALine(c->geometry(), span))
            continue;
        if (std::find(column.begin(), column.end(), c) != column.end() ||
            (c->x() < edge - 1 && c->geometry().right() + 1 > edge))
            c->resize(c->width() + need, c->height());
        else if (c->x() >= edge - 1)
            c->move(c->x() + need, c->y());
    }
}
} // namespace

void FitTemplateTexts(QWidget* page) {
    if (!page)
        return;
    std::vector<QWidget*> controls;
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            controls.push_back(child);
    // The columns: labels, and drop-down lists, of one place and width.
    std::map<std::tuple<bool, int, int>, std::vector<QWidget*>> columns;
    for (QWidget* c : controls)
        if (textLabel(c) || qobject_cast<const QComboBox*>(c))
            columns[{!textLabel(c), c->x(), c->width()}].push_back(c);
    // The boxes around other controls keep their margins around them.
    struct Box {
        QWidget* box;
        std::vector<QWidget*> inside;
        int margin;
        int right = 0;
        bool reachesMargin = false;
    };
    std::vector<Box> boxes;
    for (QWidget* box : controls) {
        Box b{box, {}, 0};
        int inner = -1;
        for (QWidget* c : controls)
            if (c != box && box->geometry().contains(c->geometry())) {
                b.inside.push_back(c);
                inner = std::max(inner, c->geometry().right());
            }
        b.margin = box->geometry().right() - inner;
        if (!b.inside.empty())
            boxes.push_back(std::move(b));
    }
    // Boxes inside others first, so that the outer ones hold the inner ones as they have grown.
    std::sort(boxes.begin(), boxes.end(),
              [](const Box& a, const Box& b) { return a.inside.size() < b.inside.size(); });
    int right = 0;
    for (QWidget* c : controls)
        right = std::max(right, c->geometry().right() + 1);
    const int pageMargin = std::max(0, page->width() - right);
    for (Box& b : boxes) {
        b.right = b.box->geometry().right() + 1;
        b.reachesMargin = b.right + 4 >= right;
    }

    // Labels' columns first, left to right, then lists', then any other text that still needs room.
    for (const auto& [key, column] : columns)
        growColumn(column, !std::get<0>(key), controls);
    std::vector<QWidget*> leftToRight = controls;
    std::stable_sort(leftToRight.begin(), leftToRight.end(),
                     [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    for (QWidget* c : leftToRight)
        if (const int by = widthShort(c); by > 0)
            growInLine(c, by, controls);
    for (QWidget* c : controls)
        if (const int by = heightShort(c); by > 0)
            c->setGeometry(c->x(), c->y() - by / 2, c->width(), c->height() + by);
    for (const Box& b : boxes) {
        int inner = b.box->geometry().right() - b.margin;
        for (const QWidget* c : b.inside)
            inner = std::max(inner, c->geometry().right());
        b.box->resize(inner + b.margin - b.box->x() + 1, b.box->height());
    }
    right = 0;
    for (QWidget* c : controls)
        right = std::max(right, c->geometry().right() + 1);
    if (right + pageMargin > page->width()) {
        const int before = page->width();
        page->resize(right + pageMargin, page->height());
        // A box that reached the page's margin still does.
        for (const Box& b : boxes)
            if (b.reachesMargin)
                b.box->resize(page->width() - (before - b.right) - b.box->x(), b.box->height());
    }
}
