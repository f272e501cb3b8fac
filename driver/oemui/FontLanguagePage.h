#pragma once
// The Font page's device font sub-page (character set and code table): the Document Settings page's
// language sub-page, hosted by the Font page.

#include <functional>

class QWidget;
struct DocPageState;

// Made and started at once; changed runs when a value changed, preview when the preview must follow.
QWidget* CreateFontLanguagePage(QWidget* parent, DocPageState* state, std::function<void()> changed,
                                std::function<int()> preview);
// Writes the sub-page's values into the working device mode.
void SaveFontLanguagePage(QWidget* page);
