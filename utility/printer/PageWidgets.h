#pragma once
// What the settings pages build their windows from: controls named by their ids, texts of the resource
// library with a built-in fallback, and the wait cursor of a long action.

#include "utility/controls/CMyBmpButton.h"

#include <QLabel>
#include <QString>

#include <array>
#include <span>
#include <vector>

class QEvent;
class QFontMetrics;
class QObject;
class QWidget;

// The string of the resource library, or the fallback when the library has none.
QString PageText(unsigned id, const char* fallback);
// A push button named by its control id; a page's button table gives it its pictures.
CMyBmpButton* PageButton(QWidget* parent, int id, const QString& caption);

// One button of a page's two tables: the same layout, a set of pictures (normal, disabled, hot) per look.
struct PageButtonFaces {
    int controlId;
    int plain[3];  // bitmaps, for the plain look
    int styled[3]; // TIFF pictures, while visual styles are on
    int alignment;
    int margins[4]; // left, top, right, bottom
    int imageWidth = 32;
};
// The right and left arrow buttons of the pages that page through pictures (NV image, code page).
std::array<PageButtonFaces, 2> PageArrowFaces(int rightId, int leftId);

// The table of the look, in the form the buttons take, ended by the row with control id -1.
std::vector<BmpButtonTableRow> PageButtonTable(std::span<const PageButtonFaces> faces, bool styled);
// Rebuilds one button from its row of the table: 105 without a button, 0 when the table has no row for it,
// else the first failing step's code (the button then keeps its caption alone).
int SetPageBitmapButton(CMyBmpButton* button, const BmpButtonTableRow* table, int displayState);
// Every button of the table that the page holds, in table order; the first failure is logged with the page's
// error line and returned after the rest were built.
int SetPageBitmapButtons(QWidget* page, const BmpButtonTableRow* table, int displayState);
// The default-button look follows the focus: a push button that Tab or Shift+Tab brings the focus to takes
// it, one that loses the focus or is pressed with the left button gives it up. For an event filter; the
// event always goes on.
void DefaultButtonFollowsFocus(QObject* watched, QEvent* event);
// Whether an event filter keeps this event from the control: Enter presses no push or radio button and opens
// no drop-down list (Space does); a list's in-place choice takes its own Enter.
bool EnterPressesNothing(const QObject* watched, const QEvent* event);
// Gives the control the focus; a push button also takes the default-button look.
void FocusAsDefault(QWidget* control);
// Where Tab (next) or Shift+Tab leaves a page's sheet: from the sheet itself to its first (last) tab stop,
// past its last stop to after (when it can take the focus), before its first to before; nullptr: the ordinary
// order.
QWidget* SheetTabTarget(QWidget* sheet, const std::vector<QWidget*>& stops, QWidget* after, QWidget* before,
                        bool next);
// The text cut after its last whole word that fits the width with "..." behind it (a first word that is
// already too wide is cut within itself); the text itself when it fits.
QString WordElidedText(const QFontMetrics& metrics, const QString& text, int width);

// A one-line label whose text ends at a word with "..." when the label is narrower; its width follows the
// layout, not the text.
class WordElidedLabel : public QLabel {
public:
    explicit WordElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QString full_;
};

// Names a control by its id.
template <typename W> W* Named(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// Shows the wait cursor while it lives.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
