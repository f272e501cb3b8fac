#pragma once
// Loading a module (shared library) by absolute path and binding its exports by name or by ordinal.
//
// Ordinals: ELF has no export ordinals, so a module that is bound by ordinal carries its own table of
// KbxOrdinalEntry rows ended by a row with ordinal 0, returned by an exported C function named by
// kOrdinalTableSymbol ("kbxOrdinalTable"). A module declares it with KBX_ORDINAL_TABLE
// (platform/module/OrdinalTable.h).

#include "platform/win32/Win32Error.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// One row of a module's ordinal table. The address is stored as a plain function pointer and converted back
// to the export's real type by the caller (Module::function).
using KbxOrdinalProc = void (*)();
extern "C" {
struct KbxOrdinalEntry {
    std::uint32_t ordinal;
    KbxOrdinalProc address;
};
using KbxOrdinalTableProc = const KbxOrdinalEntry* (*)();
}

#pragma GCC visibility push(default)
namespace platform {

inline constexpr const char* kOrdinalTableSymbol = "kbxOrdinalTable";

class Module {
public:
    Module() = default;
    ~Module();
    Module(Module&& other) noexcept;
    Module& operator=(Module&& other) noexcept;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Loads the module at an absolute path; a relative path is refused (ERROR_INVALID_PARAMETER) so that no
    // search path decides which file is loaded. On failure the module stays empty and *error gets the code.
    // keepMapped: the module stays in the process after its last unload, as a spooler keeps a driver's
    // plug-ins (what they set up at load stays theirs until the process ends).
    static Module load(const std::filesystem::path& absolutePath, DWORD* error = nullptr,
                       bool keepMapped = false);

    bool isLoaded() const { return handle_ != nullptr; }
    explicit operator bool() const { return isLoaded(); }
    const std::filesystem::path& path() const { return path_; }

    // The address of an export, or null (last error ERROR_PROC_NOT_FOUND).
    void* symbol(const char* name) const;
    template <class F> F function(const char* name) const { return reinterpret_cast<F>(symbol(name)); }

    // The export with an ordinal, through the module's ordinal table; null with ERROR_PROC_NOT_FOUND when the
    // module has no table or the table has no such ordinal (ordinal 0 is never valid).
    KbxOrdinalProc ordinalSymbol(std::uint32_t ordinal) const;
    template <class F> F function(std::uint32_t ordinal) const {
        return reinterpret_cast<F>(ordinalSymbol(ordinal));
    }

    void unload();

private:
    void* handle_ = nullptr;
    std::filesystem::path path_;
};

// The file name of a module the system names ("Kbx6log" -> "libKbx6log.so").
std::string moduleFileName(std::string_view moduleName);

// The folder of the module (program or shared library) that holds the given address.
std::filesystem::path moduleFolderOf(const void* addressInModule);

// The folder of the running program.
std::filesystem::path programFolder();

} // namespace platform
#pragma GCC visibility pop
