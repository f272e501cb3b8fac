// The version record of the target this file is built into (kbx_version_record() adds it with the
// project's version).
#include "platform/module/FileVersionRecord.h"

KBX_FILE_VERSION(KBX_VERSION_MAJOR, KBX_VERSION_MINOR, KBX_VERSION_PATCH, 0);
