#pragma once
// How an image file becomes an NV image: the source copy, the gray file the printer will hold and the
// black-and-white preview, all in the NV work folder, and the 1-bit picture that is registered or printed.
// Results are the utility's codes (0 success).

#include "NVImageItem.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class CMyDibSection2;

inline constexpr int kNvHeightLimit = 1624;
inline constexpr int kNvPreClipHeight = 2 * kNvHeightLimit;
inline constexpr int kNvPreClipHeightMargin = 324;

// What the conversions read of the page: the printable width, the picture size of the thumbnail strip, the
// widths in bytes of the model's paper-fit list (0 never offered, 255 free scaling) and the work folder.
struct NvConversionContext {
    int printableWidth = 432;
    int stripWidth = 0;
    int stripHeight = 0;
    std::vector<std::int64_t> fitWidths;
    std::u16string workFolder; // ends with a backslash
};

// The gray picture of the item (rotated, fitted or scaled, clipped to the printable area).
int Conv_NVImageResize(CMyDibSection2* image, const NVImageItem& item, const NvConversionContext& context);
// A gray picture becomes the black-and-white preview (values 0 and 255 only, 8 bits deep).
int Conv_NVImageImageProc(CMyDibSection2* image, const NVImageItem& item, const NvConversionContext& context);
// A gray picture becomes the 1-bit picture that is registered or printed (a set bit is white).
int Conv_NVImagePrint(CMyDibSection2* image, const NVImageItem& item, const NvConversionContext& context);

// Mode 0 copies the source to FullFilePath, 6 makes the gray file, 7 the black-and-white file.
int Create_NVImageFile(const std::u16string& source, const NVImageItem& item, int mode,
                       const NvConversionContext& context);
// The three files of a new item, its paths and sizes; what it made is removed again when a step fails.
int CreateNewDataFile(const std::u16string& source, const std::u16string& extension, NVImageItem& item,
                      const NvConversionContext& context);
// ((width + 7) / 8) x height of a BMP file's header; -1 when it cannot be read.
std::int32_t fgFile_GetSize(const std::u16string& path);
// The picture as a BMP file, written whole or not at all: 0, 240 not created, 245 not written.
int WriteNvBmpFile(const CMyDibSection2& image, const std::u16string& path);
// Bytes written whole or not at all (a temporary file renamed over the target): 0, 240, 245.
int NvWriteWholeFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes);
// The BMP file's bytes (54-byte headers, the gray palette, the rows bottom first).
std::vector<std::uint8_t> NvBmpFileBytes(const CMyDibSection2& image);

// File helpers of the NV pages. Paths are texts of platform::nativePathOfText: Windows path text, or the
// Linux path of a file outside the mapped folders.
// Creates the folder with every missing level: 0, 248 not created, 246 not a folder.
int NvCreateFolderIfMissing(const std::u16string& folder);
// Copies a file over another: false when it fails.
bool NvCopyFile(const std::u16string& from, const std::u16string& to);
// Deletes each file (every one is tried): 0, or 104 when one could not be deleted.
int Delete_NV_ImageFile(std::vector<std::u16string>& files);
// Whether the file exists and can be read.
bool NvIsFileAccessible(const std::u16string& path);
// The folder part of a path, with its backslash; the name part; the extension with its dot.
std::u16string NvFolderOf(const std::u16string& path);
std::u16string NvFileNameOf(const std::u16string& path);
std::u16string NvExtensionOf(const std::u16string& path);
