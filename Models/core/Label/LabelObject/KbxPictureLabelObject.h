#pragma once
// PictureLabelObject (kind 2): an 8-bit gray picture, one byte per pixel, rows top to bottom. A linked or
// clip-art picture (imageSource 1 or 4) holds only the path of its image file; storing pixels releases the
// path.

#include "Models/core/Label/LabelObject/KbxKindLabelObject.h"

#include <memory>

class PictureLabelObject : public KindLabelObject<LabelObjectKind::Picture, PictureProperty> {
public:
    static constexpr std::int32_t kFormatGray8 = 1;

    OwnedWideString imagePath;

    PictureLabelObject();
    static RefPtr<LabelObject> create(const void* creationArgument);

    // Writes the pixel bytes as hex to the standard output.
    void dump() override;
    std::uint32_t loadSerializeData(Serializer& reader, bool countObjects) override;

    // Lends the object's own buffer, valid until the next setImageData, load or destruction.
    std::uint32_t getImageData(const std::uint8_t** data, std::uint32_t* size, std::uint32_t* width,
                               std::uint32_t* height) const;
    // Replaces the pixels: 8-bit gray (format 1) is copied as it is, the image processor's other formats are
    // converted to one gray byte per pixel. The data must hold width x height pixels of its format.
    std::uint32_t setImageData(const std::uint8_t* data, std::uint32_t size, std::uint32_t width,
                               std::uint32_t height, std::int32_t format);

    // Frees the pixels (the path stays): what a linked or clip-art picture holds instead.
    void clearImageData();

    const std::uint8_t* imageData() const { return imageData_.get(); }
    std::uint32_t dataSize() const { return dataSize_; }
    std::uint32_t imageWidth() const { return imageWidth_; }
    std::uint32_t imageHeight() const { return imageHeight_; }

protected:
    std::uint64_t ownDataSize() const override;
    std::uint32_t serializeOwnData(Serializer& writer) const override;

private:
    std::unique_ptr<std::uint8_t[]> imageData_;
    std::uint32_t dataSize_ = 0;
    std::uint32_t imageWidth_ = 0;
    std::uint32_t imageHeight_ = 0;
};
