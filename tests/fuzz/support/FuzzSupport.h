#pragma once
// What every fuzz target shares: a private KBX_ROOT for the process, file helpers, a check that stops the
// fuzzer, and the seed mode (KBX_FUZZ_SEEDS=<folder>: the target writes its seeds with the project's own
// writers and the program ends).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kbxfuzz {

using Bytes = std::vector<std::uint8_t>;
using SeedWriter = std::function<void(const std::filesystem::path& folder)>;

// Makes a private root (removed at exit) and sets KBX_ROOT to it; in seed mode runs writeSeeds into the
// folder and exits; otherwise runs prepare (what the target needs before its first input).
void setUp(const SeedWriter& writeSeeds, const std::function<void()>& prepare = {});

const std::filesystem::path& root();

// A failed check: the fuzzer reports it as a crash and keeps the input.
[[noreturn]] void fail(const char* what);
inline void require(bool condition, const char* what) {
    if (!condition)
        fail(what);
}

// Writes the bytes as the whole file (parents created); stops the fuzzer when that is impossible.
void writeFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size);
inline void writeFile(const std::filesystem::path& file, const Bytes& bytes) {
    writeFile(file, bytes.data(), bytes.size());
}
// The whole file, empty when missing.
Bytes readFile(const std::filesystem::path& file);

// A seed file: folder/name holding bytes.
void writeSeed(const std::filesystem::path& folder, std::string_view name, const Bytes& bytes);

// Removes everything below the folder, keeping the folder.
void emptyFolder(const std::filesystem::path& folder);

// The input split at the first occurrence of the separator (the whole input and an empty rest without one).
std::pair<Bytes, Bytes> splitAt(const std::uint8_t* data, std::size_t size, std::string_view separator);

} // namespace kbxfuzz

// The fuzzer's initialisation: kbxfuzz::setUp with the target's seed writer (and preparation).
#define KBX_FUZZ_INITIALIZE(...)                                                                             \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                                                     \
        kbxfuzz::setUp(__VA_ARGS__);                                                                         \
        return 0;                                                                                            \
    }
