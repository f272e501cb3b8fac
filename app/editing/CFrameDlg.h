#pragma once
// Frame selection: CMyFrameView, a scrolling 3 x 3 grid of decoration-frame thumbnails, and CFrameDlg, the
// modal select-frame dialog around it. The frames are the packages of the user's Decoration folder that
// open; a frame is named by its package's bare file name.

#include "ThumbnailView.h"

#include <QImage>

#include "EditingDialog.h"

#include <string>
#include <vector>

// The Windows paths of the frame packages that open, in the settings' frame list order (loaded when empty).
std::vector<std::u16string> validatedFramePaths();
// The part of a Windows path after its last backslash (the whole text without one).
std::u16string frameFileName(const std::u16string& path);

class CMyFrameView : public ThumbnailView {
    Q_OBJECT
public:
    static constexpr int kColumns = 3;
    static constexpr int kVisibleRows = 3;
    static constexpr int kThumbnailWidth = 210;
    static constexpr int kThumbnailHeight = 126;

    explicit CMyFrameView(QWidget* parent = nullptr);
    ~CMyFrameView() override;

    // Takes the paths and composes each frame's thumbnail on a 210 x 126 canvas.
    void setPaths(std::vector<std::u16string> paths);
    const std::vector<std::u16string>& paths() const { return paths_; }
    // Selects the frame of the file name (the first frame when it is not listed) and scrolls to it.
    void selectFrame(const std::u16string& frameName);
    // The thumbnail canvas of an item (null when it has none).
    QImage thumbnail(int index) const;

protected:
    void paintItem(QPainter& painter, int index, QSize cell) override;

private:
    std::vector<std::u16string> paths_;
    std::vector<QImage> thumbnails_;
};

class CFrameDlg : public EditingDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1803;
    static constexpr int IDC_LABEL = 40840;
    static constexpr int IDC_VIEW = 40841;
    static constexpr int IDC_OK = 40842;
    static constexpr int IDC_CANCEL = 40843;

    // frameName: in the current frame's file name, out the chosen one (unchanged on cancel).
    explicit CFrameDlg(std::u16string* frameName, QWidget* parent = nullptr);
    ~CFrameDlg() override;

    void OnInitDialog();
    void OnOK();
    void OnCancel();

    CMyFrameView* view() { return m_view; }

protected:
    void initDialog() override { OnInitDialog(); }
    void cancelRequested() override;

private:
    std::u16string* m_pFrameName;
    std::vector<std::u16string> m_paths;
    CMyFrameView* m_view;
};
