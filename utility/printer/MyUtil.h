#pragma once
// Helpers the utility's core and pages share: the user's interface language and the message box that picks
// the display unit's wording in display mode.

#include "platform/win32/Win32Types.h"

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
