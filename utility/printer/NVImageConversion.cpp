// Prepares images for the printer's NV memory: a source is copied into the work folder, turned
// into a gray file at its printed size and then into a small black-and-white preview.
// CreateNewDataFile runs these steps in that order, because each one reads the file the step
// before it wrote. The picture functions change a CMyDibSection2 in place and return 0 or an error
// code, which callers pass up at once. Pictures are written through NvWriteWholeFile, so a failed
// conversion leaves an existing target as it was.
#define KBX_LOG_SOURCE ".\\utility\\printer\\NVImageConversion.cpp"
#include "NVImageConversion.h"

#include "UtlLog.h"

#include "CommLib/ErrorCodes.h"

#include "utility/controls/CMyDibSection2.h"

#include "platform/file/AtomicFile.h"
#include "platform/file/FileIo.h"
#include "platform/paths/KnownFolders.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

QString qtPath(const std::u16string& path) {
    const fs::path native = platform::nativePathOfText(path);
    return QString::fromStdString(native.string());
}

// The dither kinds of an item: 0-3 ordered with the matrix 2, 4, 6 or 8, 4 error diffusion.
int applyDither(CMyDibSection2& image, int kind) {
    // Kind 2 gives the matrix 6, for example; a kind outside 0 to 4 falls back to the matrix 4,
    // the same as kind 1.
    static constexpr int kMatrix[] = {2, 4, 6, 8};
    if (kind == 4)
        return image.ErrorDiffusion();
    return image.Dither(kind >= 0 && kind < 4 ? kMatrix[kind] : 4);
}

// The image turned by the item's rotation code.
int rotate(CMyDibSection2& image, int code) {
    // Code 3 means 270 degrees; a code outside 1 to 3 counts as no rotation.
    static constexpr int kAngle[] = {0, 90, 180, 270};
    return image.Rotation(code >= 1 && code <= 3 ? kAngle[code] : 0);
}

// The fit width in dots of a paper-fit entry, 0 when the entry is free scaling or none.
int fitWidthDots(const NvConversionContext& context, int entry) {
    // Entry 0 never yields a width, so the usable entries start at index 1.
    if (entry < 1 || entry >= static_cast<int>(context.fitWidths.size()))
        return 0;
    // The list holds bytes of eight dots: 54 bytes give 432 dots. A value of 0 or less, or of 255
    // or more, gives 0, which the callers take as "use ScaleX and ScaleY".
    const std::int64_t bytes = context.fitWidths[static_cast<std::size_t>(entry)];
    return bytes > 0 && bytes < 255 ? static_cast<int>(8 * bytes) : 0;
}

// The product is formed in 64 bits so that a large size cannot overflow. The result is rounded
// down but stays at least 1: 5 dots at 10 percent would be 0 and become 1.
int scaled(int size, int percent) {
    return std::max(1, static_cast<int>(static_cast<std::int64_t>(size) * percent / 100));
}

// Low byte first, as BMP headers need it, whatever the byte order of the machine. The caller must
// leave room for two bytes at this position.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Only 102 keeps its own meaning; every other load failure is reported as 122.
int loadCode(int loaded) {
    return loaded == 102 ? 102 : 122;
}

// One work file made from another: loaded, converted, written.
template <typename Convert>
int convertFile(const std::u16string& from, const std::u16string& to, int mode, Convert convert) {
    // The target is written only after loading and converting have both succeeded. The mode serves
    // the log text alone.
    CMyDibSection2 image;
    if (const int r = image.Load_FileImage(qtPath(from), -1)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load image.[%s, err:%d]", LogPrefix(), from.c_str(), r);
        return loadCode(r);
    }
    if (const int r = convert(&image)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to convert image.[mode:%d, err:%d]", LogPrefix(), mode, r);
        return r;
    }
    return WriteNvBmpFile(image, to);
}

} // namespace

namespace {

// The top-left w x h of the picture, row by row (what Clip keeps, without copying the whole picture first).
int cropTopLeft(CMyDibSection2& image, int w, int h) {
    // Callers must pass a size within the picture, since the row copy below has no bounds check of
    // its own.
    if (w == image.Width() && h == image.Height())
        return 0;
    CMyDibSection2 part(image.Build());
    if (const int r = part.Alloc(w, h, image.BitCount(), image.Resolution()))
        return r;
    // Rounded up to whole bytes: 13 dots at 1 bit take 2 bytes, 10 dots at 24 bits take 30. Rows
    // are copied one by one because the narrower picture can have another stride.
    const std::size_t bytes =
        (static_cast<std::size_t>(w) * static_cast<std::size_t>(image.BitCount()) + 7) / 8;
    for (int y = 0; y < h; ++y)
        std::memcpy(part.Get_LinePtr(0, y), image.Get_LinePtr(0, y), bytes);
    // Replaced only once the copy is complete, so a failed allocation leaves the picture
    // unchanged.
    image = part;
    return 0;
}

// The pre-clip of a large scaling: the part that survives the final clip, with a margin. Clipping keeps the
// top-left dots unchanged, so it may come before the gray conversion when nothing turns the picture first.
int preClip(CMyDibSection2& image, const NVImageItem& item, const NvConversionContext& context, int fit) {
    const int pw = context.printableWidth;
    // Receives the width and height the scaling would give. The ratios below multiply the
    // picture's current size by limit / reported size, so they rely on the picture still being
    // unscaled here.
    int reported[2] = {0, 0};
    if (fit > 0)
        image.Resize(fit, 0, 0, reported);
    else
        image.Resize(scaled(image.Width(), item.ScaleX), scaled(image.Height(), item.ScaleY), 0, reported);
    if (reported[1] <= kNvPreClipHeight && reported[0] <= 2 * pw)
        return 0;
    const int w = image.Width(), h = image.Height();
    int hs = h, ws = w;
    // With 2000 rows at 300 percent the reported height is 6000: 2000 x 3248 / 6000 gives 1082,
    // plus the margin 1406 rows. Scaled later they make 4218, still well above the final limit of
    // 1624.
    if (reported[1] > kNvPreClipHeight)
        hs = static_cast<int>(h * (static_cast<double>(kNvPreClipHeight) / reported[1])) +
             kNvPreClipHeightMargin;
    if (reported[0] > 2 * pw)
        ws = static_cast<int>(w * (2.0 * pw / reported[0])) + (2 * pw) / 10;
    // The margin can push the result past the source: 1100 rows at 300 percent give 1082 + 324 =
    // 1406, which must come back to 1100.
    ws = std::clamp(ws, 1, w);
    hs = std::clamp(hs, 1, h);
    if (const int r = cropTopLeft(image, ws, hs)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to clip.[%d x %d, err:%d]", LogPrefix(), ws, hs, r);
        return fit > 0 ? r : 107;
    }
    return 0;
}

// Keeps the top-left part within the printable width and 1624 rows; a picture inside both limits
// is left alone.
int finalClip(CMyDibSection2& image, int printableWidth) {
    if (image.Width() > printableWidth || image.Height() > kNvHeightLimit)
        return cropTopLeft(image, std::min(image.Width(), printableWidth),
                           std::min(image.Height(), kNvHeightLimit));
    return 0;
}

} // namespace

int Conv_NVImageResize(CMyDibSection2* image, const NVImageItem& item, const NvConversionContext& context) {
    if (!image || !image->HasBitmap())
        return 105;
    const int fit = item.PaperFitting >= 1 ? fitWidthDots(context, item.PaperFitting) : 0;
    // A turn changes which dots end up at the top left, so for a turned picture the pre-clip has
    // to wait until after the rotation.
    const bool turned = item.Rotate >= 1 && item.Rotate <= 3;
    if (!turned) {
        // Only the dots that are kept are converted.
        if (const int r = preClip(*image, item, context, fit))
            return r;
        // When scaling would leave the size as it is, the final limits already apply to the
        // unscaled dots, and the cut can be made before the gray conversion.
        if (fit == 0 && scaled(image->Width(), item.ScaleX) == image->Width() &&
            scaled(image->Height(), item.ScaleY) == image->Height())
            if (const int r = finalClip(*image, context.printableWidth))
                return r;
    }
    if (const int r = image->Convert_Bpp(8))
        return r;
    if (turned) {
        if (const int r = rotate(*image, item.Rotate))
            return r;
        if (const int r = preClip(*image, item, context, fit))
            return r;
    }
    // The percentages apply to the pre-clipped size, which keeps the scale right because the
    // pre-clip removed dots without resizing. The surplus is cut off afterwards.
    const int r = fit > 0 ? image->Resize(fit, 0, 0, nullptr)
                          : image->Resize(scaled(image->Width(), item.ScaleX),
                                          scaled(image->Height(), item.ScaleY), 1, nullptr);
    if (r)
        return r;
    return finalClip(*image, context.printableWidth);
}

int Conv_NVImageImageProc(CMyDibSection2* image, const NVImageItem& item,
                          const NvConversionContext& context) {
    if (!image || !image->HasBitmap() || context.stripWidth <= 0 || context.printableWidth <= 0)
        return 105;
    // The preview may fill the strip picture less 4 dots in width and 2 in height.
    const int pw = context.stripWidth - 4, ph = context.stripHeight - 2;
    if (const int r = image->Convert_Bpp(8))
        return r;
    // Both sides use the same factor, pw / printableWidth, which keeps the proportions and shows
    // how much of the paper width an image takes. With pw 216 and a printable width of 432, a 432
    // x 600 picture becomes 216 x 300; the height limit only cuts, it does not shrink.
    const int w = static_cast<int>(
        std::max<std::int64_t>(1, static_cast<std::int64_t>(pw) * image->Width() / context.printableWidth));
    const int h = static_cast<int>(
        std::max<std::int64_t>(1, static_cast<std::int64_t>(pw) * image->Height() / context.printableWidth));
    if (const int r = image->Resize(w, h, 1, nullptr))
        return r;
    if (image->Width() > pw || image->Height() > ph)
        image->Clip(0, 0, std::min(image->Width(), std::max(pw, 1)),
                    std::min(image->Height(), std::max(ph, 1)));
    // The tone curve has to come before dithering, which leaves only black and white and so no
    // gray values to adjust.
    if (const int r = image->ToneCurve(item.Contrast, item.Lightness))
        return r;
    return applyDither(*image, item.Dither);
}

int Conv_NVImagePrint(CMyDibSection2* image, const NVImageItem& item, const NvConversionContext& context) {
    if (!image || !image->HasBitmap())
        return 105;
    // Clipped first: the conversion then reads only the dots that are kept.
    finalClip(*image, context.printableWidth);
    if (const int r = image->Convert_Bpp(8))
        return r;
    // With both values at 0 the picture goes to dithering as it is.
    if (item.Contrast != 0 || item.Lightness != 0)
        if (const int r = image->ToneCurve(item.Contrast, item.Lightness))
            return r;
    if (const int r = applyDither(*image, item.Dither))
        return r;
    // Dithering has already decided each dot at 8 bits, so this step only packs the result into
    // single bits.
    return image->Convert_Bpp(1);
}

std::vector<std::uint8_t> NvBmpFileBytes(const CMyDibSection2& image) {
    const int bits = image.BitCount();
    // Palette entries by depth; other depths have no palette. The pixels start at 54 + 4 x
    // entries: 62 for 1 bit, 1078 for 8 bits, 54 for 24 bits.
    const std::uint32_t entries = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    const std::uint32_t offset = 54 + 4 * entries;
    const std::uint32_t pixels =
        static_cast<std::uint32_t>(image.Stride()) * static_cast<std::uint32_t>(image.Height());
    // Zero-filled, so header fields not set below stay 0, among them the compression field, where
    // 0 means uncompressed rows.
    std::vector<std::uint8_t> b(offset + pixels, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, offset + pixels);
    put32(b, 10, offset);
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(image.Width()));
    // A positive height tells readers that the rows are stored bottom first.
    put32(b, 22, static_cast<std::uint32_t>(image.Height()));
    put16(b, 26, 1);
    put16(b, 28, static_cast<std::uint32_t>(bits));
    put32(b, 34, pixels);
    // Dots per inch to dots per metre: 203 becomes 7992.
    const auto perMetre = static_cast<std::uint32_t>(image.Resolution() * 1000 / 25.4);
    put32(b, 38, perMetre);
    put32(b, 42, perMetre);
    put32(b, 46, entries);
    for (std::uint32_t i = 0; i < entries; ++i) {
        // An even ramp from black to white: steps of 17 for 16 entries, just 0 and 255 for two.
        // Without a palette the loop does not run, so the divisor is never reached with 0 entries.
        const auto v = static_cast<std::uint8_t>(255 * i / (entries - 1));
        b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = v;
    }
    // The whole block is copied at once, so this pointer must be the start of the pixel memory,
    // with the rows bottom first. If it is null, the pixels stay zero.
    const BYTE* rows = image.Get_LinePtr(0, -1);
    if (rows)
        std::memcpy(b.data() + offset, rows, pixels);
    return b;
}

int WriteNvBmpFile(const CMyDibSection2& image, const std::u16string& path) {
    if (!image.HasBitmap())
        return 105;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = NvBmpFileBytes(image);
    } catch (const std::bad_alloc&) {
        // Running out of memory for the file image becomes a code like the other failures.
        return 102;
    }
    return NvWriteWholeFile(path, bytes);
}

int NvWriteWholeFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes) {
    platform::AtomicFile file;
    if (!file.create(platform::nativePathOfText(path))) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to create file.[%s]", LogPrefix(), path.c_str());
        return MyErrorOfSaveFailure(errno, 240);
    }
    // The commit is tried only when every byte has been written, so a failed write never replaces
    // the target.
    if (!platform::writeAll(file.fd(), bytes.data(), bytes.size()) || !file.commit(0644)) {
        // Saved first, because logging can change errno.
        const int err = errno;
        UTL_LOG(LOG_ERROR, u"[%s] Failed to write file.[%s]", LogPrefix(), path.c_str());
        return MyErrorOfSaveFailure(err, 245);
    }
    return 0;
}

// Modes 6 and 7 ignore source and work on the item's own paths. A change of rotation, fit or scale
// needs 6 and then 7; a change of contrast, lightness or dither needs only 7.
int Create_NVImageFile(const std::u16string& source, const NVImageItem& item, int mode,
                       const NvConversionContext& context) {
    switch (mode) {
    case 0: {
        // The source already is the item's file in the work folder, so there is nothing to copy.
        if (item.FullFilePath == source)
            return 0;
        if (const int r = NvCreateFolderIfMissing(context.workFolder))
            return r;
        if (!NvCopyFile(source, item.FullFilePath)) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to copy file.[%s -> %s]", LogPrefix(), source.c_str(),
                    item.FullFilePath.c_str());
            return 105;
        }
        return 0;
    }
    case 6:
        return convertFile(item.FullFilePath, item.GrayFilePath, mode,
                           [&](CMyDibSection2* image) { return Conv_NVImageResize(image, item, context); });
    case 7:
        return convertFile(item.GrayFilePath, item.BWFilePath, mode, [&](CMyDibSection2* image) {
            return Conv_NVImageImageProc(image, item, context);
        });
    default:
        UTL_LOG(LOG_ERROR, u"[%s] Invalid mode.[%d]", LogPrefix(), mode);
        return 105;
    }
}

// KeyName must be set before the call, since all three file names are built from it, and the
// extension must bring its dot.
int CreateNewDataFile(const std::u16string& source, const std::u16string& extension, NVImageItem& item,
                      const NvConversionContext& context) {
    std::vector<std::u16string> created;
    item.FullFilePath = context.workFolder + item.KeyName + extension;
    int r = Create_NVImageFile(source, item, 0, context);
    // Noted even when the copy failed, so that a partial file is removed too. The source itself is
    // never put on the list and so never deleted.
    if (item.FullFilePath != source)
        created.push_back(item.FullFilePath);
    if (r == 0) {
        item.GrayFilePath = context.workFolder + item.KeyName + u"_i.bmp";
        r = Create_NVImageFile(item.FullFilePath, item, 6, context);
        created.push_back(item.GrayFilePath);
    }
    if (r == 0) {
        item.BWFilePath = context.workFolder + item.KeyName + u"_bw.bmp";
        r = Create_NVImageFile(item.FullFilePath, item, 7, context);
        created.push_back(item.BWFilePath);
    }
    if (r == 0) {
        // The size comes from the gray file, counted as 1-bit rows: 432 x 600 gives 54 x 600 =
        // 32400 bytes. Width and height come from the full image, before rotation and scaling.
        item.ImageSize = fgFile_GetSize(item.GrayFilePath);
        CMyDibSection2 image;
        if (image.Load_FileImage(qtPath(item.FullFilePath), -1) != 0) {
            r = 122;
        } else {
            item.ImageWidth = image.Width();
            item.ImageHeight = image.Height();
        }
    }
    if (r != 0) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to create the image files.[%s, err:%d]", LogPrefix(), source.c_str(),
                r);
        Delete_NV_ImageFile(created);
    }
    return r;
}

std::int32_t fgFile_GetSize(const std::u16string& path) {
    std::ifstream in(platform::nativePathOfText(path), std::ios::binary);
    std::uint8_t header[54] = {};
    if (!in || !in.read(reinterpret_cast<char*>(header), sizeof header))
        return -1;
    auto le32 = [&](int at) {
        // The top byte is shifted as unsigned, since shifting it into the sign bit of an int could
        // overflow.
        return static_cast<std::int32_t>(header[at] | header[at + 1] << 8 | header[at + 2] << 16 |
                                         static_cast<std::uint32_t>(header[at + 3]) << 24);
    };
    const std::int64_t w = le32(18), h = le32(22);
    // Negative heights, which BMP uses for rows stored top first, are refused too. With both sides
    // at most 65535 the result is at most 8192 x 65535, which fits 32 bits.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535)
        return -1;
    return static_cast<std::int32_t>((w + 7) / 8 * h);
}

int NvCreateFolderIfMissing(const std::u16string& folder) {
    const fs::path native = platform::nativePathOfText(folder);
    std::error_code ec;
    if (!fs::is_directory(native, ec) && !platform::createFolders(native, 0700))
        return 248;
    // Checked again after creation, so 0 means that a folder is really there.
    return fs::is_directory(native, ec) ? 0 : 246;
}

bool NvCopyFile(const std::u16string& from, const std::u16string& to) {
    std::error_code ec;
    const fs::path target = platform::nativePathOfText(to);
    if (!fs::is_regular_file(platform::nativePathOfText(from), ec))
        return false;
    // Without the overwrite option an existing target would make the copy fail.
    return fs::copy_file(platform::nativePathOfText(from), target, fs::copy_options::overwrite_existing,
                         ec) &&
           !ec;
}

int Delete_NV_ImageFile(std::vector<std::u16string>& files) {
    int result = 0;
    for (const auto& file : files) {
        std::error_code ec;
        const fs::path native = platform::nativePathOfText(file);
        // A file that does not exist is no failure: remove then returns false without setting an
        // error.
        if (!fs::remove(native, ec) && ec) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to delete file.[%s, err:%d]", LogPrefix(), file.c_str(),
                    ec.value());
            result = 104;
        }
    }
    // The list is emptied even after a failure, so a caller that wants to try again must keep its
    // own copy.
    files.clear();
    return result;
}

bool NvIsFileAccessible(const std::u16string& path) {
    const fs::path native = platform::nativePathOfText(path);
    std::error_code ec;
    if (!fs::is_regular_file(native, ec))
        return false;
    // Opening the file also tests the read permission, which the check above does not.
    std::ifstream in(native, std::ios::binary);
    return static_cast<bool>(in);
}

std::u16string NvFolderOf(const std::u16string& path) {
    // Both separators count, as a path may be Windows text or a Linux path. A path without one has
    // an empty folder part.
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string NvFileNameOf(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string NvExtensionOf(const std::u16string& path) {
    // Looked for in the name only, so a dot in a folder is not taken for an extension: "a.b\photo"
    // gives an empty text, "a.b\photo.bmp" gives ".bmp".
    const std::u16string name = NvFileNameOf(path);
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : name.substr(dot);
}
