#pragma once
// The property dialogs' texts by their string ids, from the language library (a built-in table stands in when
// no library is loaded), and their
// message boxes, shown by string id with Win32 box types and results behind a hook that tests replace.

#include <QString>

#include <functional>

class QWidget;

namespace propertyui {

inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbOkCancel = 0x1;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

inline constexpr int kProductName = 15523;   // caption of every message box
inline constexpr int kStringMissing = 15405; // a string could not be loaded
inline constexpr int kNoMoreFieldLinks = 15404;
inline constexpr int kDataTooLong = 15536;
inline constexpr int kOutOfMemory = 11006;

// The text of a string id; empty when there is none.
QString text(int id);
// Whether the table holds the id (a page whose caption is missing stops the dialog's layout).
bool hasText(int id);
// The object name of a control: its id.
QString idName(int id);
// Gives every static text, button and group box below root that has no text yet the string of its control
// id, as a dialog template carries them; a picture button gets it as its tooltip.
void applyTemplateTexts(QWidget* root);

using MessageBoxHook = std::function<int(QWidget* owner, int stringId, unsigned type)>;

// The text of the string id, captioned with the product name; the box's result (IDOK, IDCANCEL, ...).
int showMessageById(int stringId, QWidget* owner, unsigned type);
// Code 3: out of memory, 0x10000: no more field links, any other code the missing-string text.
int showErrorCodeMessage(unsigned code, QWidget* owner, unsigned icon);
// Replaces the boxes (an empty hook restores them).
void setMessageBoxHook(MessageBoxHook hook);

} // namespace propertyui
