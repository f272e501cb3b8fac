#pragma once
// The label model's 8-bit gray image operations: colour to gray, brightness and contrast, binarization
// (threshold, two error diffusions, ordered dither), regions, tiling, resizing and loading 8-bit bitmap
// files. Gray buffers hold one byte per pixel (0 black, 255 white), rows top first with no padding.

#include <cstdint>
#include <memory>

// A rectangle in the order top, bottom, right, left (not the RECT layout): the extent of a whole image (top
// 0, left 0) or a sub-rectangle inside one.
struct ImageRegion {
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
    std::int32_t left = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    friend bool operator==(const ImageRegion&, const ImageRegion&) = default;
};

// One gray image and its offset inside a larger picture. The record owns its pixel buffer (std::malloc'd),
// freed when the last shared owner lets go.
struct tagKBXGrayImageData {
    std::uint8_t* pixels = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    tagKBXGrayImageData() = default;
    tagKBXGrayImageData(const tagKBXGrayImageData&) = delete;
    tagKBXGrayImageData& operator=(const tagKBXGrayImageData&) = delete;
    ~tagKBXGrayImageData();
};

using KBXGrayImagePtr = std::shared_ptr<tagKBXGrayImageData>;

class KbxImageProcessor {
public:
    // Pixel formats: 1 gray, 2 red green blue and an ignored byte, 3 red green blue, 4 blue green red.
    static constexpr std::int32_t kFormatGray = 1;
    static constexpr std::int32_t kFormatRgbx32 = 2;
    static constexpr std::int32_t kFormatRgb24 = 3;
    static constexpr std::int32_t kFormatBgr24 = 4;
    // Binarization: 0 threshold, 1 Floyd-Steinberg, 2 Burkes, 3 ordered dither; anything else stays gray.
    static constexpr std::int32_t kBinarizeThreshold = 0;
    static constexpr std::int32_t kBinarizeFloydSteinberg = 1;
    static constexpr std::int32_t kBinarizeBurkes = 2;
    static constexpr std::int32_t kBinarizeOrdered = 3;
    static constexpr std::int32_t kBinarizeNone = 65535;
    static constexpr std::int32_t kResizeNearest = 1;
    static constexpr std::int32_t kResizeBilinear = 2;

    KbxImageProcessor() = delete;

    static std::uint32_t convertTo8BitGray(std::uint8_t* destination, const std::uint8_t* source,
                                           std::uint32_t width, std::uint32_t height,
                                           const std::int32_t* format);
    // Converts, then adds a raw brightness offset (not a level).
    static std::uint32_t adjustBrightness(std::uint8_t* destination, const std::uint8_t* source,
                                          const ImageRegion* extent, const std::int32_t* format,
                                          const std::int16_t* offset);
    // Converts, then brightness and contrast by level (-5 .. +5, clamped), then binarizes.
    static std::uint32_t adjustColor(std::uint8_t* destination, const std::uint8_t* source,
                                     const ImageRegion* extent, const std::int32_t* format,
                                     const std::int16_t* brightnessLevel, const std::int16_t* contrastLevel,
                                     const std::int32_t* binarizeMode);
    static std::uint32_t resizeImage(std::uint8_t* destination, const ImageRegion* destinationExtent,
                                     const std::uint8_t* source, const ImageRegion* sourceExtent,
                                     const std::int32_t* mode);
    // Loads an 8-bit bitmap file (its palette indices, taken as gray levels) into the record.
    static std::uint32_t getImageBMP(const char16_t* const* path, KBXGrayImagePtr* record);
};

// The steps behind the operations, also used by the decoration frames.
namespace kbximage {

// The offset a brightness or contrast level stands for: the level clamped to -5 .. +5, times 20.
std::int16_t levelValue(std::int16_t level);

std::uint32_t extractRegion(std::uint8_t* destination, const ImageRegion* region, const std::uint8_t* source,
                            const ImageRegion* extent);
std::uint32_t placeRegion(std::uint8_t* destination, const ImageRegion* extent, const std::uint8_t* source,
                          const ImageRegion* region);
std::uint32_t grayFromRgbx32(std::uint8_t* destination, const ImageRegion* region, const std::uint8_t* source,
                             const ImageRegion* extent);
std::uint32_t grayFromRgb24(std::uint8_t* destination, const ImageRegion* region, const std::uint8_t* source,
                            const ImageRegion* extent);
std::uint32_t grayFromBgr24(std::uint8_t* destination, const ImageRegion* region, const std::uint8_t* source,
                            const ImageRegion* extent);

void applyBrightness(std::uint8_t* image, const ImageRegion* extent, std::int16_t offset);
void applyContrast(std::uint8_t* image, const ImageRegion* extent, std::int16_t contrast);
void binarize(std::uint8_t* image, const ImageRegion* extent, std::int32_t mode);
void adjustTone(std::uint8_t* image, const ImageRegion* extent, std::int16_t brightness,
                std::int16_t contrast, std::int32_t mode);
void resizeNearest(std::uint8_t* destination, const ImageRegion* destinationExtent,
                   const std::uint8_t* source, const ImageRegion* sourceExtent);
void resizeBilinear(std::uint8_t* destination, const ImageRegion* destinationExtent,
                    const std::uint8_t* source, const ImageRegion* sourceExtent);

// Fills targetWidth x targetHeight with copies of the pattern (see the source for the fit rules); 0, 0x1001
// when a temporary image cannot be had, 0x1100 for an empty pattern.
std::uint32_t createTileImage(std::uint8_t* destination, std::uint32_t* outWidth, std::uint32_t* outHeight,
                              std::uint32_t targetWidth, std::uint32_t targetHeight,
                              const std::uint8_t* pattern, std::uint32_t patternWidth,
                              std::uint32_t patternHeight, bool fit);

} // namespace kbximage
