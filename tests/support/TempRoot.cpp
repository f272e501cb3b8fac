/*
 * Gives a test its own root through the process environment, which programs started by the test
 * inherit. The environment is shared by the whole process, so nested roots must end in reverse
 * order for each to put back the value it found. The other functions read, write and compare whole
 * files as bytes, and find the built programs.
 */
#include "TempRoot.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace kbxtest {

TempRoot::TempRoot() {
    // mkdtemp replaces the six X characters in this string itself, so the buffer must be writable.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kbxtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    // Other users (the tests' second user) may pass through to what the layers open to them below the root,
    // such as the folder of root's shared objects; they cannot list it.
    ::chmod(path_.c_str(), 0711);
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* v = std::getenv("KBX_ROOT")) {
        hadPrevious_ = true;
        previous_ = v;
    }
    setenv("KBX_ROOT", path_.c_str(), 1);
}

TempRoot::~TempRoot() {
    if (hadPrevious_)
        setenv("KBX_ROOT", previous_.c_str(), 1);
    else
        unsetenv("KBX_ROOT");
    std::error_code ec;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::vector<unsigned char> readFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::filesystem::path builtBinFolder() {
    if (const char* b = std::getenv("KBX_BUILD_DIR"); b && *b)
        return std::filesystem::path(b) / "bin";
    return std::filesystem::path(KBX_TEST_BUILD_DIR) / "bin";
}

std::string firstDifference(const std::vector<unsigned char>& e, const std::vector<unsigned char>& a) {
    const size_t n = std::min(e.size(), a.size());
    char buf[96];
    for (size_t i = 0; i < n; ++i) {
        if (e[i] != a[i]) {
            std::snprintf(buf, sizeof buf, "offset %zu: expected 0x%02x, got 0x%02x", i, e[i], a[i]);
            return buf;
        }
    }
    // Reached only when the common part is equal: lengths 3 and 5 report "equal up to 3".
    if (e.size() != a.size()) {
        std::snprintf(buf, sizeof buf, "length: expected %zu, got %zu (equal up to %zu)", e.size(), a.size(),
                      n);
        return buf;
    }
    return {};
}

} // namespace kbxtest
