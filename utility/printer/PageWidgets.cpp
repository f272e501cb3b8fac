#define KBX_LOG_SOURCE ".\\utility\\printer\\PageWidgets.cpp"
#include "PageWidgets.h"

#include "MyUtil.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "utility/controls/CMyListEditCtrl.h"
#include "utility/controls/ControlSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

QString WordElidedText(const QFontMetrics& m, const QString& text, int width) {
    if (m.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    for (qsizetype end = text.lastIndexOf(QLatin1Char(' ')); end > 0;
         end = text.lastIndexOf(QLatin1Char(' '), end - 1)) {
        const QString head = text.left(end).trimmed();
        if (!head.isEmpty() && m.horizontalAdvance(head + dots) <= width)
            return head + dots;
    }
    QString head = text;
    while (!head.isEmpty() && m.horizontalAdvance(head + dots) > width)
        head.chop(1);
    return head + dots;
}

WordElidedLabel::WordElidedLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void WordElidedLabel::setFullText(const QString& text) {
    full_ = text;
    refresh();
}

QSize WordElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QSize WordElidedLabel::sizeHint() const {
    return {0, QLabel::sizeHint().height()};
}

void WordElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refresh();
}

void WordElidedLabel::refresh() {
    const QString shown = WordElidedText(fontMetrics(), full_, contentsRect().width());
    if (shown != text())
        setText(shown);
}

QString PageText(unsigned id, const char* fallback) {
    const QString s = LoadResString(id);
    return s.isEmpty() ? QString::fromLatin1(fallback) : s;
}

CMyBmpButton* PageButton(QWidget* parent, int id, const QString& caption) {
    auto* button = Named(new CMyBmpButton(parent), id);
    button->setText(caption);
    return button;
}

std::array<PageButtonFaces, 2> PageArrowFaces(int rightId, int leftId) {
    return {{{rightId, {453, 455, 454}, {639, 640, 641}, 4, {11, 9, 9, 10}},
             {leftId, {457, 459, 458}, {642, 643, 644}, 4, {9, 10, 11, 9}}}};
}

std::vector<BmpButtonTableRow> PageButtonTable(std::span<const PageButtonFaces> faces, bool styled) {
    std::vector<BmpButtonTableRow> table;
    table.reserve(faces.size() + 1);
    for (const PageButtonFaces& f : faces) {
        const int* ids = styled ? f.styled : f.plain;
        BmpButtonTableRow row;
        row.controlId = f.controlId;
        row.info = {-1,           ids[0],       ids[1],       ids[2],       f.alignment,  0,
                    f.margins[0], f.margins[1], f.margins[2], f.margins[3], f.imageWidth, styled ? 1 : 0};
        table.push_back(row);
    }
    table.push_back(BmpButtonTableRow{});
    return table;
}

int SetPageBitmapButton(CMyBmpButton* button, const BmpButtonTableRow* table, int displayState) {
    if (!button || !table)
        return 105;
    QWidget* page = button->parentWidget() ? button->parentWidget() : button;
    return Layout_BmpButtons(button, table, page, displayState, nullptr, QString());
}

int SetPageBitmapButtons(QWidget* page, const BmpButtonTableRow* table, int displayState) {
    if (!page || !table)
        return 105;
    int first = 0;
    for (const BmpButtonTableRow* row = table; row->controlId != -1; ++row) {
        auto* button = page->findChild<CMyBmpButton*>(QString::number(row->controlId));
        const int r = SetPageBitmapButton(button, table, displayState);
        if (r != 0) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to display bitmap button.[err:%d, Navi:%d, id:%d]", LogPrefix(),
                    r, displayState, row->controlId);
            if (first == 0)
                first = r;
        }
    }
    return first;
}

void DefaultButtonFollowsFocus(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button)
        return;
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            Set_DefStyleButton(button);
        break;
    }
    case QEvent::FocusOut:
        Release_DefStyleButton(button);
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            Release_DefStyleButton(button);
        break;
    default:
        break;
    }
}

bool EnterPressesNothing(const QObject* watched, const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (const auto* combo = qobject_cast<const QComboBox*>(watched))
        return combo->objectName() != QString::number(CMyListEditCtrl::kComboId);
    return qobject_cast<const QPushButton*>(watched) || qobject_cast<const QRadioButton*>(watched);
}

void FocusAsDefault(QWidget* control) {
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    Set_DefStyleButton(control);
}

WaitCursor::WaitCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}

QWidget* SheetTabTarget(QWidget* sheet, const std::vector<QWidget*>& stops, QWidget* after, QWidget* before,
                        bool next) {
    QWidget* focus = QApplication::focusWidget();
    if (stops.empty() || !focus)
        return nullptr;
    if (focus == sheet)
        return next ? stops.front() : stops.back();
    if (next && focus == stops.back())
        return after && after->isEnabled() && after->isVisibleTo(sheet->window()) ? after : nullptr;
    if (!next && focus == stops.front())
        return before;
    return nullptr;
}
