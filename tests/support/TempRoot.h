#pragma once
// A private KBX_ROOT for one test: a fresh temporary folder, set as KBX_ROOT while the object lives, removed
// afterwards. Everything the layers write during the test lands under it.

#include <filesystem>
#include <string>
#include <vector>

namespace kbxtest {

class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// The whole content of a file (empty when it cannot be read).
std::vector<unsigned char> readFileBytes(const std::filesystem::path& file);
void writeFileBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes);

// The folder of the built programs and modules (KBX_BUILD_DIR/bin, else the test program's own folder).
std::filesystem::path builtBinFolder();

// "offset 12: expected 0x41, got 0x42" for the first difference, or "" when equal.
std::string firstDifference(const std::vector<unsigned char>& expected,
                            const std::vector<unsigned char>& actual);

} // namespace kbxtest
