#pragma once
// The NV Image page's fading preview: the black-and-white pictures of the project's images (up to 20) on
// the card stack, one shown at a time. The stack is drawn at the window's size, so a new size builds it
// again with the same cards, pictures and current image.

#include "utility/controls/CMyFadePreview.h"

#include <string>

class CNVImageFadePreview : public CMyFadePreview {
    Q_OBJECT
public:
    explicit CNVImageFadePreview(QWidget* parent);

    // The card size asked for, the preview area of the conversions; the images are given up.
    int Create(int width, int height);
    using CMyFadePreview::Create;
    int pictureWidth() const { return width_; }
    int pictureHeight() const { return height_; }
    int Set_Item(int index, const std::u16string& bwFile);
    int Delete_Item(int index);
    void Clear();
    int SetCurSel(int index);
    int count() const { return m_thumbView.count(); }
    int current() const { return m_thumbView.m_current; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int redraw();

    int width_ = 0, height_ = 0;
};
