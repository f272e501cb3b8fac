/*
 * Builds, animates and paints a tree of bitmap items for a host widget. CreateHostTree makes the
 * root, then the items, then composes them; StepHostTree runs on the host's timer and
 * PaintHostTree copies the root's bitmap to the widget. Compose blends the descendants straight
 * into the root's bitmap, so a changed item shows only after a new Compose and a host update.
 * Mouse capture is kept once, on the root. Parents hold plain pointers to their children and do
 * not own them.
 */
#include "CMyFadeItem.h"

#include "CommLib/Log.h"
#include "ControlSupport.h"

#include <QApplication>
#include <QCursor>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

// overHost stays false when another widget, even a child of host, lies under the cursor. Without a
// host the cursor stays in global coordinates.
FadeMessage CursorMessage(QWidget* host, unsigned message, int key) {
    FadeMessage m;
    m.window = host;
    m.message = message;
    m.key = key;
    const QPoint global = QCursor::pos();
    m.cursor = host ? host->mapFromGlobal(global) : global;
    m.overHost = host && QApplication::widgetAt(global) == host;
    return m;
}

void StepHostTree(QWidget* host, CMyFadeItem& root, bool moveWhileButtonDown) {
    if (!root.IsAnimating()) {
        if (!moveWhileButtonDown && (QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)))
            return;
        root.OnMessage(host, CursorMessage(host, WM_MOUSEMOVE));
        return;
    }
    if (root.DoAction()) {
        root.Compose(nullptr, 256);
        host->update();
    }
}

void PaintHostTree(QWidget* host, CMyFadeItem& root) {
    QPainter painter(host);
    if (!root.HasBitmap()) {
        painter.fillRect(host->rect(), Qt::black);
        return;
    }
    root.Blt(&painter, 0, 0, std::min(root.Width(), host->width()), std::min(root.Height(), host->height()),
             0x00CC0020);
}

// The root comes first because items copy m_root and m_host from their parent when they are
// created. A nonzero result skips the remaining steps.
int CreateHostTree(QWidget* host, CMyFadeItem& root, const std::function<int()>& createItems) {
    int result = root.Create(host, 0, 0, host->width(), host->height());
    if (result == 0)
        result = createItems();
    if (result == 0)
        result = root.Compose(&root, 256);
    return result;
}

int PaintDib(CMyDibSection2& picture, const std::function<void(QPainter&)>& paint) {
    if (!picture.HasBitmap())
        return 104;
    const int bits = picture.BitCount();
    QImage image = picture.ToImage();
    if (bits != 24 && bits != 32)
        image = image.convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&image);
        paint(painter);
    }
    if (bits != 24 && bits != 32)
        return 0;
    // Only the pixel bytes of a row are copied, 300 for 100 pixels at 24 bits, so the two row
    // strides may differ.
    const std::size_t rowBytes =
        static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(bits / 8);
    for (int y = 0; y < picture.Height(); ++y)
        std::memcpy(picture.Get_LinePtr(0, y), image.constScanLine(y), rowBytes);
    return 0;
}

int Fill_Gradient(CMyDibSection2* picture, int width, int height, std::uint32_t colour1,
                  std::uint32_t colour2, bool vertical) {
    if (!picture || !picture->HasBitmap())
        return 104;
    return PaintDib(*picture, [&](QPainter& painter) {
        QLinearGradient gradient(vertical ? QPointF(1, 0) : QPointF(0, 0),
                                 vertical ? QPointF(1, height) : QPointF(width, 0));
        gradient.setColorAt(0, FromColorRef(colour1));
        gradient.setColorAt(1, FromColorRef(colour2));
        gradient.setSpread(QGradient::RepeatSpread);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(0, 0, width, height), gradient);
    });
}

CMyFadeItem::CMyFadeItem() = default;

CMyFadeItem::~CMyFadeItem() = default;

int CMyFadeItem::Invalidate(int) {
    return 0;
}

bool CMyFadeItem::HitTest(QPoint) const {
    return true;
}

int CMyFadeItem::Create(QWidget* host, int, int, int width, int height) {
    m_parent = nullptr;
    m_root = this;
    m_host = host;
    m_rect = m_blendRect = QRect(0, 0, width, height);
    return Alloc(width, height, 24, 96);
}

int CMyFadeItem::Create(CMyFadeItem* parent, int x, int y, int width, int height, int bits) {
    m_parent = parent;
    m_root = parent ? parent->m_root : this;
    m_host = parent ? parent->m_host : nullptr;
    // An item created again under the same parent is not listed twice, so it is composed and
    // stepped once.
    if (parent &&
        std::find(parent->m_children.begin(), parent->m_children.end(), this) == parent->m_children.end())
        parent->m_children.push_back(this);
    m_rect = m_blendRect = QRect(x, y, width, height);
    return Alloc(width, height, bits, 96);
}

// The target stays the root's bitmap at each depth, so m_blendRect is in root coordinates, not
// relative to the parent. A null target, used for the root, skips its own blend and sends the
// children to its bitmap. A child's alpha is scaled by its direct parent's m_alpha: 128 under 128
// gives 128 * 128 / 256 = 64. An m_alpha of 0 hides the whole subtree.
int CMyFadeItem::Compose(CMyDibSection2* target, int alpha) {
    const int effective = alpha * m_alpha / 256;
    if (target && HasBitmap() && effective != 0)
        target->Blend(m_blendRect.x(), m_blendRect.y(), m_blendRect.width(), m_blendRect.height(), this,
                      effective);
    if (m_alpha == 0)
        return 0;
    for (CMyFadeItem* child : m_children)
        if (const int result = child->Compose(target ? target : this, m_alpha))
            return result;
    return 0;
}

bool CMyFadeItem::IsActive() const {
    return m_alpha != 0 && m_enabled && (!m_parent || m_parent->IsActive());
}

CMyFadeItem* CMyFadeItem::rootOf(const char* function) const {
    if (m_parent && !m_root)
        OutputAssertLog(0, ".\\MyFadeItem", function, __LINE__, 0);
    return m_root;
}

void CMyFadeItem::SetCapture(CMyFadeItem* item) {
    CMyFadeItem* root = rootOf("CMyFadeItem::SetCapture");
    if (!root || root->m_capture == item)
        return;
    // The widget's mouse grab is taken with the first capture; passing the capture from item to
    // item keeps that one grab.
    if (!root->m_capture && root->m_host)
        root->m_host->grabMouse();
    root->m_capture = item;
}

void CMyFadeItem::ReleaseCapture() {
    CMyFadeItem* root = rootOf("CMyFadeItem::ReleaseCapture");
    if (!root || !root->m_capture)
        return;
    root->m_capture = nullptr;
    if (root->m_host)
        root->m_host->releaseMouse();
}

CMyFadeItem* CMyFadeItem::GetCapture() const {
    const CMyFadeItem* root = rootOf("CMyFadeItem::GetCapture");
    return root ? root->m_capture : nullptr;
}

// Starting from the current m_alpha lets a new fade take over from a running one without a jump.
void CMyFadeItem::StartAlphaFade(int to, int duration) {
    m_alphaFrom = m_alpha;
    m_alphaTo = to;
    m_alphaFadeDuration = duration;
    m_alphaFadeStart = GetTickCount32();
    m_alphaFade = true;
}

void CMyFadeItem::OnMessage(QWidget* host, const FadeMessage& message) {
    if (message.window != host)
        return;
    for (CMyFadeItem* child : m_children)
        child->OnMessage(host, message);
}

bool CMyFadeItem::IsAnimating() const {
    return m_alphaFade || std::any_of(m_children.begin(), m_children.end(),
                                      [](const CMyFadeItem* c) { return c->IsAnimating(); });
}

// Returns whether anything was animating before the step, so the step that ends a fade still
// reports true and StepHostTree shows its final alpha.
bool CMyFadeItem::DoAction() {
    const bool animating = IsAnimating();
    if (!animating)
        return false;
    if (m_alphaFade) {
        int step = 65536;
        if (m_alphaFadeDuration != 0) {
            const double t = static_cast<double>(GetTickCount32() - m_alphaFadeStart) / m_alphaFadeDuration;
            // The step is 255 * t^5, slow at first: with a duration of 300, 150 ms gives 7 and 300
            // ms gives 255, so a fade from 0 to 256 ends just after its duration. It is not scaled
            // to the distance, so a fade over a smaller one ends sooner. The cap keeps the value
            // within int.
            step = static_cast<int>(std::min(255.0 * std::pow(t, 5), 65536.0));
        }
        if (m_alphaTo >= m_alphaFrom) {
            m_alpha = m_alphaFrom + step;
            if (m_alpha >= m_alphaTo) {
                m_alpha = m_alphaTo;
                m_alphaFade = false;
            }
        } else {
            m_alpha = m_alphaFrom - step;
            if (m_alpha <= m_alphaTo) {
                m_alpha = m_alphaTo;
                m_alphaFade = false;
            }
        }
    }
    for (CMyFadeItem* child : m_children)
        child->DoAction();
    return animating;
}
