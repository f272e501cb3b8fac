#pragma once
// The pictures of the utility's tab strip and NV image preview: items that keep their own bitmap, form a
// tree whose root has the host window's size, are blended into the root by their alpha and change their
// look by cross-fading on the host's timer. The host hands every window message it gets to the root.

#include "CMyDibSection2.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class QWidget;

// The window messages the items look at.
enum FadeMessageId : unsigned {
    WM_CANCELMODE = 0x001F,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_CAPTURECHANGED = 0x0215,
};

// One message of the host: where the cursor is (host client coordinates) and whether the host window is
// the window under it, as the items read GetCursorPos and WindowFromPoint.
struct FadeMessage {
    QWidget* window = nullptr;
    unsigned message = 0;
    int key = 0; // virtual key: 13 Enter, 32 Space, 37-40 arrows
    QPoint cursor;
    bool overHost = false;
};

// The host window of a tree: buttons post WM_FADEITEM_ACTION (1025) to it.
class FadeHost {
public:
    static constexpr unsigned kFadeItemAction = 1025;
    virtual ~FadeHost() = default;
    virtual void OnFadeItemAction(int id, class CMyFadeItem* item) = 0;
};

// A message of the host with the cursor where the system says it is.
FadeMessage CursorMessage(QWidget* host, unsigned message, int key = 0);

// What a host window does with its tree: the timer step (when nothing animates, a mouse move so that hover
// states follow the cursor, skipped while a button is down unless asked; otherwise one animation step and a
// repaint) and the painting of the root's picture (black without one).
class CMyFadeItem;
void StepHostTree(QWidget* host, CMyFadeItem& root, bool moveWhileButtonDown);
void PaintHostTree(QWidget* host, CMyFadeItem& root);
// The host's creation of its tree: the root at the client size, the items, the first composition; the
// first error is returned.
int CreateHostTree(QWidget* host, CMyFadeItem& root, const std::function<int()>& createItems);

// Paints on a picture through Qt and writes the pixels back; 104 for an empty picture.
int PaintDib(CMyDibSection2& picture, const std::function<void(QPainter&)>& paint);
// A linear gradient over (0, 0, width, height) of the picture, top to bottom or left to right; colours
// 0x00BBGGRR. 104 for an empty picture.
int Fill_Gradient(CMyDibSection2* picture, int width, int height, std::uint32_t colour1,
                  std::uint32_t colour2, bool vertical);

class CMyFadeItem : public CMyDibSection2 {
public:
    enum Kind { kPlain = 1, kButton = 2, kTabButton = 3, kThumbView = 8 };

    CMyFadeItem();
    CMyFadeItem(const CMyFadeItem&) = delete;
    CMyFadeItem& operator=(const CMyFadeItem&) = delete;
    ~CMyFadeItem() override;

    virtual int Invalidate(int duration);
    virtual void OnMessage(QWidget* host, const FadeMessage& message);
    virtual bool IsAnimating() const;
    virtual bool DoAction();
    virtual bool HitTest(QPoint point) const;

    // The root form (x and y are ignored) and the child form.
    int Create(QWidget* host, int x, int y, int width, int height);
    int Create(CMyFadeItem* parent, int x, int y, int width, int height, int bits);
    int Compose(CMyDibSection2* target, int alpha);
    bool IsActive() const;
    void SetCapture(CMyFadeItem* item);
    void ReleaseCapture();
    CMyFadeItem* GetCapture() const;
    // An alpha fade towards to, over duration ms from now.
    void StartAlphaFade(int to, int duration);

    CMyFadeItem* m_parent = nullptr;
    CMyFadeItem* m_root = nullptr;
    CMyFadeItem* m_capture = nullptr;
    int m_fadeOutTime = 300;
    int m_kind = kPlain;
    QWidget* m_host = nullptr;
    QRect m_blendRect;
    QRect m_rect;
    bool m_enabled = true;
    bool m_focused = false;
    bool m_selected = false;
    int m_alpha = 256;
    bool m_alphaFade = false;
    std::uint32_t m_alphaFadeStart = 0;
    int m_alphaFadeDuration = 0;
    int m_alphaFrom = 0, m_alphaTo = 0;
    std::vector<CMyFadeItem*> m_children;

protected:
    CMyFadeItem* rootOf(const char* function) const;
};
