/*
 * Turns the eight piece images of a decoration package into border bands sized for a target
 * rectangle. Loading comes first: setDecoFile checks the package, unpacks it for the length of the
 * call and hands it to loadPieces, which publishes a full set of pieces or none.
 * getDecoAdjustedImage then works from pieces, kind, tiled and target alone, so the caller must
 * set target between the two calls. It splits the frame into three columns and three rows, and
 * makeBand and fillCell paint each band from its cells. Pixels are one byte each throughout.
 */
#include "Models/core/KbxDecoImage.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/core/Application/KbxSettingPaths.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/Win32Error.h"

#include <QImageReader>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <sys/stat.h>

namespace {

constexpr char16_t kTranslateFailed[] = u"[1010] Failed to Translate Image ";
constexpr char16_t kAllocFailed[] = u"[1005] Failed to Allocate Memory";
// The same message text serves several causes, so the log code is what tells them apart.
constexpr std::uint32_t kLogNoPath = 0x20001040;
constexpr std::uint32_t kLogFileMissing = 0x20003701;
constexpr std::uint32_t kLogDecodeFailed = 0x20003703;
constexpr std::uint32_t kLogBadName = 0x20003729;

std::u16string filePath(std::u16string_view path) {
    return u"File Path = " + std::u16string(path);
}

// The buffers come from malloc, so they must go back through free and not through delete.
struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<std::uint8_t, FreeDeleter>;

// Gives null when the size does not fit size_t or malloc fails. Zero bytes are asked for as one,
// so that an empty band is not mistaken for a failed allocation.
Buffer allocate(std::uint64_t bytes) {
    if (bytes > SIZE_MAX)
        return nullptr;
    return Buffer(static_cast<std::uint8_t*>(std::malloc(bytes == 0 ? 1 : std::size_t(bytes))));
}

// Turns an allocation failure into a logged null, so callers test the pointer instead of catching
// an exception.
KBXGrayImagePtr newRecord() {
    try {
        return std::make_shared<tagKBXGrayImageData>();
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
        return nullptr;
    }
}

// The region's values run vertical start, vertical end, horizontal end, horizontal start: an image
// of 200 x 50 gives {0, 50, 200, 0}.
ImageRegion extentOf(std::uint32_t width, std::uint32_t height) {
    return ImageRegion{0, std::int32_t(height), std::int32_t(width), 0};
}

// Uses lstat, so a symbolic link is refused even when it leads to a regular file. The size is
// written only when the answer is true.
bool isRegularFile(const std::filesystem::path& p, off_t* size = nullptr) {
    struct stat st {};
    if (p.empty() || ::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = st.st_size;
    return true;
}

// One piece from the unpacked package: a regular file of bounded size and pixel count, then the image
// processor's 8-bit load.
KBXGrayImagePtr loadPiece(const std::u16string& path, bool& outOfMemory) {
    outOfMemory = false;
    const std::filesystem::path file = platform::toNativePath(path);
    off_t size = 0;
    if (!isRegularFile(file, &size)) {
        KBX_LOG_ERR(kTranslateFailed, filePath(path), kLogFileMissing);
        return nullptr;
    }
    // The byte limit comes before any decoding, so an oversized member costs no more than the file
    // lookup.
    if (std::uint64_t(size) > DecorationPackage::kMaxMemberBytes) {
        KBX_LOG_ERR(kTranslateFailed, filePath(path), kLogDecodeFailed);
        return nullptr;
    }
    // Asks the reader for the dimensions without decoding the pixels, so a small file that
    // declares a huge image is turned away before memory is taken for it. An unreadable header
    // gives an invalid size and ends here too.
    const QSize pixels = QImageReader(QString::fromStdString(file.string())).size();
    if (!pixels.isValid() || pixels.width() > int(KbxDecoImage::kMaxPieceSide) ||
        pixels.height() > int(KbxDecoImage::kMaxPieceSide)) {
        KBX_LOG_ERR(kTranslateFailed, filePath(path), kLogDecodeFailed);
        return nullptr;
    }
    KBXGrayImagePtr record = newRecord();
    if (!record) {
        outOfMemory = true;
        return nullptr;
    }
    const char16_t* text = path.c_str();
    const std::uint32_t result = KbxImageProcessor::getImageBMP(&text, &record);
    outOfMemory = result == kbx::kResultNoMemory;
    // The decoded record is measured again because later code relies on it: zero sides would break
    // the modulo by the piece's size, and the upper limit keeps the column and row sums small.
    if (result != kbx::kResultOk || record->width == 0 || record->height == 0 ||
        record->width > KbxDecoImage::kMaxPieceSide || record->height > KbxDecoImage::kMaxPieceSide)
        return nullptr;
    return record;
}

// Fills one cell (x, 0, cw, ch) of a band from a piece: copied when the sizes match, else tiled or
// stretched by nearest neighbour into a scratch image placed at the cell's top-left corner.
bool fillCell(std::uint8_t* band, const ImageRegion& bandExtent, std::uint32_t x, std::uint32_t cw,
              std::uint32_t ch, const tagKBXGrayImageData& piece, bool tiled, bool fit) {
    // An empty cell is a success, which happens when the corners use up the whole length and
    // nothing is left for the middle.
    if (cw == 0 || ch == 0)
        return true;
    // Region of w x h starting at column x of the band: with x 40, w 100 and h 30 it is {0, 30,
    // 140, 40}.
    const auto at = [&](std::uint32_t w, std::uint32_t h) {
        return ImageRegion{0, std::int32_t(h), std::int32_t(x + w), std::int32_t(x)};
    };
    if (piece.width == cw && piece.height == ch) {
        const ImageRegion cell = at(cw, ch);
        return kbximage::placeRegion(band, &bandExtent, piece.pixels, &cell) == kbx::kResultOk;
    }
    // The product is taken in 64 bits, since two 32-bit sides can overflow before the size is
    // checked.
    Buffer scratch = allocate(std::uint64_t(cw) * ch);
    if (!scratch) {
        KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
        return false;
    }
    std::uint32_t outWidth = 0, outHeight = 0;
    if (tiled) {
        if (kbximage::createTileImage(scratch.get(), &outWidth, &outHeight, cw, ch, piece.pixels, piece.width,
                                      piece.height, fit) != kbx::kResultOk)
            return false;
        // The tiler reports the size it really produced, which may be less than the cell. Only
        // that part is placed; the rest of the cell keeps the band's white.
        outWidth = std::min(outWidth, cw);
        outHeight = std::min(outHeight, ch);
    } else {
        const ImageRegion to = extentOf(cw, ch), from = extentOf(piece.width, piece.height);
        const std::int32_t mode = KbxImageProcessor::kResizeNearest;
        if (KbxImageProcessor::resizeImage(scratch.get(), &to, piece.pixels, &from, &mode) != kbx::kResultOk)
            return false;
        outWidth = cw;
        outHeight = ch;
    }
    if (outWidth == 0 || outHeight == 0)
        return true;
    const ImageRegion cell = at(outWidth, outHeight);
    return kbximage::placeRegion(band, &bandExtent, scratch.get(), &cell) == kbx::kResultOk;
}

// One piece's share of a band, with x counted from the band's left edge and not from the frame's.
// The piece is borrowed and must outlive the call to makeBand.
struct Cell {
    const tagKBXGrayImageData* piece;
    std::uint32_t x;
    std::uint32_t width;
};

// A band of width x height at (x, y), white where no cell reaches, filled cell by cell.
KBXGrayImagePtr makeBand(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height,
                         std::span<const Cell> cells, bool tiled, bool fit) {
    KBXGrayImagePtr band = newRecord();
    if (!band)
        return nullptr;
    Buffer pixels = allocate(std::uint64_t(width) * height);
    if (!pixels) {
        KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
        return nullptr;
    }
    std::memset(pixels.get(), 255, std::size_t(width) * height);
    const ImageRegion extent = extentOf(width, height);
    for (const Cell& c : cells)
        if (!fillCell(pixels.get(), extent, c.x, c.width, height, *c.piece, tiled, fit))
            return nullptr;
    // Ownership moves to the record only after every cell succeeded; on the earlier returns the
    // Buffer still frees the pixels.
    band->pixels = pixels.release();
    band->x = x;
    band->y = y;
    band->width = width;
    band->height = height;
    return band;
}

// Sizes of the three columns (or rows) of the frame along one direction. total may change (fit 0).
struct Split {
    // Kept in 64 bits so that products such as corner size times target size cannot overflow.
    std::uint64_t first = 0, middle = 0, last = 0;
};

} // namespace

KbxDecoImage::~KbxDecoImage() = default;

bool KbxDecoImage::setDecoFile(const char16_t* path) {
    // The old pieces go first, so a failed load never leaves the previous frame in place.
    pieces.clear();
    if (path == nullptr) {
        KBX_LOG_ERR(kTranslateFailed, u"", kLogNoPath);
        return false;
    }
    const std::u16string package(path);
    if (!kbxpaths::isFile(package)) {
        KBX_LOG_ERR(kTranslateFailed, filePath(package), kLogFileMissing);
        return false;
    }
    kind = kKindPieces;
    const DecorationPackage::Fill fill = DecorationPackage::fillOf(package);
    if (fill == DecorationPackage::Fill::Unknown) {
        KBX_LOG_ERR(kTranslateFailed, u"", kLogBadName);
        return false;
    }
    tiled = fill == DecorationPackage::Fill::Tiled;
    // This local object must live until loadPieces has read the members, because the piece paths
    // it hands out belong to the unpacked package.
    DecorationPackage unpacked;
    return unpacked.unpack(package) && loadPieces(unpacked);
}

bool KbxDecoImage::loadPieces(const DecorationPackage& package) {
    std::vector<KBXGrayImagePtr> loaded;
    loaded.reserve(kPieceSlots);
    bool complete = true;
    // A bad piece does not end the loop, so one pass tries all the others and logs what it finds;
    // only a lack of memory stops it early.
    for (std::size_t slot = 0; slot < kPieceSlots; ++slot) {
        if (slot == kCentre) {
            KBXGrayImagePtr centre = newRecord();
            if (!centre)
                return false;
            loaded.push_back(std::move(centre));
            continue;
        }
        bool outOfMemory = false;
        // The package has no centre member, so slots after the centre are shifted by one: kRight,
        // slot 5, reads member 4, and kBottomRight, slot 8, reads member 7.
        KBXGrayImagePtr piece = loadPiece(package.member(slot < kCentre ? slot : slot - 1), outOfMemory);
        if (outOfMemory)
            return false;
        // Every piece has its position: a frame with one missing would be composed from the wrong pieces.
        complete = complete && piece != nullptr;
        if (piece)
            loaded.push_back(std::move(piece));
    }
    if (!complete)
        return false;
    pieces = std::move(loaded);
    return true;
}

bool KbxDecoImage::getDecoAdjustedImage(std::vector<KBXGrayImagePtr>* output, const std::uint8_t* fitFlag) {
    // The members are public and may have been changed since loading, so they are checked on each
    // call. The range of kind also guards the index kind - 1 into kFixedMinimum.
    if (output == nullptr || fitFlag == nullptr || pieces.size() != kPieceSlots || kind <= kKindNone ||
        kind > kKindPieces || target.width() <= 0 || target.height() <= 0 ||
        target.width() > kMaxTargetSide || target.height() > kMaxTargetSide)
        return false;
    for (const auto& p : pieces)
        if (!p)
            return false;
    static constexpr std::uint32_t kFixedMinimum[][2] = {{24, 24}, {96, 96}, {384, 128}};
    const bool fit = *fitFlag != 0;
    const auto w = [&](Piece n) { return std::uint64_t(pieces[n]->width); };
    const auto h = [&](Piece n) { return std::uint64_t(pieces[n]->height); };
    std::uint64_t W = std::uint64_t(target.width());
    const std::uint64_t H = std::uint64_t(target.height());
    const std::uint64_t minW =
        kind == kKindPieces ? w(kTopLeft) + w(kTop) + w(kTopRight) : kFixedMinimum[kind - 1][0];
    const std::uint64_t minH =
        kind == kKindPieces ? h(kTopLeft) + h(kLeft) + h(kBottomLeft) : kFixedMinimum[kind - 1][1];

    // Columns, then rows: corners keep their size when the target is large enough; below the minimum they
    // shrink in proportion (fit) or the frame grows to the pieces' sizes (no fit).
    Split col, row;
    if (W < minW && fit) {
        // With corners of 40 and a top piece of 40 the minimum is 120; a target of 60 gives
        // corners of 40 * 60 / 120 = 20. The middle takes what remains, so rounding down never
        // leaves a gap.
        col.first = w(kTopLeft) * W / minW;
        col.last = w(kTopRight) * W / minW;
        col.middle = W - std::min(W, col.first + col.last);
    } else if (W < minW) {
        col = {w(kTopLeft), w(kTop), w(kTopRight)};
        W = minW;
    } else {
        col.first = w(kTopLeft);
        col.last = w(kTopRight);
        col.middle = W - std::min(W, col.first + col.last);
        if (!fit && tiled) {
            // With a middle of 420 and a top piece 50 wide, 20 is cut: the middle becomes 400 and
            // the frame narrows by the same 20, which keeps the right corner against the last
            // tile.
            const std::uint64_t cut = col.middle % w(kTop);
            col.middle -= cut;
            W -= cut;
        }
    }
    if (H < minH && fit) {
        row.first = h(kTopLeft) * H / minH;
        row.last = h(kBottomLeft) * H / minH;
        row.middle = H - std::min(H, row.first + row.last);
    } else if (H < minH) {
        // H is not raised here as W is above, because the bands take their heights from row; the
        // size check below allows for that with max(H, minH).
        row = {h(kTopLeft), h(kLeft), h(kBottomLeft)};
    } else {
        row.first = h(kTopLeft);
        row.last = h(kBottomLeft);
        row.middle = H - std::min(H, row.first + row.last);
        if (!fit && tiled)
            row.middle -= row.middle % h(kLeft);
    }
    // Only a fixed minimum smaller than the pieces lets the cells outgrow the frame.
    if (col.first + col.middle + col.last > W || row.first + row.middle + row.last > std::max(H, minH))
        return false;
    output->clear();

    // Narrowing loses nothing: a target side is at most 32767 and three pieces together at most
    // 6144.
    const auto u32 = [](std::uint64_t v) { return std::uint32_t(v); };
    const std::uint32_t left = u32(col.first), middle = u32(col.middle), right = u32(col.last);
    const std::uint32_t top = u32(row.first), rows = u32(row.middle), bottom = u32(row.last);
    const std::uint32_t width = u32(W);
    const auto p = [&](Piece n) { return pieces[n].get(); };
    // The corners belong to the top and bottom bands, so the side bands hold one cell each and
    // start below the top row. cellCount keeps the unused, null cells out of makeBand.
    const struct {
        std::int32_t x, y;
        std::uint32_t width, height;
        std::size_t cellCount;
        Cell cells[3];
    } layout[kBandCount] = {
        {0,
         0,
         width,
         top,
         3,
         {{p(kTopLeft), 0, left}, {p(kTop), left, middle}, {p(kTopRight), left + middle, right}}},
        {0, std::int32_t(top), left, rows, 1, {{p(kLeft), 0, left}}},
        {std::int32_t(left + middle), std::int32_t(top), right, rows, 1, {{p(kRight), 0, right}}},
        {0,
         std::int32_t(top + rows),
         width,
         bottom,
         3,
         {{p(kBottomLeft), 0, left}, {p(kBottom), left, middle}, {p(kBottomRight), left + middle, right}}},
    };
    for (const auto& b : layout) {
        KBXGrayImagePtr band =
            makeBand(b.x, b.y, b.width, b.height, std::span<const Cell>(b.cells, b.cellCount), tiled, fit);
        if (!band)
            return false;
        output->push_back(std::move(band));
    }
    return true;
}
