#pragma once
// The version record a module or program of the suite carries, which the Utility page, the utility's title
// and the support archive read from the file: the section ".kbx_version" holding "KBXV" and four 16-bit
// parts. A part of the suite gets the project's version with kbx_version_record() in its CMakeLists.

#include <cstdint>

struct KbxFileVersionRecord {
    char magic[4];
    std::uint16_t parts[4];
};

// Hidden, so that a reference to the record from inside a module (dladdr on it finds the module's own file)
// never binds to the record of another module loaded before it.
#define KBX_FILE_VERSION(major, minor, build, priv)                                                          \
    extern "C" __attribute__((section(".kbx_version"), used, visibility("hidden")))                          \
    const KbxFileVersionRecord kbxFileVersion = {{'K', 'B', 'X', 'V'}, {(major), (minor), (build), (priv)}}
