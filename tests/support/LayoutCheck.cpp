#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTableView>
#include <QTreeView>

namespace kbxtest {
namespace {

bool insideScrolledContent(const QWidget* w, const QWidget* page, const LayoutRules& rules) {
    for (const QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) ||
            (rules.scrolledContent && rules.scrolledContent(p)))
            return true;
    return false;
}

QString plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// The caption of a button or label with the width it has for it; -1 for other controls.
int commonTextRoom(const QWidget* w, QString& text) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        text = plain(b->text());
        QStyleOptionButton option;
        option.initFrom(b);
        int room = b->contentsRect().width();
        if (qobject_cast<const QCheckBox*>(w))
            room -= b->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, b) +
                    b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, b);
        else if (qobject_cast<const QRadioButton*>(w))
            room -= b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, b) +
                    b->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, b);
        else
            room -= 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, b) / 2;
        if (!b->icon().isNull())
            room -= b->iconSize().width();
        return room;
    }
    if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->wordWrap() && l->pixmap().isNull()) {
        text = l->textFormat() == Qt::RichText ? QString() : l->text();
        if (l->buddy() || text.contains(QLatin1Char('&')))
            text = plain(text);
        return l->contentsRect().width();
    }
    return -1;
}

// A label's lines taller than the label (a line may reach 2 dots past its edges, as the font's leading).
void cutLines(const QLabel* l, std::vector<std::string>& found) {
    if (!l->pixmap().isNull() || l->text().isEmpty() || l->textFormat() == Qt::RichText)
        return;
    const QFontMetrics fm = l->fontMetrics();
    const QRect room = l->contentsRect();
    const int flags = int(l->alignment()) | Qt::TextShowMnemonic | (l->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = fm.boundingRect(QRect(0, 0, room.width(), 100000), flags, l->text());
    const int lines = int(l->text().count(QLatin1Char('\n'))) + 1;
    if ((l->wordWrap() || lines > 1) && needed.height() > room.height() + 2)
        found.push_back(widgetPath(l) + " cuts the lines of \"" + l->text().toStdString() + "\"");
}

// The choices of a drop-down list wider than its field.
void cutChoices(const QComboBox* c, std::vector<std::string>& found) {
    if (c->isEditable())
        return;
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.editable = false;
    option.frame = c->hasFrame();
    const QRect field =
        c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
    const QFontMetrics fm = c->fontMetrics();
    for (int i = 0; i < c->count(); ++i) {
        const QString text = c->itemText(i);
        int width = fm.horizontalAdvance(text);
        if (!c->itemIcon(i).isNull())
            width += c->iconSize().width() + 4;
        if (width > field.width())
            found.push_back(widgetPath(c) + " cuts its choice \"" + text.toStdString() + "\" (" +
                            std::to_string(width) + " dots in " + std::to_string(field.width()) + ")");
    }
}

// The item views' cut texts: a heading or a cell text wider than its column, a scroll bar nobody asked for.
void cutInViews(const QWidget* w, const LayoutRules& rules, std::vector<std::string>& found) {
    const auto* view = qobject_cast<const QAbstractItemView*>(w);
    if (!view || !view->model() || qobject_cast<const QComboBox*>(w->parentWidget()))
        return;
    const bool scrolls = rules.scrollsSideways && rules.scrollsSideways(w);
    if (view->horizontalScrollBar()->isVisible() && !scrolls)
        found.push_back(widgetPath(w) + " shows a horizontal scroll bar");
    const QAbstractItemModel& model = *view->model();
    const QHeaderView* header = nullptr;
    if (const auto* tree = qobject_cast<const QTreeView*>(view))
        header = tree->isHeaderHidden() ? nullptr : tree->header();
    else if (const auto* table = qobject_cast<const QTableView*>(view))
        header = table->horizontalHeader()->isHidden() ? nullptr : table->horizontalHeader();
    const QFontMetrics fm = view->fontMetrics();
    const int columns = model.columnCount(view->rootIndex());
    for (int c = 0; c < columns && header; ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
            continue;
        const QString heading = model.headerData(c, Qt::Horizontal).toString();
        if (fm.horizontalAdvance(heading) + 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin) >
            header->sectionSize(c))
            found.push_back(widgetPath(w) + " cuts its heading \"" + heading.toStdString() + "\"");
    }
    // Every row of the top level and the first level below it, each column.
    std::vector<QModelIndex> parents = {view->rootIndex()};
    if (qobject_cast<const QTreeView*>(view))
        for (int r = 0; r < model.rowCount(view->rootIndex()); ++r)
            parents.push_back(model.index(r, 0, view->rootIndex()));
    for (const QModelIndex& parent : parents) {
        for (int r = 0; r < model.rowCount(parent); ++r) {
            for (int c = 0; c < columns; ++c) {
                const QModelIndex index = model.index(r, c, parent);
                const QRect cell = view->visualRect(index);
                const QString text = index.data().toString();
                if (text.isEmpty() || cell.isEmpty() || text.contains(QLatin1Char('\n')))
                    continue;
                QStyleOptionViewItem option;
                option.initFrom(view);
                option.text = text;
                option.features = QStyleOptionViewItem::HasDisplay;
                if (!index.data(Qt::DecorationRole).isNull())
                    option.features |= QStyleOptionViewItem::HasDecoration;
                option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
                if (index.flags() & Qt::ItemIsUserCheckable)
                    option.features |= QStyleOptionViewItem::HasCheckIndicator;
                option.rect = cell;
                const QRect textRect =
                    view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
                if (fm.horizontalAdvance(text) > textRect.width())
                    found.push_back(widgetPath(w) + " cuts row " + std::to_string(r) + " column " +
                                    std::to_string(c) + " \"" + text.toStdString() + "\"");
            }
        }
    }
}

} // namespace

std::string widgetPath(const QWidget* w) {
    std::string path;
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        path = (p->objectName().isEmpty() ? std::string(p->metaObject()->className())
                                          : p->objectName().toStdString()) +
               (path.empty() ? "" : "/" + path);
    return path;
}

std::vector<std::string> cutTexts(const QWidget* page, const LayoutRules& rules) {
    std::vector<std::string> found;
    const QRect pageRect(QPoint(), page->size());
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(page) || w->objectName().startsWith(QLatin1String("qt_")) ||
            insideScrolledContent(w, page, rules) || qobject_cast<const QHeaderView*>(w))
            continue;
        const QWidget* parent = w->parentWidget();
        if (!QRect(QPoint(), parent->size()).contains(w->geometry()))
            found.push_back(widgetPath(w) + " lies outside its parent");
        else if (!pageRect.contains(QRect(w->mapTo(page, QPoint()), w->size())))
            found.push_back(widgetPath(w) + " lies outside the page");
        QString text;
        int room = rules.textRoom ? rules.textRoom(w, text) : -1;
        if (room == -1)
            room = commonTextRoom(w, text);
        // Each line of a caption on its own.
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (room >= 0 && !line.isEmpty() && w->fontMetrics().horizontalAdvance(line) > room)
                found.push_back(widgetPath(w) + " cuts its caption \"" + text.toStdString() + "\"");
        if (const auto* l = qobject_cast<const QLabel*>(w))
            cutLines(l, found);
        if (const auto* c = qobject_cast<const QComboBox*>(w))
            cutChoices(c, found);
        if (const auto* g = qobject_cast<const QGroupBox*>(w); g && !g->title().isEmpty()) {
            QStyleOptionGroupBox option;
            option.initFrom(g);
            option.text = g->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            const QRect label =
                g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
            if (g->fontMetrics().horizontalAdvance(plain(g->title())) > g->width() - label.left())
                found.push_back(widgetPath(w) + " cuts its title \"" + g->title().toStdString() + "\"");
        }
        cutInViews(w, rules, found);
        if (rules.more)
            rules.more(w, found);
        // Every tab of a tab row in sight, its caption whole (none behind the scroll arrows).
        if (const auto* tabs = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect tab = tabs->tabRect(i);
                if (!tabs->rect().contains(tab) ||
                    tabs->fontMetrics().horizontalAdvance(plain(tabs->tabText(i))) > tab.width() - 8)
                    found.push_back(widgetPath(w) + " hides or cuts its tab \"" +
                                    tabs->tabText(i).toStdString() + "\"");
            }
    }
    return found;
}

} // namespace kbxtest
