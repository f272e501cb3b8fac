#pragma once
// KbxDecoImage: one decoration frame. It loads the eight gray pieces of a decoration package
// (DecorationPackage) and composes, for a target size in 300-dpi pixels, the four bands of the border (top,
// left, right, bottom) with their offsets inside the frame. The frame object's drawing and the frame pickers
// turn the bands into 1-bit bitmaps.
//
//   KbxDecoImage deco;
//   std::u16string path;
//   if (DecorationPackage::pathOf(frameName, path) && deco.setDecoFile(path.c_str())) {
//       deco.target = ImageRegion{0, height, width, 0};
//       std::vector<KBXGrayImagePtr> bands;
//       const std::uint8_t fit = 1;
//       deco.getDecoAdjustedImage(&bands, &fit); // bands[i]: pixels, x, y, width, height
//   }

#include "Models/Common/KbxImageProcessor.h"
#include "Models/core/DecorationPackage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KbxDecoImage {
public:
    // Kinds: 0 nothing loaded; 1 to 3 fixed minimum sizes (24 x 24, 96 x 96, 384 x 128); 4 the minimum size
    // comes from the pieces (what a loaded package sets).
    static constexpr std::int32_t kKindNone = 0;
    static constexpr std::int32_t kKindPieces = 4;

    // Positions in pieces; the centre entry is an empty record that only keeps the positions.
    enum Piece : std::size_t {
        kTopLeft = 0,
        kTop = 1,
        kTopRight = 2,
        kLeft = 3,
        kCentre = 4,
        kRight = 5,
        kBottomLeft = 6,
        kBottom = 7,
        kBottomRight = 8,
        kPieceSlots = 9,
    };
    // Positions in the composed output.
    enum Band : std::size_t { kBandTop = 0, kBandLeft = 1, kBandRight = 2, kBandBottom = 3, kBandCount = 4 };

    // Limits on each piece's side in pixels (a package comes from outside) and the largest target side
    // composed.
    static constexpr std::uint32_t kMaxPieceSide = 2048;
    static constexpr std::int32_t kMaxTargetSide = 32767;

    KbxDecoImage() = default;
    virtual ~KbxDecoImage();
    KbxDecoImage(const KbxDecoImage&) = delete;
    KbxDecoImage& operator=(const KbxDecoImage&) = delete;

    // Loads a package (Windows path text). The letter before the five-character extension chooses how edges
    // fill their length: 'i' stretched, 'p' repeated as tiles. True only when all eight pieces loaded; on
    // false, pieces is empty. The package is unpacked into a folder of the work folder, removed afterwards.
    bool setDecoFile(const char16_t* path);

    // Composes the four bands for target (width and height > 0) into output, in the order top, left, right,
    // bottom. fit 1 (what every caller passes): the bands cover the target exactly, corners shrinking in
    // proportion below the minimum size; fit 0: middles are cut to whole tiles and a target below the minimum
    // grows to the pieces' sizes. False, output untouched, when nothing is loaded or the target is empty;
    // false after a failure part-way, with the bands finished before it in output.
    bool getDecoAdjustedImage(std::vector<KBXGrayImagePtr>* output, const std::uint8_t* fit);

    std::vector<KBXGrayImagePtr> pieces;
    std::int32_t kind = kKindNone;
    ImageRegion target;
    bool tiled = true;

private:
    bool loadPieces(const DecorationPackage& package);
};
