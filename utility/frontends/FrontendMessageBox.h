#pragma once
// The message boxes of the front-end programs, with a seam that tests script (they see caption and text and
// answer OK).

#include <QMessageBox>
#include <QString>

#include <functional>

using FrontendBoxHook = std::function<void(QWidget* owner, const QString& caption, const QString& text)>;
void setFrontendBoxHook(FrontendBoxHook hook);

// An OK box; with the hook set, the hook instead.
void showFrontendBox(QWidget* owner, const QString& caption, const QString& text,
                     QMessageBox::Icon icon = QMessageBox::NoIcon);
