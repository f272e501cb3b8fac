/*
 * Shows one shared tooltip window for the widgets handed to watch(). Watching installs this object
 * as their event filter, so tooltip, leave and press events pass through eventFilter(), which
 * looks for a command or a plain text, builds a Content from it and calls showContent(). That
 * stores the content before sizing and placing the window. Layout and painting both read the
 * stored content through the same rectangle helpers, so what is measured matches what is drawn.
 */
#include "app/frame/CMyToolTipCtrl.h"

#include "app/frame/LanguageLibrary.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kMargin = 4;
const QColor kGradientStart(104, 165, 225);
const QColor kGradientEnd(37, 92, 222);
const QColor kBorder(113, 166, 246);
const QColor kSeparatorStart(255, 201, 109);
const QColor kSeparatorEnd(255, 247, 225);
const char* const kWatchedProperty = "kbxTooltipNavigation";

// Drops each mnemonic "&" and copies the character after it untested, so "&Open" gives "Open" and
// "R&&D" gives "R&D". An "&" at the very end has nothing to mark and stays.
QString plainLabel(QString text) {
    text.replace(u'\t', QStringLiteral("    "));
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

// Of a text with three lines, the first becomes the label, the second the description, and the
// third is dropped. A text without a line break is all label.
CMyToolTipCtrl::Content CMyToolTipCtrl::contentFor(const QString& commandText, bool overNavigationBar) {
    Content content;
    const int cut = commandText.indexOf(u'\n');
    content.label = plainLabel(cut < 0 ? commandText : commandText.left(cut));
    if (!overNavigationBar && cut >= 0)
        content.description = commandText.mid(cut + 1).section(u'\n', 0, 0);
    content.boldLabel = !content.label.contains(u'\n');
    return content;
}

CMyToolTipCtrl::Content CMyToolTipCtrl::contentFor(std::uint32_t commandId, bool overNavigationBar) {
    return contentFor(resourceString(commandId), overNavigationBar);
}

CMyToolTipCtrl::CMyToolTipCtrl() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("MyToolTipCtrl"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CMyToolTipCtrl::~CMyToolTipCtrl() = default;

void CMyToolTipCtrl::watch(QWidget* widget, bool navigationBar) {
    if (!widget)
        return;
    // The property does two jobs: its value tells whether the widget belongs to the navigation
    // bar, and its mere presence tells eventFilter() that a button is already watched.
    widget->setProperty(kWatchedProperty, navigationBar);
    widget->installEventFilter(this);
    // Qt sends the tooltip event to the button under the pointer, which shows its own tooltip: a bar's
    // buttons are watched themselves, those it has and those it gets later.
    if (qobject_cast<QToolBar*>(widget))
        for (QToolButton* button : widget->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            watch(button, navigationBar);
}

QFont CMyToolTipCtrl::descriptionFont() const {
    return QApplication::font("QStatusBar");
}

QFont CMyToolTipCtrl::labelFont() const {
    QFont font = descriptionFont();
    if (content_.boldLabel)
        font.setWeight(QFont::Bold);
    return font;
}

QRect CMyToolTipCtrl::labelRect() const {
    const QFontMetrics metrics(labelFont());
    const QRect text = metrics.boundingRect(QRect(0, 0, 1000, 1000), Qt::TextExpandTabs, content_.label);
    return QRect(kMargin, kMargin, text.width(), text.height());
}

QRect CMyToolTipCtrl::descriptionRect() const {
    if (content_.description.isEmpty())
        return {};
    const QFontMetrics metrics(descriptionFont());
    const QRect text =
        metrics.boundingRect(QRect(0, 0, kMaxDescriptionWidth, 1000), Qt::TextWordWrap, content_.description);
    const QRect label = labelRect();
    // bottom() is the last row inside a QRect, hence the + 1. A label 16 high at y 4 ends at 20,
    // the separator is painted on row 23 and the description starts at 28, so this offset and the
    // y in paintEvent() must change together.
    return QRect(kMargin, label.bottom() + 1 + 2 * kMargin, text.width(), text.height());
}

QSize CMyToolTipCtrl::layoutSize() const {
    const QRect label = labelRect();
    const QRect description = descriptionRect();
    const int width = std::max(label.width(), description.width()) + 2 * kMargin;
    const int height = (description.isNull() ? label.bottom() + 1 : description.bottom() + 1) + kMargin;
    return QSize(width, height);
}

void CMyToolTipCtrl::showContent(const QPoint& globalPosition, const Content& content) {
    // Stored first because layoutSize() measures it; the resize in turn has to come before the
    // placement, which uses width() and height().
    content_ = content;
    resize(layoutSize());
    // Below and right of the pointer, kept whole on the pointer's screen: moved left at the right edge, and
    // above the pointer at the bottom.
    QPoint at = globalPosition + QPoint(2, 16);
    if (const QScreen* screen = QGuiApplication::screenAt(globalPosition)) {
        const QRect room = screen->availableGeometry();
        // On a screen from x 0 to 1919, a window 200 wide for a pointer at 1800 would end at 2002,
        // so it moves to 1720. The std::max keeps the left edge in view when the window is wider
        // than the screen.
        if (at.x() + width() > room.right() + 1)
            at.setX(std::max(room.left(), room.right() + 1 - width()));
        if (at.y() + height() > room.bottom() + 1)
            at.setY(std::max(room.top(), globalPosition.y() - height() - 2));
    }
    move(at);
    show();
    raise();
    // A window that is already visible at the same size gets no repaint from show(), so changed
    // content needs this.
    update();
}

bool CMyToolTipCtrl::eventFilter(QObject* watched, QEvent* event) {
    // ChildPolished and not ChildAdded: when a child is added it may still be under construction,
    // and the cast would not yet see a tool button.
    if (event->type() == QEvent::ChildPolished && qobject_cast<QToolBar*>(watched)) {
        auto* button = qobject_cast<QToolButton*>(static_cast<QChildEvent*>(event)->child());
        if (button && !button->property(kWatchedProperty).isValid())
            watch(button, watched->property(kWatchedProperty).toBool());
        return false;
    }
    if (event->type() == QEvent::Leave || event->type() == QEvent::MouseButtonPress) {
        hide();
        m_bOverNavigationBar = 0;
        return false;
    }
    if (event->type() != QEvent::ToolTip)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* help = static_cast<QHelpEvent*>(event);
    if (!widget)
        return false;
    m_bOverNavigationBar = widget->property(kWatchedProperty).toBool() ? 1 : 0;
    std::uint32_t command = 0;
    if (auto* bar = qobject_cast<QToolBar*>(widget)) {
        if (QAction* action = bar->actionAt(help->pos()))
            command = action->data().toUInt();
    } else if (auto* button = qobject_cast<QToolButton*>(widget); button && button->defaultAction()) {
        command = button->defaultAction()->data().toUInt();
    }
    Content content;
    // Zero means no command was found, which toUInt() also yields for an action without data. Zero
    // and the all-ones value both fall through to the widget's own text.
    if (command != 0 && command != 0xFFFFFFFFu) {
        content = contentFor(command, m_bOverNavigationBar != 0);
    } else if (!widget->toolTip().isEmpty()) {
        // A window that is no command button: its own text, the description it already had.
        content.label = plainLabel(widget->toolTip());
        content.boldLabel = !content.label.contains(u'\n');
        content.description = m_bOverNavigationBar ? QString() : content_.description;
    } else {
        return false;
    }
    if (content.label.isEmpty())
        return false;
    showContent(help->globalPos(), content);
    return true;
}

void CMyToolTipCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Half a pixel inwards puts the one-pixel border on pixel centres, so antialiasing does not
    // smear it over two rows. The gradient ends one height to the right and down; beyond that the
    // end colour fills the rest of a wide window.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // 45 degrees across the window.
    QLinearGradient gradient(area.topLeft(),
                             QPointF(area.left() + area.height(), area.top() + area.height()));
    gradient.setColorAt(0, kGradientStart);
    gradient.setColorAt(1, kGradientEnd);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(kBorder);
    painter.setBrush(gradient);
    painter.drawRoundedRect(area, 3, 3);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::white);
    painter.setFont(labelFont());
    const int verticalCentre = content_.description.isEmpty() ? Qt::AlignVCenter : 0;
    painter.drawText(content_.description.isEmpty() ? rect().adjusted(kMargin, 0, 0, 0) : labelRect(),
                     Qt::AlignLeft | verticalCentre | Qt::TextExpandTabs, content_.label);
    if (content_.description.isEmpty())
        return;
    const int y = labelRect().bottom() + 1 + kMargin;
    QLinearGradient separator(QPointF(kMargin, y), QPointF(width() - kMargin, y));
    separator.setColorAt(0, kSeparatorStart);
    separator.setColorAt(1, kSeparatorEnd);
    painter.fillRect(QRect(kMargin, y - 1, width() - 2 * kMargin, 1), separator);
    painter.setFont(descriptionFont());
    painter.drawText(descriptionRect(), Qt::TextWordWrap, content_.description);
}
