#pragma once
// The test UI plug-in's private device mode, as the plug-in and its tests read it.

#include "platform/win32/Win32Types.h"

struct TestUiPrivate {
    DWORD signature;
    DWORD size;
    DWORD darkness;
    DWORD headDrive;
    DWORD applyCount;
    DWORD reserved[11];
};
static_assert(sizeof(TestUiPrivate) == 64);
