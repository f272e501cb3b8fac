#pragma once
// The push and radio buttons of the settings pages with a picture beside, above or instead of their
// caption. A page's table says per control id which pictures (from the resource library) and insets a
// button uses; the button builds its state pictures (normal, hot, pressed, disabled, default) from it and
// draws them in the themed layout: the picture without its transparent insets, a 3-pixel gap and the
// caption, centred as one group.

#include "CMyDibSection2.h"

#include <QImage>
#include <QPushButton>

#include <array>
#include <functional>

class QPainter;

struct BmpButtonInfo {
    int singleImageId = -1;
    int normalImageId = -1;
    int disabledImageId = -1;
    int hotImageId = -1;
    int imageAlignment = 0; // 0 left of the caption, 2 above it, 4 centred without caption
    int flag = 0;
    int leftInset = 0;
    int topInset = 0;
    int rightInset = 0;
    int bottomInset = 0;
    int imageWidth = 32;
    int imageSource = 0; // 0 bitmap resources, 1 image data resources
};
static_assert(sizeof(BmpButtonInfo) == 48);

// A page's table; the last row has the control id -1.
struct BmpButtonTableRow {
    int controlId = -1;
    BmpButtonInfo info;
};
static_assert(sizeof(BmpButtonTableRow) == 52);

class CMyBmpButton : public QPushButton {
    Q_OBJECT
public:
    enum Picture { kNormal, kHot, kPressed, kDisabled, kDefaulted, kStylusHot, kPictures };

    explicit CMyBmpButton(QWidget* parent = nullptr);
    ~CMyBmpButton() override;

    int Set_BmpInfo(const BmpButtonInfo& info);
    int CreateBmpButton();
    int Clear_Image();
    int Set_DispState(int state);

    // A length of the 96-dpi tables at the screen's resolution.
    static int ScaleToScreen(int length, int dpi);

    // What is painted behind the button before its frame (the pages' gradient behind their arrow buttons);
    // left out while Alt is held, when the buttons show their keyboard cues.
    void setBackdrop(std::function<void(QPainter&, const QRect&)> paint) { m_backdrop = std::move(paint); }

    // The radio form: checkable, one of a group, drawn with its indicator.
    void setRadioStyle(bool radio);
    bool radioStyle() const { return m_radio; }

    int displayState() const { return m_displayState; }
    bool themed() const { return m_themed; }
    int controlId() const { return m_controlId; }
    int leftInset() const { return m_left; }
    int topInset() const { return m_top; }
    int rightInset() const { return m_right; }
    int bottomInset() const { return m_bottom; }
    int imageWidth() const { return m_imageWidth; }
    // The image list's pictures (empty before CreateBmpButton) and the one the current state shows.
    const std::array<QImage, kPictures>& pictures() const { return m_pictures; }
    int currentPicture() const;
    // Where the picture and the caption go in the current layout (client coordinates).
    QRect pictureRect() const;
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int loadPicture(int id, QImage& out) const;

    int m_displayState = 0;
    bool m_themed = true;
    int m_imageAlignment = 0;
    int m_controlId = -1;
    int m_normalId = -1, m_disabledId = -1, m_hotId = -1;
    QString m_caption;
    int m_singleId = -1;
    std::array<QImage, kPictures> m_pictures;
    QMargins m_margins;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    int m_flag = 0;
    int m_imageWidth = 32;
    int m_imageSource = -1;
    bool m_radio = false;
    std::function<void(QPainter&, const QRect&)> m_backdrop;
};

// Rebuilds the button of the page's table from its row: 105 for a missing argument, 0 when the table has
// no row for it. A non-null tooltip owner gives the button that tooltip text.
int Layout_BmpButtons(CMyBmpButton* button, const BmpButtonTableRow* table, QWidget* page, int displayState,
                      const QWidget* tooltip, const QString& text);
// Enables or disables a control; a focused control that is disabled first hands the focus (and the
// default-button look) to next, or to the first enabled tab-stop sibling after it.
int EnableCtrl_KeepFocus(QWidget* control, bool enable, QWidget* next);
