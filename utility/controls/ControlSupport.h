#pragma once
// What the shared controls take from their windows: the control id (a dialog's controls carry their ids as
// object names), the system colours of the palette, the window-text and trimming helpers, the tick count.

#include "CMyDibSection2.h"

#include <QColor>
#include <QString>

#include <cstdint>

class QWidget;

// The Windows system colour indexes the controls paint with.
enum SysColor {
    COLOR_WINDOW = 5,
    COLOR_WINDOWTEXT = 8,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_BTNHIGHLIGHT = 20,
};

// Owner-draw item states.
enum : unsigned { ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10 };

// The palette colour that plays the system colour (the widget's palette when given).
QColor GetSysColor(int index, const QWidget* widget = nullptr);
// A 0x00BBGGRR colour.
QColor FromColorRef(std::uint32_t colour);

// The control id of a widget: its object name as a number, 0 when it has none.
int ControlId(const QWidget* widget);

// Sets the widget's text (line edit, label, button, combo box line) only when it differs; 1 when set.
int SetWindowTextIfChanged(QWidget* widget, const QString& text);

// The text without blanks (spaces, blanks, control characters) at either end.
QString TrimString(const QString& text);

// The integer of a text as the C run-time's conversion reads it: leading blanks, an optional sign, digits up
// to the first other character; 0 without digits; held within 32 bits.
int TextToInt(const QString& text, int base = 10);

// The tick count of the process's clock, in 32 bits as GetTickCount.
std::uint32_t GetTickCount32();

// The build whose differences a shared control follows (the utility library's or the UI plug-in's).
using ControlBuild = DibBuild;

// The trace and warning lines of the UI plug-in's build of a shared control ("DRV_UI ").
void ControlTrace(ControlBuild build, const char* function, const char* source);
void ControlWarning(ControlBuild build, const char* function, const char* source, const char16_t* format,
                    const QString& a = QString(), const QString& b = QString());
