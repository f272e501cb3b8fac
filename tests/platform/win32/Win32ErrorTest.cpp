#include "platform/win32/Win32ReadError.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A whole-file read keeps the general mapping's codes for a missing file or folder and refused access, and
// names the failures of the read itself; ENOTDIR (a path through a file) is a missing path, as Win32 says.
TEST(Win32Error, FileReadFailuresMapOntoTheGeneralErrnoCodes) {
    struct Row {
        int err;
        DWORD general;
        DWORD read;
    };
    const Row rows[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {EFBIG, ERROR_GEN_FAILURE, ERROR_BAD_LENGTH},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY},
        {EISDIR, ERROR_DIRECTORY, ERROR_READ_FAULT},
        {EIO, ERROR_GEN_FAILURE, ERROR_READ_FAULT},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(platform::win32FromErrno(rows[i].err), rows[i].general) << "row " << i;
        EXPECT_EQ(platform::win32FromReadErrno(rows[i].err), rows[i].read) << "row " << i;
    }
}

} // namespace
