#pragma once
// CScreenCaptureDlg: cuts a rectangle out of the screen. It hides the application, takes one snapshot of the
// whole virtual screen, shows it in a borderless top-most window over the virtual screen and lets the user
// drag a rectangle with the left button; the release copies it into the caller's PictureSourceData as a
// 24-bit image and closes with OK (m_nCaptured 1). The right button and the keys clear or cancel.

#include "PictureSourceData.h"
#include "ScreenCaptureSelection.h"

#include "EditingDialog.h"
#include <QImage>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

// Takes the snapshot: the image of the whole virtual screen and the virtual screen's rectangle (its origin
// may be negative). Tests replace it with a synthetic screen.
using ScreenGrabHook = std::function<QImage(QRect& virtualScreen)>;
void setScreenGrabHook(ScreenGrabHook hook);
// Qt's screens, each grabbed and placed at its offset in the virtual screen.
QImage grabVirtualScreen(QRect& virtualScreen);

class CScreenCaptureDlg : public EditingDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 2000;

    explicit CScreenCaptureDlg(PictureSourceData* data, QWidget* parent = nullptr);
    ~CScreenCaptureDlg() override;

    void OnInitDialog();

    std::int32_t m_nCaptured = 0;
    const ScreenCaptureSelection& selection() const { return selection_; }
    const QImage& snapshot() const { return snapshot_; }

protected:
    void initDialog() override { OnInitDialog(); }
    void cancelRequested() override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;

private:
    void capture();
    void takeMouse();
    void restoreWindows();

    PictureSourceData* m_pData;
    QImage snapshot_;
    ScreenCaptureSelection selection_;
    std::vector<QPointer<QWidget>> hidden_;
    bool active_ = false; // the window has held the focus: losing it then ends the capture
};
