/*
 * Gives a fuzz process its own temporary folder and the file and check helpers the targets share.
 * setUp makes the folder, names it in KBX_ROOT and stores its path in the static that root() and
 * the exit handler read, so root() is empty until setUp has run. A failed check ends in a trap,
 * which skips exit handlers, so the folder then stays on disk.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace kbxfuzz {
namespace {

fs::path& rootSlot() {
    static fs::path root;
    return root;
}

void removeRoot() {
    std::error_code ec;
    if (!rootSlot().empty())
        fs::remove_all(rootSlot(), ec);
}

} // namespace

void setUp(const SeedWriter& writeSeeds, const std::function<void()>& prepare) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kbx-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        fail("no temporary root");
    rootSlot() = pattern;
    ::setenv("KBX_ROOT", pattern.c_str(), 1);
    // Registered after rootSlot() has built its static path; exit work runs in reverse order, so
    // removeRoot still finds the path alive. The std::exit of seed mode runs it too.
    std::atexit(removeRoot);
    if (const char* seeds = std::getenv("KBX_FUZZ_SEEDS"); seeds && *seeds) {
        std::error_code ec;
        fs::create_directories(seeds, ec);
        writeSeeds(seeds);
        std::exit(0);
    }
    if (prepare)
        prepare();
}

const fs::path& root() {
    return rootSlot();
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    __builtin_trap();
}

void writeFile(const fs::path& file, const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffered bytes, so the test below catches a late write error as well as
    // a failed open.
    out.close();
    if (!out)
        fail("cannot write an input file");
}

Bytes readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeSeed(const fs::path& folder, std::string_view name, const Bytes& bytes) {
    writeFile(folder / std::string(name), bytes);
}

void emptyFolder(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        fs::remove_all(entry.path(), ec);
}

std::pair<Bytes, Bytes> splitAt(const std::uint8_t* data, std::size_t size, std::string_view separator) {
    const std::uint8_t* end = data + size;
    // The cast matters where char is signed: a separator byte of 0x80 or more would otherwise
    // compare as negative and never match.
    const std::uint8_t* at = std::search(data, end, separator.begin(), separator.end(),
                                         [](std::uint8_t a, char b) { return a == std::uint8_t(b); });
    if (at == end)
        return {Bytes(data, end), Bytes()};
    return {Bytes(data, at), Bytes(at + separator.size(), end)};
}

} // namespace kbxfuzz
