#pragma once
// A system library (libcups, libusb, the ODBC driver manager, libsystemd) loaded by its soname when one of
// its calls is first needed instead of at the program's start, so that a program, or a start, that never uses
// it does not pay for loading and linking it and the libraries it needs in turn. The dynamic loader looks for
// it as for a library the program is linked with. One that cannot be loaded, or lacks a call, gets the
// message the loader gives a program's start without it ("KbxApp: error while loading shared libraries:
// libcups.so.2: cannot open shared object file: No such file or directory"), written once to standard error,
// and every use of it fails (its callers return ERROR_MOD_NOT_FOUND); the program goes on.
//
// A library's calls are a table of pointers of their own types, bound at the first load:
//     #define KBX_ZLIB_CALLS(X) X(crc32) X(adler32)
//     struct ZlibCalls { KBX_ZLIB_CALLS(KBX_SYSTEM_CALL_POINTER) };
//     const ZlibCalls* zlib() {
//         static ZlibCalls c;
//         static SystemLibrary library("libz.so.1");
//         const bool ok =
//             library.load([](SystemLibrary& l) { return true KBX_ZLIB_CALLS(KBX_SYSTEM_CALL_BIND); });
//         return ok ? &c : nullptr;
//     }

#include <mutex>
#include <string>
#include <utility>

// A pointer of the call's own type, and its binding, for the lists of calls above.
#define KBX_SYSTEM_CALL_POINTER(name) decltype(&::name) name = nullptr;
#define KBX_SYSTEM_CALL_BIND(name) &&l.bind(c.name, #name)

#pragma GCC visibility push(default)
namespace platform {

class SystemLibrary {
public:
    explicit SystemLibrary(std::string soname) : soname_(std::move(soname)) {}
    ~SystemLibrary() = default; // a library once loaded stays: its calls may be in use until the process ends
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    const std::string& soname() const { return soname_; }

    // Loads the library and binds its calls with bindAll(*this) at the first call, from any thread, once;
    // false from then on when the library or one of its calls is missing (the message then written).
    template <class BindAll> bool load(BindAll bindAll) {
        std::call_once(once_, [&] { loaded_ = open() && bindAll(*this); });
        return loaded_;
    }

    // Binds one call; false with the loader's message when the library has none of that name.
    template <class F> bool bind(F& f, const char* name) {
        f = reinterpret_cast<F>(symbol(name));
        return f != nullptr;
    }

    // The message of a failed load (without the program's name), empty while none failed.
    const std::string& error() const { return error_; }

private:
    bool open();
    void* symbol(const char* name);
    void fail(std::string message);

    std::string soname_;
    std::once_flag once_;
    void* handle_ = nullptr;
    bool loaded_ = false;
    std::string error_;
};

} // namespace platform
#pragma GCC visibility pop
