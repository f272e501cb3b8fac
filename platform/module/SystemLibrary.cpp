/*
 * Does the loading and symbol lookup behind load() and bind(), which run open() first and then one
 * symbol() call per bound name.
 */
#include "SystemLibrary.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>

namespace platform {

bool SystemLibrary::open() {
    dlerror();
    // RTLD_NODELETE: the calls bound stay valid whatever else the process unloads.
    handle_ = dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) {
        // dlerror() clears its message when read, so it is called once and its result kept.
        const char* why = dlerror();
        fail("error while loading shared libraries: " + std::string(why ? why : soname_.c_str()));
    }
    return handle_ != nullptr;
}

void* SystemLibrary::symbol(const char* name) {
    if (!handle_)
        return nullptr;
    dlerror();
    void* p = dlsym(handle_, name);
    if (!p)
        fail("symbol lookup error: " + soname_ + ": undefined symbol: " + name);
    return p;
}

void SystemLibrary::fail(std::string message) {
    // The first failure wins: later ones neither replace the stored message nor print again.
    if (!error_.empty())
        return;
    error_ = std::move(message);
    std::fprintf(stderr, "%s: %s\n", program_invocation_name, error_.c_str());
}

} // namespace platform
