#pragma once
// What the settings pages build their windows from: controls named by their ids, texts of the resource
// library with a built-in fallback, and the wait cursor of a long action.

#include <QString>

class QPushButton;
class QWidget;

// The string of the resource library, or the fallback when the library has none.
QString PageText(unsigned id, const char* fallback);
// A push button named by its control id.
QPushButton* PageButton(QWidget* parent, int id, const QString& caption);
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
