/*
 * Turns mouse and key messages into button state, and each state change into a redraw or a fade.
 * OnMessage updates the flags and calls Invalidate, which picks the colour index, saves the pixels
 * now shown as the old picture and has Draw paint the new one. Repeated DoAction calls then blend
 * both into the item's own bitmap until the duration has passed. Clicks and key activations reach
 * the host later, through a queued call. The tab button at the end supplies the actual drawing.
 */
#include "CMyFadeButton.h"

#include "CommLib/Log.h"
#include "ControlSupport.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstring>

CMyFadeButton::CMyFadeButton() {
    m_kind = kButton;
}

CMyFadeButton::~CMyFadeButton() = default;

// A fade needs an override that allocates the target: with this one m_newPicture stays without a
// bitmap and DoAction logs an assertion.
int CMyFadeButton::Draw(CMyDibSection2*) {
    return 0;
}

void CMyFadeButton::Init() {}

int CMyFadeButton::Invalidate(int duration) {
    const bool tab = m_kind == kTabButton;
    int index;
    // The order decides the look. Disabled wins over everything, and a mouse press counts only
    // while the cursor is on the item. Dragged off while held, an unselected plain button shows
    // the hot index. A focused tab keeps its focus index even when pressed.
    if (!m_enabled)
        index = m_disabledIndex;
    else if ((m_pressed && m_hot) || m_keyPressed)
        index = tab && m_focused ? m_focusIndex : m_pressedIndex;
    else if (!m_pressed && !m_hot)
        index = m_focused ? m_focusIndex : m_selected ? m_pressedIndex : m_normalIndex;
    else if (tab)
        index = m_focused ? m_focusIndex : m_selected ? m_pressedIndex : m_hotIndex;
    else
        index = m_selected ? m_pressedIndex : m_hotIndex;
    m_colorIndex = index;
    m_fade = true;
    m_fadeStart = GetTickCount32();
    m_fadeDuration = duration;
    // With no duration the picture is drawn straight into the item, and the old and new pictures
    // are left alone.
    if (duration == 0)
        return Draw(this);
    // The buffer is kept until a fade completes, so a change in mid-fade reuses it and starts from
    // the half-blended pixels on show.
    if (!m_oldPicture.HasBitmap())
        if (const int error = m_oldPicture.Alloc(m_rect.width(), Height(), BitCount(), 0))
            return error;
    // Bits per row rounded up to whole bytes: 100 pixels at 24 bits give 300. The copy is also
    // limited to the old picture's stride and height, as that buffer may predate a size change.
    const std::size_t rowBytes = (static_cast<std::size_t>(m_rect.width()) * BitCount() + 7) / 8;
    for (int y = 0; y < std::min(Height(), m_oldPicture.Height()); ++y)
        std::memcpy(m_oldPicture.Get_LinePtr(0, y), Get_LinePtr(0, y),
                    std::min<std::size_t>(rowBytes, static_cast<std::size_t>(m_oldPicture.Stride())));
    return Draw(&m_newPicture);
}

bool CMyFadeButton::IsAnimating() const {
    return m_fade || CMyFadeItem::IsAnimating();
}

bool CMyFadeButton::DoAction() {
    if (m_fade) {
        // An immediate redraw has nothing to blend, but m_fade stays set until this call, so
        // IsAnimating reports true once more.
        if (m_fadeDuration == 0) {
            m_fade = false;
        } else {
            const double t = static_cast<double>(GetTickCount32() - m_fadeStart) / m_fadeDuration;
            // The exponent makes the change fast at first: 30 ms into a 60 ms fade, t is 0.5 and a
            // is 187 of 256. At t = 1 it reaches 256, which ends the fade.
            const int a = static_cast<int>(std::pow(t, 0.45) * 256);
            if (m_oldPicture.HasBitmap() && m_newPicture.HasBitmap()) {
                // The old picture is laid down at full weight on each step, so the new one is
                // blended over a fresh base and not over the previous step's result.
                Blend(0, 0, m_oldPicture.Width(), m_oldPicture.Height(), &m_oldPicture, 256);
                Blend(0, 0, m_newPicture.Width(), m_newPicture.Height(), &m_newPicture, std::min(a, 256));
            } else if (!m_newPicture.HasBitmap()) {
                OutputAssertLog(0, ".\\MyFadeItem", "CMyFadeButton::DoAction", __LINE__, 0);
            }
            if (a >= 256) {
                m_fade = false;
                m_oldPicture.Free();
                m_newPicture.Free();
            }
        }
    }
    return CMyFadeItem::DoAction();
}

void CMyFadeButton::postAction() {
    QWidget* host = m_host;
    if (!host)
        return;
    // Copied now, so a later change of m_id does not alter the queued call.
    const int id = m_id;
    QPointer<QWidget> guard(host);
    // Queued so that the host's handler runs after OnMessage has finished with the item. If the
    // host is gone by then, or is not a FadeHost, nothing happens.
    QTimer::singleShot(0, host, [guard, id, this] {
        if (auto* target = dynamic_cast<FadeHost*>(guard.data()))
            target->OnFadeItemAction(id, this);
    });
}

void CMyFadeButton::OnMessage(QWidget* host, const FadeMessage& message) {
    if (message.window == host) {
        const bool inside = message.overHost && m_rect.contains(message.cursor) && HitTest(message.cursor);
        switch (message.message) {
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // Only the item that holds the capture has a hover or press to abandon; no action is
            // posted.
            if (GetCapture() == this) {
                m_pressed = m_keyPressed = m_hover = m_hot = false;
                ReleaseCapture();
                Invalidate(0);
            }
            break;
        case WM_KEYDOWN:
            if (m_focused && (message.key == 13 || message.key == 32)) {
                m_keyPressed = true;
                Invalidate(0);
            }
            break;
        case WM_KEYUP:
            if (m_keyPressed) {
                m_keyPressed = false;
                Invalidate(0);
                // The key acts on release, not on press, and the action is dropped if the focus
                // has left the item in between.
                if (m_focused)
                    postAction();
            }
            break;
        case WM_MOUSEMOVE:
            if (m_alpha == 0 || !m_enabled || (m_parent && !m_parent->IsActive()))
                break;
            if (m_pressed) {
                // While the button is held, leaving and re-entering changes only m_hot. Hover and
                // capture stay, so the release is still recognised as belonging to this press.
                if (m_hot != inside) {
                    m_hot = inside;
                    Invalidate(60);
                }
            } else if (GetCapture() && GetCapture() != this) {
                // Another item holds the mouse.
            } else if (inside && !m_hover) {
                m_hover = m_hot = true;
                // Capture is taken on hover, before any press, and keeps other buttons from
                // starting their own hover until it is released.
                SetCapture(this);
                Invalidate(60);
            } else if (!inside && m_hover) {
                m_hover = m_hot = false;
                ReleaseCapture();
                Invalidate(m_fadeOutTime);
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (m_hover && m_hot && !m_pressed) {
                m_pressed = true;
                if (!m_focused) {
                    m_focused = true;
                    // This draws the focused look into the item at once, and the Invalidate(1)
                    // below then takes those pixels as its old picture.
                    Invalidate(0);
                }
                Invalidate(1);
                // A tab acts on the press; other kinds wait for the release over the item.
                if (m_kind == kTabButton)
                    postAction();
            }
            break;
        case WM_LBUTTONUP:
            if (m_hover && m_pressed) {
                m_pressed = false;
                if (m_hot) {
                    m_hover = m_hot = false;
                    ReleaseCapture();
                    // Set before Invalidate, which reads m_selected to choose the colour index.
                    if (m_selectOnClick)
                        m_selected = true;
                    Invalidate(1);
                    if (m_kind != kTabButton)
                        postAction();
                } else {
                    // A release away from the item cancels the click: no selection and no action.
                    m_hover = m_hot = false;
                    ReleaseCapture();
                    Invalidate(0);
                }
            }
            break;
        default:
            break;
        }
    }
    CMyFadeItem::OnMessage(host, message);
}

CMyFadeTabButton::CMyFadeTabButton() {
    m_kind = kTabButton;
    // The tab's action is posted on the press, but m_selected is set only on the release.
    m_selectOnClick = true;
}

namespace {

QColor captionColour(int index, bool selected) {
    switch (index) {
    case 1:
    case 3:
        return Qt::white;
    case 2:
    case 5:
        return Qt::black;
    case 4:
        return QColor(64, 64, 64);
    // Other indices, including the initial -1, depend on the selection alone.
    default:
        return selected ? Qt::black : Qt::white;
    }
}

QFont captionFont() {
    QFont font(QStringLiteral("MS Pゴシック"));
    font.setPointSize(8);
    font.setBold(true);
    return font;
}

} // namespace

int CMyFadeTabButton::Draw(CMyDibSection2* target) {
    if (!target)
        return 107;
    const int w = m_rect.width(), h = m_rect.height();
    if (const int error = target->Alloc(w, h, 24, 0))
        return error;
    target->Fill(0x202020);
    CMyDibSection2 tab;
    // A load failure is not returned at once: the plain frame is still drawn first, so the tab
    // shows something, and the code is returned after painting.
    const int loaded = tab.Load_FileImage(QString(), m_selected ? 490 : 489, 24);
    const QRect area(0, 0, w, h);
    PaintDib(*target, [&](QPainter& dc) {
        dc.setPen(QColor(192, 192, 192));
        dc.drawLine(0, 0, w - 1, 0);
        dc.drawLine(0, 0, 0, h - 1);
        dc.setPen(QColor(128, 128, 128));
        dc.drawLine(0, h - 1, w - 1, h - 1);
        dc.drawLine(w - 1, 0, w - 1, h - 1);
        if (loaded != 0)
            return;
        dc.setRenderHint(QPainter::SmoothPixmapTransform);
        dc.drawImage(area, tab.ToImage());
        if (m_selected) {
            dc.setPen(Qt::white);
            // The outline stays inside the border: at a width of 100 it spans columns 1 to 98,
            // leaving 0 and 99 to the side lines.
            dc.drawRect(1, 0, w - 3, h - 2);
        }
        // The image has covered the first frame, so three of its edges are drawn again in darker
        // tones.
        dc.setPen(QColor(128, 128, 128));
        dc.drawLine(0, 0, 0, h - 1);
        dc.setPen(QColor(32, 32, 32));
        dc.drawLine(w - 1, 0, w - 1, h - 1);
        dc.setPen(QColor(16, 16, 16));
        dc.drawLine(0, h - 1, w - 1, h - 1);
    });
    if (loaded != 0)
        return loaded;
    int result = 0;
    if (!m_caption.isEmpty()) {
        const QColor colour = captionColour(m_colorIndex, m_selected);
        const auto caption = [this, area](QPainter& dc, const QColor& c) {
            dc.setRenderHint(QPainter::TextAntialiasing);
            dc.setFont(captionFont());
            dc.setPen(c);
            dc.drawText(area, Qt::AlignCenter, m_caption);
        };
        // The hover glow is the caption drawn and blurred twice, first widely and then slightly,
        // so a soft halo surrounds a tighter one. It has to reach the target before the sharp
        // caption, which goes on top. If the glow bitmap cannot be allocated, the caption is still
        // drawn and the error is returned.
        if (m_hot) {
            CMyDibSection2 glow;
            result = glow.Alloc(w, h, 32, 96);
            if (result == 0) {
                glow.Fill(m_selected ? 0x18FF8000 : 0x00FF8000);
                PaintDib(glow, [&](QPainter& dc) { caption(dc, Qt::white); });
                glow.Blur(w, h, 8);
                PaintDib(glow, [&](QPainter& dc) { caption(dc, Qt::white); });
                glow.Blur(w, h, 2);
                PaintDib(*target, [&](QPainter& dc) { glow.Blt(&dc, 0, 0, w, h, 0x00CC0020); });
            }
        }
        PaintDib(*target, [&](QPainter& dc) { caption(dc, colour); });
    }
    // The item's own focus flag is not enough; the host widget must hold the keyboard focus too.
    if (m_host && m_host->hasFocus() && m_focused)
        PaintDib(*target, [&](QPainter& dc) {
            QStyleOptionFocusRect focus;
            focus.rect = area.adjusted(2, 2, -2, -2);
            focus.palette = m_host->palette();
            m_host->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &dc, m_host);
        });
    return result;
}
