// Turns the four arrow keys into message numbers for the onArrow callback, then lets the normal
// radio button handling run.
#define KBX_LOG_SOURCE ".\\MyRadBtn.cpp"
#include "MyRadBtn.h"

#include "DocPageHelpers.h"

#include "utility/controls/ControlSupport.h"

#include <QKeyEvent>

CMyRadBtn::CMyRadBtn(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    KBX_UILOG_IN();
}

CMyRadBtn::~CMyRadBtn() {
    KBX_UILOG_IN();
}

void CMyRadBtn::keyPressEvent(QKeyEvent* event) {
    KBX_UILOG_IN();
    unsigned message = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        message = WM_RADBTN_UP;
        break;
    case Qt::Key_Down:
        message = WM_RADBTN_DOWN;
        break;
    case Qt::Key_Left:
        message = WM_RADBTN_LEFT;
        break;
    case Qt::Key_Right:
        message = WM_RADBTN_RIGHT;
        break;
    default:
        break;
    }
    // Zero means that the key was no arrow. The callback runs before QRadioButton sees the key,
    // and an unset callback is skipped.
    if (message && onArrow)
        onArrow(message, ControlId(this));
    QRadioButton::keyPressEvent(event);
}
