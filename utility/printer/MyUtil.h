#pragma once
// Helpers the utility's core and pages share: the user's interface language, the message box that picks
// the display unit's wording in display mode, the folder kept beside a project file, the dark panel and the
// default-button look.

#include "platform/win32/Win32Types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QPainter;
class QRect;
class QWidget;

// 1041 when the user's locale is Japanese (LC_ALL, LC_MESSAGES or LANG), else 1033.
unsigned GetUserDefaultUILanguage();

// The code MyMessageBox gets for a utility code in a mode: the display unit's form of the codes that have
// one in display mode (1), the code itself otherwise.
DWORD DisplayModeMessageCode(DWORD code, int mode);

// MyMessageBox with the code of DisplayModeMessageCode; the two pointer arguments are not used.
int MyMessageBoxByMode(int sourceLine, void* owner, DWORD code, UINT style, const void* unused1,
                       const void* unused2, int mode);

// Whether the utility shows its own (Qt) message boxes; tests that script the boxes turn it off and
// install their own presenter.
bool UsesOwnMessageBoxes();
void SetUsesOwnMessageBoxes(bool own);

// The folder kept beside a project file: its folder, its name without the last extension, ".", the suffix
// and a separator (a slash for a Linux path text, else a backslash). Always 0.
int Make_ProjectFolderPath(const std::u16string& path, std::u16string_view suffix, std::u16string& out);
// Deletes the files (not the subfolders) of a folder when it exists, else creates it with the mode:
// 0, 248 (not created) or 246 (a file of that name, or still missing).
int ClearFolder(const std::u16string& folder, unsigned mode = 0755);

// 1 when the file name (after the last slash or backslash) has an extension after its last dot that equals
// the given one (without its dot) in any case, else 0: a name starting with its only dot (".bmp") or ending
// with the dot has none.
int Check_FileExtension(std::u16string_view path, std::u16string_view extension);

// Whether a file starts with the expected bytes (the four-byte tags of the utility's own files): 0, 112 at
// the first difference (a shorter file compares its missing bytes as zero), 244 when the file is missing,
// empty, larger than 64 MiB or cannot be opened. Each outcome but 0 is logged.
int Check_FileHeder(const std::u16string& path, const void* expected, std::size_t count);
// Appends a text to a file's bytes as lines of the user's ANSI code page: a text without CR LF as one line
// with a line feed; a text with CR LF pairs line by line up to and including each pair, dropping what follows
// the last. A non-empty format (one %s for the line) shapes each line. 0, or 245 when a line cannot be
// converted. Files are written whole afterwards, so that a failure leaves no half-written file.
int WriteTextLine(std::u16string_view text, std::string& out, std::u16string_view format = {});

// For a pixel offset inside a span of extent pixels cut into units equal parts: the part that holds it
// (extent at least 2).
int Calc_ScaleValue(int offset, int extent, int units);

// Reverses the bit order of every byte (bit 0 with bit 7 ...): 0, or 101 for no bytes.
int Reverse_BitData(std::uint8_t* bytes, int length);

// The dark panel of the picture previews: a rounded rectangle (corner arcs of 6 pixels, anti-aliased) with a
// vertical gradient from RGB(10, 8, 17) at the top to RGB(113, 119, 138) at the bottom. Always 1.
int FillRoundRectGradient(QPainter& painter, const QRect& rect);

// The pages' vertical gradient behind their arrow buttons, from RGB(105, 111, 129) at the top to
// RGB(111, 117, 136) at the bottom. Always 1.
int FillGradientRect(QPainter& painter, const QRect& rect);

// Gives a push button the default-button look, or takes it away; 107 for no window, else 0 (other
// windows are left as they are).
int Set_DefStyleButton(QWidget* window);
int Release_DefStyleButton(QWidget* window);

// The pages' wait for the printer's defragmentation progress (percent), read every 100 ms: 0 once it reaches
// 100 (a second later, which the printer needs to settle), the read's own failure, 104 when the progress
// cannot be shown, 150 when the value stays the same for longer than the time-out, counted from its last
// change (a printer that keeps reporting progress is never given up on).
struct DefragmentProgressWait {
    std::function<int(std::int32_t& percent)> read; // leaves percent as it is when nothing came
    std::function<int(int percent)> show;           // nonzero: the dialog cannot show it
    bool showEveryValue = false;                    // else only the values that changed
    std::chrono::milliseconds timeout{30000};
    // The clock and the pause (steady clock and sleeping when not given).
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
};
int WaitDefragmentProgress(const DefragmentProgressWait& wait);
