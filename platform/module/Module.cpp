/*
 * Wraps dlopen handles in a move-only owner and looks up exports by name or through a table that
 * the loaded library itself supplies. A handle has one owner at a time: moving empties the source,
 * and destruction or reassignment goes through unload(). Failures are reported through
 * SetLastError, with load() also filling the caller's error variable. Two free functions at the
 * end find folders from a code address and from the running process.
 */
#include "Module.h"

#include <dlfcn.h>
#include <unistd.h>
#include <utility>

namespace platform {

Module::~Module() {
    unload();
}

Module::Module(Module&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

Module& Module::operator=(Module&& other) noexcept {
    if (this != &other) {
        unload();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

Module Module::load(const std::filesystem::path& absolutePath, DWORD* error, bool keepMapped) {
    Module m;
    // Every refusal takes this path, so the last error and *error agree and the caller gets an
    // empty Module.
    auto fail = [&](DWORD code) {
        SetLastError(code);
        if (error)
            *error = code;
        return Module();
    };
    if (!absolutePath.is_absolute())
        return fail(ERROR_INVALID_PARAMETER);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(absolutePath, ec))
        return fail(ERROR_MOD_NOT_FOUND);
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the exports out of symbol resolution for libraries loaded later.
    m.handle_ = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL | (keepMapped ? RTLD_NODELETE : 0));
    if (!m.handle_)
        return fail(ERROR_BAD_EXE_FORMAT);
    m.path_ = absolutePath;
    if (error)
        *error = ERROR_SUCCESS;
    return m;
}

void* Module::symbol(const char* name) const {
    if (!handle_ || !name) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    dlerror();
    void* p = dlsym(handle_, name);
    if (!p)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return p;
}

KbxOrdinalProc Module::ordinalSymbol(std::uint32_t ordinal) const {
    if (!handle_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    dlerror();
    const auto tableOf = reinterpret_cast<KbxOrdinalTableProc>(dlsym(handle_, kOrdinalTableSymbol));
    const KbxOrdinalEntry* table = tableOf ? tableOf() : nullptr;
    if (table && ordinal != 0) {
        // The table is the module's own constant data; a row limit guards against a table left unterminated.
        constexpr int kMaxRows = 4096;
        // With rows {1, A}, {2, B}, {0, null}, ordinal 2 returns B at i = 1, while ordinal 3 stops
        // at i = 2 and fails. A matching row with a null address is passed over.
        for (int i = 0; i < kMaxRows && table[i].ordinal != 0; ++i) {
            if (table[i].ordinal == ordinal && table[i].address)
                return table[i].address;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

void Module::unload() {
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
    path_.clear();
}

std::string moduleFileName(std::string_view moduleName) {
    return "lib" + std::string(moduleName) + ".so";
}

std::filesystem::path moduleFolderOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    // Links are resolved first, so a library reached through a link yields the folder of the real
    // file.
    auto p = std::filesystem::weakly_canonical(info.dli_fname, ec);
    return ec ? std::filesystem::path(info.dli_fname).parent_path() : p.parent_path();
}

std::filesystem::path programFolder() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p.parent_path();
}

} // namespace platform
