/*
 * Keeps a picture object's pixels as gray bytes, or the path of its image file, and moves them to
 * and from the serialized form. The property record's imageSource decides which of the two
 * applies, and both getImageData and setImageData consult it before touching the buffer. Loading
 * goes through setImageData as well, so stored pixels pass the same size checks as pixels set by a
 * caller.
 */
#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"

#include "Models/Common/KbxImageProcessor.h"
#include "Models/Common/KbxModelLog.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {
constexpr std::uint32_t kLogDataFailed = 0x20001040;

// Both pixel accessors refuse while this holds, so a caller that switches a picture from a path to
// pixels must change imageSource before it calls setImageData.
bool holdsOnlyPath(const PictureProperty* record) {
    return record->imageSource == 1 || record->imageSource == 4;
}

// Bytes of one source pixel in the image processor's formats; 0 for a format it does not know.
std::uint32_t bytesPerPixel(std::int32_t format) {
    switch (format) {
    case KbxImageProcessor::kFormatGray:
        return 1;
    case KbxImageProcessor::kFormatRgbx32:
        return 4;
    case KbxImageProcessor::kFormatRgb24:
    case KbxImageProcessor::kFormatBgr24:
        return 3;
    default:
        return 0;
    }
}
} // namespace

PictureLabelObject::PictureLabelObject()
    : KindLabelObject(__FILE_NAME__, u"Get User Default of Picture Property:Call") {}

RefPtr<LabelObject> PictureLabelObject::create(const void*) {
    return createObjectLogged<PictureLabelObject>(__FILE_NAME__, __LINE__);
}

void PictureLabelObject::dump() {
    if (!imageData_)
        return;
    std::fputs("    mImageData[", stdout);
    for (std::uint32_t i = 0; i < dataSize_; ++i)
        std::printf("%02x", imageData_[i]);
    std::fputs("]\n", stdout);
}

// Has to agree with the four writes in serializeOwnData. A path of 5 characters with 100 pixel
// bytes counts 4 + 10 + 12 + 100 = 126; the 64-bit type keeps the sum from wrapping for large
// pictures.
std::uint64_t PictureLabelObject::ownDataSize() const {
    return 4 + 2 * std::uint64_t{imagePath.length()} + 12 + dataSize_;
}

// The order path, width, height, pixels is the order loadSerializeData reads, so the two must
// change together. After a failed write the rest is skipped and that first error is returned.
std::uint32_t PictureLabelObject::serializeOwnData(Serializer& writer) const {
    std::uint32_t result = writer.write(imagePath);
    if (result == kbx::kResultOk)
        result = writer.write(imageWidth_);
    if (result == kbx::kResultOk)
        result = writer.write(imageHeight_);
    if (result == kbx::kResultOk)
        result = writer.writeBlob(imageData_.get(), imageData_ ? dataSize_ : 0, true);
    return result;
}

std::uint32_t PictureLabelObject::loadSerializeData(Serializer& reader, bool) {
    std::uint32_t width = 0, height = 0, size = 0;
    const std::uint8_t* pixels = nullptr;
    std::uint32_t result = reader.read(imagePath);
    if (result == kbx::kResultOk)
        result = reader.read(width);
    if (result == kbx::kResultOk)
        result = reader.read(height);
    if (result == kbx::kResultOk)
        result = reader.readBlob(&pixels, &size);
    // A size of zero skips the store, and the width and height just read are dropped. With pixels
    // present, setImageData releases the path read above, and its refusal for a path-only record
    // makes the whole load fail.
    if (result == kbx::kResultOk && size != 0)
        result = setImageData(pixels, size, width, height, kFormatGray8);
    if (result != kbx::kResultOk)
        KBX_LOG_OBJECT_READ_FAILED();
    return result;
}

std::uint32_t PictureLabelObject::getImageData(const std::uint8_t** data, std::uint32_t* size,
                                               std::uint32_t* width, std::uint32_t* height) const {
    const PictureProperty* record = kindProperty();
    // On failure none of the outputs is written. The data pointer is required, whereas size, width
    // and height may be null.
    if (!record || !imageData_ || !data || holdsOnlyPath(record)) {
        KBX_LOG_ERR(u"[1017] Failed to Read Data", u"", kLogDataFailed);
        return kbx::kResultFailure;
    }
    *data = imageData_.get();
    if (size)
        *size = dataSize_;
    if (width)
        *width = imageWidth_;
    if (height)
        *height = imageHeight_;
    return kbx::kResultOk;
}

std::uint32_t PictureLabelObject::setImageData(const std::uint8_t* data, std::uint32_t size,
                                               std::uint32_t width, std::uint32_t height,
                                               std::int32_t format) {
    const PictureProperty* record = kindProperty();
    // The pixels are read as width x height values of the format, so data shorter than that is refused
    // rather than read past; so is a format the image processor does not convert.
    const std::uint32_t pixelBytes = bytesPerPixel(format);
    // A 10 x 4 picture in a 3-byte format needs 120 bytes, so 119 are refused, while surplus bytes
    // are accepted.
    if (!record || holdsOnlyPath(record) || !data || pixelBytes == 0 ||
        std::uint64_t{width} * height * pixelBytes > size) {
        KBX_LOG_ERR(u"[1018] Failed to Set Data", u"", kLogDataFailed);
        return kbx::kResultFailure;
    }
    // Gray input keeps its full given size, surplus included; converted input shrinks to one byte
    // per pixel, so the 10 x 4 picture stores 40.
    const std::uint64_t storedSize = format == kFormatGray8 ? size : std::uint64_t{width} * height;
    if (storedSize > std::numeric_limits<std::uint32_t>::max())
        return kbx::kResultNoMemory;
    // The extra zeroed byte keeps the allocation non-empty, so even a picture of size zero has a
    // non-null buffer.
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[storedSize + 1]());
    if (!copy)
        return kbx::kResultNoMemory;
    if (format == kFormatGray8) {
        if (size)
            std::memcpy(copy.get(), data, size);
    } else if (KbxImageProcessor::convertTo8BitGray(copy.get(), data, width, height, &format) !=
               kbx::kResultOk) {
        KBX_LOG_ERR(u"[1018] Failed to Set Data", u"", kLogDataFailed);
        return kbx::kResultFailure;
    }
    // Members change only from here on, so the failures above leave the old picture and path
    // intact. The old buffer is freed after the copy, which also lets a caller pass in the pointer
    // getImageData lent.
    imagePath.reset();
    imageData_ = std::move(copy);
    dataSize_ = static_cast<std::uint32_t>(storedSize);
    imageWidth_ = width;
    imageHeight_ = height;
    return kbx::kResultOk;
}

void PictureLabelObject::clearImageData() {
    imageData_.reset();
    dataSize_ = 0;
    imageWidth_ = 0;
    imageHeight_ = 0;
}
