#pragma once
// CSplashWnd: the picture of the product (image 549 of the language library) in the middle of the primary
// screen, above other windows, its transparent parts see-through, for two seconds of the start. The main
// frame owns it; the window hides itself when its timer fires.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

class CSplashWnd : public QWidget {
public:
    static constexpr std::uint32_t kSplashImage = 549;
    static constexpr int kShowMs = 2000;

    CSplashWnd();
    ~CSplashWnd() override;

    // Shows the picture; without it no window appears and the start goes on.
    void ShowSplash();
    void OnTimer(int timerId);

    const QPixmap& SplashImage() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click takes the picture away at once: the window behind it is ready long before the two seconds end.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPixmap image_;
    QTimer timer_;
};
