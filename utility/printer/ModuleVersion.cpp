// The module's version record, which the window's title shows.
#include "CommLib/System/SysInfo.h"

KBX_FILE_VERSION(KBX_VERSION_MAJOR, KBX_VERSION_MINOR, KBX_VERSION_PATCH, 0);
