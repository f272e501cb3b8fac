#pragma once
// The text file that keeps a list of NV images: the work file "Setup.bin" of the NV work folder (with the
// work files' paths, the selected image and the name counter) and the project files "snv" that the user
// saves and opens. Lines are in the user's ANSI code page, each ended by one line feed.

#include "NVImageItem.h"

#include <cstdint>
#include <string>
#include <vector>

// The counters of the image list that a read moves on.
struct NvListCounters {
    int nameCounter = 0;
    int keyCounter = -1;
    int keyCursor = -1;
};

inline constexpr int kNvWorkFile = 1;
inline constexpr int kNvProjectFile = 0;

// The file's bytes: the header, one section per item, and in the work file the trailer (select: the KeyName
// of the current item, written when the list is not empty).
std::vector<std::uint8_t> NVImageProjectFileBytes(const std::vector<NVImageItem>& items, int mode,
                                                  const std::u16string& select, int nameCounter);
// Writes the file whole or not at all: 0, 240 not created, 245 not written.
int WriteNVImageProjectFile(const std::u16string& path, const std::vector<NVImageItem>& items, int mode,
                            const std::u16string& select, int nameCounter);
// Reads a file into list: 0, 244 missing, empty, too large or unreadable, 112 neither header. Nothing is
// appended on a failure; at most the list's 20 images (kNvImageLimit) are taken, the first ones. The counters
// take the names, key codes and (work file) "RegistKeyNo" read.
int Read_ImageDataInfo(int mode, const std::u16string& path, std::vector<NVImageItem>& list,
                       std::u16string& select, NvListCounters& counters);
// The same on bytes already read.
int ParseNVImageProjectFile(int mode, const std::vector<std::uint8_t>& bytes, std::vector<NVImageItem>& list,
                            std::u16string& select, NvListCounters& counters);
// Whether a KeyName may name a file of the NV folders: no folder part, not empty, not dots only.
bool IsPlainNvKeyName(const std::u16string& name);
// The image folder of a project file: its folder, its name without the extension, ".nvFiles\".
std::u16string NvProjectImageFolder(const std::u16string& projectPath);
