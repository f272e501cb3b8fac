#pragma once
// The picture of the current settings above a document page's settings tree, drawn at the screen's scale
// and centred (never closer than 4 pixels to the top).

#include "utility/controls/CMyDibSection2.h"

#include <QFrame>

class CMyPreview : public QFrame {
public:
    explicit CMyPreview(QWidget* parent = nullptr);
    ~CMyPreview() override;

    int SetBitmap(const CMyDibSection2& picture);
    const CMyDibSection2& Bitmap() const { return m_bitmap; }
    // Where the picture lands in the client area for a screen resolution.
    QRect PictureRect(int dpiX, int dpiY) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CMyDibSection2 m_bitmap{DibBuild::UiPlugin};
};
