#pragma once
// A new file written beside its target and renamed over it only when complete (the platform's whole-file
// save): whoever reads the target sees either the old file or the whole new one.

#include "platform/file/AtomicFile.h"

using TempFile = platform::AtomicFile;
