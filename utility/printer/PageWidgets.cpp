#include "PageWidgets.h"

#include "UtlResources.h"

#include <QGuiApplication>
#include <QPushButton>

QString PageText(unsigned id, const char* fallback) {
    const QString s = LoadResString(id);
    return s.isEmpty() ? QString::fromLatin1(fallback) : s;
}

QPushButton* PageButton(QWidget* parent, int id, const QString& caption) {
    return Named(new QPushButton(caption, parent), id);
}

WaitCursor::WaitCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}
