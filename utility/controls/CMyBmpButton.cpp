/*
 * Implements a push button that shows a picture per state beside, above or without a caption, plus
 * two helpers for pages of such buttons. Set_BmpInfo stores the description, CreateBmpButton loads
 * the pictures and computes the margins from it, and painting picks one by the button's current
 * state. That order matters, as loading and layout read only the stored values. While the first
 * picture is null, the button paints as an ordinary QPushButton, which is also the result of a
 * failed load. Layout_BmpButtons runs the whole sequence from a table row.
 */
#include "CMyBmpButton.h"

#include "CommLib/Log.h"
#include "ControlSupport.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// A macro, so that __LINE__ gives the line of the failing call and not one inside a helper.
#define BUTTON_ASSERT(function) OutputAssertLog(0, ".\\MyBmpButton", function, __LINE__, 107)

// Without an application or a screen the result is 96, which ScaleToScreen turns into a factor of
// one.
int screenDpiX() {
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
}

int screenDpiY() {
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
}

// White is the image list's mask colour for pictures without alpha.
QImage masked(const CMyDibSection2& picture) {
    QImage image = picture.ToImage().convertToFormat(QImage::Format_ARGB32);
    // Pictures of 32 bits bring their own alpha, and white in them stays white. In others, each
    // pure white pixel becomes 0, fully transparent.
    if (picture.BitCount() == 32)
        return image;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                line[x] = 0;
    }
    return image;
}

} // namespace

CMyBmpButton::CMyBmpButton(QWidget* parent) : QPushButton(parent) {}

CMyBmpButton::~CMyBmpButton() {
    Clear_Image();
}

// The cast cuts off the fraction: a length of 25 at 120 dpi is 31.25 and becomes 31.
int CMyBmpButton::ScaleToScreen(int length, int dpi) {
    return static_cast<int>(static_cast<double>(length) * dpi / 96.0);
}

// Auto-exclusive buttons under the same parent uncheck each other, which gives the radio behaviour
// without a button group.
void CMyBmpButton::setRadioStyle(bool radio) {
    m_radio = radio;
    setCheckable(radio);
    setAutoExclusive(radio);
}

// Only stores values and loads nothing, so a change shows after the next CreateBmpButton.
// Horizontal lengths are scaled by the horizontal resolution, vertical ones by the vertical.
int CMyBmpButton::Set_BmpInfo(const BmpButtonInfo& info) {
    m_controlId = ControlId(this);
    m_singleId = info.singleImageId;
    m_normalId = info.normalImageId;
    m_disabledId = info.disabledImageId;
    m_hotId = info.hotImageId;
    m_imageAlignment = info.imageAlignment;
    m_flag = info.flag & 0xFF;
    const int dpiX = screenDpiX(), dpiY = screenDpiY();
    m_left = ScaleToScreen(info.leftInset, dpiX);
    m_right = ScaleToScreen(info.rightInset, dpiX);
    m_imageWidth = ScaleToScreen(info.imageWidth, dpiX);
    m_top = ScaleToScreen(info.topInset, dpiY);
    m_bottom = ScaleToScreen(info.bottomInset, dpiY);
    m_imageSource = info.imageSource;
    // The caption is a copy cut to 256 characters. A later setText reaches the picture layout only
    // through another call of this method.
    m_caption = text().left(256);
    // Visual styles are always on.
    m_themed = true;
    return 0;
}

int CMyBmpButton::loadPicture(int id, QImage& out) const {
    CMyDibSection2 picture;
    // Starts as a failure, so id 0 with source 1 ends as an error without a load being tried.
    int result = 107;
    if (m_imageSource == 1) {
        if (id != 0)
            result = picture.Load_ResourceData(id);
    } else if (m_imageSource == 0) {
        result = picture.Load_FileImage(QString(), id, 24);
    } else {
        BUTTON_ASSERT("CMyBmpButton::CreateBmpButton");
        return 107;
    }
    // The order matters: scaling is reached only when the load succeeded and a bitmap is there.
    if (result != 0 || !picture.HasBitmap() || picture.Scale_ScreenDpi() != 0)
        return 107;
    out = masked(picture);
    return out.isNull() ? 107 : 0;
}

// Requires Set_BmpInfo to have found a control id. The old pictures are dropped before loading,
// and a failure on the way leaves the whole set empty, never partly filled.
int CMyBmpButton::CreateBmpButton() {
    if (m_controlId == -1)
        return 107;
    m_pictures = {};
    if (m_singleId != -1) {
        QImage single;
        if (loadPicture(m_singleId, single) != 0)
            return 107;
        // One picture serves all states, so the button looks the same whether hot, pressed or
        // disabled, apart from its bevel.
        m_pictures.fill(single);
    } else {
        // The image list's states: normal, hot, pressed, disabled, defaulted, stylus-hot.
        const int ids[kPictures] = {m_normalId, m_hotId, m_normalId, m_disabledId, m_normalId, m_normalId};
        for (int i = 0; i < kPictures; ++i) {
            if (loadPicture(ids[i], m_pictures[static_cast<std::size_t>(i)]) != 0) {
                m_pictures = {};
                return 107;
            }
        }
    }
    const QSize picture = m_pictures[0].size();
    const QSize caption = fontMetrics().size(Qt::TextSingleLine, m_caption);
    const int W = width() - 6, H = height() - 6;
    m_margins = {};
    if (m_imageAlignment == 0) {
        // Centres picture and caption as one group with 3 pixels between them. Width 126, caption
        // 50, image width 24 and no insets give (120 - 50 - 24 - 3) / 2 = 21; the picture starts
        // at 3 + 21 = 24, the caption at 24 + 24 + 3 = 51 and ends at 101, leaving 24 and 25
        // pixels at the sides.
        m_margins.setLeft((W - caption.width() - (m_imageWidth - m_left - m_right) - 3) / 2 - m_left);
        m_margins.setRight(3 - m_right);
    } else if (m_imageAlignment == 2) {
        // The same for a picture above its caption, which moves 2 pixels up towards the picture
        // through the negative bottom margin.
        m_margins.setTop((H - caption.height() - (picture.height() - m_top - m_bottom) + 4) / 2 - m_top);
        m_margins.setBottom(-2 - m_bottom);
    }
    update();
    return 0;
}

int CMyBmpButton::Clear_Image() {
    m_pictures = {};
    update();
    return 0;
}

int CMyBmpButton::Set_DispState(int state) {
    m_displayState = state;
    update();
    return 0;
}

// The first match wins: disabled goes before pressed, pressed before hot, hot before defaulted.
// The result indexes m_pictures, so it must agree with the order of ids in CreateBmpButton.
int CMyBmpButton::currentPicture() const {
    if (!isEnabled())
        return kDisabled;
    if (isDown())
        return kPressed;
    if (underMouse())
        return kHot;
    if (isDefault())
        return kDefaulted;
    return kNormal;
}

// Uses the size of the first picture for all states, so the picture does not shift when the state
// changes. Alignments other than 0 and 2 centre it in the button.
QRect CMyBmpButton::pictureRect() const {
    const QSize picture = m_pictures[0].size();
    if (m_imageAlignment == 0)
        return QRect(QPoint(3 + m_margins.left(), (height() - picture.height()) / 2), picture);
    if (m_imageAlignment == 2)
        return QRect(QPoint((width() - picture.width()) / 2, 3 + m_margins.top()), picture);
    return QRect(QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2), picture);
}

QRect CMyBmpButton::captionRect() const {
    const QSize caption = fontMetrics().size(Qt::TextSingleLine, m_caption);
    const QRect picture = pictureRect();
    // The step to the caption is the configured image width, not the width of the loaded picture;
    // the margins were computed with the same value.
    if (m_imageAlignment == 0)
        return QRect(
            QPoint(picture.left() + m_imageWidth + m_margins.right(), (height() - caption.height()) / 2),
            caption);
    if (m_imageAlignment == 2)
        return QRect(QPoint((width() - caption.width()) / 2, picture.bottom() + 1 + m_margins.bottom()),
                     caption);
    return {};
}

void CMyBmpButton::paintEvent(QPaintEvent* event) {
    if (m_pictures[0].isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    if (m_backdrop && !(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier))
        m_backdrop(painter, rect());
    QStyleOptionButton option;
    initStyleOption(&option);
    // Text and icon are taken out so that the style draws just the bevel or the radio indicator;
    // picture and caption follow on top.
    option.text.clear();
    option.icon = QIcon();
    if (m_radio) {
        QStyleOptionButton indicator = option;
        indicator.rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
        painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicator);
    } else {
        painter.drawControl(QStyle::CE_PushButtonBevel, option);
    }
    painter.drawImage(pictureRect().topLeft(), m_pictures[static_cast<std::size_t>(currentPicture())]);
    if (m_imageAlignment != 4 && !m_caption.isEmpty()) {
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(captionRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_caption);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// The table must end with a row whose controlId is -1, as the search stops only there or at a
// match. A button without a row is left untouched and counts as success.
int Layout_BmpButtons(CMyBmpButton* button, const BmpButtonTableRow* table, QWidget* page, int displayState,
                      const QWidget* tooltip, const QString& text) {
    if (!button || !table || !page)
        return 105;
    const int id = ControlId(button);
    const BmpButtonTableRow* row = table;
    while (row->controlId != -1 && row->controlId != id)
        ++row;
    if (row->controlId == -1)
        return 0;
    // isHidden tells whether the button itself was hidden, whereas isVisible would also be false
    // merely because the page is not shown yet.
    const bool focused = button->hasFocus(), enabled = button->isEnabled(), visible = !button->isHidden();
    if (tooltip)
        button->setToolTip(QString());
    // Each step runs only if the one before returned 0, and the first error is what the caller
    // gets. The state and tooltip below are restored either way.
    int result = button->Clear_Image();
    if (result == 0)
        result = button->Set_BmpInfo(row->info);
    if (result == 0)
        result = button->CreateBmpButton();
    if (result == 0)
        result = button->Set_DispState(displayState);
    if (page->isVisible()) {
        button->setEnabled(enabled);
        button->setVisible(visible);
        if (focused)
            button->setFocus(Qt::OtherFocusReason);
    }
    if (tooltip)
        button->setToolTip(text);
    return result;
}

// Moves the focus on before disabling the control, because Qt would otherwise choose the next
// holder itself. Enabling, or disabling a control without focus, just sets the state.
int EnableCtrl_KeepFocus(QWidget* control, bool enable, QWidget* next) {
    if (!control)
        return 105;
    int result = 0;
    if (!enable && control->hasFocus()) {
        if (auto* button = qobject_cast<QPushButton*>(control))
            button->setDefault(false);
        QWidget* target = next;
        if (!target && control->parentWidget()) {
            const QObjectList& siblings = control->parentWidget()->children();
            // Searches the siblings after the control in the parent's child order and does not
            // wrap around. With children A, B, C and B losing the focus, only C is considered.
            for (qsizetype i = siblings.indexOf(control) + 1; i < siblings.size() && !target; ++i) {
                auto* sibling = qobject_cast<QWidget*>(siblings[i]);
                if (sibling && sibling->isEnabled() && !sibling->isHidden() &&
                    (sibling->focusPolicy() & Qt::TabFocus))
                    target = sibling;
            }
        }
        // With nobody to take the focus, the control is disabled all the same.
        if (!target) {
            control->setEnabled(false);
            return 0;
        }
        target->setFocus(Qt::OtherFocusReason);
        // The default mark moves along with the focus, so Enter triggers the button that now has
        // it.
        if (auto* button = qobject_cast<QPushButton*>(target))
            button->setDefault(true);
    }
    control->setEnabled(enable);
    return result;
}
